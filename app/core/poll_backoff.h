#pragma once

// The pauses between polls of a phone that does not answer (rebooting, unplugged): 5 s, 10 s,
// 30 s, then every 60 s, until a poll succeeds. The steps can be shortened for tests.

#include <chrono>
#include <vector>

class PollBackoff {
public:
    using Steps = std::vector<std::chrono::milliseconds>;
    static Steps defaultSteps();

    PollBackoff() : m_steps(defaultSteps()) {}

    // The last step repeats. An empty list keeps the steps as they were.
    void setSteps(Steps steps);
    const Steps& steps() const { return m_steps; }

    // Notes one more failed poll and gives the pause before the next attempt.
    std::chrono::milliseconds failed();
    // A good poll: the next failure starts again at the first step.
    void reset() { m_failures = 0; }
    int failures() const { return m_failures; }

private:
    Steps m_steps;
    int m_failures = 0;
};
