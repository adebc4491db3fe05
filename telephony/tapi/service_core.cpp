// Sessions, handle tables, requests and message delivery of the telephony service.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <iterator>

#include "telephony/tapi/provider_registry.h"
#include "telephony/tapi/service.h"

namespace tapi::detail {

namespace {

// A type number obtained from Qt once, at static initialisation, so that customEvent can tell
// wake-ups apart from Qt's own event types.
const QEvent::Type MessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Tells a session's thread that its queue has messages. One is in flight per session at most,
// so a burst of messages costs one event and one wake-up of the thread, not one each.
class WakeEvent final : public QEvent {
public:
    // Qt takes ownership of a posted event and deletes it after delivery, so the only state a
    // wake-up carries is the session whose queue should be drained.
    explicit WakeEvent(HLINEAPP s) : QEvent(MessageEventType), session(s) {}
    HLINEAPP session;
};

// Versions the layer speaks, lowest first.
constexpr DWORD KnownVersions[] = {TAPI_VERSION1_0, TAPI_VERSION1_4, TAPI_VERSION2_0,
                                   TAPI_VERSION2_1, TAPI_VERSION2_2};
// The layer's bounds in negotiation; initialisation through the extended entry point returns
// HighestVersion as the session's version.
constexpr DWORD LowestVersion = TAPI_VERSION1_0;
constexpr DWORD HighestVersion = TAPI_VERSION2_2;

} // namespace

// The clock starts on the first call, so that call returns about 0. The DWORD cast wraps after
// 2^32 ms, roughly 49.7 days.
DWORD tickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<DWORD>(clock.elapsed());
}

// Runs in the dispatcher's thread; other event types are ignored. deliverPending takes the service
// lock itself.
void SessionDispatcher::customEvent(QEvent* event) {
    if (event->type() == MessageEventType)
        Service::instance().deliverPending(static_cast<WakeEvent*>(event)->session);
}

// A function-local static, so construction happens once, on first use, even if several threads
// arrive together.
Service& Service::instance() {
    static Service service;
    return service;
}

// ---- lookup -------------------------------------------------------------------------------

Session* Service::session(HLINEAPP app) {
    // The private lookups below take no lock: every caller already holds mutex_.
    const auto it = sessions_.find(app);
    return it == sessions_.end() ? nullptr : &it->second;
}

// A line its provider closed stays in lines_ until its LINE_CLOSE is delivered, but is hidden
// here, so every public function treats that handle as invalid.
Line* Service::line(HLINE handle) {
    const auto it = lines_.find(handle);
    return it == lines_.end() || it->second.closedByProvider ? nullptr : &it->second;
}

AppCall* Service::appCall(HCALL handle) {
    const auto it = appCalls_.find(handle);
    return it == appCalls_.end() ? nullptr : &it->second;
}

Call* Service::call(DWORD callId) {
    const auto it = calls_.find(callId);
    return it == calls_.end() ? nullptr : &it->second;
}

const Call* Service::call(DWORD callId) const {
    const auto it = calls_.find(callId);
    return it == calls_.end() ? nullptr : &it->second;
}

// Device IDs are positions in devices_, in the order loadProviders collected them.
Device* Service::device(DWORD deviceId) {
    return deviceId < devices_.size() ? &devices_[deviceId] : nullptr;
}

// The session is checked first, so a bad session with a bad device reports LINEERR_INVALAPPHANDLE.
LONG Service::checkDevice(HLINEAPP app, DWORD deviceId) {
    if (!session(app))
        return LINEERR_INVALAPPHANDLE;
    if (!device(deviceId))
        return LINEERR_BADDEVICEID;
    return 0;
}

// Locks itself because simulator control functions call it from outside the service.
DWORD Service::deviceOfCall(DWORD callId) const {
    std::lock_guard lock(mutex_);
    const Call* c = call(callId);
    return c ? c->deviceId : 0xFFFFFFFF;
}

// A device that exists but has no line open yields null, just as an unknown device does.
ProviderDevice* Service::openDevice(DWORD deviceId) {
    std::lock_guard lock(mutex_);
    Device* d = device(deviceId);
    return d && !d->lines.empty() ? d->provider.get() : nullptr;
}

// ---- providers ----------------------------------------------------------------------------

LONG Service::loadProviders(bool warn) {
    // Starts from nothing, so a reload never mixes old devices with new ones. A name
    // createProvider cannot build is skipped silently. The first provider that fails to load
    // unloads every provider loaded before it, so no partial set remains.
    unloadProviders();
    std::vector<std::unique_ptr<ProviderDevice>> found;
    bool offersEx = true;
    for (const QString& name : registeredProviders()) {
        std::unique_ptr<Provider> provider = createProvider(name);
        if (!provider)
            continue;
        QString error;
        const LONG rc = provider->load(found, error);
        if (rc < 0) {
            lastError_ = error.toStdString();
            if (warn)
                qWarning("telephony: %s", qPrintable(error));
            unloadProviders();
            return rc;
        }
        // InitializeEx is offered only if every loaded provider offers it; with no providers at
        // all the answer stays true.
        offersEx = offersEx && provider->offersInitializeEx();
        providers_.push_back(std::move(provider));
    }
    for (auto& d : found) {
        Device device;
        // The terminal count is read before the next line moves the provider out of d.
        device.terminalModes.assign(d->info().terminals.size(), 0);
        device.provider = std::move(d);
        devices_.push_back(std::move(device));
    }
    offersInitializeEx_ = offersEx;
    return 0;
}

