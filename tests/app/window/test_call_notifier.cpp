// Notifications of logged incoming calls, checked by what a notification server on a session
// bus of the test's own receives; and the tray fallback when no server is there.

#include "notification_server.h"
#include "window_fixture.h"

#include "app/core/call_log_model.h"
#include "app/core/call_tracker.h"
#include "app/core/notification_text.h"
#include "app/window/call_notifier.h"
#include "app/window/call_tray.h"
#include "app/window/desktop_integration.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextDocument>

#include <cstdlib>

namespace {

// Set in main before qExec to a bus that lives until main returns, so every test's init can take
// its address.
SessionBus* g_bus = nullptr;

// The time is fixed at 10:15 and the line defaults to "Kantoor"; the expected bodies below are
// built from these values.
LogRow incoming(const QString& number, const QString& name, const QString& line = "Kantoor") {
    return LogRow{QStringLiteral("IN"), line, QStringLiteral("10:15"), number, name};
}

} // namespace

class TestCallNotifier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // A fresh server is started for every test before the window is created, so the window
        // comes up with a notification service already on the bus.
        server = std::make_unique<NotificationServer>(g_bus->address());
        QVERIFY(server->start());
        fixture = std::make_unique<WindowFixture>();
        fixture->createShown();
    }
    void cleanup() {
        fixture.reset();
        server.reset();
    }

    void incomingCallGivesOneNotification() {
        TForm1* form = fixture->form.get();
        // The "OUT" row comes first, yet only one notification is expected: outgoing rows send
        // none.
        form->addLogRow(LogRow{
            QStringLiteral("OUT"), {}, QStringLiteral("10:14"), QStringLiteral("0201234567"), {}});
        form->addLogRow(incoming(QStringLiteral("0612345678"), QStringLiteral("Jan Jansen")));
        // Notify travels over the bus asynchronously, hence QTRY.
        QTRY_COMPARE(server->calls.size(), std::size_t(1));
        const NotificationServer::Call& call = server->calls.front();
        QCOMPARE(call.summary, QStringLiteral("Oproep: Jan Jansen"));
        QCOMPARE(call.body, QStringLiteral("Nummer: 0612345678\nLijn: Kantoor\nTijd: 10:15"));
        // A replacesId of 0 asks the server for a new notification.
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.appIcon, QStringLiteral("vorbel"));
        // The action list alternates key and label, as the desktop notification spec lays it out:
        // "default" (a click on the notification) and "tonen", both labelled "Tonen".
        QCOMPARE(call.actions, (QStringList{"default", "Tonen", "tonen", "Tonen"}));
        const QString sound = call.hints.value(QStringLiteral("sound-file")).toString();
        // The sound-file hint has to name a file that exists, not merely a name.
        QVERIFY2(QFileInfo(sound).isFile(), qPrintable(sound));
        QVERIFY(sound.endsWith(QStringLiteral("oproep.wav")));
        // Without a name the number is the summary.
        form->addLogRow(incoming(QStringLiteral("0687654321"), {}));
        QTRY_COMPARE(server->calls.size(), std::size_t(2));
        QCOMPARE(server->calls.at(1).summary, QStringLiteral("Oproep: 0687654321"));
        QCOMPARE(server->calls.at(1).replacesId, 0u);
    }

    void changedRowReplacesItsNotification() {
        TForm1* form = fixture->form.get();
        // addLogRow returns the row's index, which is used below to change that row's name.
        const int row = form->addLogRow(incoming(QStringLiteral("0612345678"), {}));
        form->addLogRow(incoming(QStringLiteral("0699999999"), {}));
        QTRY_COMPARE(server->calls.size(), std::size_t(2));
        const uint firstId = server->calls.at(0).returnedId;
        // Naming a logged incoming row sends a new Notify that carries the id the server returned
        // for the first one, so it replaces that notification.
        form->logModel()->setCell(row, CallLogModel::ColName, QStringLiteral("Piet Pieters"));
        QTRY_COMPARE(server->calls.size(), std::size_t(3));
        QCOMPARE(server->calls.at(2).replacesId, firstId);
        QCOMPARE(server->calls.at(2).summary, QStringLiteral("Oproep: Piet Pieters"));
        // A change while the first Notify is still unanswered is sent once the id is known.
        const int quick = form->addLogRow(incoming(QStringLiteral("0611111111"), {}));
        form->logModel()->setCell(quick, CallLogModel::ColName, QStringLiteral("Snel"));
        QTRY_COMPARE(server->calls.size(), std::size_t(5));
        QCOMPARE(server->calls.at(4).replacesId, server->calls.at(3).returnedId);
        QCOMPARE(server->calls.at(4).summary, QStringLiteral("Oproep: Snel"));
    }

    void optionsSwitchNotificationAndSound() {
        TForm1* form = fixture->form.get();
        auto* melding = fixture->find<QCheckBox>("MeldingCheckBox");
        auto* geluid = fixture->find<QCheckBox>("GeluidCheckBox");
        QVERIFY(melding && geluid);
        // Both options start switched on.
        QVERIFY(melding->isChecked() && geluid->isChecked());
        // Notifications are off for the first row only; for the second they are back on and the
        // sound is off.
        melding->click();
        form->addLogRow(incoming(QStringLiteral("0600000001"), QStringLiteral("Stil")));
        melding->click();
        geluid->click();
        form->addLogRow(incoming(QStringLiteral("0600000002"), QStringLiteral("Zonder geluid")));
        // Bus messages keep their order: had the first row been sent, it would be first.
        QTRY_COMPARE(server->calls.size(), std::size_t(1));
        const NotificationServer::Call& call = server->calls.front();
        QCOMPARE(call.summary, QStringLiteral("Oproep: Zonder geluid"));
        QVERIFY(!call.hints.contains(QStringLiteral("sound-file")));
        // With sound off there is no sound-file hint, and suppress-sound is set instead.
        QCOMPARE(call.hints.value(QStringLiteral("suppress-sound")).toBool(), true);

        // Written to [Opties] after [Settings] when the window closes.
        fixture->destroy();
        const QByteArray cfg = WindowFixture::readFile(fixture->dataPath("config.cfg"));
        QVERIFY(cfg.indexOf("[Settings]") >= 0);
        QVERIFY(cfg.indexOf("[Opties]") > cfg.indexOf("[Settings]"));
        QVERIFY(cfg.contains("melding=1\r\n"));
        QVERIFY(cfg.contains("geluid=0\r\n"));
    }

    void showActionBringsUpTheLog() {
        TForm1* form = fixture->form.get();
        auto* tabs = fixture->find<QTabWidget>("RzPageControl1");
        form->addLogRow(incoming(QStringLiteral("0612345678"), QStringLiteral("Jan")));
        QTRY_COMPARE(server->calls.size(), std::size_t(1));
        tabs->setCurrentWidget(fixture->find<QWidget>("TabSheet3"));
        form->showMinimized();
        // The spy starts after the tab switch and the minimise, so it counts only shows caused by
        // the actions.
        QSignalSpy shown(form->desktop()->notifier(), &CallNotifier::showRequested);
        // Another program's notification id, then ours.
        server->invokeAction(server->calls.front().returnedId + 50, QStringLiteral("tonen"));
        server->invokeAction(server->calls.front().returnedId, QStringLiteral("tonen"));
        QTRY_COMPARE(shown.count(), 1);
        // Showing brings up TabSheet1 and un-minimises the window.
        QCOMPARE(tabs->currentWidget(), fixture->find<QWidget>("TabSheet1"));
        QVERIFY(!form->isMinimized());
        // A click on the notification itself does the same.
        server->invokeAction(server->calls.front().returnedId, QStringLiteral("default"));
        QTRY_COMPARE(shown.count(), 2);
    }

    void namesAreShownAsPlainText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("bodyStart");
        // The summary keeps markup characters as they are, while the body escapes them: "06<i>1"
        // becomes "06&lt;i&gt;1".
        QTest::newRow("markup") << QStringLiteral("<b>Jan</b> & Co") << QStringLiteral("06<i>1")
                                << QStringLiteral("Oproep: <b>Jan</b> & Co")
                                << QStringLiteral("Nummer: 06&lt;i&gt;1\n");
        // In the expected summary, line breaks become single spaces, the control run before "[31m"
        // shrinks to one space, and trailing whitespace is gone; "06\n12" gives "06 12".
        QTest::newRow("control characters")
            << QStringLiteral("Jan\nJansen\r\x01\x1b[31m\t ") << QStringLiteral("06\n12")
            << QStringLiteral("Oproep: Jan Jansen [31m") << QStringLiteral("Nummer: 06 12\n");
        // A 10240-character name is cut to 199 characters plus U+2026, a 200-character name in the
        // summary.
        QTest::newRow("10 KB name")
            << QString(10240, QLatin1Char('x')) << QStringLiteral("06")
            << QStringLiteral("Oproep: ") + QString(199, QLatin1Char('x')) + QChar(0x2026)
            << QStringLiteral("Nummer: 06\n");
    }
    void namesAreShownAsPlainText() {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, summary);
        QFETCH(QString, bodyStart);
        fixture->form->addLogRow(incoming(number, name));
        QTRY_COMPARE(server->calls.size(), std::size_t(1));
        QCOMPARE(server->calls.front().summary, summary);
        QVERIFY2(server->calls.front().body.startsWith(bodyStart),
                 qPrintable(server->calls.front().body));
        // The tray tooltip stays plain text too.
        const QString tip = fixture->form->desktop()->tray()->toolTip();
        QVERIFY(!Qt::mightBeRichText(tip));
        // The tooltip stays under 300 characters even for the 10 KB name.
        QVERIFY(tip.size() < 300);
    }

    void noServiceFallsBackToTheTray() {
        // With the server stopped, Notify fails; the notifier then emits fallbackRequested with
        // the summary and body, and the tray shows that summary unescaped.
        server->stop();
        TForm1* form = fixture->form.get();
        QSignalSpy fallback(form->desktop()->notifier(), &CallNotifier::fallbackRequested);
        form->addLogRow(incoming(QStringLiteral("0612345678"), QStringLiteral("<b>Jan</b>")));
        QTRY_COMPARE(fallback.count(), 1);
        QCOMPARE(fallback.at(0).at(0).toString(), QStringLiteral("Oproep: <b>Jan</b>"));
        QCOMPARE(fallback.at(0).at(1).toString(),
                 QStringLiteral("Nummer: 0612345678\nLijn: Kantoor\nTijd: 10:15"));
        QCOMPARE(form->desktop()->tray()->lastMessage(), QStringLiteral("Oproep: <b>Jan</b>"));
        // The stopped server received nothing.
        QVERIFY(server->calls.empty());
    }

private:
    std::unique_ptr<NotificationServer> server;
    std::unique_ptr<WindowFixture> fixture;
};

// A private bus daemon is started before QApplication so that no test touches the user's session
// bus; the run ends with 1 if it cannot start.
int main(int argc, char* argv[]) {
    SessionBus bus;
    if (!bus.start()) {
        std::fprintf(stderr, "dbus-daemon could not be started\n");
        return 1;
    }
    g_bus = &bus;
    QApplication app(argc, argv);
    TestCallNotifier test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_call_notifier.moc"
