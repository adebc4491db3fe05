// The window's life: creation, showing, closing, destruction and the window-level reactions.

#include "app/window/main_window.h"

#include "app/window/desktop_integration.h"

#include "app/window/dialog_service.h"

#include "app/station/call_station.h"
#include "app/station/phone_poller.h"
#include "app/station/station_mqtt.h"
#include "app/station/tapi_record.h"
#include "app/station/tapi_source.h"

#include "app/core/call_log_model.h"
#include "app/core/data_folder.h"
#include "app/core/phone_address.h"
#include "app/core/phonebook_model.h"
#include "app/core/settings.h"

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

TForm1::TForm1(std::shared_ptr<DialogService> dialogs, std::optional<QStringList> args,
               QWidget* parent)
    : QMainWindow(parent),
      m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<WidgetDialogService>()),
      m_args(args ? *args : QCoreApplication::arguments().mid(1)) {
    m_station = new CallStation(m_dialogs, m_args, QString(), this);
    m_station->setDialogParent(this);
    m_log = m_station->logModel();
    m_phonebook = m_station->phonebookModel();
    Timer1 = m_station->poller()->timer();

    buildLayout();
    connectHandlers();
    connectStation();
    SetupTapiSource();
    // The controls' values over the stored settings: what the station polls and saves with.
    m_station->setSettingsEditor([this](Settings& settings, Options& options) {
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
        // What the user did not change goes back as it was read.
        const auto kept = [](int now, int applied, int stored) {
            return now == applied ? stored : now;
        };
        settings.posleft = kept(x(), m_appliedGeometry.x(), m_storedGeometry.x());
        settings.postop = kept(y(), m_appliedGeometry.y(), m_storedGeometry.y());
        settings.poswidth = kept(width(), m_appliedGeometry.width(), m_storedGeometry.width());
        settings.posheight = kept(height(), m_appliedGeometry.height(), m_storedGeometry.height());
        options = currentOptions();
    });
    SetupCallBack();
    FormCreate();
    m_desktop = new DesktopIntegration(*this);
}

TForm1::~TForm1() {
    FormDestroy();
    // Closes the line and ends the session while the window is still whole.
    m_station->tapi()->shutDown();
}

void TForm1::setDialogService(std::shared_ptr<DialogService> dialogs) {
    m_dialogs = dialogs ? std::move(dialogs) : std::make_shared<WidgetDialogService>();
    m_station->setDialogService(m_dialogs);
}

void TForm1::connectHandlers() {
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
    // Empties the log, the TAPI record and the line states and reads config.cfg.
    m_station->loadSettings();
    {
        // Choosing the first tab here is no tab change.
        const QSignalBlocker blocker(RzPageControl1);
        RzPageControl1->setCurrentWidget(TabSheet1);
    }
    showSettings();
    m_station->loadFiles(); // the phonebook of "Tel. lijst:" and the log
    RzCheckBox10->setChecked(Tapi.Connect);
    Label9->setText(Tapi.DeviceName.isEmpty() ? QStringLiteral("<select>") : Tapi.DeviceName);
    // The log autosave, and the TAPI line when its source is switched on.
    m_station->startSources();
    startMqtt();
}

void TForm1::FormShow() {
    RzTabbedListBox1->setVisible(isTestMode());
    RzComboBox2Change();
    if (RzCheckBox1->isChecked() && !m_closing)
        Timer1->start();
    else
        Timer1->stop();
    UpdateLineColumn();
}

void TForm1::FormClose() {
    m_closing = true;
    // Polling and the line's retries stop; a poll still waiting for the phone is abandoned.
    m_station->stop();
}

void TForm1::FormDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_closing = true;
    // Each file is saved on its own, so one failure does not cost the others; the desk
    // options go into config.cfg with the settings.
    // Calls still waiting for the broker go out now, for a moment at most.
    if (m_stationMqtt)
        m_stationMqtt->finish();
    reportUnsavedFiles(m_station->saveFiles([this](QString* error) {
        return (!m_desktop || m_desktop->saveOptions(m_station->settingsFile(), error)) &&
               SaveMqttSettings(error);
    }));
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitBarsToFont();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && !m_closing)
        FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RzComboBox1 && event->type() == QEvent::Wheel)
        return RzComboBox1MouseWheel();
    // The device link answers the keyboard as a button does.
    if (watched == Label9 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Label9Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::RzComboBox1MouseWheel() {
    return true;
}

void TForm1::RzPageControl1Change() {
    QWidget* current = RzPageControl1->currentWidget();
    const bool phonebook = current == TabSheet2;
    BtnInsertRecord->setEnabled(phonebook);
    BtnDeleteRecord->setEnabled(phonebook);
    BtnDelete->setEnabled(current == TabSheet1);
    if (current == TabSheet1)
        UpdateLineColumn();
}

void TForm1::RzComboBox2Change() {
    const bool eight = RzComboBox2->currentIndex() > 0;
    for (std::size_t i = 4; i < 8; ++i) {
        m_lineBoxes.at(i)->setVisible(eight);
        m_lineEdits.at(i)->setVisible(eight);
    }
}

void TForm1::RzToolButton1Click() {
    setWindowState((windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
}

void TForm1::bringToFront() {
    if (m_closing)
        return;
    if (windowState() & Qt::WindowMinimized)
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void TForm1::LoadSettings() {
    m_station->LoadSettings();
    showSettings();
}

void TForm1::showSettings() {
    const Settings& settings = m_station->storedSettings();
    RzEdit1->setText(settings.URL);
    RzSpinEdit1->setValue(settings.INTERVAL);
    RzButtonEdit1->setText(settings.Phonebook);
    m_phonebookPath = settings.Phonebook;
    RzCheckBox1->setChecked(settings.Active);
    {
        // Setting the lists is no change by the user: the line count is applied at showing.
        const QSignalBlocker block1(RzComboBox1);
        const QSignalBlocker block2(RzComboBox2);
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
    move(settings.posleft, settings.postop);
    resize(settings.poswidth, settings.posheight);
    m_storedGeometry =
        QRect(settings.posleft, settings.postop, settings.poswidth, settings.posheight);
    m_appliedGeometry = QRect(x(), y(), width(), height());
    showOptions(m_station->storedOptions());
}

bool TForm1::SaveSettings(QString* error) {
    return m_station->SaveSettings(error) &&
           (!m_desktop || m_desktop->saveOptions(settingsFilePath(), error)) &&
           SaveMqttSettings(error);
}

void TForm1::RzEdit1Exit() {
    const QString cleaned = PhoneAddress::clean(RzEdit1->text());
    if (cleaned != RzEdit1->text())
        RzEdit1->setText(cleaned);
}
