/*
 * Drives one TAPI line component for the station. The constructor gives the component fixed
 * settings and binds each of its events to a handler here. OpenTapiDevice opens the device named
 * in the shared Tapi record, and a failure starts a RetrySchedule whose attemptDue runs
 * RetryTapiDevice for quiet attempts. Three fields hold the shared state: m_tapiDeviceDown (open,
 * but the device reports no connection), m_trouble (the trouble text shown) and m_closing, which
 * stops further attempts once close has run. Caller ID and outgoing events become rows in the
 * station's log under the source "tapi", and the other events only set a status text.
 */
#include "app/station/tapi_source.h"

#include "app/station/call_station.h"
#include "app/station/tapi_record.h"

#include "app/core/caller_id_row.h"
#include "app/core/dialog_service.h"
#include "app/core/retry_schedule.h"

#include "telephony/call/address.h"
#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/related_devices.h"
#include "telephony/line/tapi_buffer.h"
#include "telephony/line/transfer_conference.h"
#include "telephony/tapi/tapi_constants.h"
#include "telephony/tapi/tapi_functions.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <functional>

namespace {

// Gives one call-parameter block fixed values, so that the call, conference, transfer and forward
// blocks all start alike.
void ApplyParameterDefaults(TetCallParameters* parameters) {
    parameters->setAddressID(0);
    parameters->setBearerMode(1);
    parameters->setDefaults(true);
    parameters->setFlags(0);
    parameters->setMediaMode(4);
    parameters->setNoAnswerTimeout(0);
}

// The settings the window keeps for its line component. The gather-digits values (5, "#*",
// 5000), the monitored media modes and the silence duration (0, 0) are the component's own
// starting values, which it offers no way to write.
void ApplyStoredSettings(TetLine& line) {
    // Owner and monitor privileges; OpenSavedTapiDevice sets these two again before every opening.
    line.Privilege()->setMonitor(true);
    line.Privilege()->setOwner(true);
    line.Privilege()->setNone(false);
    // Fixed TAPI version bounds, no extension versions (both 0) and the reply timeout, passed to
    // the component as they stand.
    line.TAPI()->setLowVersion(65539);
    line.TAPI()->setHighVersion(131074);
    line.TAPI()->setExtensionLowVersion(0);
    line.TAPI()->setExtensionHighVersion(0);
    line.TAPI()->setReplyTimeout(60000);
    line.Device()->setIdleDelay(0);
    line.Device()->setTranslatePhoneNumber(false);
    line.Device()->setUnformatPhoneNumber(false);
    // Each of the five party objects, 0 to 4, gets the same number mask, name formatting and event
    // filter.
    for (std::size_t party = 0; party < 5; ++party) {
        TetCallerID* id = line.Call()->Party(party);
        id->setMaskNumber(QStringLiteral("000-000-0000;0"));
        id->setFormatName(true);
        id->setEventFilter(true);
    }
    ApplyParameterDefaults(line.Call()->Parameters());
    ApplyParameterDefaults(line.Conference()->Parameters());
    ApplyParameterDefaults(line.Transfer()->Parameters());
    ApplyParameterDefaults(line.Address()->Forward()->Parameters());
    // Device classes for the related comm, phone and wave devices the component can reach.
    line.Comm()->setDeviceClass(QStringLiteral("comm/datamodem"));
    line.Phone()->setDeviceClass(QStringLiteral("tapi/phone"));
    line.WavePlay()->setDeviceClass(QStringLiteral("wave/out"));
    line.WaveRecord()->setDeviceClass(QStringLiteral("wave/in"));
    // The component's own log and its vigil window stay off and hidden.
    line.Log()->setActive(false);
    line.Log()->setCount(50);
    line.Log()->setTimeStamp(false);
    line.Vigil()->setStayOnTop(false);
    line.Vigil()->setVisible(false);
}

} // namespace

