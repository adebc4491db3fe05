// Polling the fake phone through the real window: calls appearing, changing number and ending
// on both phone types, failures that stop polling, the "test" timings, the replay pages, closing
// while a request waits, and a minimised window coming back with a new row.

#include "fake_phone.h"
#include "window_fixture.h"

#include "app/core/call_log_model.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <vector>

#include "app/station/page_fetcher.h"

// Each slot builds its own FakePhone and WindowFixture and drops them on return, so no slot sees
// another's state. Each *_data slot supplies the rows that the slot of the same name reads back
// with QFETCH.
class TestMainWindowPoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callOnLine_data();
    void callOnLine();
    void directionAndLineColumn_data();
    void directionAndLineColumn();
    void traceLinesShowStoredValues();
    void linesAboveCountOrSwitchedOffAreNotPolled_data();
    void linesAboveCountOrSwitchedOffAreNotPolled();
    void timerDrivesPollsWithChosenInterval();
    void intervalRunsFromTheEndOfAPollNeverShorter();
    void pastedAddressIsPolled_data();
    void pastedAddressIsPolled();
    void failedPollStopsPolling();
    void testTimings_data();
    void testTimings();
    void replayPages_data();
    void replayPages();
    void missingReplayPageFails();
    void closingWhileRequestWaits();
    void minimisedWindowRestoredOnNewRow();
};

namespace {
using Line = FakePhone::Line;

// Builds config.cfg lines, each ended by CRLF: URL from the phone's address in Latin-1, TypeTel as
// a number, Phonebook in the local 8-bit encoding. `extra` is appended as given, so it must carry
// its own CRLFs. For example, type 0 with no phonebook gives
// "URL=<host:port>\r\nTypeTel=0\r\nPhonebook=\r\n".
QByteArray settingsFor(const FakePhone& phone, int type, const QString& phonebook,
                       const QByteArray& extra = {}) {
    return "URL=" + phone.address().toLatin1() + "\r\nTypeTel=" + QByteArray::number(type) +
           "\r\nPhonebook=" + phonebook.toLocal8Bit() + "\r\n" + extra;
}

// Reads one column top to bottom so it can be compared whole against a QStringList; an empty log
// gives an empty list.
QStringList column(const CallLogModel* log, int col) {
    QStringList out;
    for (int r = 0; r < log->rowCount(); ++r)
        out << log->cell(r, col);
    return out;
}
} // namespace

// The phone serves `pages` one per poll, and rowsAfterPoll[i] is the log size after poll i. In the
// type 0 row: idle gives 0 rows, ringing gives 1, the same ringing page again stays at 1, a new
// number gives 2, and a new name alone plus the idle end stay at 2.
void TestMainWindowPoll::callOnLine_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QByteArray>>("pages");
    QTest::addColumn<QList<int>>("rowsAfterPoll");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("names");

    // Line fields as the tests use them: line number, state, call type, peer name, peer number,
    // user ID.
    const Line idle{2, "Idle", "", "", "", "202"};
    const Line ringing{2, "Ringing", "Inbound", "Jansen", "0201234567", "202"};
    const Line otherNumber{2, "Connected", "Inbound", "Jansen", "0209999999", "202"};
    const Line otherName{2, "Connected", "Inbound", "Pietersen", "0209999999", "202"};
    const Line ended{2, "Idle", "", "", "", "202"};
    QTest::newRow("type 0: the peer phone is the number, a new name alone adds nothing")
        << 0 << QList<QByteArray>{FakePhone::page({idle}),      FakePhone::page({ringing}),
                                  FakePhone::page({ringing}),   FakePhone::page({otherNumber}),
                                  FakePhone::page({otherName}), FakePhone::page({ended})}
        << QList<int>{0, 1, 1, 2, 2, 2}
        << QStringList{"0201234567", "0209999999"}
        // Not in the phonebook: the peer name the phone shows.
        << QStringList{"Bakker", "Jansen"};

    // For type 1 the number shown comes from the peer-name field. A change in the peer number
    // field alone still adds a row, so the third row repeats "0209999999" and the count goes 1, 2,
    // 3.
    const Line ringing1{2, "Ringing", "Inbound", "0201234567", "0201234567", "202"};
    const Line otherNumber1{2, "Connected", "Inbound", "0209999999", "0201234567", "202"};
    const Line otherPhone1{2, "Connected", "Inbound", "0209999999", "0208888888", "202"};
    QTest::newRow("type 1: the peer name is the number and its change adds a row")
        << 1 << QList<QByteArray>{FakePhone::page({idle}),        FakePhone::page({ringing1}),
                                  FakePhone::page({ringing1}),    FakePhone::page({otherNumber1}),
                                  FakePhone::page({otherPhone1}), FakePhone::page({ended})}
        << QList<int>{0, 1, 1, 2, 3, 3} << QStringList{"0201234567", "0209999999", "0209999999"}
        << QStringList{"Bakker", "", ""};
}

