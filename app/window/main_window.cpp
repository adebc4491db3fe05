// The window's life: creation, showing, closing, destruction and the window-level reactions.

#include "app/window/main_window.h"

#include "app/window/desktop_integration.h"

#include "app/station/page_fetcher.h"
#include "app/station/sample_pages.h"
#include "app/station/tapi_record.h"
#include "app/window/dialog_service.h"

#include "app/core/call_log_model.h"
#include "app/core/data_folder.h"
#include "app/core/handig.h"
#include "app/core/log_autosave.h"
#include "app/core/phone_address.h"
#include "app/core/phonebook_model.h"
#include "app/core/settings.h"

#include "telephony/line/line.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

// A null dialogs falls back to the real widget dialogs. Without args, the application's arguments
// minus the program name are used.
TForm1::TForm1(std::shared_ptr<DialogService> dialogs, std::optional<QStringList> args,
               QWidget* parent)
    : QMainWindow(parent),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<WidgetDialogService>()),
      m_args(args ? *args : QCoreApplication::arguments().mid(1)) {
    m_testMode = ParamPresent(u"test", m_args);
    // Replay mode needs "moi" as the very first argument. "test" is looked for anywhere in the
    // list by ParamPresent.
    m_replayMode = !m_args.isEmpty() && m_args.constFirst() == QStringLiteral("moi");
    m_samplesFolder = SamplePages::folder();

    // The models are children of the window, so Qt deletes them with it.
    m_log = new CallLogModel(this);
    m_phonebook = new PhonebookModel(this);
    m_fetcher = new PageFetcher(this);

    // The order matters: buildLayout creates the widgets that the handlers, the TAPI and call-back
    // setup and FormCreate all use. DesktopIntegration comes last; until it exists, m_desktop is
    // null, which SaveSettings allows for.
    buildLayout();
    connectHandlers();
    SetupTapiSource();
    SetupCallBack();
    FormCreate();
    m_desktop = new DesktopIntegration(*this);
}

TForm1::~TForm1() {
    // FormDestroy guards itself with m_destroyed, so an earlier call is not repeated here.
    FormDestroy();
    etLine1.reset(); // closes the line and ends the session while the window is still whole
}

void TForm1::setDialogService(std::shared_ptr<DialogService> dialogs) {
    // A null service falls back to the real dialogs here too, so m_dialogs is never null.
    m_dialogs = dialogs ? std::move(dialogs) : std::make_shared<WidgetDialogService>();
}

void TForm1::connectHandlers() {
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &TForm1::RzPageControl1Change);
    connect(RzComboBox2, &QComboBox::currentIndexChanged, this, &TForm1::RzComboBox2Change);
    connect(RzToolButton1, &QToolButton::clicked, this, &TForm1::RzToolButton1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TForm1::RzBitBtn2Click);
    connect(RzCheckBox1, &QCheckBox::clicked, this, &TForm1::RzCheckBox1Click);
    connect(BtnDelete, &QToolButton::clicked, this, &TForm1::BtnDeleteClick);
    connect(BtnInsertRecord, &QToolButton::clicked, this, &TForm1::BtnInsertRecordClick);
    connect(BtnDeleteRecord, &QToolButton::clicked, this, &TForm1::BtnDeleteRecordClick);
    connect(RzButtonEdit1Button, &QToolButton::clicked, this, &TForm1::RzButtonEdit1ButtonClick);
    connect(RzButtonEdit1, &QLineEdit::editingFinished, this, &TForm1::RzButtonEdit1Exit);
    connect(RzEdit1, &QLineEdit::editingFinished, this, &TForm1::RzEdit1Exit);
}

