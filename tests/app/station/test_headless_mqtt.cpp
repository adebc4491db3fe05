// Two "vorbel --headless" processes and one mosquitto broker: the calls one station's modem
// logs reach the other station's log (its name in "Inkomend") and standard output, are
// published once each and not again by the receiver, and SIGTERM leaves both files written and
// the stations' status "offline".

#include "app/core/call_log_model.h"
#include "mqtt_broker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using mqtttest::Broker;
using mqtttest::Peer;

namespace {

// Holds one program instance: its data folder, its process and the standard error read from it so
// far.
struct Station {
    QString data;
    QProcess process;
    QByteArray err;
};

// Writes config.cfg into a new folder under root and points VORBEL_DATA_DIR at it. Any inherited
// VORBEL_TAPI_SIM is removed and set again only for a given scenario. The display variables are
// removed, so the program starts without a display.
void start(Station& station, const QString& root, const QString& name, const QByteArray& config,
           const QString& scenario = {}) {
    station.data = root + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(station.data));
    QFile f(station.data + QStringLiteral("/config.cfg"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(config);
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORBEL_DATA_DIR"), station.data);
    env.remove(QStringLiteral("VORBEL_TAPI_SIM"));
    if (!scenario.isEmpty())
        env.insert(QStringLiteral("VORBEL_TAPI_SIM"),
                   qEnvironmentVariable("VORBEL_SOURCE_DIR") +
                       QStringLiteral("/tests/app/window/scenarios/") + scenario);
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(var));
    station.process.setProcessEnvironment(env);
    station.process.start(QStringLiteral(VORBEL_PROGRAM), {QStringLiteral("--headless")});
    QVERIFY(station.process.waitForStarted(10000));
}

// readAllStandardError returns only bytes not read before, so they are added to err. This way,
// repeated calls inside a QTRY loop still see earlier output.
QByteArray errorsOf(Station& station) {
    station.err += station.process.readAllStandardError();
    return station.err;
}

// Sends SIGTERM and requires a normal exit with code 0 within 15 seconds.
void end(Station& station) {
    QCOMPARE(::kill(static_cast<pid_t>(station.process.processId()), SIGTERM), 0);
    QVERIFY2(station.process.waitForFinished(15000), "the program did not end");
    QCOMPARE(station.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.process.exitCode(), 0);
}

// Returns one "line|number" entry per row of log2.csv, or an empty list when the file cannot be
// loaded.
QStringList linesOfLog(const Station& station) {
    CallLogModel log;
    QStringList lines;
    if (!log.load(station.data + QStringLiteral("/log2.csv")))
        return lines;
    for (int r = 0; r < log.rowCount(); ++r)
        lines.append(log.cell(r, CallLogModel::ColLine) + u'|' +
                     log.cell(r, CallLogModel::ColNumber));
    return lines;
}

} // namespace

class TestHeadlessMqtt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoStationsOneBroker() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        Peer peer(broker.port());
        QVERIFY(peer.connect());
        // Subscribing to everything under vorbel/ lets the peer count each station's calls and
        // read their status messages.
        QVERIFY(peer.subscribe(QStringLiteral("vorbel/#")));
        // These [MQTT] lines are shared by both stations. Each station adds its own station key,
        // and desk also sets receive=1.
        const QByteArray mqtt =
            "[MQTT]\r\nhost=127.0.0.1\r\nport=" + QByteArray::number(broker.port()) + "\r\n";

        QTemporaryDir tmp;
        Station desk;
        start(desk, tmp.path(), QStringLiteral("desk"),
              "[Settings]\r\nINTERVAL=2\r\n" + mqtt + "station=desk\r\nreceive=1\r\n");
        // The modem station starts only after desk reports that it is connected to the broker.
        QTRY_VERIFY_WITH_TIMEOUT(errorsOf(desk).contains("VORBEL: MQTT: verbonden"), 30000);

        Station modem;
        start(modem, tmp.path(), QStringLiteral("modem"),
              "[Settings]\r\ntapiconnect=1\r\ntapidevice=office modem\r\n" + mqtt +
                  "station=modem\r\n",
              QStringLiteral("tapi_end_to_end.json"));
        // The scenario's four calls, each published once on the modem station's call topic.
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(QStringLiteral("vorbel/modem/call")).size(), 4u,
                                  30000);
        // peek reads without consuming, so readAllStandardOutput below still gets every line. Each
        // line received from the broker ends in a tab and "mqtt".
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromUtf8(desk.process.peek(1 << 20)).count(QStringLiteral("\tmqtt\n")), 4,
            30000);
        end(modem);
        end(desk);

        // Desk logs the calls with the sending station's name as the line, while the modem station
        // logs them with line Tapi.
        const QStringList expected{u"modem|0201000001"_qs, u"modem|0201000002"_qs, u"modem|"_qs,
                                   u"modem|31201000004"_qs};
        QCOMPARE(linesOfLog(desk), expected);
        QCOMPARE(linesOfLog(modem).size(), 4);
        for (const QString& line : linesOfLog(modem))
            QVERIFY2(line.startsWith(u"Tapi|"), qPrintable(line));
        const QStringList printed = QString::fromUtf8(desk.process.readAllStandardOutput())
                                        .split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(printed.size(), 4);
        // Each printed line has seven tab-separated fields: field 3 is the sending station and
        // field 6 the source mqtt.
        for (const QString& line : printed) {
            const QStringList fields = line.split(u'\t');
            QCOMPARE(fields.size(), 7);
            QCOMPARE(fields.at(3), u"modem"_qs);
            QCOMPARE(fields.at(6), u"mqtt"_qs);
        }
        // The receiver published nothing of its own; both said goodbye.
        QCOMPARE(peer.messagesOn(QStringLiteral("vorbel/desk/call")).size(), 0u);
        // QTRY allows the last status message of each station to arrive after its process has
        // ended. That message must be "offline".
        QTRY_COMPARE_WITH_TIMEOUT(
            peer.messagesOn(QStringLiteral("vorbel/modem/status")).back().payload,
            QByteArray("offline"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            peer.messagesOn(QStringLiteral("vorbel/desk/status")).back().payload,
            QByteArray("offline"), 10000);
        // Settings the program did not change stay as they were, [MQTT] included.
        QFile cfg(desk.data + QStringLiteral("/config.cfg"));
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        const QByteArray written = cfg.readAll();
        // The [MQTT] lines the test wrote are still in config.cfg after the program has written
        // its files on exit.
        QVERIFY(written.contains("[MQTT]\r\nhost=127.0.0.1\r\n"));
        QVERIFY(written.contains("station=desk\r\nreceive=1\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestHeadlessMqtt)
#include "test_headless_mqtt.moc"