// etLine1 owns the component; shutDown, which the destructor also runs, resets it and so closes
// the line.
TapiSource::TapiSource(CallStation& station) : QObject(&station), m_station(station) {
    etLine1 = std::make_unique<TetLine>(&station);
    TetLine& line = *etLine1;
    ApplyStoredSettings(line);

    using namespace std::placeholders;
    // Each component event calls the member of the same name on this object; because etLine1 is a
    // member, the component cannot outlive the handlers it calls.
    line.OnBusy = std::bind(&TapiSource::etLine1Busy, this, _1, _2);
    line.OnCallBegin = std::bind(&TapiSource::etLine1CallBegin, this, _1, _2);
    line.OnCallEnd = std::bind(&TapiSource::etLine1CallEnd, this, _1, _2);
    line.OnCallerID = std::bind(&TapiSource::etLine1CallerID, this, _1, _2);
    line.OnConnected = std::bind(&TapiSource::etLine1Connected, this, _1, _2);
    line.OnDisconnected = std::bind(&TapiSource::etLine1Disconnected, this, _1, _2);
    line.OnError = std::bind(&TapiSource::etLine1Error, this, _1);
    line.OnIdle = std::bind(&TapiSource::etLine1Idle, this, _1, _2);
    line.OnLineState = std::bind(&TapiSource::etLine1LineState, this, _1, _2, _3, _4);
    line.OnOffering = std::bind(&TapiSource::etLine1Offering, this, _1, _2);
    // Dialling and proceeding share etLine1Outgoing, and Connected reaches it through
    // etLine1Connected, so whichever of these comes first can log the outgoing call.
    line.OnDialing = std::bind(&TapiSource::etLine1Outgoing, this, _1, _2);
    line.OnProceeding = std::bind(&TapiSource::etLine1Outgoing, this, _1, _2);
    line.OnRing = std::bind(&TapiSource::etLine1Ring, this, _1, _2, _3);
    line.OnLineClosed = std::bind(&TapiSource::etLine1LineClosed, this, _1);

    // The schedule is a Qt child of this source, and its attemptDue is the only thing here that
    // starts RetryTapiDevice on a timer.
    m_tapiRetry = new RetrySchedule(this);
    connect(m_tapiRetry, &RetrySchedule::attemptDue, this, &TapiSource::RetryTapiDevice);
}

// Runs close before the line is destroyed, so the schedule is stopped and no attempt runs on a
// destroyed line.
TapiSource::~TapiSource() {
    shutDown();
}

void TapiSource::enable() {
    // Only starts the session; no device is opened here.
    etLine1->setEnabled(true);
}

void TapiSource::close() {
    // m_closing is never cleared; RetryTapiDevice, ShowTapiTrouble and etLine1LineClosed all
    // return early once it is set.
    m_closing = true;
    m_tapiRetry->stop();
}

void TapiSource::shutDown() {
    close();
    // A second call, such as the destructor's after an explicit shutDown, finds etLine1 already
    // empty.
    etLine1.reset(); // closes the line and ends the session
}

// lineStatus gets every text, the empty one included, so the line label can be cleared; the
// station's status text gets only non-empty texts.
void TapiSource::showStatus(const QString& text) {
    Q_EMIT lineStatus(text);
    if (!text.isEmpty())
        Q_EMIT m_station.statusText(text);
}

