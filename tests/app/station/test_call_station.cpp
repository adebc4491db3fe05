// The call station on its own, in a program that links no window toolkit: both call sources log
// their rows (a fake phone on 127.0.0.1, the simulator's modem through the real telephony
// layer), each own row is announced once with its source, a received call is logged and saved
// but not announced, message boxes reach the dialog interface, and the files are written back.

#include "tests/support/simulator_scenario.h"

#include "fake_phone.h"

#include "app/core/call_log_model.h"
#include "app/core/dialog_service.h"
#include "app/core/log_autosave.h"
#include "app/core/phonebook_model.h"
#include "app/core/stderr_dialog_service.h"
#include "app/station/call_station.h"
#include "app/station/phone_poller.h"
#include "app/station/tapi_source.h"

#include "app/core/retry_schedule.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Stands in for the dialogs by recording every text it is shown. It answers every question with no
// and every file dialog with an empty name, so a test can check afterwards that nothing was shown.
class RecordedDialogs final : public DialogService {
public:
    QStringList texts;
    bool question(QWidget*, const QString&, const QString& text) override {
        texts << text;
        return false;
    }
    void information(QWidget*, const QString&, const QString& text) override { texts << text; }
    void error(QWidget*, const QString&, const QString& text) override { texts << text; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return {};
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return {};
    }
};

// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly empties any existing file first. A failed QVERIFY here returns only from
// this helper.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Holds one announced row: the four row fields the test compares plus the source passed with
// callLogged. The defaulted == compares all five.
struct Logged {
    QString direction, line, number, name, source;
    friend bool operator==(const Logged&, const Logged&) = default;
};

// Joins each row's fields with '|' and the rows with newlines, so a failing QCOMPARE prints
// readable text.
QString Describe(const QList<Logged>& rows) {
    QStringList out;
    for (const Logged& r : rows)
        out << QStringList{r.direction, r.line, r.number, r.name, r.source}.join(u'|');
    return out.join(u'\n');
}

} // namespace

class TestCallStation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noWindowToolkitInTheProcess();
    void bothSourcesLogAndAnnounceTheirRows();
    void receivedCallIsLoggedButNotAnnounced();
    void openingFailureGoesToTheDialogs();
    void stderrDialogsAnswerTheDefault();
};

void TestCallStation::noWindowToolkitInTheProcess() {
    // The station is meant for a program without a display: nothing of the window toolkit is
    // loaded, even after a station has run.
    QTemporaryDir tmp;
    {
        // The station lives in this block, so the library check below runs after it has started,
        // saved its files and been destroyed.
        CallStation station(std::make_shared<RecordedDialogs>(), {}, tmp.path());
        station.start();
        simtest::Settle(50);
        station.saveFiles();
    }
    // On Linux, /proc/self/maps lists every file mapped into this process. An empty read would let
    // the two checks below pass without meaning anything, hence the check that it is not empty.
    const QByteArray maps = ReadFile(QStringLiteral("/proc/self/maps"));
    QVERIFY(!maps.isEmpty());
    QVERIFY(!maps.contains("libQt6Widgets"));
    QVERIFY(!maps.contains("libQt6Gui"));
}