// Polls are driven by calling Timer1Timer directly, so no timer interval is waited for and each
// call is exactly one request.
void TestMainWindowPoll::callOnLine() {
    QFETCH(int, type);
    QFETCH(QList<QByteArray>, pages);
    QFETCH(QList<int>, rowsAfterPoll);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, names);

    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages(pages);
    WindowFixture f;
    const QString book = f.dataPath(QStringLiteral("telefoon.csv"));
    f.writeFile(book, "0201234567,Bakker\r\n0612345678,Mobiel Jan\r\n");
    f.writeSettings(settingsFor(phone, type, book, "lijn2omschr=Verkoop\r\n"));
    TForm1* form = f.createShown();
    // The tester checks the model's signals and consistency on every row the polls insert, and
    // fails the test if they break.
    QAbstractItemModelTester tester(form->logModel());

    // The status pane must stay empty after every poll; otherwise its text is shown as the failure
    // message.
    for (int i = 0; i < pages.size(); ++i) {
        form->Timer1Timer();
        QCOMPARE(form->logModel()->rowCount(), rowsAfterPoll.at(i));
        QVERIFY2(f.find<QLabel>("RzStatusPane2")->text().isEmpty(),
                 qPrintable(f.find<QLabel>("RzStatusPane2")->text()));
    }
    // One request per poll: a repeated page must not cause extra fetches.
    QCOMPARE(phone.requestCount(), pages.size());
    const CallLogModel* log = form->logModel();
    QCOMPARE(column(log, CallLogModel::ColNumber), numbers);
    QCOMPARE(column(log, CallLogModel::ColName), names);
    QCOMPARE(log->cell(0, CallLogModel::ColDirection), QStringLiteral("IN"));
    QCOMPARE(log->cell(0, CallLogModel::ColLine), QStringLiteral("Verkoop"));
    // 24-hour HH:MM: "09:05" and "23:59" match, while "24:00" and "9:05" do not.
    const QRegularExpression hhnn(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    QVERIFY(hhnn.match(log->cell(0, CallLogModel::ColTime)).hasMatch());
    // The newest row is selected.
    QCOMPARE(f.find<QTableView>("DGrid")->currentIndex().row(), log->rowCount() - 1);
}

// The call type is matched regardless of case and surrounding blanks: " Inbound " counts as IN.
// The description is trimmed, and when it is blank the user ID is used instead. OUT leaves the
// line column empty, and an unknown type leaves both columns empty.
void TestMainWindowPoll::directionAndLineColumn_data() {
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("userId");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("line");
    QTest::newRow("inbound, description trimmed")
        << QByteArray("inbound") << QByteArray("  Balie ") << QByteArray("301") << "IN"
        << "Balie";
    QTest::newRow("inbound, blank description: user ID")
        << QByteArray(" Inbound ") << QByteArray("   ") << QByteArray("301") << "IN"
        << "301";
    QTest::newRow("outbound: line column empty")
        << QByteArray("OUTBOUND") << QByteArray("Balie") << QByteArray("301") << "OUT"
        << "";
    QTest::newRow("other type: no direction")
        << QByteArray("Forwarded") << QByteArray("Balie") << QByteArray("301") << ""
        << "";
}