// Calls are cleared with the devices they belong to. Devices, which own their ProviderDevice
// objects, are destroyed before the providers.
void Service::unloadProviders() {
    providersAwaitSession_ = false;
    devices_.clear();
    providers_.clear();
    calls_.clear();
    offersInitializeEx_ = true;
}

std::string Service::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

ProviderDevice* Service::providerDevice(DWORD deviceId) {
    std::lock_guard lock(mutex_);
    // at() throws std::out_of_range for an unknown device instead of returning null.
    return devices_.at(deviceId).provider.get();
}

DWORD Service::deviceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<DWORD>(devices_.size());
}

tapisim::ServiceHandles Service::handleCounts() const {
    std::lock_guard lock(mutex_);
    // The line count includes lines closed by their provider whose LINE_CLOSE is still queued.
    return {sessions_.size(), lines_.size(), appCalls_.size(), calls_.size(), requests_.size()};
}

// With no session, providers are loaded just to answer, and providersAwaitSession_ lets the next
// initialize keep them. A failed load is silent here and leaves the flag false, so initialize
// loads again and reports the error with its warning.
bool Service::offersInitializeEx() {
    std::lock_guard lock(mutex_);
    if (sessions_.empty() && !providersAwaitSession_) {
        // A broken scenario is reported by the initialisation itself, which then loads again.
        providersAwaitSession_ = loadProviders(false) == 0;
    }
    return offersInitializeEx_;
}

// ---- session ------------------------------------------------------------------------------

LONG Service::initialize(LPHLINEAPP app, LINECALLBACK callback, LPCSTR appName, LPDWORD numDevs,
                         LPDWORD apiVersion, LPLINEINITIALIZEEXPARAMS params, bool extended) {
    // Pointers are checked before the extended parameters, and everything before any state
    // changes, so a rejected call allocates nothing.
    std::lock_guard lock(mutex_);
    if (!app || !numDevs || !callback)
        return LINEERR_INVALPOINTER;
    if (extended) {
        if (!apiVersion || !params)
            return LINEERR_INVALPOINTER;
        if (params->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS))
            return LINEERR_STRUCTURETOOSMALL;
        // Apart from the call-hub bit, the options must be exactly the hidden-window option; for
        // example, event-handle delivery is refused.
        if ((params->dwOptions & ~LINEINITIALIZEEXOPTION_CALLHUBTRACKING) !=
            LINEINITIALIZEEXOPTION_USEHIDDENWINDOW)
            return LINEERR_INVALPARAM; // only callback delivery is offered
        // On entry *apiVersion is the caller's version, which must be at least 2.0. On success it
        // is overwritten with HighestVersion whatever the caller passed.
        if (*apiVersion < TAPI_VERSION2_0)
            return LINEERR_INCOMPATIBLEAPIVERSION;
    }
    // Only the first session loads providers; later sessions share the devices already loaded.
    if (sessions_.empty() && !providersAwaitSession_) {
        const LONG rc = loadProviders();
        if (rc < 0)
            return rc;
    }
    // Cleared so that after the last shutdown a new initialize loads providers afresh.
    providersAwaitSession_ = false;
    lastError_.clear();
    const HLINEAPP handle = nextApp_++;
    Session& s = sessions_[handle];
    s.handle = handle;
    s.callback = callback;
    s.appName = appName ? appName : "";
    // Deleted in its own thread when the session ends.
    s.dispatcher.reset(new SessionDispatcher);
    *app = handle;
    *numDevs = deviceCount();
    if (extended) {
        *apiVersion = HighestVersion;
        params->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
        params->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
    }
    return 0;
}

// Lines still valid are closed normally, which replies to their pending requests. Lines their
// provider already closed are erased too, so their queued LINE_CLOSE is never delivered. Requests
// left over from the session vanish without a reply. Erasing the session drops its queue and hands
// its dispatcher to deleteLater.
LONG Service::shutdown(HLINEAPP app) {
    std::lock_guard lock(mutex_);
    Session* s = session(app);
    if (!s)
        return LINEERR_INVALAPPHANDLE;
    std::vector<HLINE> own;
    for (const auto& [h, l] : lines_)
        if (l.session == app)
            own.push_back(h);
    for (HLINE h : own) {
        if (line(h))
            closeLine(h, false);
        lines_.erase(h);
    }
    std::erase_if(requests_, [app](const auto& r) { return r.second.session == app; });
    sessions_.erase(app);
    // The last session out unloads every provider, and the next initialize loads them again.
    if (sessions_.empty())
        unloadProviders();
    return 0;
}

