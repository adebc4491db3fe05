#pragma once

// The simulator's scenario: line devices and, per device, a timeline of events in milliseconds
// after the device is opened. Read from JSON; the README describes the format.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "telephony/tapi/service_provider.h"

namespace tapi::sim {

enum class EventKind {
    NewCall,
    CallState,
    PartyInfo,
    Ring,
    Digits,
    Tone,
    MediaMode,
    LineClose,
    LineDisconnected,
    LineConnected,
    LineDevState,
    AddressState,
    DevSpecific
};

// One event as the scenario writes it. Inside a repeat block it is stored once and played once
// per copy; its time is relative to the start of the copy (or of the timeline).
struct TimelineEvent {
    qint64 at = 0;
    EventKind kind = EventKind::Ring;
    int call = -1; // the call's slot in its block: a name stands for one call per copy
    CallData data;
    DWORD state = 0;
    DWORD mode = 0;
    PartyIndex party = Caller;
    PartyData partyData;
    DWORD count = 1;
    DWORD ringMode = 1;
    QString digits;
    DWORD digitMode = LINEDIGITMODE_DTMF;
    DWORD frequencies[3] = {0, 0, 0};
    DWORD mediaMode = 0;
    DWORD addressId = 0;
    DWORD params[3] = {0, 0, 0};
};

struct TimelineBlock;

// An entry of a block in play order: an event or a nested block.
struct TimelineItem {
    qint64 at = 0;     // relative to the start of the copy
    qint64 order = 0;  // events played before it in one copy (ties in time play in file order)
    quint32 index = 0; // into the block's events or blocks
    bool isBlock = false;
};

// A block of events played `times` times, copy k starting k × `every` ms after the first. The
// timeline itself is a block played once. Copies are never stored: the player generates them
// as the clock reaches them, so a large repeat costs no more memory than its text.
struct TimelineBlock {
    quint32 id = 0; // unique in the device: with a copy's first event it names the copy
    qint64 at = 0;  // start of the first copy, relative to the enclosing copy
    qint64 times = 1;
    qint64 every = 0;
    qint64 copySize = 0; // events one copy plays, nested copies included
    std::vector<TimelineEvent> events;
    std::vector<TimelineBlock> blocks; // only blocks that play at least one event
    std::vector<TimelineItem> items;   // events and blocks, sorted by time, stable
};

enum class OutgoingResult { Connected, Busy, NoAnswer };

struct ScenarioDevice {
    DeviceInfo info;
    TimelineBlock timeline;
    qint64 callStepMs = 0; // pause between the states of a call-control sequence
    OutgoingResult outgoing = OutgoingResult::Connected;
    bool dialTone = true; // false: calls set up for dialling never get dial tone
};

struct Scenario {
    bool lineInitializeExA = true;
    std::vector<ScenarioDevice> devices;
};

struct ParseResult {
    std::optional<Scenario> scenario;
    QString error; // "<file>: <place>: <what>" when scenario is empty
    LONG code = 0; // LINEERR_NODRIVER (unreadable) or LINEERR_INIFILECORRUPT (bad content)
};

// The largest number of timeline events a scenario may expand to, all devices together. Every
// copy of a repeat block counts at least one, so empty copies cannot run up the work unseen.
inline constexpr qint64 MaxTimelineEvents = 2'000'000;

ParseResult parseScenario(const QByteArray& json, const QString& fileName);
ParseResult loadScenario(const QString& path);

} // namespace tapi::sim