void TestMainWindowPoll::directionAndLineColumn() {
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, userId);
    QFETCH(QString, direction);
    QFETCH(QString, line);
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages({FakePhone::page({Line{3, "Ringing", type, "", "0101112222", userId}})});
    WindowFixture f;
    f.writeSettings(settingsFor(phone, 0, {}, "lijn3omschr=" + description + "\r\n"));
    TForm1* form = f.createShown();
    form->Timer1Timer();
    QCOMPARE(form->logModel()->rowCount(), 1);
    QCOMPARE(form->logModel()->cell(0, CallLogModel::ColDirection), direction);
    QCOMPARE(form->logModel()->cell(0, CallLogModel::ColLine), line);
    QCOMPARE(form->logModel()->cell(0, CallLogModel::ColNumber), QStringLiteral("0101112222"));
}

// The same page is polled twice, and the trace gets one entry per line per poll.
void TestMainWindowPoll::traceLinesShowStoredValues() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages(
        {FakePhone::page({Line{1, "Ringing", " inbound ", "Jansen", "0201234567", "201"}})});
    WindowFixture f;
    f.writeSettings(settingsFor(phone, 0, {}));
    TForm1* form = f.createShown();
    form->Timer1Timer();
    form->Timer1Timer();
    auto* trace = f.find<QListWidget>("RzTabbedListBox1");
    QVERIFY(!trace->isVisible()); // filled even without "test"
    QCOMPARE(trace->count(), 8);  // 4 lines, 2 polls
    QCOMPARE(trace->currentRow(), 7);
    // Type 0 never stores the name; lines absent from the page show the markers.
    QCOMPARE(trace->item(4)->text(), QStringLiteral("0\tline1\tRinging\t\t0201234567\tINBOUND"));
    QCOMPARE(trace->item(5)->text(), QStringLiteral("0\tline2\t\t\t  \t"));
    QCOMPARE(form->lineState().CurUserId[1].text(), QStringLiteral("201"));
    QCOMPARE(form->lineState().CurUserId[2].text(), QStringLiteral("  "));
}

void TestMainWindowPoll::linesAboveCountOrSwitchedOffAreNotPolled_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("rows");
    QTest::newRow("4 lijnen: line 6 not polled") << QByteArray("Lijnen=0\r\n") << 0;
    QTest::newRow("8 lijnen: line 6 polled") << QByteArray("Lijnen=1\r\n") << 1;
    QTest::newRow("8 lijnen, line 6 off") << QByteArray("Lijnen=1\r\nlijn6=0\r\n") << 0;
    QTest::newRow("no line count chosen: 4") << QByteArray("Lijnen=9\r\n") << 0;
}

void TestMainWindowPoll::linesAboveCountOrSwitchedOffAreNotPolled() {
    QFETCH(QByteArray, settings);
    QFETCH(int, rows);
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages({FakePhone::page({Line{6, "Ringing", "Inbound", "", "0201234567", "206"}})});
    WindowFixture f;
    f.writeSettings(settingsFor(phone, 0, {}, settings));
    TForm1* form = f.createShown();
    form->Timer1Timer();
    QCOMPARE(form->logModel()->rowCount(), rows);
    QCOMPARE(form->lineState().CurType[6].text(), rows ? QStringLiteral("INBOUND") : QString());
}

