// The "Update" button: the update dialog with polling paused while it is open.

#include "app/window/main_window.h"

#include "app/window/update_dialog.h"

#include <QCheckBox>
#include <QTimer>

void TForm1::RzBitBtn2Click() {
    Timer1->stop();
    m_updateDialogOpen = true;

    updatedlg::NoUpdatesText = QStringLiteral("No Updates available");
    updatedlg::UpdateFoundText = QStringLiteral("Update available! Download and Install?");
    updatedlg::StartCaption = QStringLiteral("Start");
    updatedlg::CancelCaption = QStringLiteral("Cancel");
    updatedlg::CloseCaption = QStringLiteral("Close");
    updatedlg::CancelledText = QStringLiteral("Cancelled");
    updatedlg::ErrorTitle = QStringLiteral("Error");
    updatedlg::DialogColour = Qt::white;
    updatedlg::ButtonColour = QColor(166, 202, 240);
    updatedlg::ButtonFontColour = Qt::black;

    {
        TdlgUpdate dialog(this, m_dialogs, m_args);
        dialog.setWindowTitle(QStringLiteral("Search for updates"));
        dialog.exec();
    }

    m_updateDialogOpen = false;
    resumePolling(); // on exactly when "Actief" is checked, unless the program is closing
}
