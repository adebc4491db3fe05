/*
 * Drives retries with one single-shot timer: start() marks the schedule active, restarts m_since
 * and arms the timer, and each timeout re-arms before emitting attemptDue, so attempts repeat
 * until stop(). currentInterval() picks the pause from the time since start.
 */
#include "app/core/retry_schedule.h"

RetrySchedule::RetrySchedule(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_active)
            return;
        arm();
        Q_EMIT attemptDue();
    });
}

void RetrySchedule::setIntervals(const Intervals& intervals) {
    m_intervals = intervals;
    if (m_active)
        arm();
}

void RetrySchedule::start() {
    if (m_active)
        return;
    m_active = true;
    m_since.start();
    arm();
}

void RetrySchedule::stop() {
    m_active = false;
    m_timer.stop();
}

std::chrono::milliseconds RetrySchedule::currentInterval() const {
    // Example with the defaults: 40 s after start gives 5000 ms and 70 s gives 30000 ms; before
    // any start the first interval applies.
    const bool early = !m_since.isValid() ||
                       std::chrono::milliseconds(m_since.elapsed()) < m_intervals.firstPeriod;
    return early ? m_intervals.first : m_intervals.later;
}

void RetrySchedule::arm() {
    const std::chrono::milliseconds pause = currentInterval();
    m_next = QDateTime::currentDateTime().addMSecs(pause.count());
    m_timer.start(pause);
}
