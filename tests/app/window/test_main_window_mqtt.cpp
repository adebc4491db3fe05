// MQTT in the window, offscreen against a real mosquitto: the "MQTT" group shows [MQTT] and its
// edits take effect at once, the status pane follows the connection, the window's own calls go
// out with their source, another station's call becomes a row and brings the window forward,
// and at the end [MQTT] is written after [Settings] with config.cfg private once it holds a
// password.

#include "window_fixture.h"

#include "app/core/call_log_model.h"
#include "app/mqtt/call_message.h"
#include "app/mqtt/mqtt_bridge.h"
#include "mqtt_broker.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using mqtttest::Broker;
using mqtttest::Peer;

namespace {

constexpr int Wait = 30000;

// Types into a field and leaves it, as the user does.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    Q_EMIT edit->editingFinished();
}

} // namespace

class TestMainWindowMqtt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupStatusPublishingAndReceiving() {
        Broker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        Peer peer(broker.port());
        QVERIFY(peer.connect());
        QVERIFY(peer.subscribe(QStringLiteral("vorbel/+/call")));

        WindowFixture f;
        f.writeSettings("INTERVAL=2\r\n[MQTT]\r\nhost=127.0.0.1\r\nport=" +
                        QByteArray::number(broker.port()) + "\r\nstation=balie\r\n");
        f.createShown();
        auto* pane = f.find<QLabel>("MqttStatusPane");
        QVERIFY(pane);
        QTRY_COMPARE_WITH_TIMEOUT(pane->text(), QStringLiteral("MQTT: verbonden"), Wait);
        QVERIFY(pane->isVisible());
        QCOMPARE(f.find<QLineEdit>("MqttHostEdit")->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(f.find<QSpinBox>("MqttPortSpin")->value(), int(broker.port()));
        QCOMPARE(f.find<QLineEdit>("MqttStationEdit")->text(), QStringLiteral("balie"));
        QCOMPARE(f.find<QLineEdit>("MqttPrefixEdit")->text(), QStringLiteral("vorbel"));
        QVERIFY(f.find<QCheckBox>("MqttPublishCheckBox")->isChecked());
        QVERIFY(!f.find<QCheckBox>("MqttReceiveCheckBox")->isChecked());
        for (const char* name : {"MqttUserEdit", "MqttPasswordEdit", "MqttCafileEdit"})
            QVERIFY2(f.find<QLineEdit>(name), name);
        for (const char* name : {"MqttTlsCheckBox", "MqttDiscoveryCheckBox"})
            QVERIFY2(f.find<QCheckBox>(name), name);

        // An own call goes out with its source.
        f.form->addLogRow(LogRow{QStringLiteral("IN"),
                                 QStringLiteral("Tapi"),
                                 QStringLiteral("10:15"),
                                 QStringLiteral("0612345678"),
                                 {}});
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(QStringLiteral("vorbel/balie/call")).size(), 1u,
                                  Wait);
        QCOMPARE(
            QJsonDocument::fromJson(peer.messagesOn(QStringLiteral("vorbel/balie/call"))[0].payload)
                .object()
                .value(u"source")
                .toString(),
            QStringLiteral("tapi"));

        // Receiving switched on in the group: another station's call becomes a row.
        f.find<QCheckBox>("MqttReceiveCheckBox")->click();
        QTRY_COMPARE_WITH_TIMEOUT(pane->text(), QStringLiteral("MQTT: verbonden"), Wait);
        QVERIFY(f.form->mqtt()->settings().receive);
        f.form->showMinimized();
        const int before = f.form->logModel()->rowCount();
        const QByteArray call =
            CallMessage::fromRow(
                LogRow{QStringLiteral("IN"), QStringLiteral("Lijn 1"), QStringLiteral("10:20"),
                       QStringLiteral("0301234567"), QStringLiteral("Jansen")},
                QStringLiteral("phone"), QStringLiteral("kantoor"), QDateTime::currentDateTime())
                .toJson();
        QTRY_VERIFY_WITH_TIMEOUT((peer.publish(QStringLiteral("vorbel/kantoor/call"), call),
                                  f.form->logModel()->rowCount() > before),
                                 Wait);
        QCOMPARE(f.form->logModel()->rowCount(), before + 1);
        QCOMPARE(f.form->logModel()->cell(before, CallLogModel::ColLine),
                 QStringLiteral("kantoor"));
        QCOMPARE(f.form->logModel()->cell(before, CallLogModel::ColName), QStringLiteral("Jansen"));
        QTRY_VERIFY(!f.form->isMinimized()); // restored as for its own calls
        QCOMPARE(peer.messagesOn(QStringLiteral("vorbel/balie/call")).size(), 1u);

        // A login typed in is used at once and written at the end.
        typeInto(f.find<QLineEdit>("MqttUserEdit"), QStringLiteral("desk"));
        typeInto(f.find<QLineEdit>("MqttPasswordEdit"), QStringLiteral("geheim"));
        QCOMPARE(f.form->mqtt()->settings().password, QStringLiteral("geheim"));

        f.destroy();
        const QByteArray written =
            WindowFixture::readFile(f.dataPath(QStringLiteral("config.cfg")));
        const qsizetype settings = written.indexOf("[Settings]");
        const qsizetype mqtt = written.indexOf("[MQTT]");
        QVERIFY(settings >= 0 && mqtt > settings);
        QVERIFY(written.contains("user=desk\r\npassword=geheim\r\n"));
        QVERIFY(written.contains("station=balie\r\npublish=1\r\nreceive=1\r\n"));
        const QFileInfo info(f.dataPath(QStringLiteral("config.cfg")));
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    void hostClearedSwitchesMqttOff() {
        WindowFixture f;
        f.writeSettings("INTERVAL=2\r\n[MQTT]\r\nhost=127.0.0.1\r\nport=1\r\n");
        f.createShown();
        auto* pane = f.find<QLabel>("MqttStatusPane");
        QTRY_COMPARE_WITH_TIMEOUT(pane->text(), QStringLiteral("MQTT: geen verbinding"), Wait);
        typeInto(f.find<QLineEdit>("MqttHostEdit"), QString());
        QVERIFY(!f.form->mqtt());
        QVERIFY(!pane->isVisibleTo(f.form.get()));
        // A call is still logged, only locally.
        f.form->addLogRow(LogRow{QStringLiteral("IN"),
                                 QStringLiteral("Tapi"),
                                 QStringLiteral("10:15"),
                                 QStringLiteral("1"),
                                 {}});
        QCOMPARE(f.form->logModel()->rowCount(), 1);
    }
};

QTEST_MAIN(TestMainWindowMqtt)
#include "test_main_window_mqtt.moc"
