// The program itself, started as a process: ended by SIGTERM or SIGINT it still closes and
// destroys its window, so the settings, the log and the phonebook are written, also while a
// start-up message box is open; in replay mode it logs the calls of the sample pages; a second
// copy on the same data folder ends without writing anything.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestVorbelProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void terminationSignalWritesEveryFile_data();
    void terminationSignalWritesEveryFile();
    void replayModeLogsTheSampleCalls();
    void terminationDuringAStartUpMessageBox_data();
    void terminationDuringAStartUpMessageBox();
    void secondCopyOnTheSameFolderEndsWritingNothing();
    void lockOfAKilledCopyIsTakenOver();
};

namespace {
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void startProgram(QProcess& process, const QString& dataDir, const QStringList& args,
                  const QString& scenario = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VORBEL_TAPI_SIM"));
    if (!scenario.isEmpty())
        env.insert(QStringLiteral("VORBEL_TAPI_SIM"),
                   qEnvironmentVariable("VORBEL_SOURCE_DIR") + QStringLiteral("/") + scenario);
    env.insert(QStringLiteral("VORBEL_DATA_DIR"), dataDir);
    // Beside the data folder, whose contents some tests compare.
    QFile::remove(dataDir + QStringLiteral(".ready"));
    env.insert(QStringLiteral("VORBEL_READY_FILE"), dataDir + QStringLiteral(".ready"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VORBEL_SAMPLES_DIR"),
               qEnvironmentVariable("VORBEL_SOURCE_DIR") + QStringLiteral("/samples/moi"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VORBEL_PROGRAM), args);
}

// The program has started its event loop (or that of a start-up message box).
bool ready(const QString& dataDir) {
    return QFile::exists(dataDir + QStringLiteral(".ready"));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file of the folder with its contents.
QMap<QString, QByteArray> folderContents(const QString& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(folder + QLatin1Char('/') + name));
    return files;
}

void endWith(QProcess& process, int signalNumber, int exitCode) {
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signalNumber), 0);
    QVERIFY2(process.waitForFinished(15'000), "the program did not end");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
}
} // namespace

void TestVorbelProgram::terminationSignalWritesEveryFile_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestVorbelProgram::terminationSignalWritesEveryFile() {
    QFETCH(int, signalNumber);
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    const QString book = tmp.filePath(QStringLiteral("boek.csv"));
    QVERIFY(QDir().mkpath(data));
    {
        QFile config(data + QStringLiteral("/config.cfg"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Settings]\r\nPhonebook=" + book.toLocal8Bit() + "\r\nURL=10.0.0.9\r\n");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startProgram(process, data, {});
    QVERIFY(process.waitForStarted(10'000));
    QTRY_VERIFY_WITH_TIMEOUT(ready(data), 15'000);
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(15'000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QByteArray config = readFile(data + QStringLiteral("/config.cfg"));
    QVERIFY(config.contains("URL=10.0.0.9\r\n"));
    QVERIFY(config.contains("posheight=")); // the whole settings written back
    QCOMPARE(readFile(data + QStringLiteral("/log2.csv")),
             QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\n"));
    QVERIFY(readFile(book).startsWith("\"\",\"\"\r\n"));
}

void TestVorbelProgram::replayModeLogsTheSampleCalls() {
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    {
        QFile config(data + QStringLiteral("/config.cfg"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Settings]\r\nActive=1\r\nINTERVAL=1\r\nTypeTel=0\r\n");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startProgram(process, data, {QStringLiteral("moi"), QStringLiteral("test")});
    QVERIFY(process.waitForStarted(10'000));
    // Sample 1 has an incoming call, sample 2 an outgoing one; the log is saved shortly after.
    const QString log = data + QStringLiteral("/log2.csv");
    QTRY_VERIFY_WITH_TIMEOUT(readFile(log).contains("0307654321"), 15'000);
    QCOMPARE(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    QVERIFY(process.waitForFinished(15'000));
    QCOMPARE(process.exitCode(), 0);
    const QList<QByteArray> lines = readFile(log).split('\n');
    QVERIFY(lines.size() >= 3);
    QVERIFY2(lines.at(1).startsWith("IN,201,"), lines.at(1).constData());
    QVERIFY(lines.at(1).contains(",0201234567,"));
    QVERIFY2(lines.at(2).startsWith("OUT,\"\","), lines.at(2).constData());
    QVERIFY(readFile(data + QStringLiteral("/config.cfg")).contains("Active=1\r\n"));
}

// A message box opened while the window is being created runs before the program's event loop;
// a termination signal then still ends the box and the program, with every file written.
void TestVorbelProgram::terminationDuringAStartUpMessageBox_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("signalNumber");
    // No line device at all: "Error opening line device"; a data modem that lists voice:
    // "Limited Functionality Device".
    QTest::newRow("no device, SIGTERM") << QString() << int(SIGTERM);
    QTest::newRow("no device, SIGINT") << QString() << int(SIGINT);
    QTest::newRow("Limited Functionality Device, SIGTERM")
        << QStringLiteral("tests/app/window/scenarios/tapi_voice_claiming_modem.json")
        << int(SIGTERM);
}

void TestVorbelProgram::terminationDuringAStartUpMessageBox() {
    QFETCH(QString, scenario);
    QFETCH(int, signalNumber);
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    writeFile(data + QStringLiteral("/config.cfg"),
              "[Settings]\r\nURL=10.0.0.9\r\ntapiconnect=1\r\ntapidevice=Data Modem\r\n");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startProgram(process, data, {}, scenario);
    QVERIFY(process.waitForStarted(10'000));
    QTRY_VERIFY_WITH_TIMEOUT(ready(data), 15'000); // the box is open, the window not yet shown
    QCOMPARE(process.state(), QProcess::Running);
    endWith(process, signalNumber, 0);

    const QByteArray config = readFile(data + QStringLiteral("/config.cfg"));
    QVERIFY(config.contains("URL=10.0.0.9\r\n"));
    QVERIFY(config.contains("posheight="));
    QVERIFY(config.contains("tapiconnect=1\r\n"));
    QCOMPARE(readFile(data + QStringLiteral("/log2.csv")),
             QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\n"));
    QVERIFY(!QFile::exists(data + QStringLiteral("/vorbel.lock")));
}

void TestVorbelProgram::secondCopyOnTheSameFolderEndsWritingNothing() {
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    writeFile(data + QStringLiteral("/config.cfg"), "[Settings]\r\nURL=10.0.0.9\r\n");
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startProgram(first, data, {});
    QVERIFY(first.waitForStarted(10'000));
    QTRY_VERIFY_WITH_TIMEOUT(ready(data), 15'000);
    const QMap<QString, QByteArray> before = folderContents(data);

    QProcess second;
    startProgram(second, data, {});
    QVERIFY(second.waitForStarted(10'000));
    // It says so (on standard error, and in a box that the signal closes) and ends.
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError())
                                 .contains("VORBEL is already running for this folder"),
                             10'000);
    QVERIFY2(said.contains(QDir::toNativeSeparators(data).toLocal8Bit()), said.constData());
    endWith(second, SIGTERM, 1);
    QCOMPARE(folderContents(data), before);

    // The first copy runs on and writes its files at its end.
    QCOMPARE(first.state(), QProcess::Running);
    endWith(first, SIGTERM, 0);
    QVERIFY(readFile(data + QStringLiteral("/config.cfg")).contains("posheight="));
    QVERIFY(!QFile::exists(data + QStringLiteral("/vorbel.lock")));
}

void TestVorbelProgram::lockOfAKilledCopyIsTakenOver() {
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    writeFile(data + QStringLiteral("/config.cfg"), "[Settings]\r\nURL=10.0.0.9\r\n");
    QProcess killed;
    killed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startProgram(killed, data, {});
    QVERIFY(killed.waitForStarted(10'000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data + QStringLiteral("/vorbel.lock")), 10'000);
    killed.kill();
    QVERIFY(killed.waitForFinished(10'000));
    QVERIFY(QFile::exists(data + QStringLiteral("/vorbel.lock")));

    QProcess next;
    startProgram(next, data, {});
    QVERIFY(next.waitForStarted(10'000));
    QTRY_VERIFY_WITH_TIMEOUT(ready(data), 15'000);
    QCOMPARE(next.state(), QProcess::Running);
    endWith(next, SIGTERM, 0);
    QVERIFY(!next.readAllStandardError().contains("already running"));
    QVERIFY(readFile(data + QStringLiteral("/config.cfg")).contains("posheight="));
}

QTEST_GUILESS_MAIN(TestVorbelProgram)
#include "test_vorbel_program.moc"
