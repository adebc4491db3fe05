// The window's files and the buttons that change the log and the phonebook: what destruction
// writes (also when the settings cannot be written), "Wis Log...", "Toevoegen",
// "Verwijderen...", choosing a phonebook file, the log saved shortly after each change, paths
// that are no regular file, and folders that cannot be written.

#include "window_fixture.h"

#include "tests/support/write_protection.h"

#include "app/core/call_log_model.h"
#include "app/core/phonebook_model.h"
#include "app/core/settings.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

// Each test slot builds its own WindowFixture with its own data folder, so files written by one
// test are never seen by another.
class TestMainWindowFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void destructionWritesAllThreeFiles();
    void failingSettingsWriteStillWritesLogAndPhonebook();
    void logAndPhonebookSurviveARestart();
    void nonFilesAreLeftAlone_data();
    void nonFilesAreLeftAlone();
    void unreadableFilesAreSetAsideNotOverwritten();
    void emptyFilesAreReadAsEmpty();
    void writableFilesInAnUnwritableFolderAreSaved();
    void unwritableDataFolderIsShownAndCaughtUp();
    void logNotSavedAtTheEndIsToldToTheUser();
    void logSavedShortlyAfterANewRow();
    void wisLog_data();
    void wisLog();
    void wisLogPausesAndResumesPolling();
    void wisLogRightAfterStartUp();
    void toevoegenTakesTheLastNumber_data();
    void toevoegenTakesTheLastNumber();
    void toevoegenOfAKnownNumberOffersItsName_data();
    void toevoegenOfAKnownNumberOffersItsName();
    void choosingANewPhonebookFile();
    void verwijderenAsksFirst_data();
    void verwijderenAsksFirst();
    void choosingAPhonebookFile_data();
    void choosingAPhonebookFile();
};

namespace {
// Builds a call-log row with fixed first three fields and the given number; the two trailing
// fields are left empty, and logAndPhonebookSurviveARestart shows the name being filled in from
// the phonebook.
LogRow row(const QString& number) {
    return LogRow{
        QStringLiteral("IN"), QStringLiteral("Balie"), QStringLiteral("09:15"), number, {}, {}};
}

// Collects, in order, the key before '=' on each line of the first section, stopping at the next
// '[' once a key has been seen. For "[Settings]\r\nURL=x\r\n[Opties]\r\nA=1" the result is
// ["URL"]; lines without '=' or starting with it are skipped, and the '\r' left by splitting on
// '\n' falls after the key.
QStringList settingsKeysInFile(const QByteArray& bytes) {
    QStringList keys;
    for (const QByteArray& line : bytes.split('\n')) {
        // The keys of [Settings] only; other sections ([Opties]) follow it.
        if (line.startsWith('[') && !keys.isEmpty())
            break;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            keys << QString::fromLatin1(line.left(eq));
    }
    return keys;
}
} // namespace

// Destroying the window must write config.cfg, log2.csv and the chosen phonebook, even for a
// phonebook file that did not exist before.
void TestMainWindowFiles::destructionWritesAllThreeFiles() {
    WindowFixture f;
    const QString book = f.dataPath(QStringLiteral("boek.csv"));
    f.writeSettings("Phonebook=" + book.toLocal8Bit() + "\r\n");
    TForm1* form = f.createShown();
    form->addLogRow(row(QStringLiteral("0201234567")));
    f.find<QLineEdit>("RzEdit1")->setText(QStringLiteral("10.1.2.3"));
    f.destroy();

    const QByteArray config = WindowFixture::readFile(f.dataPath(QStringLiteral("config.cfg")));
    // Every settings key is written, in the order of Settings::keyNames(), although only the URL
    // was changed.
    QCOMPARE(settingsKeysInFile(config), Settings::keyNames());
    QVERIFY(config.contains("URL=10.1.2.3\r\n"));
    // The header has six column names while the row has five fields, its empty name written as "".
    QCOMPARE(
        WindowFixture::readFile(f.dataPath(QStringLiteral("log2.csv"))),
        QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\nIN,Balie,09:15,0201234567,\"\"\r\n"));
    // The ten empty rows of a phonebook that did not exist yet.
    QByteArray tenEmpty;
    // Each empty row is the 7 bytes "","" plus CRLF; unreadableFilesAreSetAsideNotOverwritten and
    // emptyFilesAreReadAsEmpty check the size 10 * 7 = 70.
    for (int i = 0; i < 10; ++i)
        tenEmpty += "\"\",\"\"\r\n";
    QCOMPARE(WindowFixture::readFile(book), tenEmpty);
}

