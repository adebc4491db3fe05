/*
 * Turns one modem's port events and timers into the state of a TAPI line device, and TAPI requests
 * into modem commands. Port callbacks and timers enter the service lock and then go to onLine,
 * onUp or onDown. Rings and caller-ID blocks both open an offered call through startCall, and the
 * ring timer ends an incoming call that nobody answered. answer, drop and makeCall return 0 at
 * once and queue commands. Each reply checks the alive_ token and whether callId_ still names the
 * same call before it completes the request or changes the call's state.
 */
#include "telephony/tapi/providers/modem/modem_device.h"

#include <QFileInfo>

#include <utility>

#include "telephony/tapi/service.h"

namespace tapi::modem {

namespace {

// The provider's timers and port signals enter the service's lock before they touch the
// device's state: the service calls into the device under that same lock.
template <class Work> void underServiceLock(Work&& work) {
    detail::Service::instance().exclusive(std::forward<Work>(work));
}

// Dial strings carry digits and the dial modifiers only: nothing that could end the command and
// start another one.
bool validDialString(const std::string& number) {
    // An empty string or one longer than 40 characters fails, as does any other character. For
    // example "0301234567,,12#" passes and "123;H" fails at the ";".
    if (number.empty() || number.size() > 40)
        return false;
    for (char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c)) &&
            std::string_view("*#+,WwPpTt@!").find(c) == std::string_view::npos)
            return false;
    return true;
}

} // namespace

// The callbacks below capture this, so each one runs its work under the service lock. describe({})
// gives info_ the fallback name until the modem reports its identity.
ModemDevice::ModemDevice(ModemPortConfig config, QString fallbackModel)
    : config_(std::move(config)), fallbackModel_(std::move(fallbackModel)),
      port_(std::make_unique<ModemPort>(config_)) {
    ringTimer_.setSingleShot(true);
    QObject::connect(&ringTimer_, &QTimer::timeout, [this] {
        underServiceLock([&] {
            // Ends the call only while it is incoming and still unanswered. Passing true reports
            // DISCONNECTED before IDLE.
            if (callId_ != 0 && !answered_ && !outgoing_)
                endCall(true);
        });
    });
    blockTimer_.setSingleShot(true);
    QObject::connect(&blockTimer_, &QTimer::timeout,
                     [this] { underServiceLock([&] { flushCallerId(); }); });
    port_->onUnsolicited = [this](const ModemLine& line) {
        underServiceLock([&] { onLine(line); });
    };
    port_->onUp = [this] { underServiceLock([&] { onUp(); }); };
    port_->onDown = [this] { underServiceLock([&] { onDown(); }); };
    describe({});
}

// The timers stop first. The port is then destroyed here rather than after the later members, so
// its callbacks, which capture this, are gone while the rest of the device still exists.
ModemDevice::~ModemDevice() {
    ringTimer_.stop();
    blockTimer_.stop();
    port_.reset();
}

void ModemDevice::describe(const ModemIdentity& identity) {
    DeviceInfo info;
    const QString model = !identity.model.isEmpty()   ? identity.model
                          : !fallbackModel_.isEmpty() ? fallbackModel_
                                                      : QStringLiteral("Modem");
    info.name =
        (model + QStringLiteral(" (") + QFileInfo(config_.port).fileName() + QLatin1Char(')'))
            .toStdString();
    info.providerInfo =
        (QStringLiteral("modem on ") + config_.port + QStringLiteral(", caller ID: ") +
         (identity.cidCommand.isEmpty() ? QStringLiteral("not available") : identity.cidCommand))
            .toStdString();
    // Taken from the port path, so the id follows the port and not the order in which devices are
    // loaded.
    info.permanentLineId = static_cast<DWORD>(qHash(config_.port));
    info.mediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM |
                      (identity.voice ? LINEMEDIAMODE_AUTOMATEDVOICE : 0);
    info.bearerModes = LINEBEARERMODE_VOICE | LINEBEARERMODE_DATA;
    // Without a caller-ID command the line can only report the caller as unavailable.
    info.callerIdFlags = identity.cidCommand.isEmpty()
                             ? LINECALLPARTYID_UNAVAIL
                             : LINECALLPARTYID_BLOCKED | LINECALLPARTYID_OUTOFAREA |
                                   LINECALLPARTYID_NAME | LINECALLPARTYID_ADDRESS |
                                   LINECALLPARTYID_UNKNOWN | LINECALLPARTYID_UNAVAIL;
    info.maxActiveCalls = 1;
    info.monitorDigitModes = 0;
    info.generateDigitModes = 0;
    info.generateToneModes = 0;
    info.monitorToneMaxNumFreq = 0;
    info.monitorToneMaxNumEntries = 0;
    // Everything stays unavailable except the three operations that request() handles. Answer is
    // also offered only when the modem has the voice class.
    info.unavailable.fill(true);
    info.unavailable[static_cast<int>(Operation::MakeCall)] = false;
    info.unavailable[static_cast<int>(Operation::Drop)] = false;
    // A voice answer needs the voice class; a data modem would start a data handshake.
    info.unavailable[static_cast<int>(Operation::Answer)] = !identity.voice;
    info_ = std::move(info);
}

