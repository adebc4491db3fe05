// Calling back from the log and the phonebook on the TAPI line.

#include "app/window/main_window.h"

#include "app/core/call_log_model.h"
#include "app/core/phonebook_model.h"
#include "app/window/call_back_menus.h"

void TForm1::SetupCallBack() {
    m_callBack = new CallBackMenus(
        etLine1.get(), DGrid, CallLogModel::ColNumber, PGrid, PhonebookModel::ColNumber,
        [this](const LogRow& row, uint32_t call) {
            // The line may have reported the placed call already.
            if (m_outgoingRows.claim(call))
                addLogRow(row, QStringLiteral("tapi"));
        },
        this);
}