void TestMainWindowFiles::failingSettingsWriteStillWritesLogAndPhonebook() {
    WindowFixture f;
    const QString book = f.dataPath(QStringLiteral("boek.csv"));
    f.writeFile(book, "0201234567,Bakker\r\n");
    f.writeSettings("Phonebook=" + book.toLocal8Bit() + "\r\n");
    // The window is only created, not shown; loading and saving at destruction do not depend on
    // showing it.
    TForm1* form = f.create();
    form->addLogRow(row(QStringLiteral("0201234567")));
    // A folder where config.cfg should be: the settings cannot be written.
    QVERIFY(QFile::remove(f.dataPath(QStringLiteral("config.cfg"))));
    QVERIFY(QDir(f.dataDir.path()).mkdir(QStringLiteral("config.cfg")));
    // ignoreMessage also makes the test fail if no warning containing "settings not saved" is
    // printed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings not saved")));
    f.destroy();
    // The folder standing in for config.cfg is left as it is, not replaced by a file.
    QVERIFY(QFileInfo(f.dataPath(QStringLiteral("config.cfg"))).isDir());
    QVERIFY(WindowFixture::readFile(f.dataPath(QStringLiteral("log2.csv")))
                .contains("IN,Balie,09:15,0201234567,Bakker\r\n"));
    QCOMPARE(WindowFixture::readFile(book), QByteArray("0201234567,Bakker\r\n"));
}

void TestMainWindowFiles::logAndPhonebookSurviveARestart() {
    WindowFixture f;
    const QString book = f.dataPath(QStringLiteral("boek.csv"));
    // The numbers are out of order and the last name holds a comma inside quotes.
    f.writeFile(book, "30,Derde\r\n100,Honderd\r\n2,Twee\r\nabc,\"Jansen, P.\"\r\n");
    f.writeSettings("Phonebook=" + book.toLocal8Bit() + "\r\n");
    TForm1* form = f.createShown();
    // Loaded and sorted by number.
    QCOMPARE(form->phonebookModel()->rowCount(), 4);
    // Sorting is by numeric value, not as text: 30, 100, 2 become 2, 30, 100, with "abc" last at
    // row 3; as text "100" would come before "2".
    QCOMPARE(form->phonebookModel()->cell(0, 0), QStringLiteral("2"));
    QCOMPARE(form->phonebookModel()->cell(2, 0), QStringLiteral("100"));
    // Surrounding spaces in the looked-up number are ignored, and the quoted name keeps its comma.
    QCOMPARE(form->LookupName(QStringLiteral(" abc ")),
             std::optional<QString>(QStringLiteral("Jansen, P.")));
    form->addLogRow(row(QStringLiteral("100")));
    // A number containing double quotes must survive writing and reading back unchanged, as
    // checked after the restart.
    form->addLogRow(row(QStringLiteral("Jansen \"de\" Vries")));
    QCOMPARE(form->logModel()->cell(0, CallLogModel::ColName), QStringLiteral("Honderd"));
    f.destroy();

    // The same fixture, so the second window reads the files the first one wrote.
    TForm1* again = f.createShown();
    QAbstractItemModelTester tester(again->logModel());
    QCOMPARE(again->logModel()->rowCount(), 2);
    QCOMPARE(again->logModel()->cell(1, CallLogModel::ColNumber),
             QStringLiteral("Jansen \"de\" Vries"));
    QCOMPARE(again->phonebookModel()->cell(3, 1), QStringLiteral("Jansen, P."));
}