void TestCallStation::bothSourcesLogAndAnnounceTheirRows() {
    using Line = FakePhone::Line;
    FakePhone phone;
    QVERIFY(phone.start());
    const QByteArray idle = FakePhone::page({Line{1, "Idle", "", "", "", "201"}});
    phone.setPages(
        {idle, FakePhone::page({Line{1, "Ringing", "Inbound", "", "0301000003", "201"}}), idle});
    // The scenario drives the simulated modem through the telephony layer. Its calls give the four
    // "tapi" rows expected below.
    simtest::UseScenario(QStringLiteral("tests/app/window/scenarios"),
                         QStringLiteral("tapi_end_to_end.json"));

    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    const QString book = tmp.filePath(QStringLiteral("boek.csv"));
    // The phonebook is written out of number order, and the last check requires it back sorted by
    // number.
    WriteFile(book, "0301000003,Derde Beller\r\n0201000001,Eerste Beller\r\n");
    WriteFile(data + QStringLiteral("/config.cfg"),
              "[Settings]\r\nURL=" + phone.address().toLatin1() +
                  "\r\nINTERVAL=1\r\nActive=1\r\n"
                  "Phonebook=" +
                  book.toLocal8Bit() +
                  "\r\nlijn1omschr=Balie\r\n"
                  "tapiconnect=1\r\ntapidevice=office modem\r\n");

    QList<Logged> logged;
    {
        auto dialogs = std::make_shared<RecordedDialogs>();
        CallStation station(dialogs, {}, data);
        // The tester checks the log model against the item model rules for as long as the station
        // runs.
        QAbstractItemModelTester tester(station.logModel());
        QSignalSpy restores(&station, &CallStation::restoreRequested);
        connect(&station, &CallStation::callLogged, this,
                [&logged, &station](const LogRow& row, const QString& source) {
                    // Announced once the row is in the model.
                    const CallLogModel* log = station.logModel();
                    // When callLogged fires, the model's last row must already hold the announced
                    // number, so the row is inserted before the signal.
                    QCOMPARE(log->cell(log->rowCount() - 1, CallLogModel::ColNumber), row.number);
                    logged.append({row.direction, row.line, row.number, row.name, source});
                });
        station.start();
        QCOMPARE(station.dataFolder(), data + QLatin1Char('/'));
        // At least five rows, four from the modem and one from the phone, within 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(logged.size() >= 5, 20'000);
        // Each announced row also asks once for a restore.
        QCOMPARE(restores.size(), logged.size());
        QVERIFY2(dialogs->texts.isEmpty(), qPrintable(dialogs->texts.join(u'\n')));
        // The autosave has the rows in the file while the station runs.
        QTRY_VERIFY_WITH_TIMEOUT(!station.logAutosave()->isPending(), 10'000);
        CallLogModel file;
        // A separate model loading log2.csv shows the autosave wrote every row the station's model
        // holds.
        QVERIFY(file.load(data + QStringLiteral("/log2.csv")));
        QCOMPARE(file.rowCount(), station.logModel()->rowCount());
        // saveFiles must give an empty result while the station is still running.
        QVERIFY(station.saveFiles().isEmpty());
    }
    QList<Logged> tapi;
    QList<Logged> own;
    // Splits the rows by source while keeping each group's order, so the checks do not depend on
    // how the two sources' rows interleave.
    for (const Logged& row : std::as_const(logged))
        (row.source == QLatin1String("tapi") ? tapi : own).append(row);
    QCOMPARE(Describe(tapi), Describe({
                                 {"IN", "Tapi", "0201000001", "Eerste Beller", "tapi"},
                                 {"IN", "Tapi", "0201000002", "Tweede", "tapi"},
                                 {"IN", "Tapi", "", "", "tapi"},
                                 {"IN", "Tapi", "31201000004", "", "tapi"},
                             }));
    QCOMPARE(Describe(own), Describe({{"IN", "Balie", "0301000003", "Derde Beller", "phone"}}));
    // config.cfg written back whole: all keys of [Settings], the source still on.
    const QByteArray config = ReadFile(data + QStringLiteral("/config.cfg"));
    // Neither tapideviceid nor posheight was in the written config, so finding them shows the
    // whole [Settings] section was written back.
    QVERIFY(config.contains("tapideviceid="));
    QVERIFY(config.contains("posheight=430"));
    QVERIFY(config.contains("Active=1"));
    QCOMPARE(ReadFile(book), QByteArray("0201000001,Eerste Beller\r\n0301000003,Derde Beller\r\n"));
}

void TestCallStation::receivedCallIsLoggedButNotAnnounced() {
    QTemporaryDir tmp;
    WriteFile(tmp.filePath(QStringLiteral("boek.csv")), "0612345678,Jansen\r\n");
    WriteFile(tmp.filePath(QStringLiteral("config.cfg")),
              "[Settings]\r\nPhonebook=" + tmp.filePath(QStringLiteral("boek.csv")).toLocal8Bit() +
                  "\r\n");
    CallStation station(std::make_shared<RecordedDialogs>(), {}, tmp.path());
    station.start();
    // The spies are made after start, so they count only what the two calls below cause.
    QSignalSpy announced(&station, &CallStation::callLogged);
    QSignalSpy restores(&station, &CallStation::restoreRequested);
    QSignalSpy added(&station, &CallStation::logRowAdded);

    LogRow row{QStringLiteral("IN"),
               QStringLiteral("kantoor-2"),
               QStringLiteral("10:15"),
               QStringLiteral("0612345678"),
               QString(),
               QStringLiteral("12-12-2026")};
    // A received call asks for a restore and adds a log row, but is not announced through
    // callLogged.
    station.addReceivedCall(row);
    QCOMPARE(restores.size(), 1);
    QCOMPARE(added.size(), 1);
    QCOMPARE(announced.size(), 0);
    const CallLogModel* log = station.logModel();
    QCOMPARE(log->rowCount(), 1);
    QCOMPARE(log->cell(0, CallLogModel::ColLine), QStringLiteral("kantoor-2"));
    // The phonebook of this station names the caller.
    QCOMPARE(log->cell(0, CallLogModel::ColName), QStringLiteral("Jansen"));

    // An own row is announced, the received one stays unannounced.
    station.addLogRow(row, QStringLiteral("phone"));
    // The same row given with a source is announced and asks for a restore a second time.
    QCOMPARE(announced.size(), 1);
    QCOMPARE(restores.size(), 2);

    QTRY_VERIFY_WITH_TIMEOUT(!station.logAutosave()->isPending(), 10'000);
    // The autosaved file holds both rows with line kantoor-2, the received one included.
    QCOMPARE(ReadFile(tmp.filePath(QStringLiteral("log2.csv"))).count("kantoor-2"), 2);
}

void TestCallStation::openingFailureGoesToTheDialogs() {
    // A data modem that lists voice it cannot carry: the message goes to the dialogs, the
    // status says it in words and the device is tried again.
    simtest::UseScenario(QStringLiteral("tests/app/window/scenarios"),
                         QStringLiteral("tapi_voice_claiming_modem.json"));
    QTemporaryDir tmp;
    WriteFile(tmp.filePath(QStringLiteral("config.cfg")),
              "[Settings]\r\ntapiconnect=1\r\ntapidevice=data modem\r\n");
    auto dialogs = std::make_shared<RecordedDialogs>();
    CallStation station(dialogs, {}, tmp.path());
    QSignalSpy status(&station, &CallStation::statusText);
    station.start();
    // The single dialog text, naming the device, is already there when start returns, with no
    // waiting in between.
    QCOMPARE(dialogs->texts.size(), 1);
    QVERIFY2(dialogs->texts.constFirst().contains(QStringLiteral("(Data Modem) DATA modem")),
             qPrintable(dialogs->texts.constFirst()));
    QVERIFY(!status.isEmpty());
    // The last status text sent carries the reason in words.
    QCOMPARE(status.constLast().constFirst().toString(),
             QStringLiteral("Lijnapparaat zonder spraak"));
    // The retry timer must be running so the device is opened again later.
    QVERIFY(station.tapi()->tapiRetry()->isActive());
}

void TestCallStation::stderrDialogsAnswerTheDefault() {
    StderrDialogService dialogs;
    // Questions are answered with no, and file dialogs with an empty name.
    QVERIFY(!dialogs.question(nullptr, QStringLiteral("Confirm"), QStringLiteral("Delete?")));
    QVERIFY(dialogs.getOpenFileName(nullptr, QStringLiteral("Open"), {}, {}, {}).isEmpty());
    // line() puts "VORBEL: " and the title in front and turns the newline inside the text into a
    // space.
    QCOMPARE(StderrDialogService::line(QStringLiteral("Error"),
                                       QStringLiteral("Error opening line device: x\nscenario")),
             QStringLiteral("VORBEL: Error: Error opening line device: x scenario"));
}

QTEST_GUILESS_MAIN(TestCallStation)
#include "test_call_station.moc"
