#include "app/station/call_station.h"

#include "app/station/phone_poller.h"
#include "app/station/tapi_record.h"
#include "app/station/tapi_source.h"

#include "app/core/call_log_model.h"
#include "app/core/data_folder.h"
#include "app/core/dialog_service.h"
#include "app/core/handig.h"
#include "app/core/log_autosave.h"
#include "app/core/phone_address.h"
#include "app/core/phonebook_model.h"
#include "app/core/unreadable_file.h"

#include "telephony/tapi/dialog_presenter.h"

#include <QDir>
#include <QFileInfo>

CallStation::CallStation(std::shared_ptr<DialogService> dialogs, QStringList args, QString folder,
                         QObject* parent)
    : QObject(parent), m_dialogs(std::move(dialogs)),
      m_folder(folder.isEmpty() ? CommonDataFolder() : std::move(folder)) {
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    m_testMode = ParamPresent(u"test", args);
    m_replayMode = !args.isEmpty() && args.constFirst() == QStringLiteral("moi");

    m_log = new CallLogModel(this);
    m_phonebook = new PhonebookModel(this);
    m_poller = new PhonePoller(*this);
    m_tapi = new TapiSource(*this);
}

CallStation::~CallStation() {
    // The line goes first: its last events still find the log and the phonebook.
    m_tapi->shutDown();
}

void CallStation::setDialogService(std::shared_ptr<DialogService> dialogs) {
    if (dialogs)
        m_dialogs = std::move(dialogs);
}

QString CallStation::settingsFile() const {
    QDir().mkpath(m_folder); // as each save always did: a folder removed meanwhile comes back
    return m_folder + SettingsFileName;
}

QString CallStation::logFile() const {
    QDir().mkpath(m_folder);
    return m_folder + LogFileName;
}

void CallStation::setSettingsEditor(std::function<void(Settings&, Options&)> editor) {
    m_editor = std::move(editor);
}

Settings CallStation::currentSettings() const {
    Settings settings = m_settings;
    Options options = m_options;
    if (m_editor)
        m_editor(settings, options);
    return settings;
}

Options CallStation::currentOptions() const {
    Settings settings = m_settings;
    Options options = m_options;
    if (m_editor)
        m_editor(settings, options);
    return options;
}

void CallStation::loadSettings() {
    m_log->reset();
    Tapi = TTApi{};
    m_poller->reset();
    LoadSettings();
}

void CallStation::loadFiles() {
    LoadPhonebook(); // a missing or unreadable phonebook leaves its 10 empty rows
    LoadLog();       // a missing or unreadable log leaves the header row only
}

void CallStation::startSources() {
    // Started after loading, so the loaded log is not written back at once.
    startLogAutosave();
    m_tapi->enable(); // whether or not the TAPI source is switched on
    if (Tapi.Connect)
        m_tapi->OpenTapiDevice();
}

void CallStation::start() {
    loadSettings();
    loadFiles();
    startSources();
    m_poller->resumePolling();
}

void CallStation::stop() {
    m_stopping = true;
    m_poller->close();
    m_tapi->close();
}

QStringList CallStation::saveFiles(const std::function<bool(QString* error)>& alsoSettings) {
    stop();
    // Each file is saved on its own, so one failure does not cost the others.
    QStringList failures;
    QString error;
    if (!SaveSettings(&error) || (alsoSettings && !alsoSettings(&error)))
        failures << QStringLiteral("settings not saved (%1): %2").arg(settingsFile(), error);
    if (!SaveLog(&error))
        failures << QStringLiteral("call log not saved (%1): %2").arg(logFile(), error);
    // An empty path means no phonebook to write.
    const QString book = currentSettings().Phonebook;
    if (!book.isEmpty() && !SavePhonebook(&error))
        failures << QStringLiteral("phonebook not saved (%1): %2").arg(book, error);
    for (const QString& failure : std::as_const(failures))
        qWarning("VORBEL: %s", qUtf8Printable(failure));
    return failures;
}

