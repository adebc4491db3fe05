// The program itself on an emulated caller-ID modem: the modem provider on the emulator's pty,
// the TAPI source chosen in config.cfg. Ended with SIGTERM, it has written the emulated calls to
// log2.csv with their phonebook names.

#include "modem_emulator.h"

#include "app/core/call_log_model.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using modemtest::ModemEmulator;
using modemtest::Profile;

namespace {

QStringList TapiRows(const QString& file) {
    CallLogModel log;
    QString error;
    if (!log.load(file, &error))
        return {QStringLiteral("cannot load: ") + error};
    QStringList rows;
    for (int r = 0; r < log.rowCount(); ++r)
        if (log.cell(r, CallLogModel::ColLine) == QLatin1String("Tapi"))
            rows << log.cell(r, CallLogModel::ColDirection) + QLatin1Char('|') +
                        log.cell(r, CallLogModel::ColNumber) + QLatin1Char('|') +
                        log.cell(r, CallLogModel::ColName);
    return rows;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The program with the modem provider on the emulator; the caller of each call is known to the
// phonebook or withheld.
struct Program {
    QTemporaryDir tmp;
    QString data = tmp.filePath(QStringLiteral("data"));
    ModemEmulator modem{Profile::Vcid, tmp.filePath(QStringLiteral("ttyEMU0"))};
    QProcess process;

    bool start() {
        if (!modem.start() || !QDir().mkpath(data))
            return false;
        const QString book = tmp.filePath(QStringLiteral("boek.csv"));
        WriteFile(book, "0612345678,Jan Jansen\r\n0622222222,Na De Stekker\r\n");
        WriteFile(data + QStringLiteral("/config.cfg"),
                  "[Settings]\r\nActive=0\r\nPhonebook=" + book.toLocal8Bit() +
                      "\r\ntapiconnect=1\r\ntapidevice=VORBEL Emulated Modem (ttyEMU0)\r\n");
        const QString conf = tmp.filePath(QStringLiteral("telephony.conf"));
        WriteFile(conf, "[modem.1]\nport=" + modem.linkPath().toLocal8Bit() +
                            "\nringtimeout=1\n[autodetect]\nusb=0\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORBEL_DATA_DIR"), data);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VORBEL_TELEPHONY_CONF"), conf);
        env.remove(QStringLiteral("VORBEL_TAPI_SIM"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VORBEL_PROGRAM), QStringList{});
        return process.waitForStarted(10'000);
    }

    // A call as a Dutch exchange plays it: caller ID, then two rings. Its end (no ring for the
    // ring time-out) is waited for too.
    void call(const QByteArray& number, const QByteArray& name) {
        modem.play(
            {{0,
              [=](ModemEmulator& m) {
                  m.callerId(
                      {{"DATE", "1212"}, {"TIME", "1650"}, {"NMBR", number}, {"NAME", name}});
              }},
             {500, [](ModemEmulator& m) { m.ring(); }},
             {1000, [](ModemEmulator& m) { m.ring(); }}});
        QTest::qWait(1500 + 1800);
    }

    QStringList stop() {
        if (::kill(static_cast<pid_t>(process.processId()), SIGTERM) != 0)
            return {QStringLiteral("cannot signal")};
        for (int waited = 0; process.state() != QProcess::NotRunning && waited < 15'000;
             waited += 50)
            QTest::qWait(50);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return {QStringLiteral("bad exit")};
        return TapiRows(data + QStringLiteral("/log2.csv"));
    }
};

} // namespace

class TestModemEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callsReachTheLogFile() {
        Program program;
        QVERIFY(program.start());
        // The line is open once the modem has been initialised for it.
        QTRY_VERIFY_WITH_TIMEOUT(program.modem.count("AT+VCID=1") >= 1, 20'000);
        QTest::qWait(1500);
        program.call("0612345678", "J JANSEN");
        program.call("P", "P");
        program.call("0201234567", "ONBEKEND");
        QCOMPARE(program.process.state(), QProcess::Running);
        // The third caller is not in the phonebook: the name the line sent stands in.
        QCOMPARE(program.stop(),
                 (QStringList{"IN|0612345678|Jan Jansen", "IN||", "IN|0201234567|Onbekend"}));
    }

    void callAfterTheModemCameBackIsLogged() {
        Program program;
        QVERIFY(program.start());
        QTRY_VERIFY_WITH_TIMEOUT(program.modem.count("AT+VCID=1") >= 1, 20'000);
        QTest::qWait(1500);
        program.call("0612345678", "J JANSEN");
        const int initialised = program.modem.count("AT+VCID=1");

        // Pulled out mid-call, plugged in again a few seconds later.
        program.modem.ring();
        QTest::qWait(300);
        program.modem.vanish();
        QTest::qWait(3000);
        QVERIFY(program.modem.reappear());
        QTRY_VERIFY_WITH_TIMEOUT(program.modem.count("AT+VCID=1") > initialised, 20'000);
        QTest::qWait(1500);
        program.call("0622222222", "TWEEDE");
        QCOMPARE(program.process.state(), QProcess::Running);
        QCOMPARE(program.stop(),
                 (QStringList{"IN|0612345678|Jan Jansen", "IN|0622222222|Na De Stekker"}));
    }
};

QTEST_GUILESS_MAIN(TestModemEndToEnd)
#include "test_modem_end_to_end.moc"
