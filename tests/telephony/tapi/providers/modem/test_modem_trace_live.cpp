// vorbel-tapi-trace --live on an emulated modem, run as a process: the device's header line and
// its messages, until the given seconds are up or SIGTERM comes.

#include "modem_test_support.h"

#include <QProcess>

#include <csignal>

using namespace modemtest;

class TestModemTraceLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Four seconds of tracing against the emulated modem; a caller-ID block and a ring played
    // meanwhile must reach the output as TAPI messages.
    void tracesTheModemForSomeSeconds() {
        Rig rig(Profile::Vcid);
        // Drops any simulator scenario path the child would inherit, so the tool uses the modem
        // the rig emulates.
        qunsetenv("VORBEL_TAPI_SIM");
        QProcess trace;
        trace.start(QStringLiteral(VORBEL_TRACE_TOOL),
                    {QStringLiteral("--live"), QStringLiteral("--seconds"), QStringLiteral("4")});
        QVERIFY(trace.waitForStarted());
        // Once the tool has initialised the modem, a call.
        QTRY_VERIFY_WITH_TIMEOUT(rig.modem->count("AT+VCID=1") == 1, 10000);
        // Played only once the tool has sent AT+VCID=1, so caller-ID reporting is already on when
        // the data arrives.
        rig.modem->play({{500,
                          [](ModemEmulator& m) {
                              m.callerId({{"NMBR", "0612345678"}, {"NAME", "J JANSEN"}});
                          }},
                         {200, [](ModemEmulator& m) { m.ring(); }}});
        // The tool must stop on its own when --seconds runs out; the 15-second limit leaves room
        // for start-up.
        QTRY_COMPARE_WITH_TIMEOUT(trace.state(), QProcess::NotRunning, 15000);
        QCOMPARE(trace.exitCode(), 0);
        const QString out = QString::fromLatin1(trace.readAllStandardOutput());
        QVERIFY2(out.startsWith(QStringLiteral("# device 0 'VORBEL Emulated Modem (ttyEMU0)'")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("LINE_APPNEWCALL")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("caller='0612345678' name='J JANSEN'")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("LINEDEVSTATE_RINGING")), qPrintable(out));
    }

    void stopsAtSigterm() {
        Rig rig(Profile::Vcid);
        QProcess trace;
        trace.start(QStringLiteral(VORBEL_TRACE_TOOL),
                    {QStringLiteral("--live"), QStringLiteral("0")});
        QVERIFY(trace.waitForStarted());
        QByteArray out;
        // Output is appended on each retry because readAllStandardOutput drains what it returns;
        // seeing the header shows the tool is running before the signal is sent.
        QTRY_VERIFY2_WITH_TIMEOUT((out += trace.readAllStandardOutput()).startsWith("# device 0"),
                                  out + trace.readAllStandardError(), 10000);
        QCOMPARE(::kill(static_cast<pid_t>(trace.processId()), SIGTERM), 0);
        QTRY_COMPARE_WITH_TIMEOUT(trace.state(), QProcess::NotRunning, 10000);
        // A process ended by the signal would report CrashExit, so NormalExit with code 0 shows
        // the tool caught SIGTERM and returned.
        QCOMPARE(trace.exitStatus(), QProcess::NormalExit);
        QCOMPARE(trace.exitCode(), 0);
    }

    // With usb=0 under autodetect the tool finds no line devices and must exit with code 1, saying
    // so on stderr.
    void noModemIsAClearError() {
        QTemporaryDir dir;
        const QString conf = dir.filePath(QStringLiteral("telephony.conf"));
        QFile file(conf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[autodetect]\nusb=0\n");
        file.close();
        qputenv("VORBEL_TELEPHONY_CONF", conf.toLocal8Bit());
        QProcess trace;
        trace.start(QStringLiteral(VORBEL_TRACE_TOOL), {QStringLiteral("--live")});
        QVERIFY(trace.waitForFinished(10000));
        QCOMPARE(trace.exitCode(), 1);
        QVERIFY(trace.readAllStandardError().contains("no line devices"));
    }
};

QTEST_GUILESS_MAIN(TestModemTraceLive)
#include "test_modem_trace_live.moc"
