// The station and its MQTT bridge against a real mosquitto: each row the station logs itself is
// published once with its source, another station's call becomes a row of the log (its station
// in "Inkomend", the window asked to come forward) that is not published again, the bridge's
// status is told, and settings changed at run time take effect.

#include "app/station/call_station.h"
#include "app/station/station_mqtt.h"

#include "app/core/call_log_model.h"
#include "app/core/stderr_dialog_service.h"
#include "app/mqtt/call_message.h"
#include "mqtt_broker.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using mqtttest::Broker;
using mqtttest::Peer;

// QSignalSpy can only record the arguments of signals whose types Qt knows. The declaration here
// and the registration in initTestCase let the spies hold LogRow values.
Q_DECLARE_METATYPE(LogRow)

namespace {

// The upper limit, in milliseconds, for each QTRY poll. The broker is a real process, so
// connecting and delivery take real time.
constexpr int Wait = 30000;

// Writes config.cfg with CRLF line ends. It has a fixed [Settings] section and an [MQTT] section
// made of the key lines the caller passes in.
void writeConfig(const QString& folder, const QByteArray& mqtt) {
    QFile f(folder + QStringLiteral("/config.cfg"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Settings]\r\nINTERVAL=2\r\n[MQTT]\r\n" + mqtt);
}

// Listening on port 0 lets the system pick a free port. The probe closes when it goes out of
// scope, which leaves a port with nothing listening on it, used as a broker that is not there.
quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Every field is fixed except the number, so rows differ only in what they carry as their number.
LogRow row(const QString& number) {
    return LogRow{QStringLiteral("IN"),
                  QStringLiteral("Tapi"),
                  QStringLiteral("10:00"),
                  number,
                  QString(),
                  QStringLiteral("12-12-2026")};
}

} // namespace

class TestStationMqtt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<LogRow>(); }

    void publishesOwnRowsAndLogsOtherStations() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        Peer peer(broker.port());
        QVERIFY(peer.connect());
        // The '+' wildcard matches one topic level, so the peer receives the call topic of every
        // station.
        QVERIFY(peer.subscribe(QStringLiteral("vorbel/+/call")));

        QTemporaryDir dir;
        // With receive=1, the station takes in other stations' calls, which the second half of
        // this test needs.
        writeConfig(dir.path(), "host=127.0.0.1\r\nport=" + QByteArray::number(broker.port()) +
                                    "\r\nstation=desk\r\nreceive=1\r\n");
        CallStation station(std::make_shared<StderrDialogService>(), {}, dir.path());
        station.loadSettings();
        station.loadFiles();
        // The spies are attached before start(), so the status sent on connecting is recorded.
        QSignalSpy restore(&station, &CallStation::restoreRequested);
        QSignalSpy logged(&station, &CallStation::callLogged);
        StationMqtt mqtt(station);
        QSignalSpy status(&mqtt, &StationMqtt::statusChanged);
        mqtt.start();
        QTRY_VERIFY_WITH_TIMEOUT(mqtt.bridge() && mqtt.bridge()->isConnected(), Wait);
        QCOMPARE(status.constLast().at(0).toString(), QStringLiteral("MQTT: verbonden"));

        // The topic carries the station name "desk" from the config; the payload carries the
        // number and the source given here.
        station.addLogRow(row(QStringLiteral("0201234567")), QStringLiteral("tapi"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(QStringLiteral("vorbel/desk/call")).size(), 1u,
                                  Wait);
        const QJsonObject sent =
            QJsonDocument::fromJson(peer.messagesOn(QStringLiteral("vorbel/desk/call"))[0].payload)
                .object();
        QCOMPARE(sent.value(u"number").toString(), QStringLiteral("0201234567"));
        QCOMPARE(sent.value(u"source").toString(), QStringLiteral("tapi"));

        // Another station's call, until the subscription is in.
        const int before = station.logModel()->rowCount();
        // Clearing the spies means the checks below count only what the incoming call causes.
        restore.clear();
        logged.clear();
        const QByteArray call =
            CallMessage::fromRow(row(QStringLiteral("0301112222")), QStringLiteral("phone"),
                                 QStringLiteral("reception"), QDateTime::currentDateTime())
                .toJson();
        // The comma expression publishes again on every poll until a row appears. A message sent
        // before the bridge's subscription is active never reaches it, so the same call may arrive
        // several times.
        QTRY_VERIFY_WITH_TIMEOUT((peer.publish(QStringLiteral("vorbel/reception/call"), call),
                                  station.logModel()->rowCount() > before),
                                 Wait);
        // Because the call may have been delivered many times, exactly one new row shows that
        // repeats of the same call are folded into one.
        QCOMPARE(station.logModel()->rowCount(), before + 1); // one call, however often sent
        // The Line column holds the name of the sending station.
        QCOMPARE(station.logModel()->cell(before, CallLogModel::ColLine),
                 QStringLiteral("reception"));
        QCOMPARE(station.logModel()->cell(before, CallLogModel::ColNumber),
                 QStringLiteral("0301112222"));
        QVERIFY(restore.size() >= 1);
        // The incoming row does not raise callLogged, unlike the station's own rows.
        QCOMPARE(logged.size(), 0);
        // Not published again by this station.
        QVERIFY(peer.publish(QStringLiteral("vorbel/marker/call"),
                             CallMessage::fromRow(row(QStringLiteral("m")), QStringLiteral("tapi"),
                                                  QStringLiteral("marker"),
                                                  QDateTime::currentDateTime())
                                 .toJson()));
        // The marker is used as a point in time: once the peer has it back, a republish of the
        // reception call would have had time to show up on the desk topic.
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(QStringLiteral("vorbel/marker/call")).size(), 1u,
                                  Wait);
        QCOMPARE(peer.messagesOn(QStringLiteral("vorbel/desk/call")).size(), 1u);

        // Switched off at run time: no bridge, nothing published, the pane's text cleared.
        MqttSettings off = mqtt.settings();
        off.host.clear();
        mqtt.apply(off);
        QVERIFY(!mqtt.bridge());
        QCOMPARE(status.constLast().at(0).toString(), QString());
        // Logged with no bridge, so this row has nowhere to go.
        station.addLogRow(row(QStringLiteral("offline")), QStringLiteral("phone"));
        // The settings are written to the station's folder. A second StationMqtt on the same
        // station reads them back, and it keeps the station name even though MQTT is off.
        QVERIFY(mqtt.saveSettings());
        StationMqtt reread(station);
        reread.start();
        QVERIFY(!reread.settings().enabled());
        QCOMPARE(reread.settings().station, QStringLiteral("desk"));
    }

    // Calls logged while the settings name a broker that is not there wait; once the settings
    // are put right they go out on the new connection, in order, each once. Switching
    // publishing off with calls waiting says they are not sent.
    void callsWaitingSurviveASettingsEdit() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        Peer peer(broker.port());
        QVERIFY(peer.connect());
        QVERIFY(peer.subscribe(QStringLiteral("vorbel/desk/call")));

        QTemporaryDir dir;
        // The port from unusedPort has no broker behind it, so the bridge is made but cannot
        // connect, and calls queue up.
        writeConfig(dir.path(), "host=127.0.0.1\r\nport=" + QByteArray::number(unusedPort()) +
                                    "\r\nstation=desk\r\n");
        CallStation station(std::make_shared<StderrDialogService>(), {}, dir.path());
        station.loadSettings();
        station.loadFiles();
        StationMqtt mqtt(station);
        mqtt.start();
        QVERIFY(mqtt.bridge());
        const QStringList numbers{u"0201"_qs, u"0202"_qs, u"0203"_qs};
        for (const QString& number : numbers)
            station.addLogRow(row(number), QStringLiteral("phone"));
        QCOMPARE(mqtt.bridge()->pendingCalls(), std::size_t(3));

        MqttSettings right = mqtt.settings();
        right.port = broker.port();
        // Applying new settings rebuilds the connection. The three waiting calls carry over to it.
        mqtt.apply(right);
        // Logged after the three waiting calls, so in order it must come after them.
        station.addLogRow(row(u"0204"_qs), QStringLiteral("phone"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(QStringLiteral("vorbel/desk/call")).size(), 4u,
                                  Wait);
        QStringList sent;
        for (const Peer::Message& m : peer.messagesOn(QStringLiteral("vorbel/desk/call")))
            sent << QJsonDocument::fromJson(m.payload).object().value(u"number").toString();
        QCOMPARE(sent, numbers + QStringList{u"0204"_qs});
        // The pending count is polled because it can drop to zero after the peer has already seen
        // the messages.
        QTRY_COMPARE_WITH_TIMEOUT(mqtt.bridge()->pendingCalls(), std::size_t(0), Wait);

        MqttSettings away = right;
        // A second absent broker, so the next call waits again.
        away.port = unusedPort();
        mqtt.apply(away);
        station.addLogRow(row(u"0205"_qs), QStringLiteral("phone"));
        MqttSettings quiet = away;
        quiet.publish = false;
        // QTest::ignoreMessage also fails the test if this exact warning is never printed. The
        // count 1 is the single call 0205 still waiting.
        QTest::ignoreMessage(QtWarningMsg,
                             "VORBEL: MQTT: 1 calls not published: publishing is off");
        mqtt.apply(quiet);
    }
};

QTEST_GUILESS_MAIN(TestStationMqtt)
#include "test_station_mqtt.moc"
