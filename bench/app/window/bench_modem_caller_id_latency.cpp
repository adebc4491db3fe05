// The end-to-end path of a modem call, in one process: from the last byte of a caller-ID block
// written to the emulated modem's pty to the row in the window's log model, through the modem
// provider, the telephony layer, the line component and the window's caller-ID handler.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include "app/core/call_log_model.h"
#include "app/window/main_window.h"
#include "latency_bench_support.h"
#include "modem_emulator.h"

namespace {

using latencybench::runFor;
using latencybench::tempDir;

using modemtest::ModemEmulator;

void BM_CallerIdBlockToLogRow(benchmark::State& state) {
    ModemEmulator modem(modemtest::Profile::Vcid, tempDir().filePath(QStringLiteral("ttyEMU0")));
    if (!modem.start()) {
        state.SkipWithError("no pty");
        return;
    }
    {
        QFile conf(tempDir().filePath(QStringLiteral("telephony.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write("[modem.1]\nport=" + modem.linkPath().toLocal8Bit() +
                   "\nringtimeout=1\n[autodetect]\nusb=0\n");
        QFile settings(tempDir().filePath(QStringLiteral("config.cfg")));
        settings.open(QIODevice::WriteOnly);
        settings.write("[Settings]\r\nActive=0\r\ntapiconnect=1\r\n"
                       "tapidevice=VORBEL Emulated Modem (ttyEMU0)\r\n");
    }
    qputenv("VORBEL_TELEPHONY_CONF",
            tempDir().filePath(QStringLiteral("telephony.conf")).toLocal8Bit());
    auto form = std::make_unique<TForm1>(nullptr, QStringList{});
    runFor(500);

    double worstMs = 0;
    int n = 0;
    for (auto _ : state) {
        const int rows = form->logModel()->rowCount();
        const QByteArray number = "06" + QByteArray::number(10000000 + n++);
        QElapsedTimer clock;
        // The block goes to the pty in one write; the clock starts once its last byte is there.
        modem.callerId(
            {{"DATE", "1212"}, {"TIME", "1650"}, {"NMBR", number}, {"NAME", "J JANSEN"}});
        clock.start();
        while (form->logModel()->rowCount() == rows && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        worstMs = std::max(worstMs, ms);
        if (form->logModel()->rowCount() == rows) {
            state.SkipWithError("no row");
            break;
        }
        // The call ends by the ring time-out before the next one.
        runFor(1300);
    }
    state.counters["worst_ms"] = worstMs;
    form.reset();
}
BENCHMARK(BM_CallerIdBlockToLogRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return latencybench::runBenchmarks(argc, argv);
}
