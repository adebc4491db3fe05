// The tray icon's menu and tooltip, the program icon, minimising with no tray and the log-in
// start entry, offscreen and without a session bus.

#include "window_fixture.h"

#include "app/core/call_tracker.h"
#include "app/window/call_notifier.h"
#include "app/window/call_tray.h"
#include "app/window/desktop_integration.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QSystemTrayIcon>

class TestDesktopIntegration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        QVERIFY(configHome.isValid());
        // The autostart entry is written under XDG_CONFIG_HOME, here a temporary folder.
        // configHome is a member, so all tests of this object share one folder.
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
        fixture = std::make_unique<WindowFixture>();
        fixture->createShown();
    }
    void cleanup() { fixture.reset(); }

    void trayMenuMirrorsTheWindow() {
        CallTray* tray = fixture->form->desktop()->tray();
        QStringList captions;
        for (QAction* action : tray->menu()->actions())
            if (!action->isSeparator())
                captions << action->text();
        // Separators are skipped, so only the captions are compared.
        QCOMPARE(captions, (QStringList{"Tonen", "Actief (XML)", "Actief (Tapi)", "Afsluiten"}));

        auto* xml = fixture->find<QCheckBox>("RzCheckBox1");
        QAction* xmlAction = tray->menu()->findChild<QAction*>("TrayXmlActiveAction");
        QVERIFY(xmlAction);
        QCOMPARE(xmlAction->isChecked(), xml->isChecked());
        // The tray action and the XML checkbox follow each other both ways: triggering the action
        // ticks the box, and clicking the box ticks the action.
        xmlAction->trigger();
        QVERIFY(xml->isChecked());
        QVERIFY(fixture->form->isPolling() || xml->isChecked());
        xmlAction->trigger();
        QVERIFY(!xml->isChecked());
        xml->click();
        QVERIFY(xmlAction->isChecked());
        xml->click();
        QVERIFY(!xmlAction->isChecked());
    }

    void tooltipNamesTheLastCallerAndNoServiceGivesTheBalloon() {
        CallTray* tray = fixture->form->desktop()->tray();
        QSignalSpy fallback(fixture->form->desktop()->notifier(), &CallNotifier::fallbackRequested);
        // The tooltip changes as soon as the row is added, with no wait.
        fixture->form->addLogRow(LogRow{"IN", "Kantoor", "10:15", "0612345678", "Jan"});
        QVERIFY(tray->toolTip().contains("Laatste oproep: Jan (10:15)"));
        fixture->form->addLogRow(LogRow{"IN", "Kantoor", "10:16", "0687654321", {}});
        QVERIFY(tray->toolTip().contains("Laatste oproep: 0687654321 (10:16)"));
        // An outgoing call is no caller.
        fixture->form->addLogRow(LogRow{"OUT", {}, "10:17", "0201234567", {}});
        // After the outgoing row the tooltip still names the last incoming caller.
        QVERIFY(tray->toolTip().contains("0687654321"));
        // No session bus here: each incoming call goes to the balloon.
        QTRY_COMPARE(fallback.count(), 2);
        QCOMPARE(tray->lastMessage(), QStringLiteral("Oproep: 0687654321"));
    }

    void everyWindowHasTheProgramIcon() {
        const QIcon icon = fixture->form->windowIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(!QApplication::windowIcon().isNull()); // what dialogs take
        // The icon has to carry each of these square sizes, not just one.
        for (const int size : {16, 32, 48, 256})
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                     qPrintable(QString::number(size)));
    }

    void minimisingWithoutATrayKeepsTheWindow() {
        auto* systeemvak = fixture->find<QCheckBox>("SysteemvakCheckBox");
        QVERIFY(!systeemvak->isChecked());
        // With systeemvak on, minimising is meant to hide the window in the tray.
        systeemvak->click();
        fixture->form->showMinimized();
        // Two passes let the window-state change and the window's reaction to it run before
        // visibility is checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Hidden in a tray that does not exist, the window could not be brought back.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            QVERIFY(fixture->form->isVisible());
        fixture->destroy();
        // Closing writes the option as systeemvak=1.
        QVERIFY(
            WindowFixture::readFile(fixture->dataPath("config.cfg")).contains("systeemvak=1\r\n"));
    }

    void autostartOptionWritesAndRemovesTheEntry() {
        auto* autostart = fixture->find<QCheckBox>("AutostartCheckBox");
        const QString entry = configHome.filePath("autostart/vorbel.desktop");
        autostart->click();
        QVERIFY(QFile::exists(entry));
        QVERIFY(WindowFixture::readFile(entry).contains(
            "Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
        autostart->click();
        QVERIFY(!QFile::exists(entry));

        // A config folder that cannot hold the entry: the box goes back and the user is told.
        const QString blocked = configHome.filePath("blocked");
        // A file where the folder should be means no autostart folder can be made under it.
        fixture->writeFile(blocked, "a file, not a folder");
        qputenv("XDG_CONFIG_HOME", blocked.toLocal8Bit());
        autostart->click();
        QVERIFY(!autostart->isChecked());
        // The failure is reported in the status bar under the option's caption, and the box is
        // unticked again.
        QVERIFY(fixture->form->statusBar()->currentMessage().contains("Starten bij aanmelden"));
        fixture->destroy();
        QVERIFY(
            WindowFixture::readFile(fixture->dataPath("config.cfg")).contains("autostart=0\r\n"));
    }

    void afsluitenClosesTheWindowAndWritesTheFiles() {
        fixture->find<QLineEdit>("RzEdit1")->setText("10.0.0.9");
        fixture->form->desktop()->tray()->quitAction()->trigger();
        QVERIFY(!fixture->form->isVisible());
        fixture->destroy(); // what the program does once its event loop has ended
        const QByteArray cfg = WindowFixture::readFile(fixture->dataPath("config.cfg"));
        // The edit's text is saved as URL= when the window is destroyed after Afsluiten.
        QVERIFY(cfg.contains("URL=10.0.0.9\r\n"));
        QVERIFY(cfg.contains("[Opties]"));
    }

private:
    QTemporaryDir configHome;
    std::unique_ptr<WindowFixture> fixture;
};

int main(int argc, char* argv[]) {
    // A session bus that cannot be reached: the notifications' fallback, and nothing reaches
    // the user's desktop.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorbel-test-bus");
    QApplication app(argc, argv);
    TestDesktopIntegration test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_integration.moc"