// Each row replaces both the log and the phonebook path with something that is not a regular file.
void TestMainWindowFiles::nonFilesAreLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("pipe") << QStringLiteral("pipe");
    QTest::newRow("socket") << QStringLiteral("socket");
    QTest::newRow("link to a device") << QStringLiteral("device");
}

// The window must neither read these paths nor replace, delete or set them aside; kinds() records
// for each path whether it is a folder, a file and a link, before and after.
void TestMainWindowFiles::nonFilesAreLeftAlone() {
    QFETCH(QString, kind);
    WindowFixture f;
    const QString log = f.dataPath(QStringLiteral("log2.csv"));
    const QString book = f.dataPath(QStringLiteral("boek.csv"));
    QLocalServer logServer;
    QLocalServer bookServer;
    for (const QString& path : {log, book}) {
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
            f.writeFile(path + QStringLiteral("/kept.txt"), "kept");
        } else if (kind == u"pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == u"socket") {
            // Listening on a full path creates a socket entry at that path; each path needs its
            // own server.
            QVERIFY((path == log ? logServer : bookServer).listen(path));
        } else {
            // A link to /dev/null; the checks on /dev/null afterwards show nothing was written
            // through the link in a way that replaced the device with a regular file.
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        }
    }
    const auto kinds = [&] {
        QStringList result;
        for (const QString& path : {log, book}) {
            const QFileInfo info(path);
            result << QStringLiteral("%1 %2 %3")
                          .arg(info.isDir())
                          .arg(info.isFile())
                          .arg(info.isSymLink());
        }
        return result;
    };
    const QStringList before = kinds();
    f.writeSettings("Phonebook=" + book.toLocal8Bit() + "\r\n");
    TForm1* form = f.createShown();
    QCOMPARE(form->logModel()->rowCount(), 0);
    // Nothing is read from the non-files, so the log is empty and the phonebook has its initial
    // rows.
    QCOMPARE(form->phonebookModel()->rowCount(), PhonebookModel::InitialRowCount);
    form->addLogRow(row(QStringLiteral("0201234567")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("call log not saved")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("phonebook not saved")));
    f.destroy();

    QCOMPARE(kinds(), before);
    if (kind == u"folder") {
        QCOMPARE(WindowFixture::readFile(log + QStringLiteral("/kept.txt")), QByteArray("kept"));
        QCOMPARE(WindowFixture::readFile(book + QStringLiteral("/kept.txt")), QByteArray("kept"));
    }
    QVERIFY(QFileInfo(QStringLiteral("/dev/null")).exists());
    QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());
    // Unlike unreadable regular files, these paths are not renamed aside.
    QCOMPARE(QDir(f.dataDir.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::AllEntries),
             QStringList{});
    // The user is told at the end which files were not written, and why.
    QCOMPARE(f.dialogs->errors.size(), 1);
    QVERIFY(f.dialogs->errors.constFirst().contains(QStringLiteral("call log not saved")));
    QVERIFY(f.dialogs->errors.constFirst().contains(QStringLiteral("phonebook not saved")));
    QVERIFY(f.dialogs->errors.constFirst().contains(QStringLiteral("Not a regular file")));
}

void TestMainWindowFiles::unreadableFilesAreSetAsideNotOverwritten() {
    WindowFixture f;
    // Too large to be read (sparse, so cheap): a regular file that exists and cannot be read,
    // also for root, whom permissions do not stop.
    const qint64 tooLarge = qint64{1} << 32;
    const QString log = f.dataPath(QStringLiteral("log2.csv"));
    const QString book = f.dataPath(QStringLiteral("boek.csv"));
    // Both files are created at full size without writing data, so the disk use stays small.
    for (const QString& path : {log, book}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(tooLarge));
    }
    f.writeSettings("Phonebook=" + book.toLocal8Bit() + "\r\n");
    TForm1* form = f.createShown();
    QCOMPARE(form->logModel()->rowCount(), 0);
    form->addLogRow(row(QStringLiteral("0201234567")));
    // At destruction each oversized file is renamed aside and a fresh file written in its place.
    f.destroy();

    QVERIFY(WindowFixture::readFile(log).contains("IN,Balie,09:15,0201234567,"));
    // The phonebook loaded nothing, so it writes its ten empty rows: 70 bytes.
    QCOMPARE(QFileInfo(book).size(), 10 * 7); // the ten empty rows
    QDir data(f.dataDir.path());
    const QStringList aside = data.entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
    // Two files are set aside, log and phonebook, each with its original 4 GiB size, and no error
    // is shown.
    QCOMPARE(aside.size(), 2);
    for (const QString& name : aside)
        QCOMPARE(QFileInfo(data.filePath(name)).size(), tooLarge);
    QCOMPARE(f.dialogs->errors, QStringList{});
}