// Active=1 starts the timer when the window is shown, and INTERVAL=1 means seconds, so the timer
// interval is 1000 ms.
void TestMainWindowPoll::timerDrivesPollsWithChosenInterval() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages({FakePhone::page({Line{1, "Idle", "", "", "", "201"}})});
    WindowFixture f;
    f.writeSettings(settingsFor(phone, 0, {}, "Active=1\r\nINTERVAL=1\r\n"));
    TForm1* form = f.createShown();
    auto* timer = f.find<QTimer>("Timer1");
    QVERIFY(timer->isActive());
    QSignalSpy polls(form, &TForm1::pollFinished);
    // 3 s is enough for one tick of a 1 s interval plus the local request.
    QVERIFY(polls.wait(3000));
    QCOMPARE(phone.requestCount(), 1);
    QCOMPARE(form->pollCount(), 1);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // A changed interval applies at the end of the next tick.
    f.find<QSpinBox>("RzSpinEdit1")->setValue(3);
    // The tick already armed at 1 s still fires within the wait; only when it ends is the 3 s
    // interval used.
    QVERIFY(polls.wait(3000));
    QCOMPARE(timer->interval(), 3000);
    // Unchecking the box stops polling at once.
    f.find<QCheckBox>("RzCheckBox1")->click();
    QVERIFY(!timer->isActive());
}

// starts[i] is when the phone saw request i and ends[i] is when poll i finished, both on one clock
// started before the window exists.
void TestMainWindowPoll::intervalRunsFromTheEndOfAPollNeverShorter() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages({FakePhone::page({Line{1, "Idle", "", "", "", "201"}})});
    WindowFixture f;
    f.writeSettings(settingsFor(phone, 0, {}, "Active=1\r\nINTERVAL=1\r\n"));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    QList<qint64> ends;
    // Connected before the window is shown, so the very first request is recorded as starts[0].
    connect(&phone, &FakePhone::requestReceived, &phone, [&] { starts << clock.elapsed(); });
    TForm1* form = f.createShown();
    connect(form, &TForm1::pollFinished, form, [&] { ends << clock.elapsed(); });
    // A coarse timer may fire up to 5% before its time; this one may not.
    QCOMPARE(f.find<QTimer>("Timer1")->timerType(), Qt::PreciseTimer);
    // Up to 15 s to collect four requests at a 1 s interval.
    QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 4, 15'000);
    // Each poll starts a whole interval after the previous one ended (the request is seen by
    // the phone a little after the poll started; a millisecond is left for rounding).
    for (qsizetype i = 1; i < starts.size() && i <= ends.size(); ++i) {
        // For example, a poll that ended at 1200 ms followed by a request seen at 2203 ms gives a
        // pause of 1003, which passes.
        const qint64 pause = starts.at(i) - ends.at(i - 1);
        QVERIFY2(pause >= 999, qPrintable(QStringLiteral("poll %1 after %2 ms").arg(i).arg(pause)));
    }
}

// Each form is cleaned down to host:port; none of them contains the path that is requested.
void TestMainWindowPoll::pastedAddressIsPolled_data() {
    QTest::addColumn<QString>("pasted"); // %1: the phone's host:port
    QTest::newRow("URL with a trailing slash") << QStringLiteral("http://%1/");
    QTest::newRow("the page's whole URL") << QStringLiteral("HTTP://%1/admin/spacfg.xml");
    QTest::newRow("blanks around") << QStringLiteral("  %1  ");
}

void TestMainWindowPoll::pastedAddressIsPolled() {
    QFETCH(QString, pasted);
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages({FakePhone::page({Line{1, "Ringing", "Inbound", "", "0301234567", "201"}})});
    const QString typed = pasted.arg(phone.address());
    WindowFixture f;
    // The pasted text goes into config.cfg uncleaned, so cleaning must also happen when the
    // settings are read.
    f.writeSettings("URL=" + typed.toLatin1() + "\r\n");
    TForm1* form = f.createShown();
    auto* field = f.find<QLineEdit>("RzEdit1");
    // Read from config.cfg: shown as the address it stands for.
    QCOMPARE(field->text(), phone.address());
    form->Timer1Timer();
    QCOMPARE(f.find<QLabel>("RzStatusPane2")->text(), QString());
    QCOMPARE(phone.requestCount(), 1);
    // The page path is always /admin/spacfg.xml, whatever path was pasted.
    QVERIFY(phone.lastRequest().startsWith("GET /admin/spacfg.xml HTTP/1.1\r\n"));
    QCOMPARE(form->logModel()->rowCount(), 1);

    // Pasted into the field: cleaned when the field is left, and polled before that too.
    field->setText(typed);
    form->Timer1Timer();
    QCOMPARE(f.find<QLabel>("RzStatusPane2")->text(), QString());
    QCOMPARE(phone.requestCount(), 2);
    Q_EMIT field->editingFinished();
    QCOMPARE(field->text(), phone.address());
    // Destroying the window writes config.cfg, and the stored URL must be the cleaned host:port
    // between CRLFs.
    f.destroy();
    QVERIFY(WindowFixture::readFile(f.dataPath(QStringLiteral("config.cfg")))
                .contains("\r\nURL=" + phone.address().toLatin1() + "\r\n"));
}

