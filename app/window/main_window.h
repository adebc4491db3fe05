#pragma once

// The program's single window: toolbar, the tabs "Log", "Telefoonlijst", "Opties" and "Help",
// the poll trace list and the status bar. A view on its call station, which polls the phone,
// watches the TAPI line and keeps the log and the phonebook; the window's controls are where
// the settings are edited, and its handlers keep their names as thin steps into the station.
// When destroyed it has the station write config.cfg, log2.csv and the phonebook.
// Every widget's objectName is its declared name, so tests and tools can find it.

#include "app/core/call_tracker.h"
#include "app/core/line_state_table.h"
#include "app/core/options.h"
#include "app/core/poll_backoff.h"

#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CallLogFilter;
class CallLogModel;
class CallStation;
class DesktopIntegration;
class DialogService;
class LogAutosave;
class MqttBridge;
class MqttOptionsBox;
class StationMqtt;
struct MqttSettings;
class PageFetcher;
class PhonebookModel;
class PhonePoller;
class RetrySchedule;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
class TFormDlgLineSelection;
class CallBackMenus;
class TapiSource;
class TetLine;
class TetSharedControl;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // args are the command-line parameters after the program name. dialogs shows every modal
    // box and file dialog; the real QMessageBox/QFileDialog ones when null.
    explicit TForm1(std::shared_ptr<DialogService> dialogs = nullptr,
                    std::optional<QStringList> args = std::nullopt, QWidget* parent = nullptr);
    ~TForm1() override;

    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void setDialogService(std::shared_ptr<DialogService> dialogs);

    // What the window shows: the station that logs the calls.
    CallStation* station() const { return m_station; }
    CallLogModel* logModel() const { return m_log; }
    // The rows of the log the search field finds, as the log grid shows them.
    CallLogFilter* logFilter() const { return m_logFilter; }
    PhonebookModel* phonebookModel() const { return m_phonebook; }
    PageFetcher* pageFetcher() const;
    const LineStateTable& lineState() const;
    int pollCount() const;
    bool isPolling() const;
    bool isTestMode() const;
    bool isReplayMode() const;
    // Where the replay mode reads its sample pages.
    QString samplesFolder() const;
    // Notifications, tray icon, program icon and the desk options.
    DesktopIntegration* desktop() const { return m_desktop; }
    void setSamplesFolder(const QString& folder);

    // The row steps shared by the call sources: append, select, show the name, restore the
    // window. Returns the new row.
    int addLogRow(const LogRow& row);
    // The MQTT bridge while [MQTT] names a host, else null.
    MqttBridge* mqtt() const;
    // Restores the window from the minimised state and brings it to the front.
    void bringToFront();

    // Window reactions.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void RzPageControl1Change();
    void RzComboBox2Change();
    void RzToolButton1Click();
    void RzBitBtn2Click();
    // True: the wheel never changes the phone type.
    bool RzComboBox1MouseWheel();

    // Poller.
    void Timer1Timer();
    void RzCheckBox1Click();
    void PollPhone(int sampleNumber);
    // The pauses after failed polls while "Opnieuw proberen" is on; settable for tests.
    PollBackoff& pollBackoff();

    // Call log.
    void TrackCalls();
    bool LoadLog(QString* error = nullptr);
    bool SaveLog(QString* error = nullptr);
    void UpdateLineColumn();
    // The log autosave: "FileStatusPane" and standard error tell when it fails and when the
    // log is saved again.
    LogAutosave* logAutosave() const;
    void BtnDeleteClick();

    // Phonebook.
    bool LoadPhonebook(QString* error = nullptr);
    bool SavePhonebook(QString* error = nullptr);
    std::optional<QString> LookupName(const QString& number) const;
    void BtnInsertRecordClick();
    void BtnDeleteRecordClick();
    void RzButtonEdit1ButtonClick();
    // Leaving "Tel. lijst:" or pressing Enter in it: a changed path is loaded as if chosen.
    void RzButtonEdit1Exit();

    // Leaving "IP-nr telefoon:" or pressing Enter in it: a pasted URL becomes host[:port].
    void RzEdit1Exit();

    // Settings.
    void LoadSettings();
    bool SaveSettings(QString* error = nullptr);
    // The options of section "Opties", as the controls on the "Opties" tab show them.
    Options currentOptions() const;
    void LoadOptions();
    bool SaveOptions(QString* error = nullptr);

    // TAPI source.
    TetLine* lineComponent() const;
    CallBackMenus* callBackMenus() const { return m_callBack; }
    void OpenTapiDevice();
    void RzCheckBox10Click();
    void Label9Click();
    // Runs the line selection dialog in place of its exec(), answering its result; for tests.
    void setLineSelectionRunner(std::function<int(TFormDlgLineSelection&)> runner);
    void etLine1Busy(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1CallBegin(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1CallEnd(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1CallerID(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1Connected(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1Disconnected(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1Error(TetSharedControl* Sender);
    void etLine1Idle(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1LineState(TetSharedControl* Sender, uint32_t State, uint32_t Param2,
                          uint32_t Param3);
    void etLine1Offering(TetSharedControl* Sender, int32_t CallHandle);
    // Dialling, proceeding or connected: an outgoing call is logged once.
    void etLine1Outgoing(TetSharedControl* Sender, int32_t CallHandle);
    void etLine1Ring(TetSharedControl* Sender, uint32_t Count, uint32_t RingMode);
    // TAPI closed the line under the component: shown, and the saved device is tried again.
    void etLine1LineClosed(TetSharedControl* Sender);
    // One quiet attempt to open the saved device again (no message boxes).
    void RetryTapiDevice();
    // The schedule of those attempts; its intervals can be shortened for tests.
    RetrySchedule* tapiRetry() const;

Q_SIGNALS:
    // After every tick of the poll timer, good or failed.
    void pollFinished();
    void logRowAdded(int row);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* buildLogTab();
    // The search field above the log grid, and the filter between the log and the grid.
    QWidget* buildLogSearch(QWidget* parent);
    void LogSearchChanged(const QString& text);
    // The log row of the grid's current row; -1 when there is none.
    int currentLogRow() const;
    // Makes the log row current and selected in the grid when the search shows it.
    void selectLogRow(int logRow);
    // The grid's current row changed: remembered unless a search is being applied.
    void keepLogRow(const QModelIndex& current);
    QWidget* buildPhonebookTab();
    QWidget* buildOptionsTab();
    QWidget* buildXmlPage();
    QWidget* buildTapiPage();
    QWidget* buildHelpTab();
    void buildStatusBar();
    // The group of option controls on the "Opties" tab.
    QWidget* buildOptionsGroup(QWidget* parent);
    // The country code and trunk prefix of the options into the telephony dialling location.
    void applyDiallingPlan();
    // Tab strip and status bar heights from the window font, never below their designed 19 px.
    void fitBarsToFont();
    // Reads the phonebook at path into the grid, replacing it, unsorted; a failure is shown.
    void readChosenPhonebook(const QString& path);
    void connectHandlers();
    // The station's poller, log and status into the controls.
    void connectStation();
    // The stored settings into the controls.
    void showSettings();
    void showOptions(const Options& options);
    // Shows the TAPI source's status and connects the Tapi tab's controls.
    void SetupTapiSource();
    // The call-back menus of the log and phonebook grids (main_window_call_back.cpp).
    void SetupCallBack();

    void appendTrace(const QStringList& lines);
    void showPhoneStatus(const QString& text);
    // A failed poll with "Opnieuw proberen" on: polling goes on after the back-off pause.
    void schedulePollRetry(std::chrono::milliseconds delay, const QString& tip);
    void showPollRetryCountdown();
    // Re-arms the poll timer after a pause, unless closing has begun or a poll is waiting.
    void resumePolling();
    // A row is in the log: current in the grid, and announced.
    void showAddedRow(int row);
    void showLogSaveFailure(const QString& error);
    void showLogSavedAgain();
    // The files that could not be written at the end of the run: standard error, and a
    // message for the user.
    void reportUnsavedFiles(const QStringList& failures);

    std::shared_ptr<DialogService> m_dialogs;
    QStringList m_args;
    CallStation* m_station = nullptr;

    bool m_closing = false;
    bool m_destroyed = false;
    bool m_shown = false;

    // The position and size as read from config.cfg and as the window took them: written back
    // unchanged unless the user moved or resized the window.
    QRect m_storedGeometry;
    QRect m_appliedGeometry;
    // The file the phonebook grid was read from or is to be written to.
    QString m_phonebookPath;

    CallLogModel* m_log = nullptr;
    CallLogFilter* m_logFilter = nullptr;
    QLineEdit* LogSearch = nullptr;
    // The log row that was current before a search: current again when the search is cleared.
    int m_searchKeptRow = -1;
    bool m_searching = false;
    PhonebookModel* m_phonebook = nullptr;

    // The station's poll timer.
    QTimer* Timer1 = nullptr;
    QToolBar* RzToolbar1 = nullptr;
    QToolButton* BtnDelete = nullptr;
    QToolButton* BtnInsertRecord = nullptr;
    QToolButton* BtnDeleteRecord = nullptr;
    QToolButton* RzToolButton1 = nullptr;
    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QTableView* DGrid = nullptr;
    QTableView* PGrid = nullptr;
    QLineEdit* RzButtonEdit1 = nullptr;
    QToolButton* RzButtonEdit1Button = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QTabWidget* RzPageControl2 = nullptr;
    QCheckBox* RzCheckBox1 = nullptr;
    QComboBox* RzComboBox1 = nullptr;
    QSpinBox* RzSpinEdit1 = nullptr;
    QLineEdit* RzEdit1 = nullptr;
    QComboBox* RzComboBox2 = nullptr;
    std::array<QCheckBox*, 8> m_lineBoxes{}; // RzCheckBox2 .. RzCheckBox9
    std::array<QLineEdit*, 8> m_lineEdits{}; // RzEdit2 .. RzEdit9
    QCheckBox* RzCheckBox10 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* TapiStatusLabel = nullptr;
    QPlainTextEdit* RzMemo1 = nullptr;
    QListWidget* RzTabbedListBox1 = nullptr;
    QStatusBar* RzStatusBar1 = nullptr;
    QLabel* RzStatusPane1 = nullptr;
    QLabel* RzStatusPane2 = nullptr;
    QLabel* RzVersionInfoStatus1 = nullptr;
    QLabel* FileStatusPane = nullptr;
    QLabel* MqttStatusPane = nullptr; // shown while MQTT is on

    // MQTT (main_window_mqtt.cpp): the "MQTT" group and the station's calls on the broker.
    void startMqtt();
    bool SaveMqttSettings(QString* error);
    MqttOptionsBox* m_mqttBox = nullptr;
    std::unique_ptr<StationMqtt> m_stationMqtt;

    DesktopIntegration* m_desktop = nullptr;

    QTimer* PollRetryCountdown = nullptr;

    // Controls of the "Opties" group.
    QCheckBox* OptOpnieuwProberen = nullptr;
    QCheckBox* OptNummersGelijk = nullptr;
    QCheckBox* OptLijnNaam = nullptr;
    QLineEdit* OptLandcode = nullptr;
    QLineEdit* OptTrunkprefix = nullptr;
    QLineEdit* OptTelefoonGebruiker = nullptr;
    QLineEdit* OptTelefoonWachtwoord = nullptr;

    std::function<int(TFormDlgLineSelection&)> m_lineSelectionRunner;
    CallBackMenus* m_callBack = nullptr;
};