// Zero-byte files count as empty, not as unreadable: nothing is set aside, the log gets its header
// and the phonebook its ten empty rows.
void TestMainWindowFiles::emptyFilesAreReadAsEmpty() {
    WindowFixture f;
    const QString log = f.dataPath(QStringLiteral("log2.csv"));
    const QString book = f.dataPath(QStringLiteral("boek.csv"));
    f.writeFile(log, {});
    f.writeFile(book, {});
    f.writeSettings("Phonebook=" + book.toLocal8Bit() + "\r\n");
    TForm1* form = f.createShown();
    QCOMPARE(form->logModel()->rowCount(), 0);
    QCOMPARE(form->phonebookModel()->rowCount(), PhonebookModel::InitialRowCount);
    form->addLogRow(row(QStringLiteral("0201234567")));
    f.destroy();

    QCOMPARE(QDir(f.dataDir.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::AllEntries),
             QStringList{});
    QCOMPARE(
        WindowFixture::readFile(log),
        QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\nIN,Balie,09:15,0201234567,\"\"\r\n"));
    QCOMPARE(QFileInfo(book).size(), 10 * 7);
    QCOMPARE(f.dialogs->errors, QStringList{});
}

void TestMainWindowFiles::writableFilesInAnUnwritableFolderAreSaved() {
    WindowFixture f;
    const QString log = f.dataPath(QStringLiteral("log2.csv"));
    const QString book = f.dataPath(QStringLiteral("boek.csv"));
    // The existing log has a five-column header; the expected result at the end shows it kept and
    // the new row added below.
    f.writeFile(log, "In/Out,Inkomend,Tijd,Nummer,Naam\r\nIN,Balie,09:00,0200000000,\"\"\r\n");
    f.writeFile(book, "0201234567,Bakker\r\n");
    f.writeSettings("Phonebook=" + book.toLocal8Bit() + "\r\n");
    // The folder is protected after the files and settings exist, so only rewriting existing files
    // can succeed; the test is skipped where the protection cannot take effect.
    WriteProtection folder(f.dataDir.path());
    if (!folder.isActive())
        QSKIP("this file system cannot protect a folder against writing");
    // Confirms that no new file can be created in the folder.
    QVERIFY(!QFile(f.dataPath(QStringLiteral("probe"))).open(QIODevice::WriteOnly));
    TForm1* form = f.createShown();
    form->addLogRow(row(QStringLiteral("0201234567")));
    // The autosave appends to the file, which needs no new entry in the folder.
    QTRY_VERIFY_WITH_TIMEOUT(WindowFixture::readFile(log).contains("0201234567,Bakker"), 10000);
    f.find<QLineEdit>("RzEdit1")->setText(QStringLiteral("10.1.2.3"));
    form->phonebookModel()->setCell(0, PhonebookModel::ColName, QStringLiteral("Bakker B.V."));
    // Destruction happens while the folder is still protected; the protection is lifted only
    // afterwards.
    f.destroy();
    folder.lift();

    QVERIFY(WindowFixture::readFile(f.dataPath(QStringLiteral("config.cfg")))
                .contains("URL=10.1.2.3\r\n"));
    QCOMPARE(WindowFixture::readFile(log),
             QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam\r\nIN,Balie,09:00,0200000000,\"\"\r\n"
                        "IN,Balie,09:15,0201234567,Bakker\r\n"));
    // The phonebook is rewritten in place with the changed name, and no error dialog appears.
    QCOMPARE(WindowFixture::readFile(book), QByteArray("0201234567,Bakker B.V.\r\n"));
    QCOMPARE(f.dialogs->errors, QStringList{});
}

