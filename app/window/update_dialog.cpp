/*
 * Runs an update check and install through a TWebUpdate component inside a fixed-size modal
 * dialog. The constructor lays out the widgets, configures the component and forwards its status,
 * progress, cancel, parameter and close callbacks to member handlers. FormCreate works out the
 * update address once, and FormShow resets captions, colours and flags on each showing. Button1
 * either starts a run or asks to cancel it; the run learns of a cancel through CancelRequested,
 * which ResetToIdle also sets. While a run is active, reject and a refused close keep the dialog
 * open, and Escape goes to the button that setEscapeButton chose.
 */
#include "app/window/update_dialog.h"

#include "app/window/dialog_service.h"

#include "app/update/update_address.h"
#include "app/update/update_codes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <limits>

// Fills the shared texts and colours that FormShow and the status handlers read. FormShow copies
// them at show time, so they must be set before the dialog is shown.
void updatedlg::SetMainWindowTexts() {
    NoUpdatesText = QStringLiteral("No Updates available");
    UpdateFoundText = QStringLiteral("Update available! Download and Install?");
    StartCaption = QStringLiteral("Start");
    CancelCaption = QStringLiteral("Cancel");
    CloseCaption = QStringLiteral("Close");
    CancelledText = QStringLiteral("Cancelled");
    ErrorTitle = QStringLiteral("Error");
    DialogColour = Qt::white;
    ButtonColour = QColor(166, 202, 240);
    ButtonFontColour = Qt::black;
}

// A null dialogs pointer gets a widget-based service. An empty programFile means the running
// executable, whose folder and name become AppFolder and AppFile below.
TdlgUpdate::TdlgUpdate(QWidget* owner, std::shared_ptr<DialogService> dialogs, QStringList args,
                       const QString& programFile)
    : QDialog(owner),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<WidgetDialogService>()),
      m_args(std::move(args)),
      m_programFile(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile) {
    setObjectName(QStringLiteral("dlgUpdate"));
    setWindowTitle(QStringLiteral("Update ") + QApplication::applicationName());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(364, 292);
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    setAutoFillBackground(true);

    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 8, 348, 33);
    QFont bold = font();
    bold.setBold(true);
    Button1->setFont(bold);
    Button1->setCursor(Qt::PointingHandCursor);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 48, 348, 18);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 72, 348, 172);

    OkBtn = new QPushButton(this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(256, 252, 100, 32);
    OkBtn->setAutoDefault(false);

    Label1 = new QLabel(QStringLiteral("Host:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 258, 40, 20);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(52, 256, 196, 24);
    // The box holds only the built-in host and FormShow hides it. Button1Click always reads item 0
    // through updateHostOverride, whatever is selected.
    ComboBox1->addItem(builtInUpdateHost());
    ComboBox1->setCurrentIndex(0);

    WebUpdate1 = new TWebUpdate(this);
    WebUpdate1->setObjectName(QStringLiteral("WebUpdate1"));
    WebUpdate1->Agent = "TWebUpdate";
    WebUpdate1->Signature = "WebUpdate";
    WebUpdate1->DateFormat = QStringLiteral("dd/mm/yyyy");
    WebUpdate1->DateSeparator = QStringLiteral("/");
    WebUpdate1->TimeFormat = QStringLiteral("hh:nn");
    WebUpdate1->TimeSeparator = QStringLiteral(":");
    WebUpdate1->CABUnpack = true;
    WebUpdate1->KeepAlive = true;
    WebUpdate1->Logging = true;
    WebUpdate1->LogFileName = QStringLiteral("WUPDATE.LOG");
    WebUpdate1->PostUpdateInfo = false;
    WebUpdate1->TempDirectory = QStringLiteral(".");
    WebUpdate1->SilentInstall = true;
    WebUpdate1->AlwaysCheckVersion = true;
    const QFileInfo program(m_programFile);
    WebUpdate1->AppFolder = program.absolutePath();
    WebUpdate1->AppFile = program.fileName();
    WebUpdate1->OnStatus = [this](TWebUpdate* s, const QString& text, int code, int error) {
        WebUpdate1Status(s, text, code, error);
    };
    WebUpdate1->OnFileProgress = [this](TWebUpdate* s, const QString& file, qint64 pos,
                                        qint64 size) {
        WebUpdate1FileProgress(s, file, pos, size);
    };
    WebUpdate1->OnProgressCancel = [this](TWebUpdate* s, bool& cancel) {
        WebUpdate1ProgressCancel(s, cancel);
    };
    WebUpdate1->OnSetAppParams = [this](TWebUpdate* s, QString& params) {
        WebUpdate1SetAppParams(s, params);
    };
    WebUpdate1->OnAppDoClose = [this](TWebUpdate* s) { WebUpdate1AppDoClose(s); };

    connect(Button1, &QPushButton::clicked, this, &TdlgUpdate::Button1Click);
    // Close acts only between runs; Button1Click also disables it for the length of a run.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (!WebUpdate1->isRunning())
            done(QDialog::Accepted);
    });

    FormCreate();
}

