#pragma once

// When to try again after the line device was lost or could not be opened: every `first` during
// the first `firstPeriod` since the trouble began, then every `later`, until stopped. The
// intervals are settable so tests need not wait for the real ones.

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class RetrySchedule : public QObject {
    Q_OBJECT
public:
    struct Intervals {
        std::chrono::milliseconds first{5000};
        std::chrono::milliseconds firstPeriod{60000};
        std::chrono::milliseconds later{30000};
    };

    explicit RetrySchedule(QObject* parent = nullptr);

    // Takes effect at once: a running schedule is armed again with the new intervals.
    void setIntervals(const Intervals& intervals);
    const Intervals& intervals() const { return m_intervals; }

    // Counts from now and arms the first attempt; nothing when already running.
    void start();
    void stop();
    bool isActive() const { return m_active; }
    // When the next attempt is due; invalid while stopped.
    QDateTime nextAttempt() const { return m_active ? m_next : QDateTime(); }
    // The pause before an attempt armed now.
    std::chrono::milliseconds currentInterval() const;

Q_SIGNALS:
    // An attempt is due. The next one is armed before this is emitted, so a receiver that
    // succeeds calls stop() and one that fails finds nextAttempt() already set.
    void attemptDue();

private:
    void arm();

    Intervals m_intervals;
    QTimer m_timer;
    QElapsedTimer m_since;
    QDateTime m_next;
    bool m_active = false;
};