// Returns whether the device is active after the attempt. quiet is true for retries: no dialog,
// and the session may be restarted. With quiet false, an exception from setID is shown in a
// message.
bool TapiSource::OpenSavedTapiDevice(bool quiet) {
    TetLine& line = *etLine1;
    // Deactivates the device first, so every attempt starts from a closed line.
    line.Device()->setActive(false);
    // A retry reads the device list again when the saved device is not in it: it may have come
    // (back) since, and a session that failed to start gets another chance.
    if (quiet && line.Enabled() && DeviceIndexOf(line.Device()->List(), Tapi.DeviceName) < 0)
        line.setEnabled(false);
    // After the disable above, enabling again starts a fresh session that reads the device list
    // anew.
    line.setEnabled(true);

    const QStringList devices = line.Device()->List();
    // The index is looked up from the saved name on every attempt; the name, not a stored index,
    // identifies the device.
    Tapi.DeviceIndex = DeviceIndexOf(devices, Tapi.DeviceName);

    // The component reports a refused index through OnError; only an exception lands here.
    try {
        line.Device()->setID(Tapi.DeviceIndex);
    } catch (const std::exception& e) {
        if (!quiet)
            m_station.dialogs().information(m_station.dialogParent(), QStringLiteral("VORBEL"),
                                            QStringLiteral("ID Error: ") +
                                                QString::fromLocal8Bit(e.what()));
    }

    // Emitted on every attempt, whether the line opens or not.
    Q_EMIT deviceShown(Tapi.DeviceName.isEmpty() ? QStringLiteral("<select>") : Tapi.DeviceName);

    // Always owner and monitor, whatever was stored or chosen for offering.
    line.Privilege()->setMonitor(true);
    line.Privilege()->setOwner(true);

    // Active follows Tapi.Connect: with it off, this closes the device and the function returns
    // false.
    line.Device()->setActive(Tapi.Connect);
    return line.Device()->Active();
}

void TapiSource::OpenTapiDevice() {
    // Read before stop(), because stop() clears isActive; a manual open after a running retry
    // therefore still counts as recovery.
    const bool afterTrouble = m_tapiRetry->isActive() || m_tapiDeviceDown;
    m_tapiRetry->stop();
    const bool open = OpenSavedTapiDevice(false);
    // Checked before the result, because with Connect off a false result is what was asked for.
    if (!Tapi.Connect) {
        StopTapiRecovery(); // closed on request: nothing to show, nothing to retry
        return;
    }
    if (open) {
        TapiLineOpened(afterTrouble);
        return;
    }

    TetLine& line = *etLine1;
    const QString words = TapiTroubleWords();
    const QString details = TapiTroubleDetails();
    showStatus(words);
    // A device that refuses the media mode gets its own explanation instead of the generic error.
    if (line.Error()->Number() == LINEERR_INVALMEDIAMODE) {
        m_station.dialogs().information(m_station.dialogParent(),
                                        QStringLiteral("Limited Functionality Device"),
                                        LimitedFunctionalityText(line.Device()->Name()));
    } else {
        // Without a session the component only knows that it has none; the layer knows why
        // (a refused scenario names its file and place).
        QString text = QStringLiteral("Error opening line device: ") + line.Error()->Text();
        // The layer's details are added only when there is no session, they are not empty, and
        // they differ from the component's own text, so one reason is never shown twice.
        if (!line.Enabled() && !details.isEmpty() && details != line.Error()->Text())
            text += QLatin1Char('\n') + details;
        m_station.dialogs().error(m_station.dialogParent(), QStringLiteral("Error"), text);
    }
    // "Actief" stays checked: the device is tried again until it opens or the box is unchecked.
    if (Tapi.Connect && !line.Device()->Active())
        ShowTapiTrouble(words, details);
}

// Runs from the schedule, and from etLine1LineState when a connected state arrives during a retry.
void TapiSource::RetryTapiDevice() {
    if (m_closing || !Tapi.Connect) {
        StopTapiRecovery();
        return;
    }
    // Already open, for example by OpenTapiDevice in the meantime: the schedule stops and the line
    // is left as it is.
    if (etLine1->Device()->Active()) {
        m_tapiRetry->stop();
        return;
    }
    // Success passes true, so the status says "Lijn hersteld" and calls found on the reopened line
    // are logged.
    if (OpenSavedTapiDevice(true))
        TapiLineOpened(true);
    else
        ShowTapiTrouble(TapiTroubleWords(), TapiTroubleDetails());
}

// The order of the tests decides the words. For example, LINEERR_INVALMEDIAMODE while the session
// is not enabled still gives "Geen lijnapparaat gevonden".
QString TapiSource::TapiTroubleWords() const {
    TetLine& line = *etLine1;
    const LONG error = line.Error()->Number();
    if (!line.Enabled() || line.Device()->List().isEmpty() || error == LINEERR_BADDEVICEID ||
        error == LINEERR_NODEVICE)
        return QStringLiteral("Geen lijnapparaat gevonden");
    if (error == LINEERR_INVALMEDIAMODE)
        return QStringLiteral("Lijnapparaat zonder spraak");
    return QStringLiteral("Lijn niet geopend");
}

