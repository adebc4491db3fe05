// Calling back from the log and the phonebook on the TAPI line.

#include "app/window/main_window.h"

#include "app/core/call_log_model.h"
#include "app/core/phonebook_model.h"
#include "app/window/call_back_menus.h"

void TForm1::SetupCallBack() {
    m_callBack = new CallBackMenus(
        etLine1.get(), DGrid, CallLogModel::ColNumber, PGrid, PhonebookModel::ColNumber,
        [this](const LogRow& row) { addLogRow(row); }, this);
}