// Every kind of failure at once, so that the one wait that shows nothing polls again is spent
// once for all of them.
void TestMainWindowPoll::failedPollStopsPolling() {
    // `kind` chooses how the phone misbehaves; `message` is the expected start of the status pane
    // text.
    struct Case {
        const char* kind;
        const char* message;
    };
    const Case cases[] = {
        {"404", "Error:HTTP/1.1 404 Not Found"},
        {"500", "Error:HTTP/1.1 500 Internal Server Error"},
        {"refused", "Error:"},
        {"stall", "Error:Read timed out after 300 ms"},
        {"address", "Error:"},
    };
    // Each Run keeps its phone, window and spy alive until the shared wait below. They sit behind
    // unique_ptr so that growth of the vector moves only the pointers, never the objects the spy
    // and window refer to. `what` points into `cases`, which outlives `runs`.
    struct Run {
        const Case* what = nullptr;
        std::unique_ptr<FakePhone> phone = std::make_unique<FakePhone>();
        std::unique_ptr<WindowFixture> fixture;
        std::unique_ptr<QSignalSpy> polls;
    };
    std::vector<Run> runs;
    for (const Case& c : cases) {
        Run& run = runs.emplace_back();
        run.what = &c;
        const QByteArray kind(c.kind);
        FakePhone& phone = *run.phone;
        QVERIFY(phone.start());
        QByteArray url = phone.address().toLatin1();
        if (kind == "404")
            phone.setStatus(404, "Not Found");
        else if (kind == "500")
            phone.setStatus(500, "Internal Server Error");
        else if (kind == "stall")
            phone.setMode(FakePhone::Mode::Stall);
        else if (kind == "address")
            url = "bad host name with blanks";
        else if (kind == "refused") {
            // The probe frees its port when this block ends, before the window is created, so by
            // poll time nothing is expected to listen there.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            url = "127.0.0.1:" + QByteArray::number(probe.serverPort());
        }
        run.fixture = std::make_unique<WindowFixture>();
        WindowFixture& f = *run.fixture;
        // "Opnieuw proberen" off: the first failure stops polling for good.
        f.writeSettings("URL=" + url +
                        "\r\nActive=1\r\nINTERVAL=1\r\n[Opties]\r\nopnieuwproberen=0\r\n");
        // Created but not yet shown so that the 300 ms timeout is set before the first poll
        // starts. The stall case then reports "Read timed out after 300 ms".
        TForm1* form = f.create();
        form->pageFetcher()->setTimeoutMs(300);
        form->show();
        run.polls = std::make_unique<QSignalSpy>(form, &TForm1::pollFinished);
        // 5 s covers the 1 s interval plus the 300 ms timeout of the stall case.
        QVERIFY2(run.polls->wait(5000), c.kind);

        const QString pane = f.find<QLabel>("RzStatusPane2")->text();
        QVERIFY2(pane.startsWith(QLatin1String(c.message)), qPrintable(pane));
        QVERIFY2(pane.size() > 6, c.kind);
        QVERIFY2(!f.find<QCheckBox>("RzCheckBox1")->isChecked(), c.kind);
        QVERIFY2(!f.find<QTimer>("Timer1")->isActive(), c.kind);
    }

    // 1.5 s is more than one 1 s interval, so a timer left running would have polled again.
    QTest::qWait(1500); // none of them polls again: stopped for good
    for (Run& run : runs) {
        // Exactly one poll per run: the failure that unchecked the box was the last poll.
        QVERIFY2(run.polls->count() == 1, run.what->kind);
        // Checking the box again polls again after the last set interval.
        run.phone->setStatus(0, {});
        run.phone->setMode(FakePhone::Mode::Serve);
        run.fixture->find<QCheckBox>("RzCheckBox1")->click();
        auto* timer = run.fixture->find<QTimer>("Timer1");
        QVERIFY2(timer->isActive(), run.what->kind);
        QCOMPARE(timer->interval(), 1000);
    }
}

