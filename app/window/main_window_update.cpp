// The "Update" button: the update dialog with polling paused while it is open.

#include "app/window/main_window.h"

#include "app/window/update_dialog.h"

#include "app/station/call_station.h"
#include "app/station/phone_poller.h"

#include <QCheckBox>
#include <QTimer>

void TForm1::RzBitBtn2Click() {
    Timer1->stop();
    m_station->poller()->setHeld(true);

    updatedlg::SetMainWindowTexts();

    {
        TdlgUpdate dialog(this, m_dialogs, m_args);
        dialog.setWindowTitle(QStringLiteral("Search for updates"));
        dialog.exec();
    }

    m_station->poller()->setHeld(false);
    resumePolling(); // on exactly when "Actief" is checked, unless the program is closing
}
