// 100,000 simulated incoming calls (new call, offering with caller ID, two rings, idle) through
// the telephony layer and the line component, with the diagnostic log inactive: calls per
// second, and the resident memory after the first 10,000 and after all calls.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

#include "bench/support/benchmark_run.h"
#include "bench/support/process_status.h"
#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"
#include "telephony/tapi/tapi.h"
#include "telephony/tapi/tapisim.h"

namespace {

// Each call is one incoming call driven through new call, offering, two rings and idle; the check
// after the loop expects exactly this many caller IDs and call ends.
constexpr int Calls = 100'000;
// Resident memory is sampled once at this call and once after all calls, so growth between the two
// shows up as the difference of the counters.
constexpr int EarlyMark = 10'000;

// Writes a one-device scenario into dir and points VORBEL_TAPI_SIM at it; false if the file cannot
// be opened. The file lives only as long as dir, so dir must outlive the benchmark loop.
bool UseOneLineScenario(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("bench.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        R"({ "devices": [ { "name": "Bench Modem", "mediaModes": ["INTERACTIVEVOICE"] } ] })");
    file.close();
    qputenv("VORBEL_TAPI_SIM", path.toLocal8Bit());
    return true;
}

void BM_IncomingCalls(benchmark::State& state) {
    QTemporaryDir dir;
    if (!UseOneLineScenario(dir)) {
        state.SkipWithError("no scenario file");
        return;
    }
    for (auto _ : state) {
        // Building and opening the line is kept out of the timed span: only the call loop is
        // measured.
        state.PauseTiming();
        TetLine line;
        line.Log()->setActive(false);
        int callerIDs = 0;
        int ended = 0;
        line.OnCallerID = [&](TetSharedControl*, int32_t) { ++callerIDs; };
        line.OnCallEnd = [&](TetSharedControl*, int32_t) { ++ended; };
        line.setEnabled(true);
        // Device 0 is the one device in the scenario, and every injection below addresses device
        // 0.
        line.Device()->setID(0);
        line.Device()->setActive(true);
        if (!line.Device()->Active()) {
            state.SkipWithError("line did not open");
            return;
        }
        tapisim::CallSetup setup;
        setup.caller.number = QStringLiteral("0612345678");
        setup.caller.name = QStringLiteral("JANSSEN PIET");
        double early = 0;
        const std::clock_t cpuStart = std::clock();
        state.ResumeTiming();

        for (int i = 1; i <= Calls; ++i) {
            const DWORD id = tapisim::injectIncomingCall(0, setup);
            tapisim::injectRing(0, 1);
            tapisim::injectRing(0, 2);
            tapisim::injectCallState(0, id, LINECALLSTATE_IDLE);
            // Handles pending events once per call, so each call's events are processed before the
            // next call is injected.
            QCoreApplication::processEvents();
            if (i == EarlyMark) {
                state.PauseTiming();
                early = ProcessStatusKilobytes("VmRSS:");
                state.ResumeTiming();
            }
        }

        state.PauseTiming();
        // The machine is shared: the rate on this process's own processor time as well.
        const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        state.counters["calls_per_cpu_second"] = cpuSeconds > 0 ? Calls / cpuSeconds : 0;
        if (ended != Calls || callerIDs != Calls || line.Call()->Count() != 0)
            state.SkipWithError("calls were lost");
        state.counters["rss_10k_kB"] = early;
        state.counters["rss_100k_kB"] = ProcessStatusKilobytes("VmRSS:");
        state.counters["records_left"] = static_cast<double>(line.Call()->RecordCount());
        state.ResumeTiming();
    }
    // With Iterations(1) this is 100,000 calls divided by the real time of the one run.
    state.counters["calls_per_second"] =
        benchmark::Counter(static_cast<double>(Calls) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IncomingCalls)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before any benchmark runs, since the loop calls
    // processEvents.
    QCoreApplication app(argc, argv);
    return runSpecifiedBenchmarks(argc, argv);
}