// A good poll shows fetch and processing times. A failed poll shows only the processing part, with
// a leading blank before "Verwerken".
void TestMainWindowPoll::testTimings_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("good poll") << false << "^Opvragen: \\d+ ms Verwerken: \\d+ ms$";
    QTest::newRow("failed poll") << true << "^ Verwerken: \\d+ ms$";
}

void TestMainWindowPoll::testTimings() {
    QFETCH(bool, fails);
    QFETCH(QString, pattern);
    FakePhone phone;
    QVERIFY(phone.start());
    if (fails)
        phone.setStatus(404, "Not Found");
    phone.setPages({FakePhone::page({Line{1, "Idle", "", "", "", "201"}})});
    WindowFixture f;
    f.writeSettings(settingsFor(phone, 0, {}, "Active=1\r\n[Opties]\r\nopnieuwproberen=0\r\n"));
    // The "Test" argument turns on the timings in the status pane.
    TForm1* form = f.createShown({QStringLiteral("Test")});
    form->Timer1Timer();
    const QString pane = f.find<QLabel>("RzStatusPane2")->text();
    QVERIFY2(QRegularExpression(pattern).match(pane).hasMatch(), qPrintable(pane));
    // With opnieuwproberen=0 a failed poll also unchecks the Active box.
    QCOMPARE(f.find<QCheckBox>("RzCheckBox1")->isChecked(), !fails);
}

// With "moi" each poll takes the next sample page instead of asking the phone, and the row counts
// per poll differ between the two phone types.
void TestMainWindowPoll::replayPages_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("rowsAfterPoll");
    QTest::addColumn<QStringList>("directions");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("type 0") << 0 << QList<int>{1, 2, 2, 3} << QStringList{"IN", "OUT", "IN"}
                            << QStringList{"0201234567", "0307654321", "0201234567"};
    QTest::newRow("type 1") << 1 << QList<int>{0, 1, 2, 2} << QStringList{"IN", "OUT"}
                            << QStringList{"0612345678", "0104445566"};
}

void TestMainWindowPoll::replayPages() {
    QFETCH(int, type);
    QFETCH(QList<int>, rowsAfterPoll);
    QFETCH(QStringList, directions);
    QFETCH(QStringList, numbers);
    WindowFixture f;
    f.writeSettings("TypeTel=" + QByteArray::number(type) + "\r\nURL=127.0.0.1:1\r\n");
    // The "moi" argument selects replay from the samples folder, which is set before show() so the
    // first poll already reads it.
    TForm1* form = f.create({QStringLiteral("moi")});
    form->setSamplesFolder(qEnvironmentVariable("VORBEL_SOURCE_DIR") +
                           QStringLiteral("/samples/moi"));
    form->show();
    QList<int> pollCounts;
    for (int expected : rowsAfterPoll) {
        form->Timer1Timer();
        pollCounts << form->pollCount();
        QVERIFY2(f.find<QLabel>("RzStatusPane2")->text().isEmpty(),
                 qPrintable(f.find<QLabel>("RzStatusPane2")->text()));
        QCOMPARE(form->logModel()->rowCount(), expected);
    }
    // The poll count runs 1, 2, 3 and then restarts at 1 on the fourth poll.
    QCOMPARE(pollCounts, (QList<int>{1, 2, 3, 1}));
    QCOMPARE(column(form->logModel(), CallLogModel::ColDirection), directions);
    QCOMPARE(column(form->logModel(), CallLogModel::ColNumber), numbers);
    // The trace carries the sample number.
    auto* trace = f.find<QListWidget>("RzTabbedListBox1");
    QVERIFY(trace->item(0)->text().startsWith(QStringLiteral("1\tline1\t")));
    QVERIFY(trace->currentItem()->text().startsWith(QStringLiteral("1\tline4\t")));
}