void TForm1::FormCreate() {
    // The log, the Tapi record and the line state start empty or default, before LoadSettings
    // fills them from config.cfg.
    m_log->reset();
    Tapi = TTApi{};
    m_state.clear();
    PollCount = 0;
    {
        // Choosing the first tab here is no tab change.
        const QSignalBlocker blocker(RzPageControl1);
        RzPageControl1->setCurrentWidget(TabSheet1);
    }
    LoadSettings();
    LoadPhonebook(); // a missing or unreadable phonebook leaves its 10 empty rows
    LoadLog();       // a missing or unreadable log leaves the header row only
    RzCheckBox10->setChecked(Tapi.Connect);
    Label9->setText(Tapi.DeviceName.isEmpty() ? QStringLiteral("<select>") : Tapi.DeviceName);

    // Started after loading, so the loaded log is not written back at once.
    startLogAutosave();

    etLine1->setEnabled(true); // whether or not the TAPI source is switched on
    // The device is opened only when the saved settings had the TAPI source switched on.
    if (Tapi.Connect)
        OpenTapiDevice();
}

void TForm1::FormShow() {
    // The trace list is only visible in test mode.
    RzTabbedListBox1->setVisible(m_testMode);
    // LoadSettings set the line-count list with its signals blocked, so the 4 or 8 line rows are
    // applied here.
    RzComboBox2Change();
    // Polling runs only while "active" is checked and closing has not begun.
    if (RzCheckBox1->isChecked() && !m_closing)
        Timer1->start();
    else
        Timer1->stop();
    UpdateLineColumn();
}

void TForm1::FormClose() {
    // From here on, FormShow, bringToFront and resumed polling all hold back.
    m_closing = true;
    Timer1->stop();
    m_tapiRetry->stop();
    // A poll still waiting for the phone is abandoned; its tick ends without arming the timer.
    m_fetcher->abort();
}