// The result is the highest known version inside all three ranges: the caller's, the device's and
// the layer's. Example: low 1.4, high 2.1, device 1.0 to 2.0 gives from 1.4, to 2.0, so 2.0 is
// chosen.
LONG Service::negotiateApiVersion(HLINEAPP app, DWORD deviceId, DWORD low, DWORD high,
                                  LPDWORD version, LPLINEEXTENSIONID extensionId) {
    std::lock_guard lock(mutex_);
    if (const LONG rc = checkDevice(app, deviceId))
        return rc;
    if (!version)
        return LINEERR_INVALPOINTER;
    const DeviceInfo& info = devices_[deviceId].provider->info();
    // A device set up to fail negotiation returns its own error before any range is looked at.
    if (info.negotiateError < 0)
        return info.negotiateError;
    const DWORD from = std::max({low, info.lowApiVersion, LowestVersion});
    const DWORD to = std::min({high, info.highApiVersion, HighestVersion});
    DWORD chosen = 0;
    for (DWORD v : KnownVersions)
        if (v >= from && v <= to)
            chosen = v;
    // Zero when the ranges don't overlap, or when their overlap holds no known version.
    if (chosen == 0)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *version = chosen;
    if (extensionId)
        *extensionId = info.extensionId;
    return 0;
}

