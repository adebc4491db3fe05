// The search field above the log grid, through the real window: rows filtered as one types,
// the row that was current back when the field is cleared, the grid's rows mapped to the right
// log rows for "Wis Log..." and "Toevoegen", and the log file untouched by searching.

#include "window_fixture.h"

#include "app/core/call_log_filter.h"
#include "app/core/call_log_model.h"
#include "app/core/log_autosave.h"
#include "app/core/phonebook_model.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

class TestMainWindowSearch : public QObject {
    Q_OBJECT
private:
    static const QByteArray& logFile() {
        static const QByteArray bytes = "In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\n"
                                        "IN,Receptie,09:00,0612345678,Jansen,01-12-2026\r\n"
                                        "IN,Tapi,09:10,0201234567,Bakker,01-12-2026\r\n"
                                        "OUT,\"\",09:20,0612999999,\"\",02-12-2026\r\n"
                                        "IN,Receptie,09:30,0301111111,Jansen B.V.,02-12-2026\r\n"
                                        "IN,Tapi,09:40,0612345678,Jansen,03-12-2026\r\n";
        return bytes;
    }
    static QStringList shownNumbers(QTableView* grid) {
        QStringList numbers;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            numbers << grid->model()->index(r, CallLogModel::ColNumber).data().toString();
        return numbers;
    }

private Q_SLOTS:
    void typingFiltersAndClearingRestores() {
        WindowFixture f;
        const QString log = f.dataPath(QStringLiteral("log2.csv"));
        f.writeFile(log, logFile());
        TForm1* form = f.createShown();
        QAbstractItemModelTester tester(form->logFilter(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* grid = f.find<QTableView>("DGrid");
        auto* search = f.find<QLineEdit>("LogSearch");
        QVERIFY(search);
        grid->selectRow(2);

        QTest::keyClicks(search, QStringLiteral("jan"));
        QCOMPARE(shownNumbers(grid), (QStringList{"0612345678", "0301111111", "0612345678"}));
        QTest::keyClick(search, Qt::Key_Backspace);
        QTest::keyClicks(search, QStringLiteral("nsen B"));
        QCOMPARE(shownNumbers(grid), QStringList{"0301111111"});
        search->clear();
        QCOMPARE(grid->model()->rowCount(), 5);
        // The row that was current before the search, although the search hid it.
        QCOMPARE(grid->currentIndex().row(), 2);
        QVERIFY(grid->selectionModel()->isRowSelected(2));

        // A row chosen while searching is the one kept.
        QTest::keyClicks(search, QStringLiteral("tapi"));
        QCOMPARE(shownNumbers(grid), (QStringList{"0201234567", "0612345678"}));
        grid->selectRow(1);
        search->clear();
        QCOMPARE(grid->currentIndex().row(), 4);

        // Searching is no change: nothing to save, the file as it was.
        QVERIFY(!form->logAutosave()->isPending());
        QCOMPARE(WindowFixture::readFile(log), logFile());
    }

    // While a search shows a part of the log, the grid's rows stand for their log rows.
    void buttonsTakeTheLogRowOfTheShownRow() {
        WindowFixture f;
        f.writeFile(f.dataPath(QStringLiteral("log2.csv")), logFile());
        TForm1* form = f.createShown();
        auto* grid = f.find<QTableView>("DGrid");
        f.find<QLineEdit>("LogSearch")->setText(QStringLiteral("0612"));
        QCOMPARE(shownNumbers(grid), (QStringList{"0612345678", "0612999999", "0612345678"}));
        grid->selectRow(1); // log row 2

        f.find<QTabWidget>("RzPageControl1")->setCurrentIndex(1);
        f.find<QToolButton>("BtnInsertRecord")->click();
        PhonebookModel* book = form->phonebookModel();
        QCOMPARE(book->cell(book->rowCount() - 1, PhonebookModel::ColNumber),
                 QStringLiteral("0612999999"));

        f.find<QTabWidget>("RzPageControl1")->setCurrentIndex(0);
        f.dialogs->answers.enqueue(true);
        form->BtnDeleteClick();
        CallLogModel* log = form->logModel();
        QCOMPARE(log->rowCount(), 2);
        QCOMPARE(log->cell(0, CallLogModel::ColNumber), QStringLiteral("0301111111"));
        QCOMPARE(shownNumbers(grid), QStringList{"0612345678"});
    }

    // A call that comes in during a search: shown when the search finds it, and current once
    // the search is cleared.
    void newCallDuringASearch() {
        WindowFixture f;
        f.writeFile(f.dataPath(QStringLiteral("log2.csv")), logFile());
        TForm1* form = f.createShown();
        auto* grid = f.find<QTableView>("DGrid");
        auto* search = f.find<QLineEdit>("LogSearch");
        search->setText(QStringLiteral("bakker"));
        form->addLogRow(LogRow{QStringLiteral("IN"), QStringLiteral("Tapi"),
                               QStringLiteral("10:00"), QStringLiteral("0209999999"), QString(),
                               QStringLiteral("04-12-2026")});
        QCOMPARE(shownNumbers(grid), QStringList{"0201234567"});
        search->clear();
        QCOMPARE(grid->currentIndex().row(), 5);
        search->setText(QStringLiteral("0209"));
        form->addLogRow(LogRow{QStringLiteral("IN"), QStringLiteral("Tapi"),
                               QStringLiteral("10:05"), QStringLiteral("0209999998"), QString(),
                               QStringLiteral("04-12-2026")});
        QCOMPARE(shownNumbers(grid), (QStringList{"0209999999", "0209999998"}));
        QCOMPARE(grid->currentIndex().row(), 1);
    }
};

QTEST_MAIN(TestMainWindowSearch)
#include "test_main_window_search.moc"