TdlgUpdate::~TdlgUpdate() = default;

void TdlgUpdate::FormCreate() {
    UpdateAddress = updateAddressFor(m_programFile, m_args);
    // A "moi" argument in first or second place shows the resolved update address in a message
    // box.
    const bool moi = (m_args.size() > 0 && m_args.at(0) == u"moi") ||
                     (m_args.size() > 1 && m_args.at(1) == u"moi");
    if (moi)
        m_dialogs->information(parentWidget(), QApplication::applicationName(),
                               QStringLiteral("Update URL=") + UpdateAddress);
}

void TdlgUpdate::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system. Only the program's own show centres the
    // dialog on the primary screen and resets it through FormShow.
    if (!event->spontaneous()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        FormShow();
    }
    QDialog::showEvent(event);
}

void TdlgUpdate::FormShow() {
    Label1->hide();
    ComboBox1->hide();
    QPalette dialogPalette = palette();
    dialogPalette.setColor(QPalette::Window, updatedlg::DialogColour);
    setPalette(dialogPalette);
    for (QPushButton* button : {Button1, OkBtn}) {
        QPalette pal = button->palette();
        pal.setColor(QPalette::Button, updatedlg::ButtonColour);
        pal.setColor(QPalette::ButtonText, updatedlg::ButtonFontColour);
        button->setPalette(pal);
    }
    Button1->setText(updatedlg::StartCaption);
    OkBtn->setText(updatedlg::CloseCaption);
    // Both flags are cleared on every showing, so a newer version found in a later showing is
    // asked about again.
    CancelRequested = false;
    UpdateAsked = false;
    ListBox1->clear();
    Button1->setDefault(true);
    setEscapeButton(OkBtn);
}

void TdlgUpdate::Button1Click() {
    // The program folder becomes the current directory before each run, because TempDirectory is
    // "."; the URL is also rebuilt on every click.
    QDir::setCurrent(WebUpdate1->AppFolder);
    WebUpdate1->URL =
        resolveUpdateAddress(UpdateAddress, updateHostOverride(ComboBox1->itemText(0)));

    // Any caption other than Start means a run is in progress, so this click is a cancel. It only
    // sets CancelRequested, which the run reads through WebUpdate1ProgressCancel, and it restores
    // the idle buttons at once.
    if (Button1->text() != updatedlg::StartCaption) {
        CancelRequested = true;
        Button1->setText(updatedlg::StartCaption);
        setEscapeButton(OkBtn);
        ListBox1->addItem(updatedlg::CancelledText);
        Button1->setDefault(true);
        OkBtn->setEnabled(true);
        return;
    }
    if (WebUpdate1->isRunning())
        return; // a cancelled run has not noticed yet; it ends at its next cancel poll

    CancelRequested = false;
    UpdateAsked = false;
    Button1->setText(updatedlg::CancelCaption);
    OkBtn->setEnabled(false);
    setEscapeButton(Button1);
    ListBox1->clear();
    ProgressBar1->setValue(0);
    // Lets the cleared list, zeroed bar and new captions paint before DoUpdate, whose events
    // arrive while it runs.
    QCoreApplication::processEvents();
    WebUpdate1->DoUpdate();
    // Every end of a run leaves the dialog idle, also one the events did not announce.
    if (Button1->text() != updatedlg::StartCaption)
        ResetToIdle();
}

