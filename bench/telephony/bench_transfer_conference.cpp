// Consultation transfers and three-party conferences through the line component and the
// simulator (callStepMs 0, diagnostic log inactive): time per operation and the resident memory
// after every hundred.
//
// Transfer.Complete pauses 500 ms on purpose (the exchange gets time to hand the call over
// before the reply is read), and the pause blocks the thread, so a transfer can never take less.
// The transfer benchmark therefore reports the time per transfer three ways: wall time
// including the pause, wall time outside Transfer.Complete's pause, and processor time (which the
// pause does not use). 1,000 transfers take a little over eight minutes; pass
// --benchmark_filter=Conference to skip them.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "bench/support/benchmark_run.h"
#include "bench/support/process_status.h"
#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"
#include "telephony/line/transfer_conference.h"

namespace {

constexpr int Operations = 1'000;
constexpr int SampleEvery = 100;
constexpr double CompletePauseMs = 500;

bool UseOneLineScenario(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("bench.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({ "devices": [ { "name": "Bench Phone", "callStepMs": 0,
                    "mediaModes": ["INTERACTIVEVOICE"], "addresses": ["0201234567"] } ] })");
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

// An open line with counters of the events the cycles wait for.
struct BenchLine {
    TetLine line;
    int connected = 0;
    int ended = 0;

    bool Open() {
        line.Log()->setActive(false);
        line.OnConnected = [this](TetSharedControl*, int32_t) { ++connected; };
        line.OnCallEnd = [this](TetSharedControl*, int32_t) { ++ended; };
        line.setEnabled(true);
        line.Device()->setID(0);
        line.Device()->setActive(true);
        return line.Device()->Active();
    }

    // A call placed and connected; its handle, 0 on failure.
    uint32_t PlaceConnected() {
        const int before = connected;
        TetCall& call = *line.Call();
        call.setPhoneNumber(QStringLiteral("0301234567"));
        if (!call.Dial())
            return 0;
        const uint32_t h = call.Handle();
        return RunUntil([&] { return connected > before; }) ? h : 0;
    }
};

// Wall and processor time of a run of operations, the first and the last hundred of them, and
// RSS after every hundred (counters rss_0100_kB ... rss_1000_kB).
class OperationClock {
public:
    OperationClock() : cpuStart_(std::clock()) { wall_.start(); }

    void Done(benchmark::State& state, int done) {
        const double nowMs = WallMs();
        if (done == SampleEvery)
            firstHundredMs_ = nowMs;
        if (done == Operations - SampleEvery)
            lastHundredStartMs_ = nowMs;
        if (done % SampleEvery != 0)
            return;
        std::string name = std::to_string(done);
        name.insert(0, 4 - name.size(), '0');
        state.counters["rss_" + name + "_kB"] = ProcessStatusKilobytes("VmRSS:");
    }

    // Sets ms_per_<what>_wall, ms_per_<what>_cpu and the first and last hundred; answers the
    // whole run's wall time.
    double Finish(benchmark::State& state, const std::string& what) const {
        const double wallMs = WallMs();
        const double cpuMs =
            1000.0 * static_cast<double>(std::clock() - cpuStart_) / CLOCKS_PER_SEC;
        state.counters["ms_per_" + what + "_wall"] = wallMs / Operations;
        state.counters["ms_per_" + what + "_cpu"] = cpuMs / Operations;
        state.counters["ms_per_op_first_100"] = firstHundredMs_ / SampleEvery;
        state.counters["ms_per_op_last_100"] = (wallMs - lastHundredStartMs_) / SampleEvery;
        return wallMs;
    }

private:
    double WallMs() const { return static_cast<double>(wall_.nsecsElapsed()) / 1e6; }

    QElapsedTimer wall_;
    std::clock_t cpuStart_;
    double firstHundredMs_ = 0;
    double lastHundredStartMs_ = 0;
};

// Place a call, dial a consultation call on it, complete the transfer: both calls end.
void BM_ConsultationTransfers(benchmark::State& state) {
    QTemporaryDir dir;
    if (!UseOneLineScenario(dir)) {
        state.SkipWithError("no scenario file");
        return;
    }
    for (auto _ : state) {
        BenchLine bench;
        if (!bench.Open()) {
            state.SkipWithError("line did not open");
            return;
        }
        TetTransfer& transfer = *bench.line.Transfer();
        transfer.setPhoneNumber(QStringLiteral("201"));
        double completeMs = 0;
        OperationClock clock;
        for (int i = 1; i <= Operations; ++i) {
            const uint32_t a = bench.PlaceConnected();
            const int connectedBefore = bench.connected;
            transfer.setPrimaryCall(a);
            bool ok = a != 0 && transfer.Dial() &&
                      RunUntil([&] { return bench.connected > connectedBefore; });
            QElapsedTimer inComplete;
            inComplete.start();
            ok = ok && transfer.Complete();
            completeMs += static_cast<double>(inComplete.nsecsElapsed()) / 1e6;
            ok = ok && RunUntil([&] { return bench.ended == 2 * i; });
            if (!ok) {
                state.SkipWithError(
                    ("transfer " + std::to_string(i) + " did not complete").c_str());
                return;
            }
            clock.Done(state, i);
        }
        const double wallMs = clock.Finish(state, "transfer");
        state.counters["ms_per_transfer_wall_outside_pause"] =
            (wallMs - CompletePauseMs * Operations) / Operations;
        state.counters["ms_per_transfer_in_Complete"] = completeMs / Operations;
        state.counters["records_left"] = static_cast<double>(bench.line.Call()->RecordCount());
    }
}
BENCHMARK(BM_ConsultationTransfers)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Place a call, set up a conference from it, dial and add a second party, then hang up the
// conference: all three calls end.
void BM_ThreePartyConferences(benchmark::State& state) {
    QTemporaryDir dir;
    if (!UseOneLineScenario(dir)) {
        state.SkipWithError("no scenario file");
        return;
    }
    for (auto _ : state) {
        BenchLine bench;
        if (!bench.Open()) {
            state.SkipWithError("line did not open");
            return;
        }
        TetCall& call = *bench.line.Call();
        TetConference& conference = *bench.line.Conference();
        OperationClock clock;
        for (int i = 1; i <= Operations; ++i) {
            const uint32_t a = bench.PlaceConnected();
            conference.setPrimaryCall(a);
            conference.setPhoneNumber(QStringLiteral("201"));
            const int endedBefore = bench.ended;
            int connectedBefore = bench.connected;
            bool ok = a != 0 && conference.Dial() &&
                      RunUntil([&] { return bench.connected > connectedBefore; });
            connectedBefore = bench.connected;
            const uint32_t conferenceCall = conference.Handle();
            ok = ok && conference.AddCall() &&
                 RunUntil([&] { return bench.connected > connectedBefore; });
            if (ok) {
                call.setHandle(conferenceCall);
                ok = call.Hangup() &&
                     RunUntil([&] { return bench.ended >= endedBefore + 3 && call.Count() == 0; });
            }
            if (!ok) {
                state.SkipWithError(
                    ("conference " + std::to_string(i) + " did not complete").c_str());
                return;
            }
            clock.Done(state, i);
        }
        clock.Finish(state, "conference");
        state.counters["records_left"] = static_cast<double>(call.RecordCount());
    }
}
BENCHMARK(BM_ThreePartyConferences)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runSpecifiedBenchmarks(argc, argv);
}
