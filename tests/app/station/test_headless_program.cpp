// "vorbel --headless" as a process without any display: both call sources (a fake phone on
// 127.0.0.1 and the simulator's modem) reach log2.csv exactly as the window mode writes them for
// the same calls, each call is printed as a line, SIGTERM and SIGINT end it with every file
// written, and it holds the data folder's lock like the window does.

#include "fake_phone.h"

#include "app/core/call_log_model.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A program on its own data folder with its own phonebook.
struct Station {
    QString data;
    QString book;
    QProcess process;
};

void Prepare(Station& station, const QString& root, const QString& name, const QByteArray& config) {
    station.data = root + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(station.data));
    station.book = root + QLatin1Char('/') + name + QStringLiteral("-boek.csv");
    WriteFile(station.book, "0301000003,Derde Beller\r\n0201000001,Eerste Beller\r\n");
    WriteFile(station.data + QStringLiteral("/config.cfg"),
              "[Settings]\r\n" + config + "Phonebook=" + station.book.toLocal8Bit() + "\r\n");
}

void Start(Station& station, bool headless, const QString& scenario = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORBEL_DATA_DIR"), station.data);
    env.remove(QStringLiteral("VORBEL_TAPI_SIM"));
    if (!scenario.isEmpty())
        env.insert(QStringLiteral("VORBEL_TAPI_SIM"),
                   qEnvironmentVariable("VORBEL_SOURCE_DIR") +
                       QStringLiteral("/tests/app/window/scenarios/") + scenario);
    if (headless) {
        // Nothing to show on and no platform chosen: the program must not need either.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    station.process.setProcessEnvironment(env);
    station.process.start(QStringLiteral(VORBEL_PROGRAM),
                          headless ? QStringList{QStringLiteral("--headless")} : QStringList{});
    QVERIFY(station.process.waitForStarted(10'000));
}

void End(Station& station, int signalNumber) {
    QCOMPARE(station.process.state(), QProcess::Running);
    QCOMPARE(::kill(static_cast<pid_t>(station.process.processId()), signalNumber), 0);
    QVERIFY2(station.process.waitForFinished(15'000), "the program did not end");
    QCOMPARE(station.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.process.exitCode(), 0);
}

// The rows of the log file whose line column is or is not "Tapi".
int RowsInFile(const Station& station, bool tapi) {
    CallLogModel log;
    if (!log.load(station.data + QStringLiteral("/log2.csv")))
        return 0;
    int rows = 0;
    for (int r = 0; r < log.rowCount(); ++r)
        rows += (log.cell(r, CallLogModel::ColLine) == QLatin1String("Tapi")) == tapi;
    return rows;
}

// The rows carry the time of day: a run that crosses a minute would differ there alone.
void WaitForAFreshMinute() {
    if (QTime::currentTime().second() >= 40)
        QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime().second() < 5, 25'000);
}

} // namespace

class TestHeadlessProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void logsAsTheWindowModeDoes();
    void terminationWritesEveryFile_data();
    void terminationWritesEveryFile();
    void holdsTheDataFolderLock();
};

void TestHeadlessProgram::logsAsTheWindowModeDoes() {
    using Line = FakePhone::Line;
    const QByteArray idle = FakePhone::page({Line{1, "Idle", "", "", "", "201"}});
    FakePhone headlessPhone;
    FakePhone windowPhone;
    for (FakePhone* phone : {&headlessPhone, &windowPhone}) {
        QVERIFY(phone->start());
        phone->setPages({idle});
    }
    QTemporaryDir tmp;
    Station headless;
    Station window;
    const QByteArray common = "INTERVAL=1\r\nActive=1\r\nlijn1omschr=Balie\r\n"
                              "lijn2omschr=Kantoor\r\ntapiconnect=1\r\ntapidevice=office modem\r\n";
    Prepare(headless, tmp.path(), QStringLiteral("headless"),
            "URL=" + headlessPhone.address().toLatin1() + "\r\n" + common);
    Prepare(window, tmp.path(), QStringLiteral("window"),
            "URL=" + windowPhone.address().toLatin1() + "\r\n" + common);

    WaitForAFreshMinute();
    Start(headless, true, QStringLiteral("tapi_end_to_end.json"));
    Start(window, false, QStringLiteral("tapi_end_to_end.json"));

    // The modem's four calls first, then the phone's: the same order in both logs.
    QTRY_VERIFY_WITH_TIMEOUT(RowsInFile(headless, true) == 4 && RowsInFile(window, true) == 4,
                             30'000);
    for (FakePhone* phone : {&headlessPhone, &windowPhone}) {
        phone->addPage(FakePhone::page({Line{1, "Ringing", "Inbound", "", "0301000001", "201"}}));
        phone->addPage(idle);
        phone->addPage(FakePhone::page({Line{2, "Ringing", "Inbound", "", "0301000003", "202"}}));
        phone->addPage(idle);
    }
    QTRY_VERIFY_WITH_TIMEOUT(RowsInFile(headless, false) == 2 && RowsInFile(window, false) == 2,
                             30'000);
    End(headless, SIGTERM);
    End(window, SIGTERM);

    const QByteArray headlessLog = ReadFile(headless.data + QStringLiteral("/log2.csv"));
    QVERIFY(!headlessLog.isEmpty());
    QCOMPARE(headlessLog, ReadFile(window.data + QStringLiteral("/log2.csv")));
    // The phonebooks were written back alike too.
    QCOMPARE(ReadFile(headless.book), ReadFile(window.book));

    const QString today = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    QStringList lines = QString::fromUtf8(headless.process.readAllStandardOutput())
                            .split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    for (QString& line : lines) {
        QStringList fields = line.split(u'\t');
        QCOMPARE(fields.size(), 7);
        QCOMPARE(fields.at(0), today);
        QVERIFY(QTime::fromString(fields.at(1), QStringLiteral("hh:mm")).isValid());
        fields.removeAt(1);
        fields.removeAt(0);
        line = fields.join(u'|');
    }
    QCOMPARE(lines, (QStringList{
                        "IN|Tapi|0201000001|Eerste Beller|tapi",
                        "IN|Tapi|0201000002|Tweede|tapi",
                        "IN|Tapi|||tapi",
                        "IN|Tapi|31201000004||tapi",
                        "IN|Balie|0301000001||phone",
                        "IN|Kantoor|0301000003|Derde Beller|phone",
                    }));
}

void TestHeadlessProgram::terminationWritesEveryFile_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestHeadlessProgram::terminationWritesEveryFile() {
    QFETCH(int, signalNumber);
    QTemporaryDir tmp;
    Station station;
    Prepare(station, tmp.path(), QStringLiteral("data"), "INTERVAL=7\r\n");
    WriteFile(station.data + QStringLiteral("/log2.csv"),
              "In/Out,Inkomend,Tijd,Nummer,Naam\r\nIN,Balie,09:30,0301000003,Derde Beller\r\n");
    Start(station, true);
    const QString lock = station.data + QStringLiteral("/vorbel.lock");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 10'000);
    End(station, signalNumber);

    // config.cfg holds all keys of [Settings] with what was read kept.
    const QByteArray config = ReadFile(station.data + QStringLiteral("/config.cfg"));
    QVERIFY2(config.startsWith("[Settings]\r\nURL=\r\nINTERVAL=7\r\n"), config.constData());
    QVERIFY(config.contains("posheight=430\r\n"));
    // The phonebook is written as the window writes it: sorted by number.
    QCOMPARE(ReadFile(station.book),
             QByteArray("0201000001,Eerste Beller\r\n0301000003,Derde Beller\r\n"));
    QCOMPARE(ReadFile(station.data + QStringLiteral("/log2.csv")),
             QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam\r\nIN,Balie,09:30,0301000003,"
                        "Derde Beller\r\n"));
    QVERIFY(!QFileInfo::exists(lock));
    QVERIFY(station.process.readAllStandardOutput().isEmpty());
}

void TestHeadlessProgram::holdsTheDataFolderLock() {
    // Whichever copy holds the folder, with a window or without, a headless second copy ends at
    // once, says why and writes nothing.
    for (const bool firstHeadless : {true, false}) {
        QTemporaryDir tmp;
        Station first;
        Prepare(first, tmp.path(), QStringLiteral("data"), QByteArray());
        Start(first, firstHeadless);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(first.data + QStringLiteral("/vorbel.lock")),
                                 10'000);
        const QByteArray config = ReadFile(first.data + QStringLiteral("/config.cfg"));

        Station second;
        second.data = first.data;
        Start(second, true);
        QVERIFY(second.process.waitForFinished(15'000));
        QCOMPARE(second.process.exitCode(), 1);
        QVERIFY(second.process.readAllStandardError().contains(
            "VORBEL is already running for this folder"));
        QCOMPARE(ReadFile(first.data + QStringLiteral("/config.cfg")), config);
        QVERIFY(!QFileInfo::exists(first.data + QStringLiteral("/log2.csv")));
        End(first, SIGTERM);
    }
}

QTEST_GUILESS_MAIN(TestHeadlessProgram)
#include "test_headless_program.moc"