void ModemDevice::opened(DeviceHost& host, DWORD deviceId, QObject*) {
    host_ = &host;
    deviceId_ = deviceId;
    callId_ = 0;
    outOfService_ = false;
    // Acts only when the port has settled and is down. The report is deferred to the event loop so
    // that it arrives after open returns. alive_ and outOfService_ keep it from running on a
    // destroyed device or repeating a report onDown already made.
    if (!port_->isUp() && port_->settled()) {
        // Opened while the modem is away: say so once the open has returned.
        std::weak_ptr<int> alive = alive_;
        QTimer::singleShot(0, port_.get(), [this, alive] {
            underServiceLock([&] {
                if (alive.lock() && host_ && !port_->isUp() && !outOfService_)
                    onDown();
            });
        });
    }
}

void ModemDevice::closed() {
    // Hangs up only when the call has gone off-hook, whether answered or outgoing. A call that is
    // merely offered needs no command.
    if (callId_ != 0 && (answered_ || outgoing_))
        port_->command("ATH0", {});
    host_ = nullptr;
    callId_ = 0;
    ringTimer_.stop();
    blockTimer_.stop();
    block_.clear();
}

void ModemDevice::onLine(const ModemLine& line) {
    switch (line.kind) {
    case LineKind::Ring:
        ring();
        return;
    case LineKind::Field:
        // add refuses a field the block already holds. That repeat starts a new block, so the old
        // block is flushed and the field goes into the empty one.
        if (!block_.add(line.field, line.value)) {
            // The field again: a new block begins.
            flushCallerId();
            block_.add(line.field, line.value);
        }
        // A caller-ID field on an incoming call re-arms the ring time-out in the same way a ring
        // does.
        if (callId_ != 0 && !outgoing_)
            ringTimer_.start(config_.ringTimeoutSeconds * 1000);
        // A complete block is reported at once; otherwise it waits BlockQuietMs for more fields.
        if (block_.complete())
            flushCallerId();
        else
            blockTimer_.start(BlockQuietMs);
        return;
    default:
        // Any other line ends a block that is still open.
        flushCallerId();
        return;
    }
}

DWORD ModemDevice::startCall() {
    // Returns the existing call's id when there is one. Returns 0 when there is no host or the
    // host refuses the call. The per-call flags are reset only for a new call.
    if (callId_ != 0 || !host_)
        return callId_;
    CallData data;
    data.origin = LINECALLORIGIN_EXTERNAL;
    data.reason = LINECALLREASON_DIRECT;
    data.mediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    const DWORD id = host_->newCall(deviceId_, data);
    if (id == 0)
        return 0;
    callId_ = id;
    rings_ = 0;
    outgoing_ = false;
    answered_ = false;
    callerSent_ = false;
    host_->setCallState(id, LINECALLSTATE_OFFERING, 0);
    return id;
}