void TestMainWindowFiles::unwritableDataFolderIsShownAndCaughtUp() {
    WindowFixture f;
    // A file where the data folder should be: nothing can be written there until it is gone.
    const QString blocker = f.dataPath(QStringLiteral("VORBEL"));
    f.writeFile(blocker, "in the way");
    qputenv("VORBEL_DATA_DIR", (blocker + QStringLiteral("/data")).toLocal8Bit());
    const QString log = blocker + QStringLiteral("/data/log2.csv");
    TForm1* form = f.createShown();
    auto* pane = f.find<QLabel>("FileStatusPane");
    QVERIFY(pane);
    // The file-status pane stays hidden until a save has failed.
    QVERIFY(!pane->isVisible());
    // The warning must say the log was not saved and that it will be tried again.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("call log not saved.*trying again")));
    form->addLogRow(row(QStringLiteral("0201234567")));
    form->addLogRow(row(QStringLiteral("0207654321")));
    // Within 10 seconds the failed autosave shows in the pane.
    QTRY_VERIFY_WITH_TIMEOUT(pane->isVisible(), 10000);
    QVERIFY(pane->text().startsWith(QStringLiteral("Log not saved")));

    // The folder can be written again: the autosave catches up by itself.
    QVERIFY(QFile::remove(blocker));
    // Once the blocking file is gone, the retry writes both rows within 20 seconds and the pane
    // hides again; nothing is left to report at destruction.
    QTRY_VERIFY_WITH_TIMEOUT(WindowFixture::readFile(log).contains("0207654321"), 20000);
    QVERIFY(WindowFixture::readFile(log).contains("0201234567"));
    QVERIFY(!pane->isVisible());
    f.destroy();
    QCOMPARE(f.dialogs->errors, QStringList{});
}

