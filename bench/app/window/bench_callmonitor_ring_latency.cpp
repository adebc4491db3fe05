// The end-to-end path of a router call, in one process: from a RING line written by the fake
// router to the row in the window's log model, through the socket, the call monitor provider,
// the telephony layer, the line component and the window's caller-ID handler. 1,000 calls; the
// 50th and 99th percentile and the worst are given as counters.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "app/core/call_log_model.h"
#include "app/window/main_window.h"
#include "fake_router.h"

namespace {

using routertest::FakeRouter;

QTemporaryDir& tempDir() {
    static QTemporaryDir dir;
    return dir;
}

void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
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
    int n = 0;
    for (auto _ : state) {
        const int rows = form->logModel()->rowCount();
        const QByteArray number = "06" + QByteArray::number(10000000 + n);
        QElapsedTimer clock;
        router.send(routertest::RingLine(n % 4, number));
        clock.start();
        while (form->logModel()->rowCount() == rows && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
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
        const auto at = [&](double q) {
            return samples[std::min(
                samples.size() - 1,
                static_cast<std::size_t>(q * static_cast<double>(samples.size())))];
        };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["worst_ms"] = samples.back();
    }
    form.reset();
}
BENCHMARK(BM_RingLineToLogRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VORBEL_TAPI_SIM");
    QApplication app(argc, argv);
    if (!tempDir().isValid())
        return 1;
    qputenv("VORBEL_DATA_DIR", tempDir().path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
