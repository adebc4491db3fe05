#pragma once

// The modal dialog "Search for updates": a start button that becomes a cancel button during a
// run, a progress bar, the list of status lines and a closing button. The run itself is the
// web-update component's; the dialog answers its events with the texts and colours the main
// window sets in the variables below before it creates the dialog.

#include "app/update/web_update.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class DialogService;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace updatedlg {
inline QString NoUpdatesText;
inline QString UpdateFoundText;
inline QString StartCaption;
inline QString CancelCaption;
inline QString CloseCaption;
inline QString CancelledText;
inline QString ErrorTitle;
inline QColor DialogColour;
inline QColor ButtonColour;
inline QColor ButtonFontColour;

// The main window's texts and colours for the dialog.
void SetMainWindowTexts();
} // namespace updatedlg

class TdlgUpdate : public QDialog {
    Q_OBJECT
public:
    // owner is the main window, closed when an installed update needs a restart. args are the
    // program's command-line parameters; programFile the program being updated (its folder is
    // the installation).
    TdlgUpdate(QWidget* owner, std::shared_ptr<DialogService> dialogs, QStringList args,
               const QString& programFile = QString());
    ~TdlgUpdate() override;

    // "http://$/updates/<base>/<base>.INF", built at creation.
    QString UpdateAddress;
    bool CancelRequested = false;
    bool UpdateAsked = false;

    TWebUpdate* webUpdate() const { return WebUpdate1; }

    void FormCreate();
    void FormShow();
    void Button1Click();
    void WebUpdate1Status(TWebUpdate* Sender, const QString& StatusStr, int StatusCode,
                          int ErrCode);
    void WebUpdate1FileProgress(TWebUpdate* Sender, const QString& FileName, qint64 Pos,
                                qint64 Size);
    void WebUpdate1ProgressCancel(TWebUpdate* Sender, bool& Cancel);
    void WebUpdate1SetAppParams(TWebUpdate* Sender, QString& Params);
    void WebUpdate1AppDoClose(TWebUpdate* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Back to idle: the run is asked to stop and the buttons are as before it.
    void ResetToIdle();
    void setEscapeButton(QPushButton* button) { m_escapeButton = button; }

    std::shared_ptr<DialogService> m_dialogs;
    QStringList m_args;
    QString m_programFile;
    QPushButton* m_escapeButton = nullptr;

    QPushButton* Button1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    TWebUpdate* WebUpdate1 = nullptr;
};