// The blocking file stays, so at destruction both settings and log fail; one dialog names the log
// and its full path.
void TestMainWindowFiles::logNotSavedAtTheEndIsToldToTheUser() {
    WindowFixture f;
    const QString blocker = f.dataPath(QStringLiteral("VORBEL"));
    f.writeFile(blocker, "in the way");
    qputenv("VORBEL_DATA_DIR", (blocker + QStringLiteral("/data")).toLocal8Bit());
    TForm1* form = f.createShown();
    form->addLogRow(row(QStringLiteral("0201234567")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings not saved")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("call log not saved")));
    f.destroy();
    QCOMPARE(f.dialogs->errors.size(), 1);
    QVERIFY(f.dialogs->errors.constFirst().contains(QStringLiteral("call log not saved")));
    QVERIFY(f.dialogs->errors.constFirst().contains(blocker + QStringLiteral("/data/log2.csv")));
}

// No log file exists before the first row; within 5 seconds of two new rows the autosave has
// written both.
void TestMainWindowFiles::logSavedShortlyAfterANewRow() {
    WindowFixture f;
    TForm1* form = f.createShown();
    const QString log = f.dataPath(QStringLiteral("log2.csv"));
    QVERIFY(!QFile::exists(log));
    form->addLogRow(row(QStringLiteral("0201234567")));
    form->addLogRow(row(QStringLiteral("0207654321")));
    QTRY_VERIFY_WITH_TIMEOUT(WindowFixture::readFile(log).contains("0207654321"), 5000);
    QVERIFY(WindowFixture::readFile(log).contains("0201234567"));
}

// Columns: rows added, row selected (-1 for none), the answer given, how many questions are
// expected and the numbers left. In "yes, middle row" the rows 1 to 4 are added and row 1 ("2")
// selected; deleting from the start through the selection leaves "3" and "4".
void TestMainWindowFiles::wisLog_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes, middle row") << 4 << 1 << true << 1 << QStringList{"3", "4"};
    QTest::newRow("yes, last row") << 4 << 3 << true << 1 << QStringList{};
    QTest::newRow("no") << 4 << 2 << false << 1 << QStringList{"1", "2", "3", "4"};
    // With no rows or no current row, nothing is asked and nothing deleted.
    QTest::newRow("only the header: no question") << 0 << -1 << true << 0 << QStringList{};
    QTest::newRow("no row chosen: no question")
        << 3 << -1 << true << 0 << QStringList{"1", "2", "3"};
}

void TestMainWindowFiles::wisLog() {
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(bool, answer);
    QFETCH(int, asked);
    QFETCH(QStringList, left);
    WindowFixture f;
    TForm1* form = f.createShown();
    QAbstractItemModelTester tester(form->logModel());
    for (int i = 1; i <= rows; ++i)
        form->addLogRow(row(QString::number(i)));
    auto* grid = f.find<QTableView>("DGrid");
    if (selected >= 0)
        grid->selectRow(selected);
    else
        grid->setCurrentIndex({});
    // An answer is queued even where no question is expected; the unused answer is simply left in
    // the queue.
    f.dialogs->answers.enqueue(answer);
    f.find<QToolButton>("BtnDelete")->click();
    QCOMPARE(f.dialogs->asked.size(), asked);
    if (asked)
        QCOMPARE(f.dialogs->asked.constFirst(), QStringLiteral("Delete log entries to selected?"));
    QStringList numbers;
    for (int r = 0; r < form->logModel()->rowCount(); ++r)
        numbers << form->logModel()->cell(r, CallLogModel::ColNumber);
    QCOMPARE(numbers, left);
}

// With polling on, "Wis Log..." must leave the timer running once it is done.
void TestMainWindowFiles::wisLogPausesAndResumesPolling() {
    WindowFixture f;
    f.writeSettings("Active=1\r\n");
    TForm1* form = f.createShown();
    form->addLogRow(row(QStringLiteral("1")));
    auto* timer = f.find<QTimer>("Timer1");
    QVERIFY(timer->isActive());
    f.dialogs->answers.enqueue(true);
    form->BtnDeleteClick();
    QCOMPARE(form->logModel()->rowCount(), 0);
    QVERIFY(timer->isActive());
    // After the "Actief" box is cleared, a further delete must leave the timer stopped, so
    // resuming follows the box.
    f.find<QCheckBox>("RzCheckBox1")->click();
    form->BtnDeleteClick();
    QVERIFY(!timer->isActive());
}

// A log loaded at start-up already has a current row, so "Wis Log..." asks without any click and
// removes only row "1".
void TestMainWindowFiles::wisLogRightAfterStartUp() {
    WindowFixture f;
    f.writeFile(f.dataPath(QStringLiteral("log2.csv")),
                "In/Out,Inkomend,Tijd,Nummer,Naam\r\nIN,Balie,09:15,1,\"\"\r\n"
                "IN,Balie,09:16,2,\"\"\r\nIN,Balie,09:17,3,\"\"\r\n");
    TForm1* form = f.createShown();
    QAbstractItemModelTester tester(form->logModel());
    // The loaded log has a current row, the first one, before anything is clicked.
    QCOMPARE(f.find<QTableView>("DGrid")->currentIndex().row(), 0);
    f.dialogs->answers.enqueue(true);
    f.find<QToolButton>("BtnDelete")->click();
    QCOMPARE(f.dialogs->asked, QStringList{QStringLiteral("Delete log entries to selected?")});
    QCOMPARE(form->logModel()->rowCount(), 2);
    QCOMPARE(form->logModel()->cell(0, CallLogModel::ColNumber), QStringLiteral("2"));
    // Afterwards the usual rules: the grid still has a current row to ask about.
    QVERIFY(f.find<QTableView>("DGrid")->currentIndex().isValid());
}

// Which number "Toevoegen" copies: the selected log row, else the last one, and an empty entry
// when the log has only its header.
void TestMainWindowFiles::toevoegenTakesTheLastNumber_data() {
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("number");
    QTest::newRow("header only: an empty entry, not the header text") << QStringList{} << -1 << "";
    QTest::newRow("the selected row") << QStringList{"111", "222"} << 0 << "111";
    QTest::newRow("no row selected: the last call") << QStringList{"111", "222"} << -1 << "222";
}

void TestMainWindowFiles::toevoegenTakesTheLastNumber() {
    QFETCH(QStringList, logged);
    QFETCH(int, selected);
    QFETCH(QString, number);
    WindowFixture f;
    TForm1* form = f.createShown();
    QAbstractItemModelTester tester(form->phonebookModel());
    for (const QString& n : logged)
        form->addLogRow(row(n));
    // Clearing the selection model, rather than the current index, is what the "no row selected"
    // row means here.
    auto* log = f.find<QTableView>("DGrid");
    if (selected >= 0)
        log->selectRow(selected);
    else
        log->selectionModel()->clear();
    f.find<QTabWidget>("RzPageControl1")->setCurrentIndex(1);
    auto* insert = f.find<QToolButton>("BtnInsertRecord");
    QVERIFY(insert->isEnabled());
    insert->click();
    PhonebookModel* book = form->phonebookModel();
    // A new eleventh row is added at index 10 after the ten initial rows, with the number and an
    // empty name, and the cursor is on its name cell; nothing is asked.
    QCOMPARE(book->rowCount(), 11);
    QCOMPARE(book->cell(10, 0), number);
    QCOMPARE(book->cell(10, 1), QString());
    const QModelIndex current = f.find<QTableView>("PGrid")->currentIndex();
    QCOMPARE(current.row(), 10);
    QCOMPARE(current.column(), 1);
    QCOMPARE(f.dialogs->asked, QStringList{});
    if (number.isEmpty())
        return;
    // Found by lookups at once.
    book->setCell(10, 1, QStringLiteral("Nieuw"));
    QCOMPARE(form->LookupName(number), std::optional<QString>(QStringLiteral("Nieuw")));
}

// A number that is already in the phonebook, in this or another form, is not added twice: the
// user is asked whether to change the name of the entry that is there.
void TestMainWindowFiles::toevoegenOfAKnownNumberOffersItsName_data() {
    // "+31612345678" is treated as the same number as the stored "06-12345678".
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("answer");
    QTest::newRow("same form, yes") << "06-12345678" << true;
    QTest::newRow("other form, yes") << "+31612345678" << true;
    QTest::newRow("other form, no") << "+31612345678" << false;
}

void TestMainWindowFiles::toevoegenOfAKnownNumberOffersItsName() {
    QFETCH(QString, logged);
    QFETCH(bool, answer);
    WindowFixture f;
    const QString book = f.dataPath(QStringLiteral("boek.csv"));
    f.writeFile(book, "0201111111,Bakker\r\n06-12345678,Jansen\r\n");
    f.writeSettings("Phonebook=" + book.toLocal8Bit() + "\r\n");
    TForm1* form = f.createShown();
    form->addLogRow(row(logged));
    f.find<QTabWidget>("RzPageControl1")->setCurrentIndex(1);
    f.dialogs->answers.enqueue(answer);
    f.find<QToolButton>("BtnInsertRecord")->click();
    QCOMPARE(f.dialogs->asked,
             QStringList{
                 logged +
                 QStringLiteral(" is already in the phonebook as \"Jansen\". Change the name?")});
    // Nothing is added; the book keeps its two rows.
    QCOMPARE(form->phonebookModel()->rowCount(), 2);
    auto* grid = f.find<QTableView>("PGrid");
    if (answer) {
        // On yes, the current cell is the name of the existing entry, row 1, and exactly one
        // editor is open there.
        QCOMPARE(grid->currentIndex(), form->phonebookModel()->index(1, PhonebookModel::ColName));
        // The name cell is open for typing.
        QCOMPARE(grid->viewport()->findChildren<QLineEdit*>().size(), 1);
    } else {
        QVERIFY(grid->viewport()->findChildren<QLineEdit*>().isEmpty());
    }
}

// "Tel. lijst:" takes a new file name too: the entries stay and are written there at the end.
void TestMainWindowFiles::choosingANewPhonebookFile() {
    WindowFixture f;
    TForm1* form = f.createShown();
    form->phonebookModel()->setCell(0, 0, QStringLiteral("0612345678"));
    form->phonebookModel()->setCell(0, 1, QStringLiteral("Jansen"));
    const QString path = f.dataPath(QStringLiteral("nieuw.csv"));
    f.dialogs->fileNames.enqueue(path);
    form->RzButtonEdit1ButtonClick();
    // A save dialog is used, so a name that does not exist yet is accepted; the file is only
    // created at destruction.
    QCOMPARE(f.dialogs->saveDialogs, 1);
    QCOMPARE(f.find<QLineEdit>("RzButtonEdit1")->text(), path);
    QCOMPARE(form->phonebookModel()->cell(0, 1), QStringLiteral("Jansen"));
    QVERIFY(!QFile::exists(path));
    f.destroy();
    QVERIFY(WindowFixture::readFile(path).startsWith("0612345678,Jansen\r\n"));
    QCOMPARE(f.dialogs->errors, QStringList{});
}

// Yes removes one of the ten initial rows; no keeps all ten.
void TestMainWindowFiles::verwijderenAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("yes") << true << 9;
    QTest::newRow("no") << false << 10;
}

