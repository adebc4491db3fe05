// The end-to-end path of a router call, in one process: from a RING line written by the fake
// router to the row in the window's log model, through the socket, the call monitor provider,
// the telephony layer, the line component and the window's caller-ID handler. 1,000 calls; the
// 50th and 99th percentile and the worst are given as counters, of the wall time and of this
// thread's processor time over the same stretch. On a loaded machine the slow calls are the ones
// that waited for a processor: their wall time is many times their processor time.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <ctime>
#include <vector>

#include "app/core/call_log_model.h"
#include "app/window/main_window.h"
#include "fake_router.h"
#include "latency_bench_support.h"

namespace {

using latencybench::runFor;
using latencybench::tempDir;

using routertest::FakeRouter;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The q-quantile of sorted values.
double quantile(const std::vector<double>& sorted, double q) {
    return sorted[std::min(sorted.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

void BM_RingLineToLogRow(benchmark::State& state) {
    FakeRouter router;
    if (!router.start()) {
        state.SkipWithError("no port");
        return;
    }
    {
        QFile conf(tempDir().filePath(QStringLiteral("telephony.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write("[callmonitor.1]\nhost=127.0.0.1\nport=" + QByteArray::number(router.port()) +
                   "\nname=Kantoor\n[autodetect]\nusb=0\n");
        QFile settings(tempDir().filePath(QStringLiteral("config.cfg")));
        settings.open(QIODevice::WriteOnly);
        settings.write("[Settings]\r\nActive=0\r\ntapiconnect=1\r\ntapidevice=Kantoor\r\n");
    }
    qputenv("VORBEL_TELEPHONY_CONF",
            tempDir().filePath(QStringLiteral("telephony.conf")).toLocal8Bit());
    auto form = std::make_unique<TForm1>(nullptr, QStringList{});
    runFor(1000);

    std::vector<double> samples;
    std::vector<double> cpuSamples;
    int n = 0;
    for (auto _ : state) {
        const int rows = form->logModel()->rowCount();
        const QByteArray number = "06" + QByteArray::number(10000000 + n);
        QElapsedTimer clock;
        const double cpuStart = threadCpuMs();
        router.send(routertest::RingLine(n % 4, number));
        clock.start();
        while (form->logModel()->rowCount() == rows && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        cpuSamples.push_back(threadCpuMs() - cpuStart);
        if (form->logModel()->rowCount() == rows) {
            state.SkipWithError("no row");
            break;
        }
        router.send(routertest::DisconnectLine(n % 4, 0));
        ++n;
        runFor(5);
    }
    if (!samples.empty()) {
        std::sort(samples.begin(), samples.end());
        std::sort(cpuSamples.begin(), cpuSamples.end());
        state.counters["p50_ms"] = quantile(samples, 0.50);
        state.counters["p99_ms"] = quantile(samples, 0.99);
        state.counters["worst_ms"] = samples.back();
        state.counters["cpu_p50_ms"] = quantile(cpuSamples, 0.50);
        state.counters["cpu_p99_ms"] = quantile(cpuSamples, 0.99);
        state.counters["cpu_worst_ms"] = cpuSamples.back();
    }
    form.reset();
}
BENCHMARK(BM_RingLineToLogRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

} // namespace

int main(int argc, char** argv) {
    return latencybench::runBenchmarks(argc, argv);
}
