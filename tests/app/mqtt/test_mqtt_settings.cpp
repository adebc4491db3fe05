// The [MQTT] section of config.cfg: defaults, what is read back, where it is written and what
// stays, values that would break a topic, passwords that keep their blanks and quotes.

#include "app/core/settings.h"
#include "app/mqtt/mqtt_settings.h"
#include "tests/support/typed_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly empties any existing file first. If the open fails, QVERIFY returns only
// from this helper, so the calling test goes on and fails on its own later checks.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestMqttSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The stale host set before loading shows that load resets every field the file lacks, not
    // just the ones it reads.
    void defaultsWithoutSection() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        writeAll(path, "[Settings]\r\nURL=x\r\n");
        // Loading a file with no [MQTT] section must give exactly a default-constructed
        // MqttSettings.
        MqttSettings s;
        s.host = u"stale"_qs;
        QVERIFY(s.load(path));
        QCOMPARE(s, MqttSettings{});
        QVERIFY(!s.enabled());
        QCOMPARE(s.port, 1883);
        QCOMPARE(s.prefix, u"vorbel"_qs);
        QVERIFY(!s.station.isEmpty());
        QVERIFY(s.publish && !s.receive && !s.discovery && !s.tls);
        // Nothing differs from the defaults: the file stays exactly as it was.
        QVERIFY(s.save(path));
        QCOMPARE(readAll(path), QByteArray("[Settings]\r\nURL=x\r\n"));
    }

    void writtenAfterSettingsKeepingTheRest() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        Settings settings;
        settings.URL = u"10.0.0.9"_qs;
        QVERIFY(settings.save(path));
        // An unknown [Opties] section after what Settings wrote shows that saving [MQTT] leaves
        // other sections alone and adds its own at the end.
        QByteArray before = readAll(path) + "[Opties]\r\nlijnnaam=0\r\n";
        writeAll(path, before);

        MqttSettings s;
        s.host = u"broker.lan"_qs;
        s.port = 8883;
        s.user = u"desk"_qs;
        // The leading and trailing blanks survive only because the saved value is put in double
        // quotes, as the expected bytes below show.
        s.password = u" with blanks "_qs;
        s.tls = true;
        s.cafile = u"/etc/ssl/ca.pem"_qs;
        s.prefix = u"office/calls"_qs;
        s.station = u"reception"_qs;
        s.publish = false;
        s.receive = true;
        s.discovery = true;
        QVERIFY(s.save(path));

        const QByteArray after = readAll(path);
        QVERIFY(after.startsWith(before)); // [Settings] with its 30 keys, [Opties]: untouched
        // Keys come out in this fixed order, booleans as 0 and 1, and of these values only the
        // password is quoted.
        QCOMPARE(after.mid(before.size()),
                 QByteArray("[MQTT]\r\nhost=broker.lan\r\nport=8883\r\nuser=desk\r\n"
                            "password=\" with blanks \"\r\ntls=1\r\ncafile=/etc/ssl/ca.pem\r\n"
                            "prefix=office/calls\r\nstation=reception\r\npublish=0\r\n"
                            "receive=1\r\ndiscovery=1\r\n"));
        MqttSettings back;
        QVERIFY(back.load(path));
        QCOMPARE(back, s);
        // After a password has been saved, the file must give no read or write rights to group or
        // others.
        QCOMPARE(QFileInfo(path).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // Saving the 30 keys again keeps the section and the file private.
        QVERIFY(settings.save(path));
        // Settings::save rewrites [Settings] but must carry the [MQTT] section along rather than
        // drop it.
        QVERIFY(readAll(path).contains("[MQTT]\r\nhost=broker.lan"));
        QVERIFY(!(QFileInfo(path).permissions() & QFile::ReadOther));
    }

    // Each row gives the extra [MQTT] lines, the prefix and station expected after loading (an
    // empty station means the default one) and the expected port.
    void valuesThatWouldBreakATopic_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("port");
        // In the station, '/', '+' and '#' each become '_', so "desk/+#1" gives "desk___1".
        QTest::newRow("wildcards and slashes in the station")
            << QByteArray("prefix=vorbel\r\nstation=desk/+#1\r\n") << u"vorbel"_qs << u"desk___1"_qs
            << 1883;
        // In the prefix, '+' and '#' are dropped and empty levels removed, so "/home//vo+rbel#/"
        // gives "home/vorbel".
        QTest::newRow("wildcards and empty levels in the prefix")
            << QByteArray("prefix=/home//vo+rbel#/\r\n") << u"home/vorbel"_qs << QString() << 1883;
        QTest::newRow("empty prefix and station give the defaults")
            << QByteArray("prefix=\r\nstation=  \r\n") << u"vorbel"_qs << QString() << 1883;
        // A port of 70000 and a port that is not a number both leave the default 1883, while a
        // valid 1884 is kept.
        QTest::newRow("port out of range")
            << QByteArray("port=70000\r\n") << u"vorbel"_qs << QString() << 1883;
        QTest::newRow("port not a number")
            << QByteArray("port=mqtt\r\n") << u"vorbel"_qs << QString() << 1883;
        QTest::newRow("port") << QByteArray("port=1884\r\n") << u"vorbel"_qs << QString() << 1884;
    }
    void valuesThatWouldBreakATopic() {
        QFETCH(QByteArray, section);
        QFETCH(QString, prefix);
        QFETCH(QString, station);
        QFETCH(int, port);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        // Every row opens the section with the same host line, so only the row's own keys differ
        // between rows.
        writeAll(path, "[MQTT]\r\nhost=h\r\n" + section);
        MqttSettings s;
        QVERIFY(s.load(path));
        QCOMPARE(s.prefix, prefix);
        QCOMPARE(s.station, station.isEmpty() ? MqttSettings::defaultStation() : station);
        QCOMPARE(s.port, port);
        // The call topic is built from the cleaned values, so none of the inputs above can put a
        // wildcard or an empty level into it.
        QCOMPARE(s.callTopic(), s.prefix + u'/' + s.station + u"/call"_qs);
    }

    // config.cfg is Windows-1252: texts it cannot hold, blanks, quotes and the file's own
    // characters all come back as they were.
    void textsComeBackAsTheyWere_data() { texttest::AddTypedTextRows(); }
    // The user, password and cafile each go through one save and load. Cafile gets a path in
    // front, so each text is also checked inside a longer value.
    void textsComeBackAsTheyWere() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        MqttSettings s;
        s.host = u"h"_qs;
        s.user = text;
        s.password = text;
        s.cafile = u"/certs/"_qs + text;
        QVERIFY(s.save(path));
        MqttSettings back;
        QVERIFY(back.load(path));
        QCOMPARE(back.user, text);
        QCOMPARE(back.password, text);
        QCOMPARE(back.cafile, u"/certs/"_qs + text);
    }

    void unreadableFileIsNotReplaced() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        // A folder at the file's path makes the save fail. The test then requires a non-empty
        // error text and that the folder is still there, not replaced by a file.
        QVERIFY(QDir().mkpath(path)); // a folder of that name
        MqttSettings s;
        s.host = u"h"_qs;
        QString error;
        QVERIFY(!s.save(path, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestMqttSettings)
#include "test_mqtt_settings.moc"