void TestMainWindowFiles::verwijderenAsksFirst() {
    QFETCH(bool, answer);
    QFETCH(int, rowsLeft);
    WindowFixture f;
    TForm1* form = f.createShown();
    form->phonebookModel()->setCell(3, 0, QStringLiteral("0201234567"));
    auto* grid = f.find<QTableView>("PGrid");
    // The current cell is in the name column; the delete acts on row 3 whichever column is
    // current.
    grid->setCurrentIndex(form->phonebookModel()->index(3, 1));
    f.find<QTabWidget>("RzPageControl1")->setCurrentIndex(1);
    f.dialogs->answers.enqueue(answer);
    f.find<QToolButton>("BtnDeleteRecord")->click();
    QCOMPARE(f.dialogs->asked, QStringList{QStringLiteral("Delete entry?")});
    QCOMPARE(form->phonebookModel()->rowCount(), rowsLeft);
    // After deletion the number must no longer be found.
    QCOMPARE(form->LookupName(QStringLiteral("0201234567")).has_value(), !answer);
}

// A chosen file keeps its own row order ("30" before "2"), unlike the sorted load at start-up; an
// empty file shows an error and leaves the ten empty rows, as does cancelling.
void TestMainWindowFiles::choosingAPhonebookFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("error");
    QTest::newRow("read, not sorted")
        << QByteArray("30,Derde\r\n2,Twee\r\n") << false << QStringList{"30", "2"} << QString();
    QTest::newRow("empty file") << QByteArray() << false << QStringList(10, QString())
                                << "Error:\n\rFile is empty";
    QTest::newRow("cancelled") << QByteArray("1,Een\r\n") << true << QStringList(10, QString())
                               << QString();
}

