#pragma once

// Plays a device's timeline in time order. Repeat blocks are stored once; the player generates
// their copies as the clock reaches them, keeping only the copies that have events still to
// play. Events due at the same moment play in file order, copy after copy.

#include <compare>
#include <optional>
#include <vector>

#include "telephony/tapi/scenario.h"

namespace tapi::sim {

// One copy of a block: the calls its events name belong to it alone.
struct CopyId {
    quint32 block = 0;
    qint64 first = 0; // play position of the copy's first event
    friend auto operator<=>(const CopyId&, const CopyId&) = default;
};

struct DueEvent {
    const TimelineEvent* event = nullptr;
    qint64 at = 0; // when it plays, in ms from the start
    CopyId copy;
    bool lastOfCopy = false; // the copy has nothing more to play
};

class TimelinePlayer {
public:
    // Starts from the beginning of the timeline, which must outlive the play.
    void start(const TimelineBlock& timeline);
    void stop();
    bool finished() const { return heap_.empty(); }

    // Time of the next event, in ms from the start; nothing once finished.
    std::optional<qint64> nextAt();
    // The next event when it is due at elapsed ms.
    std::optional<DueEvent> takeDue(qint64 elapsed);

private:
    // Walks one copy of a block item by item, or (makesCopies) starts a block's copies one by one.
    struct Cursor {
        qint64 at = 0;    // time of what it gives next
        qint64 order = 0; // play position of what it gives next
        qint64 start = 0; // start of the copy (of copy 0 for makesCopies)
        qint64 first = 0; // play position of the copy's first event (copy 0's)
        qint64 next = 0;  // item index, or copy number for makesCopies
        const TimelineBlock* block = nullptr;
        bool makesCopies = false;
    };
    static bool later(const Cursor& a, const Cursor& b);
    void push(const Cursor& c);
    Cursor pop();
    void pushCopy(const TimelineBlock& block, qint64 start, qint64 first);
    void pushItem(Cursor c);
    // Expands copies and nested blocks until an event is on top.
    void settle();

    std::vector<Cursor> heap_;
};

} // namespace tapi::sim
