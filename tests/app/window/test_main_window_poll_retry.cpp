// Polling that survives a phone reboot, through the real window against the fake phone: the
// back-off while the phone does not answer, the count-down in the status pane, the call that is
// logged once it answers again; and with "Opnieuw proberen" off, polling stops at the first
// failure as it always did.

#include "fake_phone.h"
#include "window_fixture.h"

#include "app/core/call_log_model.h"
#include "app/station/page_fetcher.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

using namespace std::chrono_literals;

class TestMainWindowPollRetry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void downThenBack();
    void optionOffStopsAtTheFirstFailure();
    void refusedLoginIsNoReboot();
};

namespace {
using Line = FakePhone::Line;
const QByteArray Ringing =
    FakePhone::page({Line{1, "Ringing", "Inbound", "Jansen", "0201234567", "201"}});
} // namespace

void TestMainWindowPollRetry::downThenBack() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setStatus(503, "Service Unavailable"); // rebooting
    WindowFixture f;
    f.writeSettings("URL=" + phone.address().toLatin1() + "\r\nActive=1\r\nINTERVAL=1\r\n");
    TForm1* form = f.create();
    form->pageFetcher()->setTimeoutMs(5000);
    form->pollBackoff().setSteps({100ms, 200ms, 300ms, 400ms});
    form->show();
    auto* active = f.find<QCheckBox>("RzCheckBox1");
    auto* timer = f.find<QTimer>("Timer1");
    auto* pane = f.find<QLabel>("RzStatusPane2");
    QSignalSpy polls(form, &TForm1::pollFinished);

    const QList<int> pauses{100, 200, 300, 400, 400};
    for (int pause : pauses) {
        QVERIFY(polls.wait(5000));
        QVERIFY(active->isChecked());
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), pause);
        QCOMPARE(pane->text(), QStringLiteral("Telefoon niet bereikbaar \u2014 opnieuw over 1 s"));
        QVERIFY(pane->toolTip().startsWith(QStringLiteral("Error:HTTP/1.1 503")));
    }
    QCOMPARE(form->logModel()->rowCount(), 0);

    // Back: the next poll logs the call and polling returns to its interval.
    phone.setStatus(0, {});
    phone.setPages({Ringing});
    QTRY_COMPARE_WITH_TIMEOUT(form->logModel()->rowCount(), 1, 5000);
    QCOMPARE(form->logModel()->cell(0, CallLogModel::ColNumber), QStringLiteral("0201234567"));
    QTRY_COMPARE_WITH_TIMEOUT(timer->interval(), 1000, 5000);
    QCOMPARE(pane->text(), QString());
    QVERIFY(active->isChecked());

    // A later failure starts the back-off from its first step again.
    phone.setStatus(503, "Service Unavailable");
    QTRY_COMPARE_WITH_TIMEOUT(timer->interval(), 100, 5000);
}

void TestMainWindowPollRetry::optionOffStopsAtTheFirstFailure() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setStatus(503, "Service Unavailable");
    WindowFixture f;
    f.writeSettings("URL=" + phone.address().toLatin1() +
                    "\r\nActive=1\r\nINTERVAL=1\r\n[Opties]\r\nopnieuwproberen=0\r\n");
    TForm1* form = f.create();
    form->pollBackoff().setSteps({100ms});
    form->show();
    QSignalSpy polls(form, &TForm1::pollFinished);
    QVERIFY(polls.wait(5000));
    QCOMPARE(f.find<QLabel>("RzStatusPane2")->text(),
             QStringLiteral("Error:HTTP/1.1 503 Service Unavailable"));
    QVERIFY(!f.find<QCheckBox>("RzCheckBox1")->isChecked());
    QVERIFY(!f.find<QTimer>("Timer1")->isActive());
    QVERIFY(!polls.wait(1500));
    QCOMPARE(phone.requestCount(), 1);
    f.destroy();
    // Active=0 is saved, as before.
    QVERIFY(
        WindowFixture::readFile(f.dataPath(QStringLiteral("config.cfg"))).contains("Active=0\r\n"));
}

// A wrong password is told as it is and stops polling: trying again would not help.
void TestMainWindowPollRetry::refusedLoginIsNoReboot() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.requireLogin(FakePhone::Login::Digest, "admin", "geheim");
    phone.setPages({Ringing});
    WindowFixture f;
    f.writeSettings("URL=" + phone.address().toLatin1() +
                    "\r\nActive=1\r\nINTERVAL=1\r\n[Opties]\r\ntelefoongebruiker=admin\r\n"
                    "telefoonwachtwoord=fout\r\n");
    TForm1* form = f.create();
    form->pollBackoff().setSteps({100ms});
    form->show();
    QSignalSpy polls(form, &TForm1::pollFinished);
    QVERIFY(polls.wait(5000));
    QCOMPARE(f.find<QLabel>("RzStatusPane2")->text(),
             QStringLiteral("Error:HTTP/1.1 401 Unauthorized: wrong user name or password for the "
                            "phone"));
    QVERIFY(!f.find<QCheckBox>("RzCheckBox1")->isChecked());

    // The right password on the "Opties" tab: checking "Actief" again logs the call.
    f.find<QLineEdit>("OptTelefoonWachtwoord")->setText(QStringLiteral("geheim"));
    f.find<QCheckBox>("RzCheckBox1")->click();
    QTRY_COMPARE_WITH_TIMEOUT(form->logModel()->rowCount(), 1, 5000);
    f.destroy();
    QVERIFY(WindowFixture::readFile(f.dataPath(QStringLiteral("config.cfg")))
                .contains("telefoonwachtwoord=geheim\r\n"));
}

QTEST_MAIN(TestMainWindowPollRetry)
#include "test_main_window_poll_retry.moc"