void ModemDevice::ring() {
    // Any pending caller-ID block is flushed first, so the caller is attached before the ring is
    // counted.
    flushCallerId();
    if (!host_ || outgoing_ || answered_)
        return;
    if (startCall() == 0)
        return;
    // Counts the rings of this call; the third ring, for example, reports RINGING with a count of
    // 3.
    ++rings_;
    host_->lineDevState(deviceId_, LINEDEVSTATE_RINGING, 1, rings_);
    ringTimer_.start(config_.ringTimeoutSeconds * 1000);
}

void ModemDevice::flushCallerId() {
    blockTimer_.stop();
    if (block_.empty())
        return;
    // The block is copied and cleared before the checks, so every early return below still leaves
    // an empty block.
    const CallerIdBlock block = block_;
    block_.clear();
    // Date, time or message alone say nothing about the caller.
    if (!block.has(Field::Number) && !block.has(Field::Name))
        return;
    if (!host_ || outgoing_ || answered_)
        return;
    // One caller per call: a repeated block does not make the call a second caller.
    if (callId_ != 0 && callerSent_)
        return;
    // A caller-ID block may arrive before the first ring and open the call itself.
    const DWORD id = startCall();
    if (id == 0)
        return;
    callerSent_ = true;
    const PartyData party = block.party();
    host_->updateCall(id, LINECALLINFOSTATE_CALLERID,
                      [&](CallData& d) { d.parties[Caller] = party; });
    ringTimer_.start(config_.ringTimeoutSeconds * 1000);
}

void ModemDevice::endCall(bool disconnectedFirst) {
    // The device state is cleared before the host is told, so any host callback already sees no
    // call. Each state change is skipped when the host already holds the call as IDLE.
    ringTimer_.stop();
    const DWORD id = callId_;
    callId_ = 0;
    outgoing_ = false;
    answered_ = false;
    if (!host_ || id == 0)
        return;
    if (disconnectedFirst && host_->callState(id) != LINECALLSTATE_IDLE)
        host_->setCallState(id, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNKNOWN);
    if (host_->callState(id) != LINECALLSTATE_IDLE)
        host_->setCallState(id, LINECALLSTATE_IDLE, 0);
}

void ModemDevice::onDown() {
    block_.clear();
    blockTimer_.stop();
    if (!host_)
        return;
    if (callId_ != 0)
        endCall(false);
    // outOfService_ makes DISCONNECTED and OUTOFSERVICE go out once per outage. onUp sends the
    // reverse pair only after these were sent.
    if (!outOfService_) {
        outOfService_ = true;
        host_->lineDevState(deviceId_, LINEDEVSTATE_DISCONNECTED, 0, 0);
        host_->lineDevState(deviceId_, LINEDEVSTATE_OUTOFSERVICE, 0, 0);
    }
}

void ModemDevice::onUp() {
    if (!host_ || !outOfService_)
        return;
    outOfService_ = false;
    host_->lineDevState(deviceId_, LINEDEVSTATE_CONNECTED, 0, 0);
    host_->lineDevState(deviceId_, LINEDEVSTATE_INSERVICE, 0, 0);
}

LONG ModemDevice::request(const Request& r) {
    switch (r.op) {
    case Operation::Answer:
        return answer(r);
    case Operation::Drop:
        return drop(r);
    case Operation::MakeCall:
        return makeCall(r);
    default:
        return LINEERR_OPERATIONUNAVAIL;
    }
}

