#pragma once

// The call station: everything that logs calls, without a window. It reads config.cfg, the
// phonebook and the log from the data folder, polls the IP phone (PhonePoller) and watches the
// TAPI line (TapiSource), turns their calls into rows of the log, keeps the log saved as it
// changes and writes config.cfg, log2.csv and the phonebook at the end.
//
// The window is a view on it; the headless program runs it alone. Where the window has controls
// for the settings, the station asks them for the current values (setSettingsEditor), so a
// change in a control counts at once, as it always did.

#include "app/core/call_tracker.h"
#include "app/core/options.h"
#include "app/core/settings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CallLogModel;
class DialogService;
class LogAutosave;
class PhonePoller;
class PhonebookModel;
class QWidget;
class TapiSource;

class CallStation : public QObject {
    Q_OBJECT
public:
    // args are the command-line parameters after the program name ("test", "moi"). dialogs
    // answers the message boxes the station needs. folder is the data folder; empty: the
    // program's data folder (VORBEL_DATA_DIR or the user's data folder).
    CallStation(std::shared_ptr<DialogService> dialogs, QStringList args,
                QString folder = QString(), QObject* parent = nullptr);
    ~CallStation() override;

    CallStation(const CallStation&) = delete;
    CallStation& operator=(const CallStation&) = delete;

    CallLogModel* logModel() const { return m_log; }
    PhonebookModel* phonebookModel() const { return m_phonebook; }
    // Where config.cfg, log2.csv and the lock file live, with a trailing "/".
    QString dataFolder() const { return m_folder; }
    QString settingsFile() const;
    QString logFile() const;

    // A call from another station: added to the log as a row like our own (written by the
    // autosave, restore-window signal emitted) but NOT re-emitted as callLogged.
    void addReceivedCall(const LogRow& row);

    // A row this station logged itself (source "phone" or "tapi"): the phonebook name (or the
    // line's caller name, when the options say so) is filled in, the row appended, then
    // callLogged, restoreRequested and logRowAdded. Returns the new row.
    int addLogRow(const LogRow& row, const QString& source);

    // Start-up in three steps, so a window can show the settings before the files are read:
    // reads config.cfg ...
    void loadSettings();
    // ... the phonebook and the log ...
    void loadFiles();
    // ... and starts the log autosave and opens the TAPI line when it is switched on.
    void startSources();
    // All three, then polling when it is switched on: what the program without a window does.
    void start();
    // Polling, the retries of the line and a waiting poll end; nothing is written.
    void stop();
    // Writes config.cfg (and what alsoSettings adds to it), log2.csv and the phonebook, each on
    // its own; the texts of those that failed, also written to standard error.
    QStringList saveFiles(const std::function<bool(QString* error)>& alsoSettings = {});
    bool isStopping() const { return m_stopping; }

    // The settings as read from config.cfg (or as set here by a program without controls).
    Settings& storedSettings() { return m_settings; }
    Options& storedOptions() { return m_options; }
    // The settings now: the stored ones as the editor changes them.
    Settings currentSettings() const;
    Options currentOptions() const;
    // The window's controls: called with the stored settings whenever the station needs them.
    void setSettingsEditor(std::function<void(Settings&, Options&)> editor);

    bool LoadSettings();
    bool SaveSettings(QString* error = nullptr);
    bool LoadLog(QString* error = nullptr);
    bool SaveLog(QString* error = nullptr);
    // The phonebook at the path of the settings.
    bool LoadPhonebook(QString* error = nullptr);
    bool SavePhonebook(QString* error = nullptr);
    // A phonebook the user picked: read unsorted in place of the current entries.
    bool ReadChosenPhonebook(const QString& path, QString* error);
    std::optional<QString> LookupName(const QString& number) const;

    LogAutosave* logAutosave() const { return m_autosave; }
    PhonePoller* poller() const { return m_poller; }
    TapiSource* tapi() const { return m_tapi; }

    // "test": poll trace and timings; "moi": replay sample pages.
    bool isTestMode() const { return m_testMode; }
    bool isReplayMode() const { return m_replayMode; }
    DialogService& dialogs() const { return *m_dialogs; }
    void setDialogService(std::shared_ptr<DialogService> dialogs);
    // The window the message boxes belong to; none without a window.
    QWidget* dialogParent() const { return m_dialogParent; }
    void setDialogParent(QWidget* parent) { m_dialogParent = parent; }

Q_SIGNALS:
    // Emitted once per row this station logs itself, right after the row is in the model.
    // source is "phone" (the IP phone poller) or "tapi" (the line component).
    void callLogged(const LogRow& row, const QString& source);
    // A row was added that should bring the window forward (the window's existing behaviour).
    void restoreRequested();
    // Status texts the window shows in its status pane / the headless mode prints.
    void statusText(const QString& text);
    // Any row added to the log, own or received; after restoreRequested.
    void logRowAdded(int row);
    // The log could not be saved (the autosave tries again), and then could again.
    void logSaveFailed(const QString& error);
    void logSavedAgain();

private:
    void startLogAutosave();
    void onLogSaveFailed(const QString& error);
    void onLogSaved();
    // Appends with the name filled in; the row's index.
    int appendFilled(const LogRow& row);

    std::shared_ptr<DialogService> m_dialogs;
    QWidget* m_dialogParent = nullptr;
    QString m_folder;
    bool m_testMode = false;
    bool m_replayMode = false;
    bool m_stopping = false;

    Settings m_settings;
    Options m_options;
    std::function<void(Settings&, Options&)> m_editor;
    // The last failure of the log autosave, told once until the log is saved again.
    QString m_logSaveError;

    CallLogModel* m_log = nullptr;
    PhonebookModel* m_phonebook = nullptr;
    LogAutosave* m_autosave = nullptr;
    PhonePoller* m_poller = nullptr;
    // Last, so its line closes first when the station goes.
    TapiSource* m_tapi = nullptr;
};