void TForm1::FormDestroy() {
    // This makes destruction-time work run once.
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_closing = true;
    Timer1->stop();
    m_tapiRetry->stop();
    // Each file is saved on its own, so one failure does not cost the others.
    QStringList failures;
    QString error;
    // error is reused: each failed save overwrites it, and its text is copied into failures at
    // once.
    if (!SaveSettings(&error))
        failures << QStringLiteral("settings not saved (%1): %2").arg(settingsFilePath(), error);
    if (!SaveLog(&error))
        failures << QStringLiteral("call log not saved (%1): %2").arg(logFilePath(), error);
    // An empty path means no phonebook to write.
    if (!RzButtonEdit1->text().isEmpty() && !SavePhonebook(&error))
        failures
            << QStringLiteral("phonebook not saved (%1): %2").arg(RzButtonEdit1->text(), error);
    // Called even when every save succeeded, with an empty list.
    reportUnsavedFiles(failures);
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Tab strip and status bar heights follow the new font.
    if (event->type() == QEvent::FontChange)
        fitBarsToFont();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only shows asked for by the program run FormShow. Spontaneous ones, sent by the window
    // system, do not re-arm the timer.
    if (!event->spontaneous() && !m_closing)
        FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    // Closing is never refused: FormClose only stops timers and the fetch.
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Returning true eats the wheel event, so the phone type cannot change by scrolling.
    if (watched == RzComboBox1 && event->type() == QEvent::Wheel)
        return RzComboBox1MouseWheel();
    // The device link answers the keyboard as a button does.
    if (watched == Label9 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return, Enter and Space act as a click. Other keys go on to the base filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Label9Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::RzComboBox1MouseWheel() {
    // Always true: eventFilter passes this on as "handled".
    return true;
}

void TForm1::RzPageControl1Change() {
    QWidget* current = RzPageControl1->currentWidget();
    // Record insert and delete work only on the phonebook tab, and delete only on the log tab. On
    // the other tabs all three are disabled.
    const bool phonebook = current == TabSheet2;
    BtnInsertRecord->setEnabled(phonebook);
    BtnDeleteRecord->setEnabled(phonebook);
    BtnDelete->setEnabled(current == TabSheet1);
    if (current == TabSheet1)
        UpdateLineColumn();
}

void TForm1::RzComboBox2Change() {
    // Index 0 means four lines and any later index means eight. Only rows 4 to 7 are shown or
    // hidden.
    const bool eight = RzComboBox2->currentIndex() > 0;
    for (std::size_t i = 4; i < 8; ++i) {
        m_lineBoxes.at(i)->setVisible(eight);
        m_lineEdits.at(i)->setVisible(eight);
    }
}

void TForm1::RzToolButton1Click() {
    // Only the minimised bit is added and the active bit dropped, so a maximised state survives.
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void TForm1::bringToFront() {
    if (m_closing)
        return;
    // Clearing only the minimised bit brings the window back maximised if it was maximised before.
    if (windowState() & Qt::WindowMinimized)
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void TForm1::LoadSettings() {
    Settings settings;
    settings.tapi = Tapi; // the TAPI keys default to what the record holds
    QString error;
    if (!settings.load(settingsFilePath(), &error))
        qWarning("VORBEL: settings not read: %s", qUtf8Printable(error));

    // The stored URL is cleaned as on leaving the field, so the control shows host[:port].
    RzEdit1->setText(PhoneAddress::clean(settings.URL));
    RzSpinEdit1->setValue(settings.INTERVAL);
    RzButtonEdit1->setText(settings.Phonebook);
    m_phonebookPath = settings.Phonebook;
    RzCheckBox1->setChecked(settings.Active);
    {
        // Setting the lists is no change by the user: the line count is applied at showing.
        const QSignalBlocker block1(RzComboBox1);
        const QSignalBlocker block2(RzComboBox2);
        // An index outside the list, for example 5 in a three-item list, leaves no entry selected.
        const auto select = [](QComboBox* list, int index) {
            list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
        };
        select(RzComboBox1, settings.TypeTel);
        select(RzComboBox2, settings.Lijnen);
    }
    for (std::size_t i = 0; i < 8; ++i) {
        m_lineBoxes.at(i)->setChecked(settings.lijn.at(i));
        m_lineEdits.at(i)->setText(settings.lijnomschr.at(i));
    }
    Tapi = settings.tapi;
    move(settings.posleft, settings.postop);
    resize(settings.poswidth, settings.posheight);
    m_storedGeometry =
        QRect(settings.posleft, settings.postop, settings.poswidth, settings.posheight);
    // Read after move and resize, because the window may not take the stored values as they are.
    m_appliedGeometry = QRect(x(), y(), width(), height());
    LoadOptions();
}

bool TForm1::SaveSettings(QString* error) {
    Settings settings;
    settings.URL = RzEdit1->text();
    settings.INTERVAL = RzSpinEdit1->value();
    settings.Phonebook = RzButtonEdit1->text();
    settings.Active = RzCheckBox1->isChecked();
    settings.TypeTel = RzComboBox1->currentIndex();
    settings.Lijnen = RzComboBox2->currentIndex();
    for (std::size_t i = 0; i < 8; ++i) {
        settings.lijn.at(i) = m_lineBoxes.at(i)->isChecked();
        settings.lijnomschr.at(i) = m_lineEdits.at(i)->text();
    }
    settings.tapi = Tapi;
    // What the user did not change goes back as it was read.
    const auto kept = [](int now, int applied, int stored) {
        return now == applied ? stored : now;
    };
    settings.posleft = kept(x(), m_appliedGeometry.x(), m_storedGeometry.x());
    settings.postop = kept(y(), m_appliedGeometry.y(), m_storedGeometry.y());
    settings.poswidth = kept(width(), m_appliedGeometry.width(), m_storedGeometry.width());
    settings.posheight = kept(height(), m_appliedGeometry.height(), m_storedGeometry.height());
    // This short-circuits. If config.cfg fails, the options and desktop settings are not written,
    // and error holds the first failure.
    return settings.save(settingsFilePath(), error) && SaveOptions(error) &&
           (!m_desktop || m_desktop->saveOptions(settingsFilePath(), error));
}

void TForm1::RzEdit1Exit() {
    const QString cleaned = PhoneAddress::clean(RzEdit1->text());
    // The field is only rewritten when cleaning changed the text.
    if (cleaned != RzEdit1->text())
        RzEdit1->setText(cleaned);
}
