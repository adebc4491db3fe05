// The program itself with both call sources: a fake phone on 127.0.0.1 and a simulated modem with
// a timeline of calls, running at the same time. Ended with SIGTERM, it has written every call of
// both sources to log2.csv, each source's calls in the order they came. And the program keeps
// logging across an outage of the line.

#include "fake_phone.h"
#include "program_run.h"

#include <QTest>

namespace {

QProcessEnvironment Scenario(const QString& name) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("VORBEL_TAPI_SIM"),
               qEnvironmentVariable("VORBEL_SOURCE_DIR") +
                   QStringLiteral("/tests/app/window/scenarios/") + name);
    return env;
}

} // namespace

class TestTapiEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bothSourcesReachTheLogFile() {
        using Line = FakePhone::Line;
        FakePhone phone;
        QVERIFY(phone.start());
        const QByteArray idle = FakePhone::page({Line{1, "Idle", "", "", "", "201"}});
        phone.setPages({
            FakePhone::page({Line{1, "Ringing", "Inbound", "", "0301000001", "201"}}),
            idle,
            FakePhone::page({Line{1, "Ringing", "Inbound", "", "0301000003", "201"}}),
            idle,
            FakePhone::page({Line{2, "Ringing", "Inbound", "", "0301000005", "202"}}),
            idle,
        });

        ProgramRun run;
        const QString book = run.path(QStringLiteral("boek.csv"));
        QVERIFY(
            ProgramRun::writeFile(book, "0201000001,Eerste Beller\r\n0301000003,Derde Beller\r\n"));
        QVERIFY(ProgramRun::writeFile(
            run.dataDir() + QStringLiteral("/config.cfg"),
            "[Settings]\r\nURL=" + phone.address().toLatin1() +
                "\r\nINTERVAL=1\r\nActive=1\r\nPhonebook=" + book.toLocal8Bit() +
                "\r\nlijn1omschr=Balie\r\nlijn2omschr=Kantoor\r\n"
                "tapiconnect=1\r\ntapidevice=office modem\r\n"));
        QVERIFY(run.start(Scenario(QStringLiteral("tapi_end_to_end.json"))));

        // Every page served at least once, and the four calls of the modem's timeline saved.
        QTRY_VERIFY_WITH_TIMEOUT(phone.requestCount() > 7, 30'000);
        QVERIFY(run.waitForTapiRows(4));
        QVERIFY(run.running());
        QCOMPARE(run.stop(), (QStringList{
                                 "IN|0201000001|Eerste Beller",
                                 // Not in the phonebook: the name the line sent.
                                 "IN|0201000002|Tweede",
                                 "IN||",
                                 "IN|31201000004|",
                             }));
        QCOMPARE(run.rows(false), (QStringList{
                                      "IN|0301000001|",
                                      "IN|0301000003|Derde Beller",
                                      "IN|0301000005|",
                                  }));
        // The phone's rows name their line.
        for (const QString& line : run.lines())
            QVERIFY2(QStringList({"Tapi", "Balie", "Kantoor"}).contains(line), qPrintable(line));
    }

    // The line goes away under the running program and comes back: the calls after it are
    // logged too. The provider closing the line is tried again after the first pause (5 s) and
    // plays its timeline afresh; a lost connection is tried as soon as the device is back.
    void lineOutageIsRecovered_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("LINE_CLOSE") << QStringLiteral("tapi_outage_close.json")
                                    << QStringList{"IN|0201000001|Eerste", "IN|0201000001|Eerste"};
        QTest::newRow("LINEDEVSTATE_DISCONNECTED")
            << QStringLiteral("tapi_outage_disconnected.json")
            << QStringList{"IN|0201000001|Eerste", "IN|0201000002|", "IN|0201000003|Derde"};
    }
    void lineOutageIsRecovered() {
        QFETCH(QString, scenario);
        QFETCH(QStringList, rows);
        ProgramRun run;
        const QString book = run.path(QStringLiteral("boek.csv"));
        QVERIFY(ProgramRun::writeFile(book, "0201000001,Eerste\r\n0201000003,Derde\r\n"));
        QVERIFY(ProgramRun::writeFile(run.dataDir() + QStringLiteral("/config.cfg"),
                                      "[Settings]\r\nPhonebook=" + book.toLocal8Bit() +
                                          "\r\ntapiconnect=1\r\ntapidevice=Office Modem\r\n"));
        QVERIFY(run.start(Scenario(scenario)));

        // The rows reach log2.csv through the autosave while the program runs.
        QVERIFY(run.waitForTapiRows(static_cast<int>(rows.size())));
        QVERIFY(run.running());
        const QStringList logged = run.stop();
        QCOMPARE(logged.mid(0, rows.size()), rows);
        // Nothing but these calls, over and over, was logged.
        for (const QString& row : logged)
            QVERIFY2(rows.contains(row), qPrintable(row));
    }
};

QTEST_MAIN(TestTapiEndToEnd)
#include "test_tapi_end_to_end.moc"
