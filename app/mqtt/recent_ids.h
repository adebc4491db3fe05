#pragma once

// The ids of the last calls received, to recognise the second copy of a call that QoS 1 may
// deliver after a broken connection. Bounded: the oldest ids are forgotten first.

#include <QSet>
#include <QString>

#include <cstddef>
#include <deque>

class RecentIds {
public:
    explicit RecentIds(std::size_t capacity = 20000) : m_capacity(capacity) {}

    // True when id is new (and is remembered from now on), false when it was seen.
    bool insert(const QString& id) {
        if (m_seen.contains(id))
            return false;
        m_seen.insert(id);
        m_order.push_back(id);
        if (m_order.size() > m_capacity) {
            m_seen.remove(m_order.front());
            m_order.pop_front();
        }
        return true;
    }

private:
    std::size_t m_capacity;
    QSet<QString> m_seen;
    std::deque<QString> m_order;
};
