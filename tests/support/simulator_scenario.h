#pragma once

// Shared by the tests that drive the simulator provider: where a folder's scenario files are,
// choosing one for the next session, and waiting until what was injected has arrived.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include "telephony/tapi/tapisim.h"

namespace simtest {

// folder is relative to the source tree, for example "tests/telephony/line/scenarios".
inline QString ScenarioPath(const QString& folder, const QString& name) {
    return qEnvironmentVariable("VORBEL_SOURCE_DIR") + QLatin1Char('/') + folder +
           QLatin1Char('/') + name;
}

// The simulator reads the scenario when a session starts.
inline void UseScenario(const QString& folder, const QString& name) {
    qputenv("VORBEL_TAPI_SIM", ScenarioPath(folder, name).toLocal8Bit());
}

// Everything an inject (or a call of the line functions) caused has reached the application.
inline void Drain() {
    QVERIFY2(tapisim::drain(), "telephony messages still arriving after 5 s");
}

// The device's scenario timeline has run to its end, and its messages have been delivered.
inline void RunTimeline(DWORD deviceId = 0) {
    QTRY_VERIFY_WITH_TIMEOUT(tapisim::timelineFinished(deviceId), 10000);
    Drain();
}

// Lets queued TAPI messages and timers run for a while: only where a test shows that something
// does not happen, or lets real time pass on purpose.
inline void Settle(int milliseconds, int slice = 5) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, slice);
}

} // namespace simtest
