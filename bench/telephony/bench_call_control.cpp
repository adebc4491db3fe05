// 10,000 call-control cycles through the line component and the simulator (place a call, wait
// for CONNECTED, hold, unhold, hang up, wait for the call to end) with the diagnostic log
// inactive and callStepMs 0: cycles per second, and the resident memory after the first 1,000
// and after all cycles.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

#include "bench/support/benchmark_run.h"
#include "bench/support/process_status.h"
#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"

namespace {

constexpr int Cycles = 10'000;
constexpr int EarlyMark = 1'000;

// The scenario has one device with callStepMs 0. The simulator environment variable must point to
// it before the line is created.
bool UseOneLineScenario(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("bench.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({ "devices": [ { "name": "Bench Phone", "callStepMs": 0,
                    "mediaModes": ["INTERACTIVEVOICE"] } ] })");
    file.close();
    qputenv("VORBEL_TAPI_SIM", path.toLocal8Bit());
    return true;
}

// Runs events until done() or five seconds passed; false on the time-out.
template <class Done> bool RunUntil(const Done& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void BM_CallControlCycles(benchmark::State& state) {
    QTemporaryDir dir;
    if (!UseOneLineScenario(dir)) {
        state.SkipWithError("no scenario file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new line is built and opened each iteration, with timing paused.
        TetLine line;
        line.Log()->setActive(false);
        int connected = 0;
        int held = 0;
        int ended = 0;
        line.OnConnected = [&](TetSharedControl*, int32_t) { ++connected; };
        line.OnHold = [&](TetSharedControl*, int32_t) { ++held; };
        line.OnCallEnd = [&](TetSharedControl*, int32_t) { ++ended; };
        line.setEnabled(true);
        // Device 0 is the scenario's only device.
        line.Device()->setID(0);
        line.Device()->setActive(true);
        if (!line.Device()->Active()) {
            state.SkipWithError("line did not open");
            return;
        }
        TetCall& call = *line.Call();
        call.setPhoneNumber(QStringLiteral("0301234567"));
        double early = 0;
        const std::clock_t cpuStart = std::clock();
        state.ResumeTiming();

        for (int i = 1; i <= Cycles; ++i) {
            // OnConnected fires twice per cycle, after dialing and after unhold, so cycle 3 waits
            // for 5 and then 6. The && chain stops at the first step that fails.
            const bool ok = call.Dial() && RunUntil([&] { return connected == 2 * i - 1; }) &&
                            call.Hold() && RunUntil([&] { return held == i; }) && call.Unhold() &&
                            RunUntil([&] { return connected == 2 * i; }) && call.Hangup() &&
                            RunUntil([&] { return ended == i; });
            if (!ok) {
                state.SkipWithError("a cycle did not complete");
                return;
            }
            // RSS is sampled with timing paused, so the /proc read is not counted in the cycles.
            if (i == EarlyMark) {
                state.PauseTiming();
                early = ProcessStatusKilobytes("VmRSS:");
                state.ResumeTiming();
            }
        }

        state.PauseTiming();
        // The machine is shared: the rate on this process's own processor time as well.
        const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        state.counters["cycles_per_cpu_second"] = cpuSeconds > 0 ? Cycles / cpuSeconds : 0;
        state.counters["rss_1k_kB"] = early;
        state.counters["rss_10k_kB"] = ProcessStatusKilobytes("VmRSS:");
        // Records and created handles still held by the call after 10,000 hang-ups.
        state.counters["records_left"] = static_cast<double>(call.RecordCount());
        state.counters["created_handles_left"] = static_cast<double>(call.PendingCreatedHandles());
        state.ResumeTiming();
    }
    // kIsRate divides by the measured time, which UseRealTime makes wall time.
    state.counters["cycles_per_second"] =
        benchmark::Counter(static_cast<double>(Cycles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CallControlCycles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The line and simulator deliver their events through this application's event loop, which
    // RunUntil drives.
    QCoreApplication app(argc, argv);
    return runSpecifiedBenchmarks(argc, argv);
}
