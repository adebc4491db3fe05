#pragma once

// Shared by the latency benchmarks that drive the real window in one process against a line
// device of the tests (the emulated modem, the fake router): a data folder of their own, running
// the event loop for a while, and the program around the benchmarks.

#include "bench/support/benchmark_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace latencybench {

// The data folder and the home of telephony.conf, for the whole run.
inline QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

inline void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Offscreen, without the simulator, on the temporary data folder.
inline int runBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VORBEL_TAPI_SIM");
    QApplication app(argc, argv);
    if (!tempDir().isValid())
        return 1;
    qputenv("VORBEL_DATA_DIR", tempDir().path().toLocal8Bit());
    return runSpecifiedBenchmarks(argc, argv);
}

} // namespace latencybench
