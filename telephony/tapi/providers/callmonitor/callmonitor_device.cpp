/*
 * Turns a router's call-monitor text feed into calls on one line device. `connectNow` makes a
 * fresh socket whose signals run `onConnected`, `onReadable`, `onError` and `onLost` inside the
 * service lock. A failed or lost connection drops the socket, ends every call, reports the line
 * down and arms `retryTimer_` with a doubling pause. Each complete line is parsed into an event
 * that `onEvent` routes to `ring`, `callOut` or `endCall`, with calls tracked in `calls_` by the
 * router's connection id. Host notifications happen only between `opened` and `closed`, while
 * `host_` is set.
 */
#include "telephony/tapi/providers/callmonitor/callmonitor_device.h"

#include <QtDebug>

#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "telephony/tapi/service.h"

namespace tapi::callmonitor {

namespace {

// The provider's timers and port signals enter the service's lock before they touch the
// device's state: the service calls into the device under that same lock.
template <class Work> void underServiceLock(Work&& work) {
    detail::Service::instance().exclusive(std::forward<Work>(work));
}

// Idle 20 s, then a probe every 10 s, three unanswered: a router gone without a word is noticed
// within a minute.
void keepAlive(QTcpSocket& socket) {
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const auto fd = static_cast<int>(socket.socketDescriptor());
    // The descriptor is negative when there is no native socket; only Qt's plain keep-alive flag
    // is set then.
    if (fd < 0)
        return;
    const int idle = 20, interval = 10, count = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// An empty number is marked as blocked caller ID rather than as an address.
PartyData party(std::string_view number) {
    PartyData p;
    p.number.assign(number);
    p.flags = number.empty() ? LINECALLPARTYID_BLOCKED : LINECALLPARTYID_ADDRESS;
    return p;
}

} // namespace

CallMonitorDevice::CallMonitorDevice(modem::CallMonitorConfig config) : config_(std::move(config)) {
    info_.name = config_.name.toStdString();
    info_.providerInfo = ("router call monitor at " + where()).toStdString();
    // Derived from host:port, so two devices on different addresses normally get different ids.
    info_.permanentLineId = static_cast<DWORD>(qHash(where()));
    info_.mediaModes = LINEMEDIAMODE_INTERACTIVEVOICE;
    info_.bearerModes = LINEBEARERMODE_VOICE;
    info_.callerIdFlags = LINECALLPARTYID_BLOCKED | LINECALLPARTYID_ADDRESS;
    info_.maxActiveCalls = MaxCalls;
    info_.monitorDigitModes = 0;
    info_.generateDigitModes = 0;
    info_.generateToneModes = 0;
    info_.monitorToneMaxNumFreq = 0;
    info_.monitorToneMaxNumEntries = 0;
    // Every operation is marked unavailable, matching `request`, which refuses everything.
    info_.unavailable.fill(true);

    retryTimer_.setSingleShot(true);
    // Each retry builds a new socket through `connectNow`; `onLost` has already released the old
    // one.
    QObject::connect(&retryTimer_, &QTimer::timeout, [this] { connectNow(); });
}

CallMonitorDevice::~CallMonitorDevice() {
    retryTimer_.stop();
    if (socket_) {
        // Signals are cut before `abort()`, so the `disconnected` it may emit cannot reach
        // handlers of a device being destroyed.
        socket_->disconnect();
        socket_->abort();
    }
}

QString CallMonitorDevice::where() const {
    return config_.host + QLatin1Char(':') + QString::number(config_.port);
}

bool CallMonitorDevice::isUp() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

// While a retry is pending, `socket_` is null, so a call then connects at once.
void CallMonitorDevice::start() {
    if (!socket_)
        connectNow();
}

void CallMonitorDevice::connectNow() {
    socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* s = socket_.get();
    // The socket is the context object of each connection, so these handlers go away with the
    // socket.
    QObject::connect(s, &QTcpSocket::connected, s,
                     [this] { underServiceLock([&] { onConnected(); }); });
    QObject::connect(s, &QTcpSocket::readyRead, s,
                     [this] { underServiceLock([&] { onReadable(); }); });
    QObject::connect(s, &QTcpSocket::errorOccurred, s, [this](QAbstractSocket::SocketError e) {
        underServiceLock([&] { onError(e); });
    });
    QObject::connect(s, &QTcpSocket::disconnected, s,
                     [this] { underServiceLock([&] { onLost(); }); });
    s->connectToHost(config_.host, config_.port);
}

void CallMonitorDevice::onConnected() {
    keepAlive(*socket_);
    qInfo("callmonitor: %s: connected to %s", qPrintable(config_.name), qPrintable(where()));
    // A successful connection resets the backoff, the once-only logging flags and the bad-line
    // count. It also clears the reader, so a partial line from the last connection is not joined
    // to new data.
    retryMs_ = FirstRetryMs;
    refusedLogged_ = false;
    failedOnce_ = false;
    badLines_ = 0;
    reader_.reset();
    reportUp();
}

void CallMonitorDevice::onError(QAbstractSocket::SocketError error) {
    if (!socket_)
        return;
    // A refusal is logged once until the next successful connection, and its reason stays visible
    // in `providerInfo`.
    if (error == QAbstractSocket::ConnectionRefusedError) {
        if (!refusedLogged_)
            qWarning("callmonitor: %s: %s refused the connection (call monitor switched off? "
                     "dial #96*5*)",
                     qPrintable(config_.name), qPrintable(where()));
        refusedLogged_ = true;
        info_.providerInfo = ("router call monitor at " + where() +
                              ": refused (call monitor switched off? dial #96*5*)")
                                 .toStdString();
    } else if (socket_->state() != QAbstractSocket::ConnectedState) {
        qWarning("callmonitor: %s: %s: %s", qPrintable(config_.name), qPrintable(where()),
                 qPrintable(socket_->errorString()));
    }
    onLost();
}

void CallMonitorDevice::onLost() {
    // `errorOccurred` and `disconnected` may both arrive for one loss; the active timer makes the
    // second a no-op, so one retry is scheduled.
    if (!socket_ || retryTimer_.isActive())
        return;
    if (socket_->state() == QAbstractSocket::ConnectedState)
        return;
    // Released later: this may run inside one of the socket's own signals.
    QTcpSocket* old = socket_.release();
    old->disconnect();
    old->abort();
    old->deleteLater();
    // The first failure is always logged. After that, a failure is logged only while the line is
    // out of service or no line is open.
    if (!failedOnce_ || outOfService_ || !host_)
        qInfo("callmonitor: %s: connection to %s lost or not made, next try in %d s",
              qPrintable(config_.name), qPrintable(where()), retryMs_ / 1000);
    failedOnce_ = true;
    endAllCalls();
    reportDown();
    retryTimer_.start(retryMs_);
    // Backoff doubles up to the cap: 2 s, 4, 8, 16, 32, then 60 s for every later try.
    retryMs_ = std::min(retryMs_ * 2, LastRetryMs);
}

void CallMonitorDevice::onReadable() {
    if (!socket_)
        return;
    char buffer[16384];
    ParseResult r; // kept from line to line
    // `socket_` is rechecked each round because handling a line calls into the host and can end
    // with the socket released.
    while (socket_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        reader_.feed(buffer, static_cast<std::size_t>(n),
                     [this, &r](std::string_view line, bool cut) {
                         if (cut) {
                             // An over-long line is counted as bad and not parsed, so its cut-off
                             // start is never taken as an event.
                             badLine(line, "line longer than 64 KB cut");
                             return;
                         }
                         parseCallMonitorLine(line, r);
                         // Stored after parsing so that `onEvent` and the handlers it calls can
                         // quote the line in `badLine`.
                         line_ = line;
                         if (r.ok)
                             onEvent(r.event);
                         else
                             badLine(line, r.problem);
                     });
    }
}

void CallMonitorDevice::badLine(std::string_view line, const char* problem) {
    ++badLines_;
    if (badLines_ > LoggedBadLines + 1)
        return;
    if (badLines_ == LoggedBadLines + 1) {
        qWarning("callmonitor: %s: more bad lines; not logged until the next connection",
                 qPrintable(config_.name));
        return;
    }
    // At most 80 bytes are shown, percent-encoded apart from a few punctuation marks, so control
    // bytes cannot garble the log.
    const QByteArray shown =
        QByteArray(line.data(), static_cast<qsizetype>(std::min<std::size_t>(line.size(), 80)))
            .toPercentEncoding(" ;:.*#+");
    qWarning("callmonitor: %s: line ignored (%s): %s", qPrintable(config_.name), problem,
             shown.constData());
}

void CallMonitorDevice::onEvent(const CallMonitorEvent& e) {
    // Calls exist only while a line is open, so `calls_` never outlives `host_`.
    if (!host_)
        return; // no line open: nobody to tell
    switch (e.kind) {
    case EventKind::Ring:
        ring(e);
        return;
    case EventKind::Call:
        callOut(e);
        return;
    case EventKind::Connect: {
        const auto it = calls_.find(e.connection);
        if (it == calls_.end()) {
            badLine(line_, "CONNECT of an unknown connection");
            return;
        }
        // A repeated CONNECT for the same call changes nothing.
        if (!it->second.connected) {
            it->second.connected = true;
            host_->setCallState(it->second.id, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
        }
        return;
    }
    case EventKind::Disconnect: {
        const auto it = calls_.find(e.connection);
        if (it == calls_.end()) {
            badLine(line_, "DISCONNECT of an unknown connection");
            return;
        }
        // A call that never reached CONNECT ends as unanswered.
        endCall(e.connection,
                it->second.connected ? LINEDISCONNECTMODE_NORMAL : LINEDISCONNECTMODE_NOANSWER);
        return;
    }
    }
}

void CallMonitorDevice::ring(const CallMonitorEvent& e) {
    // The router reuses an id only once its call is over: a call still held lost its end.
    if (calls_.count(e.connection))
        endCall(e.connection, LINEDISCONNECTMODE_UNKNOWN);
    // Checked after the stale call is ended, so reusing an id never counts against the limit.
    if (calls_.size() >= MaxCalls) {
        badLine(line_, "RING beyond the calls a line holds");
        return;
    }
    CallData data;
    data.origin = LINECALLORIGIN_EXTERNAL;
    data.reason = LINECALLREASON_DIRECT;
    data.mediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    data.parties[Caller] = party(e.caller);
    data.parties[Called] = party(e.own);
    // An empty own number is reported as unknown, not as blocked as `party()` would mark it.
    if (e.own.empty())
        data.parties[Called].flags = LINECALLPARTYID_UNKNOWN;
    const DWORD id = host_->newCall(deviceId_, data);
    // If the host cannot create the call, nothing is tracked; later events for this id are then
    // reported as unknown connections.
    if (id == 0)
        return;
    calls_[e.connection] = Call{id, false};
    host_->setCallState(id, LINECALLSTATE_OFFERING, 0);
    host_->lineDevState(deviceId_, LINEDEVSTATE_RINGING, 1, 1);
}

void CallMonitorDevice::callOut(const CallMonitorEvent& e) {
    if (calls_.count(e.connection))
        endCall(e.connection, LINEDISCONNECTMODE_UNKNOWN);
    if (calls_.size() >= MaxCalls) {
        badLine(line_, "CALL beyond the calls a line holds");
        return;
    }
    CallData data;
    data.origin = LINECALLORIGIN_OUTBOUND;
    data.mediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
    data.parties[Called] = party(e.called);
    if (e.called.empty())
        data.parties[Called].flags = LINECALLPARTYID_UNKNOWN;
    // The own number is left out: a caller party would read as an incoming caller's.
    const DWORD id = host_->newCall(deviceId_, data);
    if (id == 0)
        return;
    calls_[e.connection] = Call{id, false};
    // DIALING and then PROCEEDING. The call and `host_` are checked between them, since the first
    // state change goes into the host and may end the call or close the line.
    host_->setCallState(id, LINECALLSTATE_DIALING, 0);
    if (calls_.count(e.connection) && host_)
        host_->setCallState(id, LINECALLSTATE_PROCEEDING, 0);
}

void CallMonitorDevice::endCall(std::uint32_t connection, DWORD disconnectMode) {
    const auto it = calls_.find(connection);
    if (it == calls_.end())
        return;
    const DWORD id = it->second.id;
    // Erased before the host is told, so a re-entrant event for this id finds no call.
    calls_.erase(it);
    if (!host_)
        return;
    // Goes through DISCONNECTED to IDLE, skipping each step the call has already reached. `host_`
    // is checked again because `closed()` may have run inside the host call.
    if (host_->callState(id) != LINECALLSTATE_IDLE)
        host_->setCallState(id, LINECALLSTATE_DISCONNECTED, disconnectMode);
    if (host_ && host_->callState(id) != LINECALLSTATE_IDLE)
        host_->setCallState(id, LINECALLSTATE_IDLE, 0);
}

void CallMonitorDevice::endAllCalls() {
    std::map<std::uint32_t, Call> calls;
    // `calls_` is emptied first, so host callbacks during the loop see no calls.
    calls.swap(calls_);
    if (!host_)
        return;
    for (const auto& [connection, call] : calls)
        if (host_ && host_->callState(call.id) != LINECALLSTATE_IDLE)
            host_->setCallState(call.id, LINECALLSTATE_IDLE, 0);
}

void CallMonitorDevice::reportDown() {
    // `outOfService_` keeps repeated losses from reporting the line down twice; `reportUp`
    // reverses it only after a down.
    if (!host_ || outOfService_)
        return;
    outOfService_ = true;
    host_->lineDevState(deviceId_, LINEDEVSTATE_DISCONNECTED, 0, 0);
    if (host_)
        host_->lineDevState(deviceId_, LINEDEVSTATE_OUTOFSERVICE, 0, 0);
}

void CallMonitorDevice::reportUp() {
    if (!host_ || !outOfService_)
        return;
    outOfService_ = false;
    host_->lineDevState(deviceId_, LINEDEVSTATE_CONNECTED, 0, 0);
    if (host_)
        host_->lineDevState(deviceId_, LINEDEVSTATE_INSERVICE, 0, 0);
}

void CallMonitorDevice::opened(DeviceHost& host, DWORD deviceId, QObject*) {
    host_ = &host;
    deviceId_ = deviceId;
    // An open starts with no calls and the line taken to be in service.
    calls_.clear();
    outOfService_ = false;
    if (!isUp() && failedOnce_) {
        // Opened while the router is away: say so once the open has returned.
        std::weak_ptr<int> alive = alive_;
        // A zero-delay timer runs after `opened` returns. `alive_` going away with the device
        // makes the weak pointer fail, so a late timer does nothing.
        QTimer::singleShot(0, &retryTimer_, [this, alive] {
            underServiceLock([&] {
                if (alive.lock() && host_ && !isUp())
                    reportDown();
            });
        });
    }
}

void CallMonitorDevice::closed() {
    // After this, events are dropped until the line is opened again.
    host_ = nullptr;
    calls_.clear();
}

// The device only watches; no call-control request is carried out.
LONG CallMonitorDevice::request(const Request&) {
    return LINEERR_OPERATIONUNAVAIL;
}

} // namespace tapi::callmonitor