// An unreadable samples folder must fail like a broken phone: an error naming the missing sample
// file, and polling switched off.
void TestMainWindowPoll::missingReplayPageFails() {
    WindowFixture f;
    f.writeSettings("Active=1\r\n");
    TForm1* form = f.create({QStringLiteral("moi")});
    form->setSamplesFolder(f.dataPath(QStringLiteral("no such folder")));
    form->show();
    form->Timer1Timer();
    const QString pane = f.find<QLabel>("RzStatusPane2")->text();
    QVERIFY2(pane.startsWith(QStringLiteral("Error:Cannot open file")), qPrintable(pane));
    QVERIFY(pane.contains(QStringLiteral("spa504g_inbellen.txt")));
    QVERIFY(!f.find<QCheckBox>("RzCheckBox1")->isChecked());
}

// A 20 s timeout keeps the stalled request open, so only the close can end the poll.
void TestMainWindowPoll::closingWhileRequestWaits() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setMode(FakePhone::Mode::Stall);
    WindowFixture f;
    f.writeSettings(settingsFor(phone, 0, {}, "Active=1\r\nINTERVAL=1\r\n"));
    TForm1* form = f.create();
    form->pageFetcher()->setTimeoutMs(20'000);
    form->show();
    QSignalSpy polls(form, &TForm1::pollFinished);
    // The window closes while the poll waits for the phone's answer.
    bool pollingAtClose = false;
    // The close happens from inside the phone's request handler, while the window still reports
    // the poll as running.
    connect(&phone, &FakePhone::requestReceived, form, [&] {
        pollingAtClose = form->isPolling();
        form->close();
    });
    // Even an abandoned poll emits pollFinished, exactly once.
    QVERIFY(polls.wait(5000));
    QVERIFY(pollingAtClose);
    QCOMPARE(phone.requestCount(), 1);
    QCOMPARE(polls.count(), 1);
    auto* timer = f.find<QTimer>("Timer1");
    QVERIFY(!timer->isActive());
    // The abandoned request is no failure of the phone: polling stays on for the next start.
    QVERIFY(f.find<QCheckBox>("RzCheckBox1")->isChecked());
    // After the close no timer is left to send a second request.
    QTest::qWait(1500);
    QCOMPARE(phone.requestCount(), 1);
    QVERIFY(!timer->isActive());
}

// The first page is idle and the second rings, so only the second poll adds a row.
void TestMainWindowPoll::minimisedWindowRestoredOnNewRow() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages({FakePhone::page({Line{1, "Idle", "", "", "", "201"}}),
                    FakePhone::page({Line{1, "Ringing", "Inbound", "", "0201234567", "201"}})});
    WindowFixture f;
    f.writeSettings(settingsFor(phone, 0, {}));
    TForm1* form = f.createShown();
    form->showMinimized();
    QVERIFY(form->isMinimized());
    // A poll that adds no row must not bring the window back.
    form->Timer1Timer(); // no row: stays minimised
    QVERIFY(form->isMinimized());
    QSignalSpy rows(form, &TForm1::logRowAdded);
    form->Timer1Timer();
    QCOMPARE(rows.count(), 1);
    QVERIFY(!form->isMinimized());
    QVERIFY(form->isVisible());
}

// Generates main() for this test class; the moc include is needed because a Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestMainWindowPoll)
#include "test_main_window_poll.moc"