void TestMainWindowFiles::choosingAPhonebookFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, cancel);
    QFETCH(QStringList, numbers);
    QFETCH(QString, error);
    WindowFixture f;
    TForm1* form = f.createShown();
    const QString path = f.dataPath(QStringLiteral("gekozen.csv"));
    f.writeFile(path, content);
    // Without a queued file name, the dialog returns as cancelled.
    if (!cancel)
        f.dialogs->fileNames.enqueue(path);
    form->RzButtonEdit1ButtonClick();
    // The open dialog offers csv files and any file, and is opened exactly once.
    QCOMPARE(f.dialogs->fileDialogFilters,
             QStringList{QStringLiteral("csv-files (*.csv);;any file (*.*)")});
    QCOMPARE(f.find<QLineEdit>("RzButtonEdit1")->text(), cancel ? QString() : path);
    QStringList got;
    for (int r = 0; r < form->phonebookModel()->rowCount(); ++r)
        got << form->phonebookModel()->cell(r, 0);
    QCOMPARE(got, numbers);
    QCOMPARE(f.dialogs->errors, error.isEmpty() ? QStringList{} : QStringList{error});
}

// QTEST_MAIN creates the application and runs every private slot, each _data slot feeding its test
// one row at a time.
QTEST_MAIN(TestMainWindowFiles)
#include "test_main_window_files.moc"
