// The bridge against a real mosquitto broker, checked with a plain libmosquitto client: the
// call JSON, the retained status and the last will, discovery, receiving from another station,
// the broker away at the start and restarting mid-run (no call lost or doubled), the bound of
// the waiting calls, logins, TLS failures, and bad input from other stations.

#include "app/mqtt/call_message.h"
#include "app/mqtt/mqtt_bridge.h"
#include "mqtt_broker.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using mqtttest::Broker;
using mqtttest::Peer;

namespace {

constexpr int Wait = 30000; // generous: the machine is shared

MqttSettings settingsFor(quint16 port, const QString& station) {
    MqttSettings s;
    s.host = u"127.0.0.1"_qs;
    s.port = port;
    s.station = station;
    return s;
}

MqttBridge::Tuning quickRetries() {
    MqttBridge::Tuning t;
    t.timing.firstRetry = std::chrono::milliseconds(100);
    t.timing.maxRetry = std::chrono::milliseconds(400);
    return t;
}

LogRow rowFor(const QString& number, const QString& name = {}) {
    return LogRow{u"IN"_qs, u"Lijn 1"_qs, u"09:41"_qs, number, name, u"12-12-2026"_qs};
}

QJsonObject json(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

QStringList numbersOf(const QSignalSpy& spy) {
    QStringList numbers;
    for (const QList<QVariant>& args : spy)
        numbers.append(args.at(0).value<LogRow>().number);
    return numbers;
}

QStringList numbersOn(const Peer& peer, const QString& topic) {
    QStringList numbers;
    for (const QByteArray& p : mqtttest::payloadsOn(peer, topic))
        numbers.append(json(p).value(u"number").toString());
    return numbers;
}

QStringList sequence(int from, int to) {
    QStringList s;
    for (int i = from; i <= to; ++i)
        s.append(QString::number(i));
    return s;
}

// What a peer subscribing now finds retained on topic.
QByteArray retainedOn(quint16 port, const QString& topic) {
    Peer late(port);
    if (!late.connect() || !late.subscribe(topic))
        return "(no connection)";
    if (!QTest::qWaitFor([&] { return !late.messagesOn(topic).empty(); }, 5000))
        return "(nothing retained)";
    const auto found = late.messagesOn(topic);
    return found.empty() || !found.back().retained ? QByteArray("(nothing retained)")
                                                   : found.back().payload;
}

// The bridge subscribes once connected; probes from another station show when that is done.
// A marker after them lets every probe arrive before the spy is cleared.
void waitForSubscription(Peer& peer, QSignalSpy& received) {
    const auto probe = [&](const QString& number) {
        return peer.publish(u"vorbel/probe/call"_qs,
                            CallMessage::fromRow(rowFor(number), u"tapi"_qs, u"probe"_qs,
                                                 QDateTime::currentDateTime())
                                .toJson());
    };
    QTRY_VERIFY_WITH_TIMEOUT((probe(u"probe"_qs), received.size() > 0), Wait);
    QVERIFY(probe(u"marker"_qs));
    QTRY_COMPARE_WITH_TIMEOUT(numbersOf(received).constLast(), u"marker"_qs, Wait);
    received.clear();
}

int openFiles() {
    return static_cast<int>(QDir(u"/proc/self/fd"_qs).entryList(QDir::Files).size());
}

quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

Q_DECLARE_METATYPE(LogRow)

class TestMqttBridge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<LogRow>(); }

    void publishesCallStatusAndDiscovery() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        Peer peer(broker.port());
        QVERIFY(peer.connect());
        QVERIFY(peer.subscribe(u"vorbel/#"_qs));

        MqttSettings s = settingsFor(broker.port(), u"desk1"_qs);
        s.discovery = true;
        MqttBridge bridge(s);
        QSignalSpy status(&bridge, &MqttBridge::statusChanged);
        bridge.start();
        QTRY_COMPARE_WITH_TIMEOUT(bridge.statusText(), u"MQTT: verbonden"_qs, Wait);
        QCOMPARE(status.first().at(0).toString(), u"MQTT: geen verbinding"_qs);

