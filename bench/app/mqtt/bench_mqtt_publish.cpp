// Calls through a local mosquitto broker to 10 subscribing clients (mosquitto_sub processes,
// so that their memory is not counted here): 10,000 calls at once and 10,000 calls at 1,000 a
// second. For each: calls per second until the last arrival, the latency from the row in the log
// model to its arrival at a subscriber (median, 99th percentile, slowest, over all 100,000
// arrivals), and the publisher's RSS before and after.

#include "app/core/call_log_model.h"
#include "app/mqtt/mqtt_bridge.h"
#include "bench/support/benchmark_run.h"
#include "bench/support/process_status.h"
#include "mqtt_broker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Both benchmarks share this tag space: each call's number is a tag plus its index from 0 to Calls
// − 1. Each subscriber's file should end with Calls lines per benchmark.
constexpr int Calls = 10000;
constexpr int Subscribers = 10;
const QString Topic = QStringLiteral("vorbel/bench/call");

// Nanoseconds since the epoch, so 12.5 s reads as 12,500,000,000. Send times must come from the
// same clock as the subscribers' stamps, or the differences taken in report mean nothing.
qint64 nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts); // the clock of mosquitto_sub's %U
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Built once through rig() and shared by both benchmarks. start() must run before either of them.
// Members are destroyed in reverse order, so the bridge goes before the model, and the temporary
// folder outlives the subscriber processes.
struct Rig {
    mqtttest::Broker broker;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> subscribers;
    CallLogModel model;
    std::unique_ptr<MqttBridge> bridge;
    // Taken once the bridge is connected. Only the paced benchmark reports it.
    double rssAtStartKb = 0;

    // Files sub0.txt to sub9.txt, one per subscriber process. They are never truncated, so the
    // lines of both benchmarks pile up in them.
    QString outputOf(int i) const { return dir.filePath(QStringLiteral("sub%1.txt").arg(i)); }

    void start() {
        if (!broker.start())
            qFatal("broker: %s", qPrintable(broker.errorString()));
        for (int i = 0; i < Subscribers; ++i) {
            auto p = std::make_unique<QProcess>();
            // Each received message becomes one line: the arrival stamp, a space, then the payload
            // (-F "%U %p"). QoS 1 is requested with -q 1.
            p->setStandardOutputFile(outputOf(i));
            p->start(QStringLiteral("mosquitto_sub"),
                     {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                      QString::number(broker.port()), QStringLiteral("-q"), QStringLiteral("1"),
                      QStringLiteral("-t"), Topic, QStringLiteral("-F"), QStringLiteral("%U %p")});
            if (!p->waitForStarted())
                qFatal("mosquitto_sub does not start");
            subscribers.push_back(std::move(p));
        }
        // Waits until the broker's log counts a subscription to Topic from every subscriber. A
        // call published earlier would miss a subscriber, and waitForAll would then run into its
        // deadline.
        const QDeadlineTimer deadline(20000);
        while (broker.log().count(Topic) < Subscribers && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (broker.log().count(Topic) < Subscribers)
            qFatal("the subscribers did not subscribe");
        MqttSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = broker.port();
        s.station = QStringLiteral("bench");
        // The bridge starts only after all subscribers are in place. Its connection is awaited for
        // up to 20 s.
        bridge = std::make_unique<MqttBridge>(s);
        bridge->start();
        const QDeadlineTimer connected(20000);
        while (!bridge->isConnected() && !connected.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!bridge->isConnected())
            qFatal("the bridge did not connect");
        // Sampled after the broker, subscribers and bridge are all up, so it includes the
        // connected bridge.
        rssAtStartKb = ProcessStatusKilobytes("VmRSS:");
    }

    // A row into the model and out to the broker, as the program does on a call.
    void logCall(const QString& number) {
        const LogRow row{QStringLiteral("IN"),         QStringLiteral("Lijn 1"),
                         QStringLiteral("09:41"),      number,
                         QStringLiteral("Jansen, P."), QStringLiteral("12-12-2026")};
        // The send time is taken before this call, so the measured latency also covers appendRow.
        model.appendRow(row);
        bridge->publishCall(row, QStringLiteral("phone"));
    }

    // Arrival times (ns) of calls whose number starts with tag, from every subscriber.
    std::vector<std::pair<int, qint64>> arrivals(const QString& tag) const {
        std::vector<std::pair<int, qint64>> found;
        // Matches the payload's "number" field without spaces, followed by the tag. Because
        // "burst" and "paced" differ, each benchmark reads only its own lines from the shared
        // files.
        const QByteArray key = "\"number\":\"" + tag.toUtf8();
        for (int i = 0; i < Subscribers; ++i) {
            QFile f(outputOf(i));
            // A file that cannot be opened adds nothing. The count stays short and waitForAll
            // keeps polling.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            while (!f.atEnd()) {
                const QByteArray line = f.readLine();
                const qsizetype at = line.indexOf(key);
                if (at < 0)
                    continue;
                const qsizetype from = at + key.size();
                // The index is the digits between the tag and the closing quote. For
                // "number":"burst42" with tag "burst" this gives 42.
                const int index = line.mid(from, line.indexOf('"', from) - from).toInt();
                const QByteArray stamp = line.left(line.indexOf(' '));
                const qsizetype dot = stamp.indexOf('.');
                // The stamp's fraction is padded with zeros on the right and cut to nine digits
                // before being added to whole seconds in ns. For example, "12.5" becomes 12 × 10⁹
                // + 500,000,000.
                const qint64 ns = stamp.left(dot).toLongLong() * 1'000'000'000 +
                                  stamp.mid(dot + 1).leftJustified(9, '0').left(9).toLongLong();
                found.emplace_back(index, ns);
            }
        }
        return found;
    }

