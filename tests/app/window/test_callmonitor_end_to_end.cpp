// The program itself on a fake router's call monitor: the call monitor provider connected to
// the fake router on 127.0.0.1, the TAPI source chosen in config.cfg. Incoming and outgoing
// calls reach log2.csv with their phonebook names, and after the router dropped the connection
// and came back the next call does too.

#include "fake_router.h"

#include "app/core/call_log_model.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace routertest;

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

struct Program {
    QTemporaryDir tmp;
    QString data = tmp.filePath(QStringLiteral("data"));
    FakeRouter router;
    QProcess process;

    bool start() {
        if (!router.start() || !QDir().mkpath(data))
            return false;
        const QString book = tmp.filePath(QStringLiteral("boek.csv"));
        WriteFile(book,
                  "0612345678,Jan Jansen\r\n0622222222,Na De Drop\r\n0201234567,Leverancier\r\n");
        WriteFile(data + QStringLiteral("/config.cfg"),
                  "[Settings]\r\nActive=0\r\nPhonebook=" + book.toLocal8Bit() +
                      "\r\ntapiconnect=1\r\ntapidevice=Kantoor\r\n");
        const QString conf = tmp.filePath(QStringLiteral("telephony.conf"));
        WriteFile(conf,
                  "[callmonitor.1]\nhost=127.0.0.1\nport=" + QByteArray::number(router.port()) +
                      "\nname=Kantoor\n[autodetect]\nusb=0\n");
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

class TestCallMonitorEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callsReachTheLogFileAcrossADrop() {
        Program program;
        QVERIFY(program.start());
        QTRY_VERIFY_WITH_TIMEOUT(program.router.clients() == 1, 20'000);
        QTest::qWait(1500); // the window has opened the line
        program.router.play({
            {0, [](FakeRouter& r) { r.send(RingLine(0, "0612345678")); }},
            {300, [](FakeRouter& r) { r.send(ConnectLine(0, "0612345678")); }},
            {300, [](FakeRouter& r) { r.send(DisconnectLine(0, 1)); }},
            {300, [](FakeRouter& r) { r.send(RingLine(1, "")); }},
            {300, [](FakeRouter& r) { r.send(DisconnectLine(1, 0)); }},
            {300, [](FakeRouter& r) { r.send(CallLine(2, "0201234567")); }},
            {300, [](FakeRouter& r) { r.send(DisconnectLine(2, 0)); }},
        });
        QTest::qWait(3000);

        // The router goes away for a while and comes back: the window resumes by itself.
        program.router.refuse();
        QTest::qWait(3000);
        QVERIFY(program.router.accept());
        QTRY_VERIFY_WITH_TIMEOUT(program.router.clients() == 1, 30'000);
        QTest::qWait(2500);
        program.router.send(RingLine(0, "0622222222"));
        QTest::qWait(1500);
        QCOMPARE(program.process.state(), QProcess::Running);
        QCOMPARE(program.stop(),
                 (QStringList{"IN|0612345678|Jan Jansen", "IN||", "OUT|0201234567|Leverancier",
                              "IN|0622222222|Na De Drop"}));
    }
};

QTEST_GUILESS_MAIN(TestCallMonitorEndToEnd)
#include "test_callmonitor_end_to_end.moc"
