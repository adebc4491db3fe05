// Calling back from the log and the phonebook on the TAPI line.

#include "app/window/main_window.h"

#include "app/window/call_back_menus.h"

#include "app/station/call_station.h"
#include "app/station/tapi_source.h"

#include "app/core/call_log_model.h"
#include "app/core/phonebook_model.h"

void TForm1::SetupCallBack() {
    m_callBack = new CallBackMenus(
        lineComponent(), DGrid, CallLogModel::ColNumber, PGrid, PhonebookModel::ColNumber,
        [this](const LogRow& row, uint32_t call) {
            // The line may have reported the placed call already.
            if (m_station->tapi()->claimOutgoing(call))
                addLogRow(row);
        },
        this);
}