// Without a session, the layer's last error text wins. Otherwise the component's error text is
// used, or an empty string when its error number is 0.
QString TapiSource::TapiTroubleDetails() const {
    TetLine& line = *etLine1;
    if (!line.Enabled()) {
        const QString why = QString::fromLocal8Bit(tapiLastErrorText());
        if (!why.isEmpty())
            return why;
    }
    return line.Error()->Number() != 0 ? line.Error()->Text() : QString();
}

void TapiSource::ShowTapiTrouble(const QString& words, const QString& details) {
    // While closing, nothing is shown and no attempt is scheduled.
    if (m_closing)
        return;
    // The line is not open now, so a later connected state must take the retry path in
    // etLine1LineState rather than the device-down path.
    m_tapiDeviceDown = false;
    // Started before nextAttempt is read, so the time shown belongs to the attempt just scheduled.
    // For example, words "Lijn niet geopend" and details "X" give "Lijn niet geopend: X. Nieuwe
    // poging om HH:mm:ss.".
    m_tapiRetry->start();
    QString full = words;
    if (!details.isEmpty())
        full += QStringLiteral(": ") + details;
    full += QStringLiteral(". Nieuwe poging om ") +
            m_tapiRetry->nextAttempt().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.');
    // The short words go to the label; the full text goes to the tip and to troubleText. m_trouble
    // records that trouble is on show, which StopTapiRecovery checks.
    showStatus(words);
    Q_EMIT lineStatusTip(full);
    m_trouble = full;
    Q_EMIT troubleText(full);
}

namespace {
// Whether the open line's device reports a connection; an unanswered question counts as yes.
bool LineDeviceConnected(TetLine& line) {
    TapiBuffer status;
    const LONG result = status.Fill(sizeof(LINEDEVSTATUS), [&](std::byte* data) {
        return lineGetLineDevStatus(line.Line()->Handle(), reinterpret_cast<LINEDEVSTATUS*>(data));
    });
    if (result != 0)
        return true;
    // Only the connected flag decides; the other device status flags are ignored.
    return (status.As<LINEDEVSTATUS>()->dwDevStatusFlags & LINEDEVSTATUSFLAGS_CONNECTED) != 0;
}
} // namespace

void TapiSource::TapiLineOpened(bool afterTrouble) {
    // Stopped in both branches: a device that is open but down is waited on through
    // LINEDEVSTATE_CONNECTED in etLine1LineState, not through retries.
    m_tapiRetry->stop();
    if (!LineDeviceConnected(*etLine1)) {
        // Open, but nothing comes through until the device reports LINEDEVSTATE_CONNECTED.
        m_tapiDeviceDown = true;
        const QString full = QStringLiteral(
            "Lijn verbroken: het lijnapparaat meldt geen verbinding. Wacht op herstel.");
        showStatus(QStringLiteral("Lijn verbroken"));
        Q_EMIT lineStatusTip(full);
        m_trouble = full;
        Q_EMIT troubleText(full);
        return;
    }
    // Success clears every trouble output. "Lijn hersteld" and the logging of found calls follow
    // only earlier trouble or a running retry.
    m_tapiDeviceDown = false;
    Q_EMIT lineStatusTip(QString());
    m_trouble.clear();
    Q_EMIT troubleText(QString());
    if (afterTrouble) {
        showStatus(QStringLiteral("Lijn hersteld"));
        LogCallsFoundAtReopen();
    }
}

void TapiSource::StopTapiRecovery() {
    // Read before the clearing. The status text is emptied only when trouble had been shown, so an
    // unrelated status text stays.
    const bool shown = !m_trouble.isEmpty();
    m_tapiRetry->stop();
    m_tapiDeviceDown = false;
    Q_EMIT lineStatusTip(QString());
    m_trouble.clear();
    Q_EMIT troubleText(QString());
    if (shown)
        showStatus(QString());
}

