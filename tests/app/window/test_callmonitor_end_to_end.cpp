// The program itself on a fake router's call monitor: the call monitor provider connected to
// the fake router on 127.0.0.1, the TAPI source chosen in config.cfg. Incoming and outgoing
// calls reach log2.csv with their phonebook names, and after the router dropped the connection
// and came back the next call does too.

#include "fake_router.h"
#include "program_run.h"

#include <QTest>

using namespace routertest;

class TestCallMonitorEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callsReachTheLogFileAcrossADrop() {
        ProgramRun run;
        FakeRouter router;
        QVERIFY(router.start());
        const QString book = run.path(QStringLiteral("boek.csv"));
        const QString conf = run.path(QStringLiteral("telephony.conf"));
        QVERIFY(ProgramRun::writeFile(
            book, "0612345678,Jan Jansen\r\n0622222222,Na De Drop\r\n0201234567,Leverancier\r\n"));
        QVERIFY(ProgramRun::writeFile(run.dataDir() + QStringLiteral("/config.cfg"),
                                      "[Settings]\r\nActive=0\r\nPhonebook=" + book.toLocal8Bit() +
                                          "\r\ntapiconnect=1\r\ntapidevice=Kantoor\r\n"));
        QVERIFY(ProgramRun::writeFile(
            conf, "[callmonitor.1]\nhost=127.0.0.1\nport=" + QByteArray::number(router.port()) +
                      "\nname=Kantoor\n[autodetect]\nusb=0\n"));
        QProcessEnvironment env;
        env.insert(QStringLiteral("VORBEL_TELEPHONY_CONF"), conf);
        QVERIFY(run.start(env)); // the window has opened the router's line
        QTRY_COMPARE_WITH_TIMEOUT(router.clients(), 1, 20'000);

        router.send(RingLine(0, "0612345678"));
        router.send(ConnectLine(0, "0612345678"));
        router.send(DisconnectLine(0, 1));
        router.send(RingLine(1, ""));
        router.send(DisconnectLine(1, 0));
        router.send(CallLine(2, "0201234567"));
        router.send(DisconnectLine(2, 0));
        QVERIFY(run.waitForTapiRows(3));

        // The router goes away for a while and comes back: the window resumes by itself, and the
        // first call after it is logged.
        router.refuse();
        QTRY_COMPARE(router.clients(), 0);
        QTest::qWait(1000); // away for a while
        QVERIFY(router.accept());
        QTRY_COMPARE_WITH_TIMEOUT(router.clients(), 1, 30'000);
        router.send(RingLine(0, "0622222222"));
        QVERIFY(run.waitForTapiRows(4));
        QVERIFY(run.running());
        QCOMPARE(run.stop(),
                 (QStringList{"IN|0612345678|Jan Jansen", "IN||", "OUT|0201234567|Leverancier",
                              "IN|0622222222|Na De Drop"}));
    }
};

QTEST_GUILESS_MAIN(TestCallMonitorEndToEnd)
#include "test_callmonitor_end_to_end.moc"
