/*
 * Points every line test at one scenario folder of the simulator provider, passes the shared
 * settle, drain and timeline helpers through, and supplies a Recorder that turns the component's
 * event handlers into text. A test chooses its scenario with UseScenario before it builds a
 * TetLine. It attaches the Recorder before enabling the line, so events fired while the line opens
 * are kept too.
 */
#pragma once

// Shared pieces of the line component tests: scenario files of the simulator provider and a
// recorder of the component's events.

#include "tests/support/simulator_scenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "telephony/line/line.h"

namespace linetest {

inline QString ScenarioPath(const QString& name) {
    return simtest::ScenarioPath(QStringLiteral("tests/telephony/line/scenarios"), name);
}

inline void UseScenario(const QString& name) {
    simtest::UseScenario(QStringLiteral("tests/telephony/line/scenarios"), name);
}

inline void Settle(int milliseconds = 50) {
    simtest::Settle(milliseconds, 10);
}

using simtest::Drain;
using simtest::RunTimeline;

// Records the events that the component fires, by name and call handle.
struct Recorder {
    QStringList events;
    int errors = 0;
    QStringList errorTexts;

    void Attach(TetLine& line) {
        // Builds one handler per event name, logging the name and the call handle as eight hex
        // digits, so handle 0 is recorded as "OnIdle 00000000". The name pointer is captured as
        // given, so it must be a string literal.
        auto call = [this](const char* name) {
            return [this, name](TetSharedControl*, int32_t handle) {
                events << QLatin1String(name) + QLatin1Char(' ') +
                              TetLineInternal::Hex8(static_cast<uint32_t>(handle));
            };
        };
        line.OnCallBegin = call("OnCallBegin");
        line.OnCallEnd = call("OnCallEnd");
        line.OnIdle = call("OnIdle");
        line.OnOffering = call("OnOffering");
        line.OnCallerID = call("OnCallerID");
        // Counts the error and copies its text at the moment the event fires. Every handler holds
        // a pointer to this recorder, so it must stay alive while the line can still fire them.
        line.OnError = [this, &line](TetSharedControl*) {
            ++errors;
            errorTexts << line.Error()->Text();
            events << QStringLiteral("OnError");
        };
        // State events are recorded by name only; their arguments are dropped.
        line.OnLineState = [this](TetSharedControl*, uint32_t, uint32_t, uint32_t) {
            events << QStringLiteral("OnLineState");
        };
        line.OnCallState = [this](TetSharedControl*, int32_t, uint32_t, uint32_t, uint32_t) {
            events << QStringLiteral("OnCallState");
        };
    }
};

} // namespace linetest