// Also called directly by etLine1Offering and by LogCallsFoundAtReopen, with a null sender.
void TapiSource::etLine1CallerID(TetSharedControl*, int32_t CallHandle) {
    TetCall* calls = etLine1->Call();
    // The party objects describe the selected call. A call offered while another one stays
    // selected would be logged with that other call's caller, so its own caller is read by
    // selecting it for the moment; the component's selection is then put back.
    const auto handle = static_cast<uint32_t>(CallHandle);
    const uint32_t selected = calls->Handle();
    // Switches selection only for a nonzero handle that differs from the selected call and that
    // IndexOfCall finds above index 0.
    const bool other = handle != 0 && handle != selected && calls->IndexOfCall(handle) > 0;
    if (other)
        calls->setHandle(handle);
    const TetCallerID* id = calls->CallerID();
    CallerIdReading reading;
    reading.hasAddress = (id->Flags() & LINECALLPARTYID_ADDRESS) != 0;
    reading.number = reading.hasAddress ? id->Number() : QString();
    reading.name = (id->Flags() & LINECALLPARTYID_NAME) != 0 ? id->Name() : QString();
    reading.blocked = id->Blocked();
    reading.outOfArea = id->OutOfArea();
    // The earlier selection comes back only if that call is still in the component's list.
    if (other && calls->IndexOfCall(selected) >= 0)
        calls->setHandle(selected);

    const CallerIdOutcome outcome = CallerIdRow(reading, QDateTime::currentDateTime());
    showStatus(outcome.status);
    m_station.addLogRow(outcome.row, QStringLiteral("tapi"));
    // A zero handle means the event named no call, so the selected call is the one remembered.
    rememberLogged(handle != 0 ? handle : selected);
}

void TapiSource::rememberLogged(uint32_t callHandle) {
    const TetCallLog* record = etLine1->Call()->FindCall(TetCall::FindKind::ByHandle, callHandle);
    // A call without a record or with ID 0 is not remembered, so a reopen can log it again.
    if (!record || record->ID == 0)
        return;
    constexpr std::size_t Kept = 64; // far more calls than a line has at once
    // At 64 entries the oldest goes first; the 65th call logged pushes out the first.
    if (m_loggedCallIds.size() == Kept)
        m_loggedCallIds.pop_front();
    m_loggedCallIds.push_back(record->ID);
}

void TapiSource::LogCallsFoundAtReopen() {
    TetCall* calls = etLine1->Call();
    const QStringList list = calls->List(); // a copy: the events may change the list
    // The loop runs from 1 up to the smaller of Count and the last list index; for example, Count
    // 3 with 5 list entries visits 1 to 3.
    const qsizetype last = std::min<qsizetype>(calls->Count(), list.size() - 1);
    for (qsizetype i = 1; i <= last; ++i) {
        // Entries are handles in hex. An entry that does not parse gives 0 and is skipped, as is a
        // call whose caller info cannot be refreshed.
        const uint32_t handle = list[i].toUInt(nullptr, 16);
        if (handle == 0 || calls->RefreshCallInfo(handle, LINECALLINFOSTATE_CALLERID) != 0)
            continue;
        const TetCallLog* record = calls->FindCall(TetCall::FindKind::ByHandle, handle);
        // Outbound calls are skipped, and so are calls whose TAPI ID was already logged before the
        // outage.
        if (!record || record->Origin == LINECALLORIGIN_OUTBOUND ||
            std::find(m_loggedCallIds.begin(), m_loggedCallIds.end(), record->ID) !=
                m_loggedCallIds.end())
            continue;
        // With Offering on, every found call is logged at once, as it would have been at its
        // offering.
        if (Tapi.Offering) {
            etLine1CallerID(nullptr, static_cast<int32_t>(handle));
            continue;
        }
        // The caller's event as at the offering: an unknown or unavailable caller is held back
        // (its caller ID event still comes), a known one reaches etLine1CallerID.
        calls->FirePartyEvents(handle, LINECALLINFOSTATE_CALLERID,
                               LINECALLPARTYID_UNKNOWN | LINECALLPARTYID_UNAVAIL);
    }
}

