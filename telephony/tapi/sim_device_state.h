#pragma once

// Inside the simulator provider: the state of a device, shared by its timeline
// (sim_provider.cpp) and its call control (sim_call_control.cpp), and the steps both schedule.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "telephony/tapi/sim_provider.h"
#include "telephony/tapi/timeline_player.h"

namespace tapi::sim {

struct SimDevice::State {
    ScenarioDevice def;
    DeviceHost* host = nullptr;
    DWORD deviceId = 0;
    QPointer<QObject> clock;
    QPointer<QTimer> sequencer;
    unsigned generation = 0;
    bool open = false;
    QElapsedTimer since;
    TimelinePlayer player;
    std::map<std::pair<CopyId, int>, DWORD> calls; // the timeline's calls by copy and slot
    std::map<std::string, CallData> parked;
    DWORD nextPark = 700;
    std::weak_ptr<State> self;
};

using StatePtr = std::shared_ptr<SimDevice::State>;
using Step = std::function<void(SimDevice::State&)>;

// Runs step after ms in the device's thread, unless the device closed meanwhile. The state is
// held weakly: a step never outlives the device it belongs to.
void later(const StatePtr& s, qint64 ms, Step step);
// Whether a step that later() scheduled, on any device, has yet to run.
bool stepsPending();
// Steps one after another, callStepMs apart.
void sequence(const StatePtr& s, std::vector<Step> steps, qint64 first = 0);

PartyData numberParty(const std::string& number);
DWORD defaultMediaMode(const DeviceInfo& info);
bool oneOf(DWORD state, std::initializer_list<DWORD> states);

inline constexpr DWORD Idle = LINECALLSTATE_IDLE;

} // namespace tapi::sim