// apiVersion is checked only against the layer's bounds, not against the device's.
LONG Service::negotiateExtVersion(HLINEAPP app, DWORD deviceId, DWORD apiVersion, DWORD low,
                                  DWORD high, LPDWORD version) {
    std::lock_guard lock(mutex_);
    if (const LONG rc = checkDevice(app, deviceId))
        return rc;
    if (!version)
        return LINEERR_INVALPOINTER;
    if (apiVersion < LowestVersion || apiVersion > HighestVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    const DeviceInfo& info = devices_[deviceId].provider->info();
    // A highest extension version of 0 means the device has no extensions.
    if (info.highExtVersion == 0)
        return LINEERR_OPERATIONUNAVAIL;
    // The highest version both sides accept is chosen. Example: caller 1 to 5 and device 2 to 3
    // give 3.
    const DWORD from = std::max(low, info.lowExtVersion);
    const DWORD to = std::min(high, info.highExtVersion);
    if (from > to)
        return LINEERR_INCOMPATIBLEEXTVERSION;
    *version = to;
    return 0;
}

// ---- lines --------------------------------------------------------------------------------

LONG Service::open(HLINEAPP app, DWORD deviceId, LPHLINE lineOut, DWORD apiVersion,
                   DWORD extVersion, DWORD_PTR instance, DWORD privileges, DWORD mediaModes,
                   const LINECALLPARAMS* params) {
    std::lock_guard lock(mutex_);
    Session* s = session(app);
    if (!s)
        return LINEERR_INVALAPPHANDLE;
    if (!lineOut)
        return LINEERR_INVALPOINTER;
    // The open options are stripped first, so only privilege bits are judged. NONE is valid alone;
    // otherwise any mix of MONITOR and OWNER is. NONE together with another privilege fails.
    const DWORD privs = privileges & ~(LINEOPENOPTION_SINGLEADDRESS | LINEOPENOPTION_PROXY);
    const bool none = privs == LINECALLPRIVILEGE_NONE;
    const bool valid =
        none || (privs & ~(LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER)) == 0;
    if (!valid || privs == 0)
        return LINEERR_INVALPRIVSELECT;
    // Proxy opens are refused even when the privileges pass.
    if (privileges & LINEOPENOPTION_PROXY)
        return LINEERR_INVALPRIVSELECT;
    // LINEMAPPER picks the first device, in ID order, whose media modes include every one asked
    // for. A mediaModes of 0 matches no device.
    if (deviceId == LINEMAPPER) {
        // The first device that carries the media modes asked for.
        deviceId = 0xFFFFFFFF;
        for (DWORD i = 0; i < devices_.size(); ++i) {
            const DWORD modes = devices_[i].provider->info().mediaModes;
            if (mediaModes != 0 && (modes & mediaModes) == mediaModes) {
                deviceId = i;
                break;
            }
        }
        if (deviceId == 0xFFFFFFFF)
            return LINEERR_INVALMEDIAMODE;
    }
    Device* d = device(deviceId);
    if (!d)
        return LINEERR_BADDEVICEID;
    // The open accepts any version negotiation could have produced, not only the one actually
    // negotiated. An extension version of 0 means none and is not checked.
    const DeviceInfo& info = d->provider->info();
    // Only a version that negotiation could have agreed on opens the line.
    if (info.negotiateError != 0 ||
        std::ranges::find(KnownVersions, apiVersion) == std::end(KnownVersions) ||
        apiVersion < info.lowApiVersion || apiVersion > info.highApiVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (extVersion != 0 && (extVersion < info.lowExtVersion || extVersion > info.highExtVersion))
        return LINEERR_INCOMPATIBLEEXTVERSION;
    // Every requested mode other than UNKNOWN must be one the device carries, and the lowest bit
    // must be clear.
    if (privs & LINECALLPRIVILEGE_OWNER) {
        // An owner must say which calls it takes, and the device must carry them.
        if (mediaModes == 0 || (mediaModes & ~LINEMEDIAMODE_UNKNOWN & ~info.mediaModes) != 0 ||
            (mediaModes & 1) != 0)
            return LINEERR_INVALMEDIAMODE;
    }
    if (params && params->dwTotalSize < sizeof(LINECALLPARAMS))
        return LINEERR_STRUCTURETOOSMALL;

    // Handles are allocated only after every check passes, so a failed open uses none.
    const HLINE handle = nextLine_++;
    Line& l = lines_[handle];
    l.handle = handle;
    l.session = app;
    l.deviceId = deviceId;
    l.apiVersion = apiVersion;
    l.instance = instance;
    l.privileges = privs;
    // Lines without OWNER keep no media modes, so newCall can never make them owner of a call.
    l.mediaModes = (privs & LINECALLPRIVILEGE_OWNER) ? mediaModes : 0;
    // Computed before the new line is added, since the list is about to grow.
    const bool first = d->lines.empty();
    // Lines already open on the device hear of the new open if they asked for LINEDEVSTATE_OPEN.
    // The opening line itself does not.
    for (HLINE other : d->lines)
        if (Line* o = line(other); o && (o->lineStates & LINEDEVSTATE_OPEN))
            postToLine(*o, LINE_LINEDEVSTATE, LINEDEVSTATE_OPEN, 0, 0);
    d->lines.push_back(handle);
    *lineOut = handle;
    // The line is registered and *lineOut written before opened() runs, so a provider that calls
    // back into the service from opened() already sees the line.
    if (first) {
        // The device's timers run in the thread that opened it first.
        d->clock.reset(new QObject); // goes when the last line closes
        d->provider->opened(*this, deviceId, d->clock.get());
    }
    return 0;
}

// Order matters. The line's call handles go first, then its pending requests are answered, and
// only then are the remaining lines told. When the last line goes, the whole device is reset.
void Service::closeLine(HLINE handle, bool byProvider) {
    Line& l = lines_.at(handle);
    Device& d = devices_.at(l.deviceId);
    std::vector<HCALL> own;
    for (const auto& [h, c] : appCalls_)
        if (c.line == handle)
            own.push_back(h);
    // removeHandle also erases a call once it is idle and has no handles left.
    for (HCALL h : own)
        removeHandle(h);
    // Pending requests of the line end now: the reply tells the caller the line is gone.
    for (auto it = requests_.begin(); it != requests_.end();) {
        if (it->second.line == handle) {
            Message m;
            m.session = it->second.session;
            m.message = LINE_REPLY;
            // A Message's line is 0 by default, so deliverable checks only the session and the
            // reply survives the line's closing.
            m.instance = l.instance; // the requester's line instance, as on the platform
            m.param1 = it->first;
            // The negative error code reaches the callback as its unsigned DWORD bit pattern.
            m.param2 = static_cast<DWORD>(LINEERR_INVALLINEHANDLE);
            post(m);
            it = requests_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase(d.lines, handle);
    for (HLINE other : d.lines)
        if (Line* o = line(other); o && (o->lineStates & LINEDEVSTATE_CLOSE))
            postToLine(*o, LINE_LINEDEVSTATE, LINEDEVSTATE_CLOSE, 0, 0);
    // Last line gone: the provider is told, the timers object goes to deleteLater, and every call
    // of the device is dropped, idle or not. Forwarding, terminal routing and the connected flag
    // return to their initial state.
    if (d.lines.empty()) {
        d.provider->closed();
        d.clock.reset();
        std::erase_if(calls_, [&](const auto& c) { return c.second.deviceId == l.deviceId; });
        d.forwards.clear();
        std::fill(d.terminalModes.begin(), d.terminalModes.end(), 0);
        d.connected = true;
    }
    // A provider close keeps the entry, marked invalid, until deliverable erases it as its
    // LINE_CLOSE goes out. An application close erases the entry at once and sends no LINE_CLOSE.
    if (byProvider) {
        l.closedByProvider = true;
        Message m;
        m.session = l.session;
        m.line = handle;
        m.hDevice = handle;
        m.message = LINE_CLOSE;
        m.instance = l.instance;
        post(m);
    } else {
        lines_.erase(handle);
    }
}

LONG Service::close(HLINE handle) {
    std::lock_guard lock(mutex_);
    if (!line(handle))
        return LINEERR_INVALLINEHANDLE;
    closeLine(handle, false);
    return 0;
}

LONG Service::setStatusMessages(HLINE handle, DWORD lineStates, DWORD addressStates) {
    std::lock_guard lock(mutex_);
    Line* l = line(handle);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    const DeviceInfo& info = devices_[l->deviceId].provider->info();
    if ((lineStates & ~info.lineStates) != 0)
        return LINEERR_INVALLINESTATE;
    if ((addressStates & ~info.addressStates) != 0)
        return LINEERR_INVALADDRESSSTATE;
    l->lineStates = lineStates;
    l->addressStates = addressStates;
    return 0;
}

// ---- calls and handles --------------------------------------------------------------------

HCALL Service::addHandle(Call& c, Line& l, DWORD privilege) {
    // announced starts false, so the first LINE_CALLSTATE on this handle carries its privilege in
    // param3.
    const HCALL h = nextCall_++;
    AppCall& a = appCalls_[h];
    a.handle = h;
    a.line = l.handle;
    a.session = l.session;
    a.callId = c.callId;
    a.privilege = privilege;
    c.handles.push_back(h);
    return h;
}

// A call with no handles left but not yet idle stays in calls_. It goes later, when setCallState
// reports IDLE or the device's last line closes.
void Service::removeHandle(HCALL handle) {
    const auto it = appCalls_.find(handle);
    if (it == appCalls_.end())
        return;
    const DWORD callId = it->second.callId;
    appCalls_.erase(it);
    if (Call* c = call(callId)) {
        std::erase(c->handles, handle);
        if (c->handles.empty() && c->state == LINECALLSTATE_IDLE)
            calls_.erase(callId);
    }
}

// A monitor may always deallocate. An owner may do so only when the call is idle, gone, or still
// has another owner. A handle whose call is already gone is still removed.
LONG Service::deallocateCall(HCALL handle) {
    std::lock_guard lock(mutex_);
    AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    const Call* c = call(a->callId);
    if (c && a->privilege == LINECALLPRIVILEGE_OWNER && c->state != LINECALLSTATE_IDLE) {
        const auto owners = std::count_if(c->handles.begin(), c->handles.end(), [&](HCALL h) {
            return appCalls_.at(h).privilege == LINECALLPRIVILEGE_OWNER;
        });
        if (owners == 1)
            return LINEERR_INVALCALLSTATE; // the sole owner must drop the call first
    }
    removeHandle(handle);
    return 0;
}

// Returns 0 when the device has no open line, or when requestId names no pending request (already
// answered, or dropped with its line or session).
DWORD Service::newCall(DWORD deviceId, const CallData& data, DWORD requestId) {
    std::lock_guard lock(mutex_);
    Device* d = device(deviceId);
    if (!d || d->lines.empty())
        return 0;
    HLINE requester = 0;
    if (requestId != 0) {
        const auto r = requests_.find(requestId);
        if (r == requests_.end())
            return 0;
        requester = r->second.line;
    }
    const DWORD id = nextCallId_++;
    Call& c = calls_[id];
    c.callId = id;
    c.deviceId = deviceId;
    c.data = data;
    c.stateTime = QDateTime::currentMSecsSinceEpoch();
    // A call made by a request gets no owner here: the requesting line is skipped, and
    // completeRequest binds its owner handle. Otherwise the first owner line in open order whose
    // media modes overlap the call's takes it. Example: A (owner, voice) then B (owner+monitor,
    // voice) gives A owner and B monitor.
    bool ownerGiven = requestId != 0;
    for (HLINE h : d->lines) {
        Line* l = line(h);
        if (!l || h == requester)
            continue;
        DWORD privilege = 0;
        if (!ownerGiven && (l->privileges & LINECALLPRIVILEGE_OWNER) &&
            (l->mediaModes & data.mediaMode) != 0) {
            privilege = LINECALLPRIVILEGE_OWNER;
            ownerGiven = true;
        } else if (l->privileges & LINECALLPRIVILEGE_MONITOR) {
            privilege = LINECALLPRIVILEGE_MONITOR;
        } else {
            continue;
        }
        const HCALL handle = addHandle(c, *l, privilege);
        // Lines opened below 2.0 get no LINE_APPNEWCALL. They first see the handle in the call's
        // first LINE_CALLSTATE, which carries the privilege.
        if (l->apiVersion >= TAPI_VERSION2_0) {
            Message m;
            m.session = l->session;
            m.line = h;
            m.call = handle;
            m.hDevice = h;
            m.message = LINE_APPNEWCALL;
            m.instance = l->instance;
            m.param1 = data.addressId;
            m.param2 = handle;
            m.param3 = privilege;
            post(m);
        }
    }
    return id;
}

// The pointer refers into calls_ and stays valid until that call is erased.
const CallData* Service::callData(DWORD callId) const {
    std::lock_guard lock(mutex_);
    const Call* c = call(callId);
    return c ? &c->data : nullptr;
}

// 0 for an unknown call, which equals no LINECALLSTATE value.
DWORD Service::callState(DWORD callId) const {
    std::lock_guard lock(mutex_);
    const Call* c = call(callId);
    return c ? c->state : 0;
}

// statesSeen collects every state the call has ever entered, as bits.
bool Service::setCallState(DWORD callId, DWORD state, DWORD mode) {
    std::lock_guard lock(mutex_);
    Call* c = call(callId);
    if (!c)
        return false;
    c->state = state;
    c->stateMode = mode;
    c->statesSeen |= state;
    c->stateTime = QDateTime::currentMSecsSinceEpoch();
    // The loop runs over a copy, so it does not depend on c->handles staying unchanged while it
    // posts.
    const std::vector<HCALL> handles = c->handles;
    for (HCALL h : handles) {
        AppCall& a = appCalls_.at(h);
        postToCall(a, LINE_CALLSTATE, state, mode, a.announced ? 0 : a.privilege);
        a.announced = true;
        // Leaving the call (IDLE or DISCONNECTED) ends a digit gather with LINEGATHERTERM_CANCEL.
        // A running generation ends with LINE_GENERATE LINEGENERATETERM_CANCEL, stamped with
        // tickCount.
        if (state == LINECALLSTATE_IDLE || state == LINECALLSTATE_DISCONNECTED) {
            if (a.gather.buffer)
                finishGather(a, LINEGATHERTERM_CANCEL);
            if (a.generating) {
                a.generating = false;
                ++a.generateGeneration;
                postToCall(a, LINE_GENERATE, LINEGENERATETERM_CANCEL, 0, tickCount());
            }
        }
    }
    // An idle call with no handles is erased now; one with handles lives until the last handle is
    // deallocated.
    if (state == LINECALLSTATE_IDLE && c->handles.empty())
        calls_.erase(callId);
    return true;
}

// The change runs with the lock held. Without infoStates the data changes silently and no
// LINE_CALLINFO is sent.
bool Service::updateCall(DWORD callId, DWORD infoStates,
                         const std::function<void(CallData&)>& change) {
    std::lock_guard lock(mutex_);
    Call* c = call(callId);
    if (!c)
        return false;
    if (change)
        change(c->data);
    if (infoStates != 0)
        for (HCALL h : c->handles)
            postToCall(appCalls_.at(h), LINE_CALLINFO, infoStates, 0, 0);
    return true;
}

std::vector<DWORD> Service::deviceCalls(DWORD deviceId) const {
    std::lock_guard lock(mutex_);
    std::vector<DWORD> ids;
    for (const auto& [id, c] : calls_)
        if (c.deviceId == deviceId)
            ids.push_back(id);
    // Sorted, so calls appear in creation order as long as the call IDs have not wrapped.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- requests -----------------------------------------------------------------------------

DWORD Service::startRequest(HLINEAPP s, HLINE l, LPHCALL target, LPHCALL secondTarget) {
    // IDs must read as positive LONG results, because the request functions return them. Once the
    // counter reaches 0x80000000, or wraps to 0, numbering restarts at 1, the next ID being 2.
    DWORD id = nextRequest_++;
    if (static_cast<LONG>(id) <= 0) { // request IDs stay positive as LONG results
        nextRequest_ = 2;
        id = 1;
    }
    // The handle pointers are only stored here. completeRequest writes through them once the
    // request succeeds.
    requests_[id] = PendingRequest{s, l, target, secondTarget};
    return id;
}

LONG Service::submit(DWORD deviceId, Request& request, HLINEAPP s, HLINE l, LPHCALL target,
                     LPHCALL secondTarget) {
    // An operation the device lacks fails before an ID is allocated.
    Device& d = devices_.at(deviceId);
    if (d.provider->info().lacks(request.op))
        return LINEERR_OPERATIONUNAVAIL;
    request.deviceId = deviceId;
    // Registered before the provider sees the request, because a provider may complete it at once.
    // It does so by calling completeRequest under the same recursive lock.
    request.requestId = startRequest(s, l, target, secondTarget);
    const LONG rc = d.provider->request(request);
    // A synchronous failure unregisters the request, so no LINE_REPLY ever follows it.
    if (rc < 0) {
        requests_.erase(request.requestId);
        return rc;
    }
    return static_cast<LONG>(request.requestId);
}

// False for an ID that is not pending: already completed, or dropped by closeLine or shutdown. The
// entry is copied before erasing, so the reply can still use it.
bool Service::completeRequest(DWORD requestId, LONG result, DWORD createdCallId,
                              DWORD secondCallId) {
    std::lock_guard lock(mutex_);
    const auto it = requests_.find(requestId);
    if (it == requests_.end())
        return false;
    const PendingRequest r = it->second;
    requests_.erase(it);
    if (result == 0) {
        // Binds each created call to the requesting line. An existing handle of that line is
        // reused; otherwise an owner handle is made. Nothing is bound on failure, when the call ID
        // is 0, or when the line or call is gone.
        const auto bind = [&](LPHCALL target, DWORD callId) {
            if (!target || callId == 0)
                return;
            Line* l = line(r.line);
            Call* c = call(callId);
            if (!l || !c)
                return;
            HCALL existing = 0;
            for (HCALL h : c->handles)
                if (appCalls_.at(h).line == r.line)
                    existing = h;
            if (existing == 0)
                existing = addHandle(*c, *l, LINECALLPRIVILEGE_OWNER);
            *target = existing; // written before the reply, as callers rely on
        };
        bind(r.target, createdCallId);
        bind(r.secondTarget, secondCallId);
    }
    Message m;
    m.session = r.session;
    m.message = LINE_REPLY;
    // The reply carries the callback instance of the line the request was made on: the
    // application finds its request by that instance.
    if (const Line* rl = line(r.line))
        m.instance = rl->instance;
    m.param1 = requestId;
    m.param2 = static_cast<DWORD>(result);
    post(m);
    return true;
}

// Checks run in this order: the handle, owner privilege, then whether the call still exists. The
// call's own address is used, not one from the caller.
LONG Service::callRequest(HCALL handle, Request request, LPHCALL target, LPHCALL secondTarget) {
    std::lock_guard lock(mutex_);
    AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    if (a->privilege != LINECALLPRIVILEGE_OWNER)
        return LINEERR_NOTOWNER;
    const Call* c = call(a->callId);
    if (!c)
        return LINEERR_INVALCALLHANDLE;
    request.callId = a->callId;
    request.addressId = c->data.addressId;
    return submit(c->deviceId, request, a->session, a->line, target, secondTarget);
}

LONG Service::twoCallRequest(HCALL handle, HCALL other, Request request, LPHCALL target) {
    std::lock_guard lock(mutex_);
    AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    AppCall* b = appCall(other);
    // Both handles must be on the same line. For conference and transfer completion a bad second
    // handle is reported as the consult handle.
    if (!b || b->line != a->line)
        return request.op == Operation::AddToConference || request.op == Operation::CompleteTransfer
                   ? LINEERR_INVALCONSULTCALLHANDLE
                   : LINEERR_INVALCALLHANDLE;
    if (a->privilege != LINECALLPRIVILEGE_OWNER || b->privilege != LINECALLPRIVILEGE_OWNER)
        return LINEERR_NOTOWNER;
    const Call* c = call(a->callId);
    if (!c || !call(b->callId))
        return LINEERR_INVALCALLHANDLE;
    request.callId = a->callId;
    request.otherCallId = b->callId;
    request.addressId = c->data.addressId;
    // Only one target is passed on: two-call requests never bind a second new call.
    return submit(c->deviceId, request, a->session, a->line, target, nullptr);
}

// Only the address ID is checked here; no privilege is required of the line.
LONG Service::lineRequest(HLINE handle, Request request, LPHCALL target, LPHCALL secondTarget) {
    std::lock_guard lock(mutex_);
    Line* l = line(handle);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    const DeviceInfo& info = devices_[l->deviceId].provider->info();
    if (request.addressId >= info.addresses.size())
        return LINEERR_INVALADDRESSID;
    return submit(l->deviceId, request, l->session, handle, target, secondTarget);
}

// ---- device events ------------------------------------------------------------------------

void Service::lineDevState(DWORD deviceId, DWORD state, DWORD param2, DWORD param3) {
    std::lock_guard lock(mutex_);
    Device* d = device(deviceId);
    if (!d)
        return;
    // The connected flag and ring mode follow the device even when no line has asked for these
    // messages.
    if (state == LINEDEVSTATE_DISCONNECTED)
        d->connected = false;
    else if (state == LINEDEVSTATE_CONNECTED)
        d->connected = true;
    if (state == LINEDEVSTATE_RINGING)
        d->ringMode = param2;
    // Each line gets only the states in its status mask, except LINEDEVSTATE_REINIT, which goes to
    // every valid line.
    for (HLINE h : d->lines)
        if (Line* l = line(h); l && ((l->lineStates & state) || state == LINEDEVSTATE_REINIT))
            postToLine(*l, LINE_LINEDEVSTATE, state, param2, param3);
}

void Service::addressState(DWORD deviceId, DWORD addressId, DWORD state) {
    std::lock_guard lock(mutex_);
    Device* d = device(deviceId);
    if (!d)
        return;
    // param1 is the address and param2 the state; only lines whose address-state mask includes the
    // state get it.
    for (HLINE h : d->lines)
        if (Line* l = line(h); l && (l->addressStates & state))
            postToLine(*l, LINE_ADDRESSSTATE, addressId, state, 0);
}

void Service::devSpecific(DWORD deviceId, DWORD param1, DWORD param2, DWORD param3) {
    std::lock_guard lock(mutex_);
    Device* d = device(deviceId);
    if (!d)
        return;
    // Device-specific messages go to every valid line, unfiltered.
    for (HLINE h : d->lines)
        if (Line* l = line(h))
            postToLine(*l, LINE_DEVSPECIFIC, param1, param2, param3);
}

void Service::closeDevice(DWORD deviceId) {
    std::lock_guard lock(mutex_);
    Device* d = device(deviceId);
    if (!d)
        return;
    // A copy, because closeLine removes each line from d->lines. Each line is closed as by the
    // provider, so each gets a LINE_CLOSE.
    const std::vector<HLINE> open = d->lines;
    for (HLINE h : open)
        if (line(h))
            closeLine(h, true);
}

// ---- delivery -----------------------------------------------------------------------------

void Service::post(const Message& message) {
    // A message for a session that is gone, or has no dispatcher, is dropped. Only the first post
    // after a drain sends a wake-up; later posts just queue until deliverPending clears
    // wakePending.
    Session* s = session(message.session);
    if (!s || !s->dispatcher)
        return;
    s->queue.push_back(message);
    if (!s->wakePending) {
        s->wakePending = true;
        QCoreApplication::postEvent(s->dispatcher.get(), new WakeEvent(message.session));
    }
}

void Service::postToLine(const Line& l, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3) {
    Message m;
    m.session = l.session;
    m.line = l.handle;
    m.hDevice = l.handle;
    m.message = message;
    m.instance = l.instance;
    m.param1 = p1;
    m.param2 = p2;
    m.param3 = p3;
    post(m);
}

void Service::postToCall(AppCall& a, DWORD message, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3) {
    // Messages for a handle whose line is no longer valid, including one closed by its provider,
    // are dropped here.
    const Line* l = line(a.line);
    if (!l)
        return;
    Message m;
    m.session = a.session;
    m.line = a.line;
    m.call = a.handle;
    m.hDevice = a.handle;
    m.message = message;
    m.instance = l->instance;
    m.param1 = p1;
    m.param2 = p2;
    m.param3 = p3;
    post(m);
}

// Messages reach the callback one at a time, in order. A message is dropped when what it speaks
// of is gone by then: its session shut down, its line closed or its call handle deallocated.
// LINE_REPLY needs only the session; LINE_CLOSE is the last message of a line the provider
// closed. Before each callback a further wake-up is queued while messages remain, so that a
// callback which runs a nested event loop receives the next messages there, as on the platform.
void Service::deliverPending(HLINEAPP app) {
    {
        std::lock_guard lock(mutex_);
        Session* s = session(app);
        if (!s)
            return;
        // Cleared before draining, so a message posted from now on sends a new wake-up rather than
        // waiting on one already consumed.
        s->wakePending = false;
    }
    for (;;) {
        Message m;
        LINECALLBACK callback = nullptr;
        {
            // Each message is taken under the lock, and the callback runs with it released. A
            // callback may therefore call back into the service, even shut the session down. The
            // session is looked up afresh on every round.
            std::lock_guard lock(mutex_);
            Session* s = session(app);
            if (!s || s->queue.empty())
                return;
            m = s->queue.front();
            s->queue.pop_front();
            if (!s->queue.empty() && !s->wakePending && s->dispatcher) {
                s->wakePending = true;
                QCoreApplication::postEvent(s->dispatcher.get(), new WakeEvent(app));
            }
            // Leaving the locked scope through continue releases the lock before the next message.
            if (!deliverable(m))
                continue;
            callback = s->callback;
        }
        // The callback was copied while locked, so it is called even if the session ends during an
        // earlier callback of this loop.
        callback(m.hDevice, m.message, m.instance, m.param1, m.param2, m.param3);
    }
}

// Counts undelivered messages, including ones deliverable will drop.
bool Service::messagesWaiting() const {
    std::lock_guard lock(mutex_);
    return std::any_of(sessions_.begin(), sessions_.end(),
                       [](const auto& s) { return !s.second.queue.empty(); });
}

bool Service::deliverable(const Message& m) {
    // LINE_REPLY and messages naming no line skip the line check.
    if (m.message != LINE_REPLY && m.line != 0) {
        const auto l = lines_.find(m.line);
        if (l == lines_.end())
            return false;
        // LINE_CLOSE goes out only for a line its provider closed. Delivering it erases the line's
        // entry, after which the handle is unknown everywhere.
        if (m.message == LINE_CLOSE) {
            if (!l->second.closedByProvider)
                return false;
            lines_.erase(l);
        } else if (l->second.closedByProvider) {
            return false;
        }
    }
    // A message naming a call handle needs that handle to still exist; a LINE_CLOSE names none.
    return m.call == 0 || appCalls_.count(m.call) != 0;
}

} // namespace tapi::detail