LONG ModemDevice::answer(const Request& r) {
    // Only the current incoming call can be answered, and only once.
    if (r.callId != callId_ || callId_ == 0 || outgoing_ || answered_)
        return LINEERR_INVALCALLSTATE;
    if (!port_->isUp())
        return LINEERR_RESOURCEUNAVAIL;
    const DWORD id = callId_;
    const DWORD req = r.requestId;
    std::weak_ptr<int> alive = alive_;
    // Reports the failure only if the device still exists and is still open.
    const auto fail = [this, alive, req] {
        underServiceLock([&] {
            if (alive.lock() && host_)
                host_->completeRequest(req, LINEERR_OPERATIONFAILED);
        });
    };
    // The voice class (+FCLASS=8) is set first and ATA follows only if that succeeds, with a
    // 30-second time-out.
    port_->command("AT+FCLASS=8", [this, alive, id, req, fail](bool ok, const QStringList&) {
        if (!alive.lock())
            return;
        if (!ok) {
            fail();
            return;
        }
        port_->command(
            "ATA",
            [this, alive, id, req, fail](bool answered, const QStringList&) {
                if (!alive.lock())
                    return;
                if (!answered) {
                    fail();
                    return;
                }
                underServiceLock([&] {
                    if (!host_)
                        return;
                    // If the call ended or changed while ATA ran, the request fails with
                    // INVALCALLSTATE and the state is left alone.
                    const bool current = callId_ == id;
                    host_->completeRequest(req, current ? 0 : LINEERR_INVALCALLSTATE);
                    if (current) {
                        answered_ = true;
                        ringTimer_.stop();
                        host_->setCallState(id, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
                    }
                });
            },
            30000);
    });
    return 0;
}

LONG ModemDevice::drop(const Request& r) {
    if (r.callId != callId_ || callId_ == 0)
        return LINEERR_INVALCALLSTATE;
    const DWORD id = callId_;
    const DWORD req = r.requestId;
    std::weak_ptr<int> alive = alive_;
    // The request takes the result of ATH0. The call is ended only when it is still the call the
    // drop was for.
    const auto finish = [this, alive, id, req](bool ok, const QStringList&) {
        if (!alive.lock())
            return;
        underServiceLock([&] {
            if (!host_)
                return;
            host_->completeRequest(req, ok ? 0 : LINEERR_OPERATIONFAILED);
            if (ok && callId_ == id)
                endCall(false);
        });
    };
    port_->command("ATH0", finish);
    return 0;
}

LONG ModemDevice::makeCall(const Request& r) {
    // Checks run in order: address, then a call already present, then the port. So a bad address
    // is reported even when the line is busy.
    if (!validDialString(r.address))
        return LINEERR_INVALADDRESS;
    if (callId_ != 0)
        return LINEERR_CALLUNAVAIL;
    if (!port_->isUp())
        return LINEERR_RESOURCEUNAVAIL;
    const DWORD req = r.requestId;
    const std::string number = r.address;
    std::weak_ptr<int> alive = alive_;
    // The call exists from the moment the request is accepted; the modem's answer to the dial
    // command says how far it got.
    QTimer::singleShot(0, port_.get(), [this, alive, req, number] {
        underServiceLock([&] {
            if (!alive.lock() || !host_)
                return;
            CallData data;
            data.origin = LINECALLORIGIN_OUTBOUND;
            data.mediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
            data.parties[Called].number = number;
            data.parties[Called].flags = LINECALLPARTYID_ADDRESS;
            const DWORD id = host_->newCall(deviceId_, data, req);
            // If the host cannot create the call or cannot complete the request with it, a call
            // that was created goes straight to IDLE.
            if (id == 0 || !host_->completeRequest(req, 0, id)) {
                if (id != 0)
                    host_->setCallState(id, LINECALLSTATE_IDLE, 0);
                return;
            }
            callId_ = id;
            outgoing_ = true;
            answered_ = false;
            host_->setCallState(id, LINECALLSTATE_DIALING, 0);
            // ";" keeps the modem in command mode: the user takes over with the handset.
            port_->command(
                QByteArray("ATDT") + number.c_str() + ';',
                [this, alive, id](bool ok, const QStringList&) {
                    if (!alive.lock())
                        return;
                    underServiceLock([&] {
                        if (!host_ || callId_ != id)
                            return;
                        if (ok) {
                            host_->setCallState(id, LINECALLSTATE_PROCEEDING, 0);
                            return;
                        }
                        // DISCONNECTED is set here, so endCall(false) adds only IDLE.
                        host_->setCallState(id, LINECALLSTATE_DISCONNECTED,
                                            LINEDISCONNECTMODE_UNAVAIL);
                        endCall(false);
                    });
                },
                60000);
        });
    });
    return 0;
}

} // namespace tapi::modem