void TdlgUpdate::ResetToIdle() {
    // Setting CancelRequested here also stops a run that is still going at its next cancel poll. A
    // declined update or an error therefore ends the run instead of letting it continue.
    CancelRequested = true;
    Button1->setText(updatedlg::StartCaption);
    OkBtn->setEnabled(true);
    setEscapeButton(OkBtn);
    ProgressBar1->setValue(0);
}

void TdlgUpdate::WebUpdate1Status(TWebUpdate*, const QString& StatusStr, int StatusCode,
                                  int ErrCode) {
    // Each status is logged as ">code >error text" and the list scrolls to it; code 3, error 0,
    // "Connecting" gives ">3 >0 Connecting".
    ListBox1->addItem(QStringLiteral(">%1 >%2 %3").arg(StatusCode).arg(ErrCode).arg(StatusStr));
    ListBox1->setCurrentRow(ListBox1->count() - 1);

    if (StatusCode == UpdateStatus::NoNewerVersion) {
        m_dialogs->information(this, QApplication::applicationName(), updatedlg::NoUpdatesText);
        ResetToIdle();
    }
    // UpdateAsked limits the question to one per run even if a newer version is reported more than
    // once. Declining resets to idle, which cancels the run.
    if (StatusCode == UpdateStatus::NewerVersionFound && !UpdateAsked) {
        UpdateAsked = true;
        if (!m_dialogs->question(this, QApplication::applicationName(),
                                 updatedlg::UpdateFoundText)) {
            ResetToIdle();
            ListBox1->addItem(updatedlg::CancelledText);
        }
    }
    // Any positive error code is shown and ends the run the same way; zero or negative codes are
    // only logged.
    if (ErrCode > 0) {
        m_dialogs->error(this, updatedlg::ErrorTitle,
                         updatedlg::ErrorTitle + QStringLiteral(": ") + StatusStr);
        ResetToIdle();
        ListBox1->addItem(updatedlg::CancelledText);
    }
}

void TdlgUpdate::WebUpdate1FileProgress(TWebUpdate*, const QString&, qint64 Pos, qint64 Size) {
    // The bar counts in int: large sizes are shown in KiB.
    const qint64 scale = Size > std::numeric_limits<int>::max() ? 1024 : 1;
    ProgressBar1->setRange(0, static_cast<int>(std::max<qint64>(Size, 0) / scale));
    ProgressBar1->setValue(
        static_cast<int>(std::clamp<qint64>(Pos, 0, std::max<qint64>(Size, 0)) / scale));
}

void TdlgUpdate::WebUpdate1ProgressCancel(TWebUpdate*, bool& Cancel) {
    // The component asks this during the run; a true answer also empties the bar.
    Cancel = CancelRequested;
    if (Cancel)
        ProgressBar1->setValue(0);
}

void TdlgUpdate::WebUpdate1SetAppParams(TWebUpdate*, QString& Params) {
    // Only the first command-line argument is passed on, or an empty string when there were none.
    Params = m_args.value(0);
}

void TdlgUpdate::WebUpdate1AppDoClose(TWebUpdate*) {
    // The dialog ends once the run returns; closing the main window ends the program the
    // normal way, writing its files, and the new version starts after that.
    done(QDialog::Accepted);
    // window() gives the top-level window that holds the owner, so the main window closes even
    // when the owner is a child widget.
    if (QWidget* owner = parentWidget())
        owner->window()->close();
}

void TdlgUpdate::keyPressEvent(QKeyEvent* event) {
    // Escape is handled here instead of by QDialog's default reject. It presses the button chosen
    // by setEscapeButton, and does nothing while that button is disabled.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_escapeButton && m_escapeButton->isEnabled())
            m_escapeButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TdlgUpdate::closeEvent(QCloseEvent* event) {
    // The dialog stays while a run is inside it; the run ends through Cancel.
    if (WebUpdate1->isRunning() && result() != QDialog::Accepted) {
        // A close during a run is refused only when the result is not Accepted;
        // WebUpdate1AppDoClose sets Accepted first, so its close goes through.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TdlgUpdate::reject() {
    // Any reject during a run is ignored; the run ends only through cancel or on its own.
    if (WebUpdate1->isRunning())
        return;
    QDialog::reject();
}
