/*
 * Runs a simulated telephony device: opened() starts the device's timeline player and a
 * single-shot sequencer timer, and each timeout plays every due event through runEvent and then
 * re-arms the timer for the next one. later() and sequence() schedule call-control steps on the
 * device's clock object. A generation counter, bumped by both opened() and closed(), makes steps
 * and timeouts left over from an earlier opening do nothing. Steps and timeouts run under the
 * service's exclusive lock and reach the state only through a weak pointer. The provider creates
 * one SimDevice for each device of the scenario named by VORBEL_TAPI_SIM.
 */
#include "telephony/tapi/sim_provider.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <limits>
#include <memory>
#include <optional>

#include "telephony/tapi/provider_registry.h"
#include "telephony/tapi/service.h"
#include "telephony/tapi/sim_device_state.h"

namespace tapi::sim {

// ---- what the device's timeline and call control share ----------------------------------

namespace {

// Counts scheduled steps that have neither run nor been dropped, on all devices. stepsPending()
// reads it so that drain can wait for replies and state sequences still to come.
std::atomic<int> stepsWaiting{0};

// Counts a step from the moment it is scheduled until its timer has run it or was dropped
// with the device's clock.
struct WaitingStep {
    // Held through a shared_ptr in the timer's functor, so copies of the functor count only once.
    // The count falls when the last copy is destroyed, either after the step ran or together with
    // the clock.
    WaitingStep() { ++stepsWaiting; }
    ~WaitingStep() { --stepsWaiting; }
    WaitingStep(const WaitingStep&) = delete;
    WaitingStep& operator=(const WaitingStep&) = delete;
};

} // namespace

bool stepsPending() {
    return stepsWaiting.load() > 0;
}

void later(const StatePtr& s, qint64 ms, Step step) {
    // With no clock (the device was never opened, or is closed), the step is discarded and nothing
    // is scheduled.
    if (!s->clock)
        return;
    std::weak_ptr<SimDevice::State> weak = s;
    // Captured so that a step scheduled before closed() or before a reopening finds a different
    // generation and does nothing, even while the state still lives.
    const unsigned generation = s->generation;
    QTimer::singleShot(
        std::chrono::milliseconds(ms), s->clock.data(),
        [weak, generation, step = std::move(step), waiting = std::make_shared<WaitingStep>()] {
            detail::Service::instance().exclusive([&] {
                const StatePtr st = weak.lock();
                if (st && st->open && st->generation == generation)
                    step(*st);
            });
        });
}

// Each step gets its own timer. With first 0 and callStepMs 200, three steps run at 0, 200 and 400
// ms. A closing in between cancels the steps not yet run, but not those that already ran.
void sequence(const StatePtr& s, std::vector<Step> steps, qint64 first) {
    if (!s)
        return;
    qint64 at = first;
    for (Step& step : steps) {
        later(s, at, std::move(step));
        at += s->def.callStepMs;
    }
}

PartyData numberParty(const std::string& number) {
    PartyData p;
    p.number = number;
    // An empty number gives a party flagged unknown instead of an address with no digits.
    p.flags = number.empty() ? LINECALLPARTYID_UNKNOWN : LINECALLPARTYID_ADDRESS;
    return p;
}

DWORD defaultMediaMode(const DeviceInfo& info) {
    if (info.mediaModes & LINEMEDIAMODE_INTERACTIVEVOICE)
        return LINEMEDIAMODE_INTERACTIVEVOICE;
    // Without interactive voice, the lowest set mode bit is chosen, because x & (~x + 1) isolates
    // it: modes 0x0C give 0x04, and no modes give 0.
    return info.mediaModes & (~info.mediaModes + 1);
}

bool oneOf(DWORD state, std::initializer_list<DWORD> states) {
    for (DWORD s : states)
        if (s == state)
            return true;
    return false;
}

SimDevice::SimDevice(ScenarioDevice definition) : state_(std::make_shared<State>()) {
    state_->def = std::move(definition);
    state_->self = state_;
}

SimDevice::~SimDevice() = default;

const DeviceInfo& SimDevice::info() const {
    return state_->def.info;
}

DeviceHost* SimDevice::host() const {
    return state_->host;
}

DWORD SimDevice::deviceId() const {
    return state_->deviceId;
}

void SimDevice::opened(DeviceHost& host, DWORD deviceId, QObject* clock) {
    State& s = *state_;
    s.host = &host;
    s.deviceId = deviceId;
    s.clock = clock;
    s.open = true;
    // The new generation makes steps and timeouts from the previous opening stop. The device then
    // starts with no timeline calls, no parked calls and its elapsed clock at zero.
    ++s.generation;
    s.calls.clear();
    s.parked.clear();
    s.since.start();
    s.player.start(s.def.timeline);
    // An empty timeline needs no sequencer, and timelineFinished is true at once.
    if (s.player.finished())
        return;
    // Because the clock is its parent, the timer is destroyed with the clock, along with its
    // connection and any pending timeout.
    auto* sequencer = new QTimer(clock); // owned by the clock
    sequencer->setSingleShot(true);
    s.sequencer = sequencer;
    std::weak_ptr<State> weak = state_;
    const unsigned generation = s.generation;
    // Starts the sequencer for the next event. If the next event is at 1500 ms and 1200 ms have
    // elapsed, the timer waits 300 ms. An overdue event waits 0 ms, and the delay is capped at the
    // largest int that QTimer accepts. With no next event, the timer stays stopped.
    const auto arm = [](State& st) {
        const std::optional<qint64> at = st.player.nextAt();
        if (at && st.sequencer)
            st.sequencer->start(static_cast<int>(
                std::clamp<qint64>(*at - st.since.elapsed(), 0, std::numeric_limits<int>::max())));
    };
    QObject::connect(sequencer, &QTimer::timeout, clock, [this, weak, generation, arm] {
        detail::Service::instance().exclusive([&] {
            const StatePtr st = weak.lock();
            if (!st || !st->open || st->generation != generation)
                return;
            // Every event that is due runs now, in timeline order.
            const qint64 elapsed = st->since.elapsed();
            while (const std::optional<DueEvent> due = st->player.takeDue(elapsed)) {
                runEvent(*due->event, due->copy);
                // The event that just ran may have closed the device (a LineClose, for one). The
                // remaining due events then stay unplayed and the timer is not re-armed.
                if (!st->open || st->generation != generation)
                    return;
                if (due->lastOfCopy) {
                    // No later event can name the copy's calls.
                    const auto from = st->calls.lower_bound({due->copy, INT_MIN});
                    const auto to = st->calls.upper_bound({due->copy, INT_MAX});
                    st->calls.erase(from, to);
                }
            }
            arm(*st);
        });
    });
    arm(s);
}

void SimDevice::closed() {
    State& s = *state_;
    s.open = false;
    // Bumping the generation cancels every step and timeout still queued.
    ++s.generation;
    // A QTimer can only be stopped from its own thread. From any other thread it is left to fire,
    // and it then finds the generation changed.
    if (s.sequencer && s.sequencer->thread() == QThread::currentThread())
        s.sequencer->stop();
    s.sequencer = nullptr;
    s.clock = nullptr;
    s.player.stop();
    s.calls.clear();
    s.parked.clear();
}

bool SimDevice::timelineFinished() const {
    // False while the device is closed, even when nothing remains to play.
    return state_->open && state_->player.finished();
}

DWORD SimDevice::injectCall(const CallData& data, DWORD state, DWORD mode) {
    State& s = *state_;
    if (!s.open)
        return 0;
    const DWORD id = s.host->newCall(s.deviceId, data, 0);
    // An id of 0 means the host made no call; no state is set and 0 is passed back.
    if (id != 0)
        s.host->setCallState(id, state, mode);
    return id;
}

void SimDevice::runEvent(const TimelineEvent& e, CopyId copy) {
    State& s = *state_;
    if (!s.open)
        return;
    DeviceHost& h = *s.host;
    DWORD callId = 0;
    // Events that name a call slot look it up within their own copy. If that slot has no call (its
    // NewCall failed, for example), the event is skipped.
    if (e.call >= 0 && e.kind != EventKind::NewCall) {
        const auto it = s.calls.find({copy, e.call});
        if (it == s.calls.end())
            return;
        callId = it->second;
    }
    switch (e.kind) {
    case EventKind::NewCall:
        if (const DWORD id = injectCall(e.data, e.state, e.mode))
            s.calls[{copy, e.call}] = id;
        break;
    case EventKind::CallState:
        h.setCallState(callId, e.state, e.mode);
        break;
    case EventKind::PartyInfo: {
        // Indexed by e.party, in the order caller, called, connected, redirection, redirecting;
        // each entry is the info state announced with that party's change.
        static constexpr DWORD infoState[PartyCount] = {
            LINECALLINFOSTATE_CALLERID, LINECALLINFOSTATE_CALLEDID, LINECALLINFOSTATE_CONNECTEDID,
            LINECALLINFOSTATE_REDIRECTIONID, LINECALLINFOSTATE_REDIRECTINGID};
        h.updateCall(callId, infoState[e.party],
                     [&](CallData& d) { d.parties[e.party] = e.partyData; });
        break;
    }
    case EventKind::Ring:
        h.lineDevState(s.deviceId, LINEDEVSTATE_RINGING, e.ringMode, e.count);
        break;
    case EventKind::Digits:
        for (QChar c : e.digits)
            h.digitReceived(callId, c.toLatin1(), e.digitMode);
        break;
    case EventKind::Tone:
        h.toneDetected(callId, e.frequencies[0], e.frequencies[1], e.frequencies[2]);
        break;
    case EventKind::MediaMode:
        h.mediaDetected(callId, e.mediaMode);
        break;
    case EventKind::LineClose:
        h.closeDevice(s.deviceId);
        break;
    case EventKind::LineDisconnected:
        h.lineDevState(s.deviceId, LINEDEVSTATE_DISCONNECTED, 0, 0);
        // A line that lost its connection carries no call: each one ends, so none lingers on
        // a device that an application keeps open across the outage.
        for (DWORD id : h.deviceCalls(s.deviceId)) {
            // Each call ends in two steps: DISCONNECTED with mode UNAVAIL, then IDLE. Calls
            // already disconnected get only the second step, and idle calls get neither.
            if (!oneOf(h.callState(id), {Idle, LINECALLSTATE_DISCONNECTED}))
                h.setCallState(id, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
            if (h.callState(id) != Idle)
                h.setCallState(id, Idle, 0);
        }
        break;
    case EventKind::LineConnected:
        h.lineDevState(s.deviceId, LINEDEVSTATE_CONNECTED, 0, 0);
        break;
    case EventKind::LineDevState:
        // Here params[1] and params[2] become the two parameters of the message; params[0] is used
        // only by DevSpecific.
        h.lineDevState(s.deviceId, e.state, e.params[1], e.params[2]);
        break;
    case EventKind::AddressState:
        h.addressState(s.deviceId, e.addressId, e.state);
        break;
    case EventKind::DevSpecific:
        h.devSpecific(s.deviceId, e.params[0], e.params[1], e.params[2]);
        break;
    }
}

// ---- the provider -------------------------------------------------------------------------

namespace {

class SimProvider final : public Provider {
public:
    LONG load(std::vector<std::unique_ptr<ProviderDevice>>& devices, QString& error) override {
        const QString path = qEnvironmentVariable("VORBEL_TAPI_SIM");
        // A missing scenario variable is not an error: the provider loads with no devices. A
        // scenario that fails to parse passes its error text and code up unchanged.
        if (path.isEmpty())
            return 0; // no scenario: no devices
        ParseResult parsed = loadScenario(path);
        if (!parsed.scenario) {
            error = parsed.error;
            return parsed.code;
        }
        // The scenario decides whether lineInitializeExA is offered; without a scenario this stays
        // true.
        offersEx_ = parsed.scenario->lineInitializeExA;
        for (ScenarioDevice& d : parsed.scenario->devices)
            devices.push_back(std::make_unique<SimDevice>(std::move(d)));
        return 0;
    }
    bool offersInitializeEx() const override { return offersEx_; }

private:
    bool offersEx_ = true;
};

} // namespace

} // namespace tapi::sim

namespace tapi {
std::unique_ptr<Provider> createSimulatorProvider() {
    return std::make_unique<sim::SimProvider>();
}
} // namespace tapi
