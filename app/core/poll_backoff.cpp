/*
 * Counts failed polls and turns the count into a pause taken from a step list, whose last step
 * repeats.
 */
#include "app/core/poll_backoff.h"

#include <algorithm>

using namespace std::chrono_literals;

PollBackoff::Steps PollBackoff::defaultSteps() {
    return {5s, 10s, 30s, 60s};
}

void PollBackoff::setSteps(Steps steps) {
    if (!steps.empty())
        m_steps = std::move(steps);
}

// The index is clamped to the last step, and the count stops at the list size. With the defaults,
// the fourth and every later failure give 60 s.
std::chrono::milliseconds PollBackoff::failed() {
    const auto step =
        static_cast<std::size_t>(std::min<int>(m_failures, static_cast<int>(m_steps.size()) - 1));
    if (m_failures < static_cast<int>(m_steps.size()))
        ++m_failures;
    return m_steps[step];
}
