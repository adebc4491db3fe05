/*
 * Keeps a min-heap of cursors ordered by time and then by play position. Ordinary cursors walk the
 * items of one copy of a block, while makesCopies cursors hand out a block's copies one at a time.
 * settle() replaces any top cursor that is not an event with the copies or nested blocks it stands
 * for, so nextAt() and takeDue() always look at an event. A cursor leaves the heap once its copy
 * has no items left.
 */
#include "telephony/tapi/timeline_player.h"

#include <algorithm>
#include <tuple>

namespace tapi::sim {

bool TimelinePlayer::later(const Cursor& a, const Cursor& b) {
    // The reversed comparison turns the std heap into a min-heap: the front holds the earliest
    // time and, at equal times, the lower play position, which is file order.
    return std::tie(a.at, a.order) > std::tie(b.at, b.order);
}

void TimelinePlayer::push(const Cursor& c) {
    heap_.push_back(c);
    std::push_heap(heap_.begin(), heap_.end(), later);
}

TimelinePlayer::Cursor TimelinePlayer::pop() {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const Cursor c = heap_.back();
    heap_.pop_back();
    return c;
}

void TimelinePlayer::pushCopy(const TimelineBlock& block, qint64 start, qint64 first) {
    Cursor c;
    c.start = start;
    c.first = first;
    c.block = &block;
    pushItem(c);
}

void TimelinePlayer::pushItem(Cursor c) {
    const auto index = static_cast<std::size_t>(c.next);
    // A copy with no items left is dropped instead of being pushed back.
    if (index >= c.block->items.size())
        return;
    const TimelineItem& item = c.block->items[index];
    c.at = c.start + item.at;
    c.order = c.first + item.order;
    push(c);
}

void TimelinePlayer::start(const TimelineBlock& timeline) {
    heap_.clear();
    pushCopy(timeline, timeline.at, 0);
}

void TimelinePlayer::stop() {
    heap_.clear();
    // shrink_to_fit releases the heap's memory while the device stays closed.
    heap_.shrink_to_fit();
}

void TimelinePlayer::settle() {
    while (!heap_.empty()) {
        const Cursor& top = heap_.front();
        if (top.makesCopies) {
            Cursor c = pop();
            const TimelineBlock& b = *c.block;
            pushCopy(b, c.at, c.order);
            // A block of 3 copies, every 1000 ms from 500, gives copies at 500, 1500 and 2500 ms.
            // Each copy's play positions lie copySize further on, and after the third copy the
            // generator leaves the heap.
            if (++c.next < b.times) {
                c.at += b.every;
                c.order += b.copySize;
                push(c);
            }
            continue;
        }
        const TimelineItem& item = top.block->items[static_cast<std::size_t>(top.next)];
        if (!item.isBlock)
            return;
        Cursor c = pop();
        Cursor copies;
        copies.at = c.at;
        copies.order = c.order;
        // A nested block becomes a generator at the item's time and position, and the outer copy
        // moves on to its next item.
        copies.block = &c.block->blocks[item.index];
        copies.makesCopies = true;
        push(copies);
        ++c.next;
        pushItem(c);
    }
}

std::optional<qint64> TimelinePlayer::nextAt() {
    settle();
    if (heap_.empty())
        return std::nullopt;
    return heap_.front().at;
}

std::optional<DueEvent> TimelinePlayer::takeDue(qint64 elapsed) {
    settle();
    if (heap_.empty() || heap_.front().at > elapsed)
        return std::nullopt;
    Cursor c = pop();
    const TimelineBlock& b = *c.block;
    DueEvent due;
    due.event = &b.events[b.items[static_cast<std::size_t>(c.next)].index];
    due.at = c.at;
    // The copy is named by its block id and first play position, so each repetition keeps its own
    // calls. lastOfCopy is set when this event came from the copy's last item.
    due.copy = {b.id, c.first};
    ++c.next;
    due.lastOfCopy = static_cast<std::size_t>(c.next) >= b.items.size();
    pushItem(c);
    return due;
}

} // namespace tapi::sim