void TapiSource::etLine1Offering(TetSharedControl* sender, int32_t callHandle) {
    // With Offering off, the call is logged later by its caller ID event instead.
    if (Tapi.Offering)
        etLine1CallerID(sender, callHandle);
}

void TapiSource::etLine1Busy(TetSharedControl*, int32_t) {
    showStatus(QStringLiteral("Busy"));
}

void TapiSource::etLine1CallBegin(TetSharedControl*, int32_t) {
    showStatus(QStringLiteral("Begin call"));
}

void TapiSource::etLine1CallEnd(TetSharedControl*, int32_t callHandle) {
    showStatus(QStringLiteral("End call"));
    // The ended call's handle is dropped from m_outgoingRows.
    m_outgoingRows.forget(static_cast<uint32_t>(callHandle));
}

void TapiSource::etLine1Connected(TetSharedControl* sender, int32_t callHandle) {
    showStatus(QStringLiteral("Connected"));
    // A connected call also goes through etLine1Outgoing, which logs it only if it is outgoing and
    // has no row yet.
    etLine1Outgoing(sender, callHandle);
}

void TapiSource::etLine1Outgoing(TetSharedControl*, int32_t callHandle) {
    const auto handle = static_cast<uint32_t>(callHandle);
    const TetCallLog* record = etLine1->Call()->FindCall(TetCall::FindKind::ByHandle, handle);
    if (!record)
        return;
    // m_outgoingRows decides whether a row is due for this handle, from whether the record's
    // origin is outbound and from party 1's number.
    if (const auto row =
            m_outgoingRows.rowFor(handle, record->Origin == LINECALLORIGIN_OUTBOUND,
                                  record->Party(1).Number, QDateTime::currentDateTime()))
        m_station.addLogRow(*row, QStringLiteral("tapi"));
}

void TapiSource::etLine1Disconnected(TetSharedControl*, int32_t) {
    showStatus(QStringLiteral("Disconnected"));
}

void TapiSource::etLine1Error(TetSharedControl*) {
    showStatus(QStringLiteral("Error"));
}

void TapiSource::etLine1Idle(TetSharedControl*, int32_t) {
    showStatus(QStringLiteral("Idle"));
}

void TapiSource::etLine1Ring(TetSharedControl*, uint32_t, uint32_t) {
    showStatus(QStringLiteral("Ring..."));
}

void TapiSource::etLine1LineState(TetSharedControl*, uint32_t State, uint32_t Param2,
                                  uint32_t Param3) {
    // Values are shown signed; for example, 0xFFFFFFFF shows as -1.
    const auto text = [](uint32_t value) { return QString::number(static_cast<int32_t>(value)); };
    showStatus(text(State) + QLatin1Char('-') + text(Param2) + QLatin1Char('-') + text(Param3));
    // Only a state with the connected bit, while Connect is on, goes further.
    if (!(State & LINEDEVSTATE_CONNECTED) || !Tapi.Connect)
        return;
    // An open but down line counts as reopened now; otherwise a running retry is brought forward.
    if (m_tapiDeviceDown && etLine1->Device()->Active()) {
        TapiLineOpened(true);
    } else if (m_tapiRetry->isActive()) {
        // The device is back: try at once rather than at the next attempt, but not from inside
        // the component's message handling.
        QTimer::singleShot(0, this, [this] {
            // Checked again, because the schedule may have stopped between posting and running.
            if (m_tapiRetry->isActive())
                RetryTapiDevice();
        });
    }
}

void TapiSource::etLine1LineClosed(TetSharedControl*) {
    // A close during shutdown, or with Connect off, was asked for and starts no retry.
    if (!Tapi.Connect || m_closing)
        return;
    // No details are available here; ShowTapiTrouble starts the retry schedule.
    ShowTapiTrouble(QStringLiteral("Lijn verbroken"), QString());
}
