// The program itself on an emulated caller-ID modem: the modem provider on the emulator's pty,
// the TAPI source chosen in config.cfg. Each call reaches log2.csv with its phonebook name while
// the program runs, also after the modem was pulled out and plugged in again; ended with SIGTERM,
// the program has written them all.

#include "modem_emulator.h"
#include "program_run.h"

#include <QElapsedTimer>
#include <QTest>

using modemtest::ModemEmulator;
using modemtest::Profile;

namespace {

// The provider ends an unanswered call when no ring came for its ring time-out (set to 1 s in
// telephony.conf below); a modem never says that a call is over.
constexpr int RingTimeoutMs = 1000;

// The program with the modem provider on the emulator; the caller of each call is known to the
// phonebook or withheld.
struct Program {
    ProgramRun run;
    ModemEmulator modem{Profile::Vcid, run.path(QStringLiteral("ttyEMU0"))};
    int calls = 0;
    QElapsedTimer sinceLastRing;

    bool start() {
        if (!modem.start())
            return false;
        const QString book = run.path(QStringLiteral("boek.csv"));
        const QString conf = run.path(QStringLiteral("telephony.conf"));
        if (!ProgramRun::writeFile(book, "0612345678,Jan Jansen\r\n0622222222,Na De Stekker\r\n") ||
            !ProgramRun::writeFile(run.dataDir() + QStringLiteral("/config.cfg"),
                                   "[Settings]\r\nActive=0\r\nPhonebook=" + book.toLocal8Bit() +
                                       "\r\ntapiconnect=1\r\n"
                                       "tapidevice=VORBEL Emulated Modem (ttyEMU0)\r\n") ||
            !ProgramRun::writeFile(conf, "[modem.1]\nport=" + modem.linkPath().toLocal8Bit() +
                                             "\nringtimeout=1\n[autodetect]\nusb=0\n"))
            return false;
        QProcessEnvironment env;
        env.insert(QStringLiteral("VORBEL_TELEPHONY_CONF"), conf);
        return run.start(env);
    }

    // The modem has answered the last command of its set-up: caller ID is on.
    bool initialised(int times) {
        return QTest::qWaitFor([&] { return modem.count("AT+VCID=1") >= times; }, 30'000);
    }

    // A call as a Dutch exchange plays it: caller ID, then two rings. Returns once the call is in
    // the saved log and its ring time-out has passed, so the next call is a call of its own.
    bool call(const QByteArray& number, const QByteArray& name) {
        sinceLastRing.invalidate();
        modem.play(
            {{0,
              [=](ModemEmulator& m) {
                  m.callerId(
                      {{"DATE", "1212"}, {"TIME", "1650"}, {"NMBR", number}, {"NAME", name}});
              }},
             {500, [](ModemEmulator& m) { m.ring(); }},
             {1000, [this](ModemEmulator& m) {
                  m.ring();
                  sinceLastRing.start();
              }}});
        if (!run.waitForTapiRows(++calls))
            return false;
        return QTest::qWaitFor(
            [this] {
                return sinceLastRing.isValid() && sinceLastRing.elapsed() > RingTimeoutMs + 500;
            },
            10'000);
    }
};

} // namespace

class TestModemEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callsReachTheLogFile() {
        Program program;
        QVERIFY(program.start());
        QVERIFY(program.initialised(1));
        QVERIFY(program.call("0612345678", "J JANSEN"));
        QVERIFY(program.call("P", "P"));
        QVERIFY(program.call("0201234567", "ONBEKEND"));
        QVERIFY(program.run.running());
        // The third caller is not in the phonebook: the name the line sent stands in.
        QCOMPARE(program.run.stop(),
                 (QStringList{"IN|0612345678|Jan Jansen", "IN||", "IN|0201234567|Onbekend"}));
    }

    void callAfterTheModemCameBackIsLogged() {
        Program program;
        QVERIFY(program.start());
        QVERIFY(program.initialised(1));
        QVERIFY(program.call("0612345678", "J JANSEN"));
        const int initialised = program.modem.count("AT+VCID=1");

        // Pulled out mid-call (its ring sent), plugged in again a little later.
        program.modem.ring();
        QTRY_COMPARE(program.modem.bytesPending(), qint64(0));
        program.modem.vanish();
        QTest::qWait(1000); // unplugged for a while
        QVERIFY(program.modem.reappear());
        QVERIFY(program.initialised(initialised + 1));
        // The first call after it is logged.
        QVERIFY(program.call("0622222222", "TWEEDE"));
        QVERIFY(program.run.running());
        QCOMPARE(program.run.stop(),
                 (QStringList{"IN|0612345678|Jan Jansen", "IN|0622222222|Na De Stekker"}));
    }
};

QTEST_GUILESS_MAIN(TestModemEndToEnd)
#include "test_modem_end_to_end.moc"