    // The subscribers' files are read only once the broker has taken every call, and then
    // seldom: reading them here would take the publisher's time.
    bool waitForAll(const QString& tag) {
        // One 120 s deadline covers both phases: draining the bridge's queue, then polling the
        // files.
        const QDeadlineTimer deadline(120000);
        while (bridge->pendingCalls() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (!deadline.hasExpired()) {
            // At least Calls × Subscribers lines (100,000) ends the wait, so extra deliveries do
            // not keep it waiting.
            if (arrivals(tag).size() >= std::size_t(Calls) * Subscribers)
                return true;
            // Events keep running between reads, so the bridge stays serviced while the files are
            // polled every 200 ms.
            QDeadlineTimer pause(200);
            while (!pause.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }
};

// Constructed on first use and destroyed after main returns.
Rig& rig() {
    static Rig r;
    return r;
}

void report(benchmark::State& state, const QString& tag, const std::vector<qint64>& sentNs,
            double rssBeforeKb) {
    Rig& r = rig();
    if (!r.waitForAll(tag)) {
        state.SkipWithError("not every call arrived at every subscriber");
        return;
    }
    std::vector<double> ms;
    qint64 last = 0;
    for (const auto& [index, ns] : r.arrivals(tag)) {
        // Latency per arrival is its stamp minus the send time of the call with the same index.
        // last keeps the latest arrival.
        ms.push_back(double(ns - sentNs[std::size_t(index)]) / 1e6);
        last = std::max(last, ns);
    }
    std::sort(ms.begin(), ms.end());
    // Takes the sorted value at index floor(q × n), clamped to the end. With 100,000 arrivals, q =
    // 0.99 picks index 99,000.
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    };
    state.counters["arrivals"] = double(ms.size());
    // The span runs from the first send to the last arrival at any subscriber. Arrivals ending 2 s
    // after the first send give 5,000 calls per second.
    state.counters["calls_per_s"] = Calls / (double(last - sentNs.front()) / 1e9);
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
    state.counters["rss_before_MB"] = rssBeforeKb / 1024;
    state.counters["rss_after_MB"] = ProcessStatusKilobytes("VmRSS:") / 1024;
}

void BM_MqttBurst(benchmark::State& state) {
    Rig& r = rig();
    std::vector<qint64> sent(Calls);
    const double rssBefore = ProcessStatusKilobytes("VmRSS:");
    for (auto _ : state) {
        for (int i = 0; i < Calls; ++i) {
            // sent is indexed like the number suffix, so report can pair each arrival with its own
            // send time.
            sent[std::size_t(i)] = nowNs();
            r.logCall(QStringLiteral("burst%1").arg(i));
        }
        report(state, QStringLiteral("burst"), sent, rssBefore);
    }
}
// A single iteration is required. A second one would find the first one's lines under the same tag
// and pair them with the new send times.
BENCHMARK(BM_MqttBurst)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MqttPaced1000PerSecond(benchmark::State& state) {
    Rig& r = rig();
    std::vector<qint64> sent(Calls);
    const double rssBefore = ProcessStatusKilobytes("VmRSS:");
    for (auto _ : state) {
        int next = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        // Ten calls every 10 ms makes 1,000 a second, so the 10,000 calls take about 1,000 ticks.
        // PreciseTimer keeps the interval at millisecond accuracy.
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            for (int k = 0; k < 10 && next < Calls; ++k, ++next) {
                sent[std::size_t(next)] = nowNs();
                r.logCall(QStringLiteral("paced%1").arg(next));
            }
            if (next >= Calls)
                tick.stop();
        });
        tick.start();
        // The timer stops itself after the last call. Until then events run so its timeouts and
        // the bridge are served.
        while (tick.isActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        report(state, QStringLiteral("paced"), sent, rssBefore);
    }
    state.counters["rss_at_start_MB"] = r.rssAtStartKb / 1024;
}
BENCHMARK(BM_MqttPaced1000PerSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    rig().start();
    const int result = runSpecifiedBenchmarks(argc, argv);
    // The bridge is finished while the broker and subscribers are still running. Each subscriber
    // is then terminated and awaited before the exit.
    rig().bridge->finish();
    for (auto& p : rig().subscribers) {
        p->terminate();
        p->waitForFinished();
    }
    return result;
}
