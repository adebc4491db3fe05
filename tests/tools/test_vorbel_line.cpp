// vorbel-line as an installer runs it: a process with a script, its output and exit code.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one tool run; exitCode stays -1 when the process timed out or did not exit normally.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Paths come from VORBEL_SOURCE_DIR; if it is unset the result starts at /tests/tools/.
QString SourcePath(const QString& relative) {
    return qEnvironmentVariable("VORBEL_SOURCE_DIR") + QStringLiteral("/tests/tools/") + relative;
}

// Runs the console on the office scenario; script goes to standard input when given as text.
Run Console(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    QProcess p;
    // Starts from this process's environment so the child keeps everything else, then points
    // VORBEL_TAPI_SIM at the office scenario.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORBEL_TAPI_SIM"),
               SourcePath(QStringLiteral("scenarios/office.json")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORBEL_LINE_TOOL), arguments);
    // A null array means no script on stdin; QByteArray("") is not null, so passing it writes
    // nothing but still closes stdin.
    if (!input.isNull()) {
        p.write(input);
        // Closing the write channel gives the tool end-of-file, which ends a script read from "-".
        p.closeWriteChannel();
    }
    Run r;
    // After 60 seconds the child is killed and reaped, and the run comes back with exit code -1
    // and no output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash maps to -1, which matches none of the 0, 1 and 2 the tests expect.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Options come before --no-stamps and "-": Script("dump\n", {"--device", "1"}) runs with --device
// 1 --no-stamps -, reading the script from stdin.
Run Script(const QByteArray& script, const QStringList& options = {}) {
    return Console(options + QStringList{QStringLiteral("--no-stamps"), QStringLiteral("-")},
                   script);
}

} // namespace

class TestVorbelLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row names a pair of files, scripts/NAME.txt to run and scripts/NAME.expected to compare
    // stdout with.
    void workedExample_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("hold cycle") << QStringLiteral("hold_cycle");
        QTest::newRow("consultation transfer") << QStringLiteral("transfer");
    }

    // The README's worked examples: the same output, byte for byte, on every run.
    void workedExample() {
        QFETCH(QString, script);
        // Stamps are off, so the output does not depend on the clock and can be compared whole.
        const Run r = Console({QStringLiteral("--no-stamps"),
                               SourcePath(QStringLiteral("scripts/%1.txt").arg(script))});
        QCOMPARE(r.exitCode, 0);
        QFile expected(SourcePath(QStringLiteral("scripts/%1.expected").arg(script)));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(r.out, QString::fromLocal8Bit(expected.readAll()));
        QCOMPARE(r.err, QString());
    }

    // With stamps every stamped line starts with the time.
    void stampedLines() {
        // No --no-stamps here: a stamped line starts with two digits, a colon, two digits, a dot
        // and three digits, then a tab, and exactly one such line is a Call.Dial.
        const Run r = Console({SourcePath(QStringLiteral("scripts/hold_cycle.txt"))});
        QCOMPARE(r.exitCode, 0);
        const QRegularExpression stamped(
            QStringLiteral("^\\d\\d:\\d\\d\\.\\d\\d\\d\\tCall\\.Dial \\["));
        QCOMPARE(r.out.split(u'\n').filter(stamped).size(), 1);
    }

    void deviceByNameOrNumber_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shown");
        // Devices are found by number or by name; an unknown name or a number past the devices
        // ends with exit code 1 and names the device on stderr, a number in quotes.
        QTest::newRow("by number") << QStringLiteral("1") << 0 << QStringLiteral("Front Desk");
        QTest::newRow("by name") << QStringLiteral("Front Desk") << 0
                                 << QStringLiteral("Front Desk");
        QTest::newRow("unknown name") << QStringLiteral("Cellar") << 1 << QStringLiteral("Cellar");
        QTest::newRow("out of range") << QStringLiteral("7") << 1 << QStringLiteral("'7'");
    }

    void deviceByNameOrNumber() {
        QFETCH(QString, device);
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        const Run r = Script("dump\n", {QStringLiteral("--device"), device});
        QCOMPARE(r.exitCode, exitCode);
        // Success is checked on stdout, failure on stderr.
        QVERIFY2((exitCode == 0 ? r.out : r.err).contains(shown), qPrintable(r.out + r.err));
    }

    // An operation that fails is printed and the script goes on.
    void failedOperationIsNotFatal() {
        // No call exists, so Answer and Hold fail: each failure is printed with its error and the
        // script still ends with exit code 0.
        const Run r = Script("Call.Answer\nCall.Hold\nCall.Owner := True\n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("\tCall.Answer [00000000] - Returned = False\n")));
        QVERIFY(r.out.contains(QStringLiteral("= Call.Answer False\n")));
        QVERIFY(r.out.contains(QStringLiteral("= Call.Hold False\n")));
        QVERIFY(r.out.contains(QStringLiteral("* OnError [80000018] LINEERR_INVALCALLHANDLE\n")));
        QVERIFY(r.out.contains(QStringLiteral("* OnError [8000001C] LINEERR_INVALCALLSTATE\n")));
    }

    void scriptErrors_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Script errors exit with 2 and give the line number, the line and the reason; only the
        // event that never fires, a failure found while running, exits with 1.
        QTest::newRow("unknown word") << QByteArray("dump\n%%%\n") << 2
                                      << QStringLiteral("line 2: %%%: unknown command '%%%'");
        QTest::newRow("unknown operation")
            << QByteArray("Call.Explode\n") << 2
            << QStringLiteral("line 1: Call.Explode: unknown operation 'Call.Explode'");
        QTest::newRow("unknown property")
            << QByteArray("# set it\nCall.Colour := red\n") << 2
            << QStringLiteral("line 2: Call.Colour := red: no property 'Call.Colour' to write");
        QTest::newRow("not a Boolean")
            << QByteArray("Device.UnformatPhoneNumber := maybe\n") << 2
            << QStringLiteral("Device.UnformatPhoneNumber takes True or False, not 'maybe'");
        QTest::newRow("too many arguments")
            << QByteArray("Call.Hold now, please\n") << 2
            << QStringLiteral("Call.Hold takes 0 argument(s), not 2");
        QTest::newRow("missing argument")
            << QByteArray("Call.Redirect\n") << 2
            << QStringLiteral("Call.Redirect takes 1 argument(s), not 0");
        QTest::newRow("negative wait")
            << QByteArray("wait -5\n") << 2 << QStringLiteral("line 1: wait -5: not a duration");
        // Waits take 0 to 600000; a number too big for any integer gets the same range message as
        // one merely out of range.
        QTest::newRow("absurd wait") << QByteArray("wait 99999999999999999999\n") << 2
                                     << QStringLiteral("not a duration from 0 to 600000");
        QTest::newRow("wait without number")
            << QByteArray("wait soon\n") << 2 << QStringLiteral("not a duration");
        QTest::newRow("wait-event without time")
            << QByteArray("wait-event OnConnected\n") << 2
            << QStringLiteral("usage: wait-event EVENT MILLISECONDS");
        QTest::newRow("unknown event") << QByteArray("wait-event OnLunch 10\n") << 2
                                       << QStringLiteral("unknown event 'OnLunch'");
        // 99999999999 exceeds 4294967295, the largest 32-bit unsigned value, so it is refused
        // while parsing.
        QTest::newRow("absurd duration")
            << QByteArray("Call.SendDigits 12, 99999999999\n") << 2
            << QStringLiteral("Call.SendDigits takes a 32-bit number, not '99999999999'");
        QTest::newRow("unknown tone") << QByteArray("Call.SendTone LOUD, 100\n") << 2
                                      << QStringLiteral("not a tone mode: 'LOUD'");
        QTest::newRow("open quote") << QByteArray("Call.PhoneNumber := '0301\n") << 2
                                    << QStringLiteral("unterminated quote");
        QTest::newRow("no name") << QByteArray(":= 5\n") << 2
                                 << QStringLiteral("not a property name: ''");
        // This line parses; it fails only when run, after waiting 50, hence exit code 1.
        QTest::newRow("event that never fires")
            << QByteArray("wait-event OnConnected 50\n") << 1
            << QStringLiteral("line 1: wait-event OnConnected 50: the event did not fire");
    }

    void scriptErrors() {
        QFETCH(QByteArray, script);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = Script(script);
        QCOMPARE(r.exitCode, exitCode);
        // Every error line carries the tool's name as prefix.
        QVERIFY2(r.err.contains(QStringLiteral("vorbel-line: ")) && r.err.contains(message),
                 qPrintable(r.err));
    }

    // A script that cannot be parsed stops before the line is opened.
    void badScriptOpensNothing() {
        // The bad third line is found before anything runs: no output at all shows the first two
        // lines were never run, as the whole script is parsed first.
        const Run r = Script("Call.PhoneNumber := 201\nCall.Dial\nwait x\n");
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
    }

    // Numbers with any characters reach the component and TAPI without harm.
    void numbersWithAnyCharacters() {
        // The number mixes spaces, brackets, non-ASCII characters, quotes, a semicolon and a
        // comma; Redirect gets an empty argument and Park a tab. The script is sent as UTF-8.
        const QByteArray script = QStringLiteral("Device.UnformatPhoneNumber := True\n"
                                                 "Call.PhoneNumber := '+31 (6) ☎ 漢字 '' \" ;,x'\n"
                                                 "Call.Dial\n"
                                                 "wait 100\n"
                                                 "Call.Hangup\n"
                                                 "Call.Redirect ''\n"
                                                 "Call.Park '\t'\n")
                                      .toUtf8();
        const Run r = Script(script);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("= Call.Dial ")), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("= Call.Hangup ")));
        // Only Park must fail; Dial and Hangup need only report a result.
        QVERIFY(r.out.contains(QStringLiteral("= Call.Park False")));
    }

    void usage_data() {
        QTest::addColumn<QStringList>("arguments");
        // Each row is a command-line misuse that must give exit code 2 and something on stderr.
        QTest::newRow("no script") << QStringList{};
        QTest::newRow("two scripts") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--fast"), QStringLiteral("-")};
        QTest::newRow("device without value") << QStringList{QStringLiteral("--device")};
        QTest::newRow("missing file") << QStringList{QStringLiteral("/nonexistent/script.txt")};
    }

    void usage() {
        QFETCH(QStringList, arguments);
        // Empty but non-null input closes stdin at once, so a tool reading "-" gets end-of-file
        // instead of blocking.
        const Run r = Console(arguments, QByteArray(""));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVorbelLine)
#include "test_vorbel_line.moc"
