// The call message: the JSON of a logged row, and what a receiving station makes of messages
// from outside — good ones, ones to refuse and ones to cut.

#include "app/mqtt/call_message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

class TestMqttCallMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jsonOfALoggedRow() {
        LogRow row{u"IN"_qs,         u"Lijn 2"_qs,     u"09:41"_qs,
                   u"0301234567"_qs, u"Jansen, P."_qs, u"12-12-2026"_qs};
        const QDateTime when(QDate(2026, 12, 12), QTime(9, 41, 7), QTimeZone(3600));
        const CallMessage m = CallMessage::fromRow(row, u"phone"_qs, u"reception"_qs, when);
        const QJsonObject o = QJsonDocument::fromJson(m.toJson()).object();
        QCOMPARE(o.value(u"direction").toString(), u"IN"_qs);
        QCOMPARE(o.value(u"line").toString(), u"Lijn 2"_qs);
        QCOMPARE(o.value(u"time").toString(), u"2026-12-12T09:41:07+01:00"_qs);
        QCOMPARE(o.value(u"number").toString(), u"0301234567"_qs);
        QCOMPARE(o.value(u"name").toString(), u"Jansen, P."_qs);
        QCOMPARE(o.value(u"source").toString(), u"phone"_qs);
        QCOMPARE(o.value(u"station").toString(), u"reception"_qs);
        QVERIFY(!o.value(u"id").toString().isEmpty());
        QVERIFY(CallMessage::fromRow(row, u"tapi"_qs, u"r"_qs, when).id != m.id);

        const QDateTime utc(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const QJsonObject u =
            QJsonDocument::fromJson(CallMessage::fromRow(row, u"tapi"_qs, u"r"_qs, utc).toJson())
                .object();
        QCOMPARE(u.value(u"time").toString(), u"2026-01-02T03:04:05+00:00"_qs);
    }

    void roundTripToARowOfTheReceiver() {
        const QDateTime when(QDate(2026, 12, 12), QTime(23, 59, 30), QTimeZone(-5 * 3600));
        LogRow row{u"OUT"_qs, {}, u"23:59"_qs, u"112"_qs, {}, u"12-12-2026"_qs};
        const CallMessage::Decoded d =
            CallMessage::decode(CallMessage::fromRow(row, u"tapi"_qs, u"desk2"_qs, when).toJson());
        QVERIFY2(d.message, qPrintable(d.problem));
        QVERIFY(d.cutFields.isEmpty());
        const LogRow received = d.message->toRow();
        const QDateTime local = when.toLocalTime();
        QCOMPARE(received.direction, u"OUT"_qs);
        QCOMPARE(received.line, u"desk2"_qs);
        QCOMPARE(received.number, u"112"_qs);
        QCOMPARE(received.time, local.toString(u"hh:mm"_qs));
        QCOMPARE(received.date, local.toString(u"dd-MM-yyyy"_qs));
    }

    void badInput_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("problem"); // empty: accepted
        QTest::addColumn<QStringList>("cut");
        QTest::addColumn<QString>("name");

        const auto call = [](const QJsonObject& changes, const QStringList& remove = {}) {
            QJsonObject o{{u"direction"_qs, u"IN"_qs},
                          {u"line"_qs, u"Tapi"_qs},
                          {u"time"_qs, u"2026-12-12T09:00:00+01:00"_qs},
                          {u"number"_qs, u"0201234567"_qs},
                          {u"name"_qs, u"Piet"_qs},
                          {u"source"_qs, u"tapi"_qs},
                          {u"station"_qs, u"b"_qs},
                          {u"id"_qs, u"1"_qs}};
            for (auto it = changes.begin(); it != changes.end(); ++it)
                o.insert(it.key(), it.value());
            for (const QString& k : remove)
                o.remove(k);
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        const QString mb(1024 * 1024, u'x');
        const QString long300(300, u'n');

        QTest::newRow("good") << call({}) << QString() << QStringList() << u"Piet"_qs;
        QTest::newRow("not JSON") << QByteArray("RING 0201234567") << u"not JSON"_qs
                                  << QStringList() << QString();
        QTest::newRow("empty") << QByteArray() << u"not JSON"_qs << QStringList() << QString();
        QTest::newRow("JSON array")
            << QByteArray("[1,2]") << u"not a JSON object"_qs << QStringList() << QString();
        QTest::newRow("missing number and time")
            << call({}, {u"number"_qs, u"time"_qs}) << u"missing or not text: number, time"_qs
            << QStringList() << QString();
        QTest::newRow("number not a text")
            << call({{u"number"_qs, 201234567}}) << u"missing or not text: number"_qs
            << QStringList() << QString();
        QTest::newRow("time not ISO 8601")
            << call({{u"time"_qs, u"09:00"_qs}}) << u"time is not ISO 8601"_qs << QStringList()
            << QString();
        QTest::newRow("1 MB name")
            << call({{u"name"_qs, mb}}) << u"bytes, at most 65536"_qs << QStringList() << QString();
        QTest::newRow("1 MB unknown field")
            << call({{u"junk"_qs, mb}}) << u"bytes, at most 65536"_qs << QStringList() << QString();
        QTest::newRow("long name and line cut")
            << call({{u"name"_qs, long300}, {u"line"_qs, long300}}) << QString()
            << QStringList{u"line"_qs, u"name"_qs} << QString(256, u'n');
        QTest::newRow("line breaks and tabs become blanks")
            << call({{u"name"_qs, u"Piet\r\nJan\tKees"_qs}}) << QString() << QStringList()
            << u"Piet  Jan Kees"_qs;
        QTest::newRow("empty id") << call({{u"id"_qs, u""_qs}}) << u"empty id or station"_qs
                                  << QStringList() << QString();
    }
    void badInput() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, problem);
        QFETCH(QStringList, cut);
        QFETCH(QString, name);
        const CallMessage::Decoded d = CallMessage::decode(payload);
        if (problem.isEmpty()) {
            QVERIFY2(d.message, qPrintable(d.problem));
            QCOMPARE(d.cutFields, cut);
            QCOMPARE(d.message->name, name);
        } else {
            QVERIFY(!d.message);
            QVERIFY2(d.problem.contains(problem), qPrintable(d.problem));
        }
    }
};

QTEST_GUILESS_MAIN(TestMqttCallMessage)
#include "test_mqtt_call_message.moc"