bool CallStation::LoadSettings() {
    Settings settings;
    settings.tapi = Tapi; // the TAPI keys default to what the record holds
    QString error;
    const QString path = settingsFile();
    bool ok = settings.load(path, &error);
    if (!ok)
        qWarning("VORBEL: settings not read: %s", qUtf8Printable(error));
    settings.URL = PhoneAddress::clean(settings.URL);
    m_settings = settings;
    Tapi = settings.tapi;

    Options options;
    if (!options.load(path, &error)) {
        qWarning("VORBEL: options not read: %s", qUtf8Printable(error));
        ok = false;
    }
    m_options = options;
    // The telephony layer dials from the same country as the logged numbers are placed in.
    tapi::DialingLocation location = tapi::currentLocation();
    location.countryCode = options.landcode.toUInt();
    location.longDistancePrefix = options.trunkprefix;
    if (!(location == tapi::currentLocation()))
        tapi::setCurrentLocation(location);
    return ok;
}

bool CallStation::SaveSettings(QString* error) {
    Settings settings = currentSettings();
    settings.tapi = Tapi;
    return settings.save(settingsFile(), error) && currentOptions().save(settingsFile(), error);
}

bool CallStation::LoadLog(QString* error) {
    const QString path = logFile();
    if (!QFileInfo::exists(path))
        return true;
    if (m_log->load(path, error))
        return true;
    // The autosave would overwrite it with this run's rows only.
    setAsideUnreadableFile(path);
    return false;
}

bool CallStation::SaveLog(QString* error) {
    return m_log->save(logFile(), error);
}

bool CallStation::LoadPhonebook(QString* error) {
    const QString path = currentSettings().Phonebook;
    if (m_phonebook->load(path, PhonebookModel::Sorting::ByNumber, error))
        return true;
    // Saving at the end would overwrite it with the empty grid.
    setAsideUnreadableFile(path);
    return false;
}

bool CallStation::SavePhonebook(QString* error) {
    return m_phonebook->save(currentSettings().Phonebook, error);
}

bool CallStation::ReadChosenPhonebook(const QString& path, QString* error) {
    if (m_phonebook->load(path, PhonebookModel::Sorting::None, error))
        return true;
    setAsideUnreadableFile(path); // the save at the end would overwrite it
    return false;
}

std::optional<QString> CallStation::LookupName(const QString& number) const {
    const Options options = currentOptions();
    if (options.nummersgelijk)
        return m_phonebook->LookupName(number, options.diallingPlan());
    return m_phonebook->LookupName(number);
}

int CallStation::appendFilled(const LogRow& row) {
    LogRow filled = row;
    if (filled.name.isEmpty()) {
        if (std::optional<QString> name = LookupName(filled.number))
            filled.name = *name;
        else if (currentOptions().lijnnaam)
            filled.name = filled.lineName;
    }
    return m_log->appendRow(filled);
}

int CallStation::addLogRow(const LogRow& row, const QString& source) {
    const int at = appendFilled(row);
    LogRow logged = row;
    logged.name = m_log->cell(at, CallLogModel::ColName);
    Q_EMIT callLogged(logged, source);
    Q_EMIT restoreRequested();
    Q_EMIT logRowAdded(at);
    return at;
}

void CallStation::addReceivedCall(const LogRow& row) {
    const int at = appendFilled(row);
    Q_EMIT restoreRequested();
    Q_EMIT logRowAdded(at);
}

void CallStation::startLogAutosave() {
    if (m_autosave)
        return;
    m_autosave = new LogAutosave(m_log, logFile(), this);
    connect(m_autosave, &LogAutosave::saveFailed, this, &CallStation::onLogSaveFailed);
    connect(m_autosave, &LogAutosave::saved, this, &CallStation::onLogSaved);
}

void CallStation::onLogSaveFailed(const QString& error) {
    // Standard error once per failure, not at every retry.
    if (error != m_logSaveError) {
        qWarning("VORBEL: call log not saved (%s): %s, trying again", qUtf8Printable(logFile()),
                 qUtf8Printable(error));
        Q_EMIT statusText(QStringLiteral("Log not saved: ") + error);
    }
    m_logSaveError = error;
    Q_EMIT logSaveFailed(error);
}

void CallStation::onLogSaved() {
    if (m_logSaveError.isEmpty())
        return;
    qInfo("VORBEL: call log saved again (%s)", qUtf8Printable(logFile()));
    m_logSaveError.clear();
    Q_EMIT logSavedAgain();
}
