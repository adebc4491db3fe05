/*
 * A bounded FIFO that evicts the oldest message to admit a new one and returns what it evicted.
 */
#include "app/mqtt/outgoing_queue.h"

std::optional<OutgoingMessage> OutgoingQueue::push(OutgoingMessage message) {
    std::optional<OutgoingMessage> dropped;
    // With capacity zero nothing is kept: the new message itself comes back as dropped.
    if (m_capacity == 0)
        return message;
    if (m_messages.size() >= m_capacity) {
        dropped = std::move(m_messages.front());
        m_messages.pop_front();
    }
    m_messages.push_back(std::move(message));
    return dropped;
}

// The queue must not be empty; callers check empty() first.
OutgoingMessage OutgoingQueue::takeFront() {
    OutgoingMessage m = std::move(m_messages.front());
    m_messages.pop_front();
    return m;
}
