// From an incoming call to its row in the log model, through the whole program path: the
// simulator provider, the telephony layer, the line component, the window's caller-ID handler
// and the log model, with a 1,000,000-row log2.csv loaded (VORBEL_BENCH_ROWS overrides), the log
// autosave running and the calls taken right after start-up, where a table sized exactly to the
// loaded log would have to grow. Reports the median, the 99th percentile and the slowest call
// in wall time, and the same in CPU time of the window thread (on a busy machine the wall time
// of a single call can include a wait for the processor).

#include "app/core/call_log_model.h"
#include "app/window/main_window.h"

#include "bench/support/benchmark_run.h"
#include "telephony/tapi/tapi_constants.h"
#include "telephony/tapi/tapisim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int Calls = 3000;

int logRows() {
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("VORBEL_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : 1'000'000;
}

QTemporaryDir& dataDir() {
    static QTemporaryDir dir;
    return dir;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeLongLog(const QString& path, int rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk = "In/Out,Inkomend,Tijd,Nummer,Naam\r\n";
    for (int i = 0; i < rows; ++i) {
        chunk += i % 3 != 0 ? "IN,Tapi," : "OUT,\"\",";
        chunk += QByteArray::number(10 + i % 14) + ':' + QByteArray::number(10 + i % 50) + ',';
        chunk += "020" + QByteArray::number(1000000 + i) + ',';
        chunk += i % 4 == 0 ? QByteArray("\"Jansen, P.\"") : QByteArray("\"\"");
        chunk += "\r\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

// CPU seconds of this thread, which other programs on a busy machine do not lengthen.
double threadCpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void BM_CallToLogModel(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TForm1>(nullptr, QStringList{});
        form->show();
        QApplication::processEvents();
        CallLogModel* log = form->logModel();
        if (log->rowCount() != logRows()) {
            state.SkipWithError("log not loaded");
            return;
        }
        int rows = log->rowCount();
        QElapsedTimer clock;
        qint64 arrived = -1;
        double cpuStart = 0;
        double cpuAtRow = 0;
        QObject::connect(log, &QAbstractItemModel::rowsInserted, log, [&] {
            arrived = clock.nsecsElapsed();
            cpuAtRow = threadCpuNow();
        });
        tapisim::CallSetup setup;
        setup.caller.number = QStringLiteral("0612345678");
        std::vector<double> ms;
        std::vector<double> cpuMs;
        ms.reserve(Calls);
        cpuMs.reserve(Calls);
        state.ResumeTiming();
        for (int i = 0; i < Calls; ++i) {
            arrived = -1;
            cpuStart = threadCpuNow();
            clock.start();
            const DWORD id = tapisim::injectIncomingCall(0, setup);
            if (id == 0) {
                state.SkipWithError("the device is not open");
                return;
            }
            while (arrived < 0 && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (arrived < 0 || log->rowCount() != ++rows) {
                state.SkipWithError("the call was not logged");
                return;
            }
            ms.push_back(static_cast<double>(arrived) / 1e6);
            cpuMs.push_back((cpuAtRow - cpuStart) * 1e3);
            tapisim::injectCallState(0, id, LINECALLSTATE_IDLE);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        state.PauseTiming();
        state.counters["p50_ms"] = percentile(ms, 0.50);
        state.counters["p99_ms"] = percentile(ms, 0.99);
        state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
        state.counters["cpu_p99_ms"] = percentile(cpuMs, 0.99);
        state.counters["cpu_max_ms"] = *std::max_element(cpuMs.begin(), cpuMs.end());
        state.counters["first_ms"] = ms[0];
        state.counters["second_ms"] = ms[1];
        state.counters["over_5ms"] = static_cast<double>(
            std::count_if(ms.begin(), ms.end(), [](double v) { return v > 5; }));
        form.reset();
        // The next run starts from the same long log.
        writeLongLog(dataDir().filePath(QStringLiteral("log2.csv")), logRows());
        state.ResumeTiming();
    }
    state.counters["calls"] = Calls;
    state.counters["rows"] = logRows();
}
BENCHMARK(BM_CallToLogModel)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!dataDir().isValid())
        return 1;
    const QString scenario = dataDir().filePath(QStringLiteral("bench.json"));
    writeFile(
        scenario,
        R"({ "devices": [ { "name": "Bench Modem", "mediaModes": ["INTERACTIVEVOICE"] } ] })");
    qputenv("VORBEL_TAPI_SIM", scenario.toLocal8Bit());
    qputenv("VORBEL_DATA_DIR", dataDir().path().toLocal8Bit());
    writeFile(dataDir().filePath(QStringLiteral("config.cfg")),
              "[Settings]\r\ntapiconnect=1\r\ntapidevice=Bench Modem\r\n");
    writeLongLog(dataDir().filePath(QStringLiteral("log2.csv")), logRows());

    return runSpecifiedBenchmarks(argc, argv);
}
