#pragma once

// Calls waiting to be published while the broker is away, oldest first. Bounded: when full,
// the oldest call makes room for the new one, and the caller is told so it can warn.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <deque>
#include <optional>

struct OutgoingMessage {
    QString topic;
    QByteArray payload;
    QString what; // a short description for warnings (number and time)
};

class OutgoingQueue {
public:
    static constexpr std::size_t DefaultCapacity = 10000;

    explicit OutgoingQueue(std::size_t capacity = DefaultCapacity) : m_capacity(capacity) {}

    // Appends message; returns the message dropped to make room, if any.
    std::optional<OutgoingMessage> push(OutgoingMessage message);
    bool empty() const { return m_messages.empty(); }
    std::size_t size() const { return m_messages.size(); }
    std::size_t capacity() const { return m_capacity; }
    const OutgoingMessage& front() const { return m_messages.front(); }
    OutgoingMessage takeFront();

private:
    std::size_t m_capacity;
    std::deque<OutgoingMessage> m_messages;
};