        bridge.publishCall(rowFor(u"0301234567"_qs, u"Jansen, P."_qs), u"phone"_qs);
        bridge.publishCall(rowFor(u"0201112222"_qs), u"tapi"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(u"vorbel/desk1/call"_qs).size(), 2u, Wait);
        const auto calls = peer.messagesOn(u"vorbel/desk1/call"_qs);
        const QJsonObject first = json(calls[0].payload);
        QCOMPARE(first.value(u"direction").toString(), u"IN"_qs);
        QCOMPARE(first.value(u"line").toString(), u"Lijn 1"_qs);
        QCOMPARE(first.value(u"number").toString(), u"0301234567"_qs);
        QCOMPARE(first.value(u"name").toString(), u"Jansen, P."_qs);
        QCOMPARE(first.value(u"source").toString(), u"phone"_qs);
        QCOMPARE(first.value(u"station").toString(), u"desk1"_qs);
        const QDateTime sent = QDateTime::fromString(first.value(u"time").toString(), Qt::ISODate);
        QVERIFY(sent.isValid());
        QVERIFY(qAbs(sent.secsTo(QDateTime::currentDateTime())) < 600);
        QVERIFY(QRegularExpression(u"[+-]\\d\\d:\\d\\d$"_qs)
                    .match(first.value(u"time").toString())
                    .hasMatch());
        QVERIFY(!calls[0].retained);
        QCOMPARE(json(calls[1].payload).value(u"source").toString(), u"tapi"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(bridge.pendingCalls(), 0u, Wait);

        QCOMPARE(retainedOn(broker.port(), u"vorbel/desk1/status"_qs), QByteArray("online"));
        const QJsonObject config = json(
            retainedOn(broker.port(), u"homeassistant/sensor/vorbel_desk1/last_caller/config"_qs));
        QCOMPARE(config.value(u"name").toString(), u"last caller"_qs);
        QCOMPARE(config.value(u"state_topic").toString(), u"vorbel/desk1/call"_qs);
        QCOMPARE(config.value(u"json_attributes_topic").toString(), u"vorbel/desk1/call"_qs);
        QCOMPARE(config.value(u"availability_topic").toString(), u"vorbel/desk1/status"_qs);
        QVERIFY(config.value(u"value_template").toString().contains(u"value_json.name"));
        QVERIFY(config.value(u"value_template").toString().contains(u"value_json.number"));
        QCOMPARE(config.value(u"unique_id").toString(), u"vorbel_desk1_last_caller"_qs);

        bridge.finish();
        QCOMPARE(retainedOn(broker.port(), u"vorbel/desk1/status"_qs), QByteArray("offline"));

        // Discovery switched off: the retained config is taken away again.
        const QString configTopic = u"homeassistant/sensor/vorbel_desk1/last_caller/config"_qs;
        Peer watcher(broker.port());
        QVERIFY(watcher.connect());
        QVERIFY(watcher.subscribe(configTopic));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.messagesOn(configTopic).size(), 1u, Wait);
        s.discovery = false;
        MqttBridge without(s);
        without.start();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.messagesOn(configTopic).size(), 2u, Wait);
        QVERIFY(watcher.messagesOn(configTopic).back().payload.isEmpty());
        QCOMPARE(retainedOn(broker.port(), configTopic), QByteArray("(nothing retained)"));
        without.finish();
    }

    void failedAttemptsLeaveNoSocketsOpen() {
        MqttBridge::Tuning quick;
        quick.timing.firstRetry = std::chrono::milliseconds(10);
        quick.timing.maxRetry = std::chrono::milliseconds(20);
        MqttBridge bridge(settingsFor(unusedPort(), u"x"_qs), quick);
        bridge.start();
        QTRY_VERIFY_WITH_TIMEOUT(bridge.client()->attempts() >= 3, Wait);
        const int before = openFiles();
        QTRY_VERIFY_WITH_TIMEOUT(bridge.client()->attempts() >= 40, Wait);
        QVERIFY2(openFiles() <= before + 1, qPrintable(QString::number(openFiles() - before)));
    }

    void lastWillWhenThePublisherIsKilled() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        QProcess station;
        station.start(QStringLiteral(MQTT_TEST_STATION),
                      {QString::number(broker.port()), u"killed"_qs});
        QVERIFY(station.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(station.readAllStandardOutput().contains("MQTT: verbonden") ||
                                     retainedOn(broker.port(), u"vorbel/killed/status"_qs) ==
                                         "online",
                                 Wait);
        QCOMPARE(retainedOn(broker.port(), u"vorbel/killed/status"_qs), QByteArray("online"));
        station.kill(); // SIGKILL: no goodbye
        QVERIFY(station.waitForFinished());
        QTRY_COMPARE_WITH_TIMEOUT(retainedOn(broker.port(), u"vorbel/killed/status"_qs),
                                  QByteArray("offline"), Wait);
    }

    void receivesTheCallsOfOtherStations() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        Peer peer(broker.port());
        QVERIFY(peer.connect());
        QVERIFY(peer.subscribe(u"vorbel/+/call"_qs));

        MqttSettings sa = settingsFor(broker.port(), u"a"_qs);
        sa.receive = true;
        MqttBridge a(sa);
        MqttBridge b(settingsFor(broker.port(), u"b"_qs));
        QSignalSpy received(&a, &MqttBridge::callReceived);
        QSignalSpy receivedByB(&b, &MqttBridge::callReceived);
        a.start();
        b.start();
        QTRY_VERIFY_WITH_TIMEOUT(a.isConnected() && b.isConnected(), Wait);
        // The subscription is made once connected; a probe from another station shows it is in.
        waitForSubscription(peer, received);

        b.publishCall(rowFor(u"0301234567"_qs, u"Jansen"_qs), u"phone"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, Wait);
        const LogRow row = received.at(0).at(0).value<LogRow>();
        QCOMPARE(row.direction, u"IN"_qs);
        QCOMPARE(row.line, u"b"_qs); // the sending station in "Inkomend"
        QCOMPARE(row.number, u"0301234567"_qs);
        QCOMPARE(row.name, u"Jansen"_qs);
        QCOMPARE(row.time.size(), 5);
        QCOMPARE(row.date, QDate::currentDate().toString(u"dd-MM-yyyy"_qs));

        // A's own call reaches the broker (the peer sees it) but does not come back to A; B's
        // next call, sent after it, does.
        a.publishCall(rowFor(u"own"_qs), u"tapi"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(numbersOn(peer, u"vorbel/a/call"_qs).contains(u"own"_qs), Wait);
        b.publishCall(rowFor(u"second"_qs), u"tapi"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, Wait);
        QCOMPARE(numbersOf(received), (QStringList{u"0301234567"_qs, u"second"_qs}));
        QCOMPARE(receivedByB.size(), 0); // receiving is off at B

        // The same call delivered twice is one row.
        const QByteArray twice = CallMessage::fromRow(rowFor(u"twice"_qs), u"tapi"_qs, u"c"_qs,
                                                      QDateTime::currentDateTime())
                                     .toJson();
        QVERIFY(peer.publish(u"vorbel/c/call"_qs, twice));
        QVERIFY(peer.publish(u"vorbel/c/call"_qs, twice));
        QVERIFY(peer.publish(u"vorbel/c/call"_qs,
                             CallMessage::fromRow(rowFor(u"after"_qs), u"tapi"_qs, u"c"_qs,
                                                  QDateTime::currentDateTime())
                                 .toJson()));
        QTRY_COMPARE_WITH_TIMEOUT(numbersOf(received).constLast(), u"after"_qs, Wait);
        QCOMPARE(numbersOf(received),
                 (QStringList{u"0301234567"_qs, u"second"_qs, u"twice"_qs, u"after"_qs}));
    }

    void brokerRestartMidRunLosesAndDoublesNothing() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        MqttSettings sr = settingsFor(broker.port(), u"r"_qs);
        sr.receive = true;
        MqttBridge receiver(sr, quickRetries());
        MqttBridge publisher(settingsFor(broker.port(), u"p"_qs), quickRetries());
        QSignalSpy received(&receiver, &MqttBridge::callReceived);
        receiver.start();
        publisher.start();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.isConnected() && publisher.isConnected(), Wait);

        for (int i = 1; i <= 5; ++i)
            publisher.publishCall(rowFor(QString::number(i)), u"tapi"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 5, Wait);

        // Calls on their way while the broker goes down, and calls while it is away.
        for (int i = 6; i <= 10; ++i)
            publisher.publishCall(rowFor(QString::number(i)), u"tapi"_qs);
        broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(publisher.statusText(), u"MQTT: geen verbinding"_qs, Wait);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.statusText(), u"MQTT: geen verbinding"_qs, Wait);
        for (int i = 11; i <= 15; ++i)
            publisher.publishCall(rowFor(QString::number(i)), u"tapi"_qs);
        QVERIFY(publisher.pendingCalls() >= 5);

        QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(publisher.statusText(), u"MQTT: verbonden"_qs, Wait);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 15, Wait);
        QTRY_COMPARE_WITH_TIMEOUT(publisher.pendingCalls(), 0u, Wait);
        // One more after everything: a late second copy of an earlier call would come first.
        publisher.publishCall(rowFor(u"16"_qs), u"tapi"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 16, Wait);
        QCOMPARE(numbersOf(received), sequence(1, 16));
    }

    void callsWaitWhileTheBrokerIsAwayBoundedOldestDropped() {
        Broker broker;
        const quint16 port = unusedPort();
        QVERIFY2(broker.start(port), qPrintable(broker.errorString()));
        // A subscriber whose session the broker keeps while both are away.
        Peer peer(port, {u"watcher"_qs, {}, {}, false});
        QVERIFY(peer.connect());
        QVERIFY(peer.subscribe(u"vorbel/p/call"_qs));
        broker.stop();

        MqttBridge publisher(settingsFor(port, u"p"_qs), quickRetries());
        publisher.start();
        QTRY_COMPARE_WITH_TIMEOUT(publisher.statusText(), u"MQTT: geen verbinding"_qs, Wait);
        const int total = 10005;
        for (int i = 1; i <= 5; ++i)
            QTest::ignoreMessage(
                QtWarningMsg,
                qPrintable(u"MQTT: 10000 calls waiting for the broker; the oldest is dropped: %1 "
                           "12-12-2026 09:41"_qs.arg(i)));
        for (int i = 1; i <= total; ++i)
            publisher.publishCall(rowFor(QString::number(i)), u"tapi"_qs);
        QCOMPARE(publisher.pendingCalls(), 10000u);

        QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(publisher.pendingCalls(), 0u, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(u"vorbel/p/call"_qs).size(), 10000u, 60000);
        QCOMPARE(numbersOn(peer, u"vorbel/p/call"_qs), sequence(6, total));
    }

    void login_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << u"desk"_qs << u"s3cret"_qs << true;
        QTest::newRow("wrong password") << u"desk"_qs << u"guess"_qs << false;
        QTest::newRow("unknown user") << u"nobody"_qs << u"s3cret"_qs << false;
        QTest::newRow("no login") << QString() << QString() << false;
    }
    void login() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        Broker broker({u"desk"_qs, u"s3cret"_qs});
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        MqttSettings s = settingsFor(broker.port(), u"desk"_qs);
        s.user = user;
        s.password = password;
        MqttBridge::Tuning quick;
        quick.timing.firstRetry = std::chrono::milliseconds(50);
        MqttBridge bridge(s, quick);
        bridge.start();
        if (accepted) {
            Peer peer(broker.port(), {{}, u"desk"_qs, u"s3cret"_qs, true});
            QVERIFY(peer.connect());
            QVERIFY(peer.subscribe(u"vorbel/desk/call"_qs));
            QTRY_COMPARE_WITH_TIMEOUT(bridge.statusText(), u"MQTT: verbonden"_qs, Wait);
            bridge.publishCall(rowFor(u"123"_qs), u"tapi"_qs);
            QTRY_COMPARE_WITH_TIMEOUT(numbersOn(peer, u"vorbel/desk/call"_qs),
                                      QStringList{u"123"_qs}, Wait);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(bridge.statusText(),
                                  u"MQTT: geen verbinding (gebruiker of wachtwoord geweigerd)"_qs,
                                  Wait);
        // No retry storm: while a station that cannot reach its broker at all tries again and
        // again with the same pauses, the refused one has made its one attempt.
        MqttBridge unreachable(settingsFor(unusedPort(), u"x"_qs), quick);
        unreachable.start();
        QTRY_VERIFY_WITH_TIMEOUT(unreachable.client()->attempts() >= 4, Wait);
        QCOMPARE(bridge.client()->attempts(), 1);
        bridge.publishCall(rowFor(u"kept"_qs), u"tapi"_qs);
        QCOMPARE(bridge.pendingCalls(), 1u); // logged here, waiting
    }

    void tlsFailuresAreNamed() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        MqttBridge::Tuning quick;
        quick.timing.firstRetry = std::chrono::milliseconds(50);

        MqttSettings missingCa = settingsFor(broker.port(), u"t1"_qs);
        missingCa.tls = true;
        missingCa.cafile = u"/nonexistent/ca.pem"_qs;
        MqttBridge a(missingCa, quick);
        a.start();
        QTRY_COMPARE_WITH_TIMEOUT(
            a.statusText(),
            u"MQTT: geen verbinding (TLS: cannot use the CA file /nonexistent/ca.pem)"_qs, Wait);

        // TLS against a broker that speaks plain MQTT: the handshake fails.
        MqttSettings plain = settingsFor(broker.port(), u"t2"_qs);
        plain.tls = true;
        MqttBridge b(plain, quick);
        b.start();
        QTRY_VERIFY_WITH_TIMEOUT(b.statusText().startsWith(u"MQTT: geen verbinding (TLS"), Wait);
        MqttBridge unreachable(settingsFor(unusedPort(), u"x"_qs), quick);
        unreachable.start();
        QTRY_VERIFY_WITH_TIMEOUT(unreachable.client()->attempts() >= 4, Wait);
        QCOMPARE(b.client()->attempts(), 1);
    }

    void badInputFromOtherStations() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        MqttSettings s = settingsFor(broker.port(), u"a"_qs);
        s.receive = true;
        MqttBridge a(s);
        QSignalSpy received(&a, &MqttBridge::callReceived);
        a.start();
        QTRY_VERIFY_WITH_TIMEOUT(a.isConnected(), Wait);
        Peer peer(broker.port());
        QVERIFY(peer.connect());
        const auto call = [](const QString& number) {
            return CallMessage::fromRow(rowFor(number), u"tapi"_qs, u"x"_qs,
                                        QDateTime::currentDateTime())
                .toJson();
        };
        waitForSubscription(peer, received);

        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(u"^MQTT: message on vorbel/x/call ignored: not JSON"_qs));
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(u"^MQTT: message on vorbel/x/call ignored: missing or not "
                               "text: direction, line, number, name, source, "
                               "station, id, time$"_qs));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^MQTT: message on vorbel/x/call ignored: \\d+ "
                                                "bytes, at most 65536$"_qs));
        QTest::ignoreMessage(QtWarningMsg,
                             "MQTT: message on vorbel/x/call: name cut to 256 characters");
        QVERIFY(peer.publish(u"vorbel/x/call"_qs, "not json {"));
        QVERIFY(peer.publish(u"vorbel/x/call"_qs, "{}"));
        QJsonObject huge = json(call(u"huge"_qs));
        huge.insert(u"name"_qs, QString(1024 * 1024, u'x'));
        QVERIFY(peer.publish(u"vorbel/x/call"_qs, QJsonDocument(huge).toJson()));
        QJsonObject longName = json(call(u"long"_qs));
        longName.insert(u"name"_qs, QString(300, u'n'));
        QVERIFY(peer.publish(u"vorbel/x/call"_qs, QJsonDocument(longName).toJson()));
        QVERIFY(peer.publish(u"vorbel/x/call"_qs, call(u"good"_qs)));
        QTRY_COMPARE_WITH_TIMEOUT(numbersOf(received), (QStringList{u"long"_qs, u"good"_qs}), Wait);
        QCOMPARE(received.at(0).at(0).value<LogRow>().name, QString(256, u'n'));

        // 10,000 at once, every thousandth unreadable: the rest arrive in order, and the event
        // loop keeps running while they come in.
        received.clear();
        int loopTurns = 0;
        int turnsAtFirst = -1;
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] { ++loopTurns; });
        connect(&a, &MqttBridge::callReceived, this, [&] {
            if (turnsAtFirst < 0)
                turnsAtFirst = loopTurns;
        });
        turn.start();
        QStringList expected;
        for (int i = 1; i <= 10000; ++i) {
            if (i % 1000 == 0) {
                QTest::ignoreMessage(
                    QtWarningMsg,
                    QRegularExpression(u"^MQTT: message on vorbel/x/call ignored"_qs));
                QVERIFY(peer.publish(u"vorbel/x/call"_qs, "garbage"));
            } else {
                expected.append(QString::number(i));
                QVERIFY(peer.publish(u"vorbel/x/call"_qs, call(QString::number(i))));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), expected.size(), 60000);
        QCOMPARE(numbersOf(received), expected);
        QVERIFY2(loopTurns > turnsAtFirst, "the event loop did not run while calls came in");
    }
};

QTEST_GUILESS_MAIN(TestMqttBridge)
#include "test_mqtt_bridge.moc"
