// The simulator's scenario reader with the largest scenario it allows (1,000,000 copies of a
// two-event block: the cap of 2,000,000 events) and with hostile ones it refuses: load time,
// the peak memory the load adds, and the time and peak memory of playing the whole timeline.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <limits>

#include "bench/support/benchmark_run.h"
#include "bench/support/process_status.h"
#include "telephony/tapi/scenario.h"
#include "telephony/tapi/timeline_player.h"

namespace {

constexpr char Largest[] = R"({"devices": [{"name": "Load Line", "timeline": [
    {"at": 0, "repeat": 1000000, "every": 1, "events": [
        {"event": "newCall", "call": "c", "caller": {"number": "0612345678", "name": "LOAD"}},
        {"at": HOLD, "event": "callState", "call": "c", "state": "IDLE"}]}]}]})";

// The largest scenario with each call held for ms: the longer, the more copies play at once.
QByteArray LargestHolding(qint64 ms) {
    return QByteArray(Largest).replace("HOLD", QByteArray::number(ms));
}

// The 150 bytes of ten million empty copies inside a thousand.
constexpr char EmptyLoops[] =
    R"({"devices": [{"name": "a", "timeline": [{"at":0,"repeat":1000,"every":1,"events":)"
    R"([{"at":0,"repeat":10000000,"every":1,"events":[]}]}]}]})";

// Starts a new peak of resident memory at the present size.
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString WriteScenario(QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath(QStringLiteral("scenario.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

void BM_LoadLargestScenario(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteScenario(dir, LargestHolding(5));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = ProcessStatusKilobytes("VmRSS:");
        ResetPeak();
        state.ResumeTiming();
        const tapi::sim::ParseResult result = tapi::sim::loadScenario(path);
        state.PauseTiming();
        peak = std::max(peak, ProcessStatusKilobytes("VmHWM:") - before);
        if (!result.scenario ||
            result.scenario->devices.front().timeline.copySize != tapi::sim::MaxTimelineEvents) {
            state.SkipWithError("the largest allowed scenario was refused");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(tapi::sim::MaxTimelineEvents);
    state.counters["peak_added_kB"] = peak;
}
BENCHMARK(BM_LoadLargestScenario)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every event of the largest scenario taken from the player in time order, as the simulator's
// clock would take them: the copies are generated as they come due. Argument: how long each
// call is held (5 ms: a few copies at once; one hour: all million copies at once).
void BM_PlayLargestScenario(benchmark::State& state) {
    const tapi::sim::ParseResult result =
        tapi::sim::parseScenario(LargestHolding(state.range(0)), QStringLiteral("b"));
    if (!result.scenario) {
        state.SkipWithError("the largest allowed scenario was refused");
        return;
    }
    double peak = 0;
    qint64 played = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = ProcessStatusKilobytes("VmRSS:");
        ResetPeak();
        state.ResumeTiming();
        tapi::sim::TimelinePlayer player;
        player.start(result.scenario->devices.front().timeline);
        played = 0;
        while (player.takeDue(std::numeric_limits<qint64>::max()))
            ++played;
        state.PauseTiming();
        peak = std::max(peak, ProcessStatusKilobytes("VmHWM:") - before);
        state.ResumeTiming();
    }
    if (played != tapi::sim::MaxTimelineEvents)
        state.SkipWithError("events were lost");
    state.counters["events"] = static_cast<double>(played);
    state.counters["peak_added_kB"] = peak;
}
BENCHMARK(BM_PlayLargestScenario)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(5)
    ->Arg(3'600'000);

void BM_RefuseEmptyLoops(benchmark::State& state) {
    for (auto _ : state) {
        const tapi::sim::ParseResult result =
            tapi::sim::parseScenario(EmptyLoops, QStringLiteral("hostile"));
        if (result.scenario) {
            state.SkipWithError("the hostile scenario was accepted");
            return;
        }
    }
}
BENCHMARK(BM_RefuseEmptyLoops)->Unit(benchmark::kMicrosecond);

void BM_RefuseThirtyLevels(benchmark::State& state) {
    QByteArray t = R"({"event": "ring"})";
    for (int i = 0; i < 30; ++i)
        t = R"({"repeat": 2, "every": 1, "events": [)" + t + "]}";
    const QByteArray scenario = R"({"devices": [{"name": "a", "timeline": [)" + t + "]}]}";
    for (auto _ : state) {
        const tapi::sim::ParseResult result =
            tapi::sim::parseScenario(scenario, QStringLiteral("hostile"));
        if (result.scenario) {
            state.SkipWithError("the hostile scenario was accepted");
            return;
        }
    }
}
BENCHMARK(BM_RefuseThirtyLevels)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runSpecifiedBenchmarks(argc, argv);
}
