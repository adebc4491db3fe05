/*
 * Tests that CallLogFilter, a proxy over CallLogModel, shows only the rows whose number, name or
 * line column contains the search text. Matching ignores case and accents in capitals, keeps
 * source order, and never uses the direction, time or date columns. Each test fills a log and
 * attaches a QAbstractItemModelTester to the filter so every model signal is checked. Only then
 * does it set the source model and the search text. The later tests change the source while a
 * search is on and check that the rows and the row mapping in both directions follow, and that
 * searching leaves the autosave with nothing pending.
 */
#include "app/core/call_log_filter.h"
#include "app/core/call_log_model.h"
#include "app/core/log_autosave.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCallLogFilter : public QObject {
    Q_OBJECT
private:
    // Collects the number cell of each visible row, top to bottom, so expected results are
    // compared in filter order.
    static QStringList shownNumbers(const CallLogFilter& filter) {
        QStringList numbers;
        for (int r = 0; r < filter.rowCount(); ++r)
            numbers << filter.index(r, CallLogModel::ColNumber).data().toString();
        return numbers;
    }
    // Four rows chosen for edge cases: row 0 carries a sixth date field and a comma in the name,
    // row 1 has an empty line and an upper-case name, row 2 has accented letters and a plus sign,
    // and row 3 has a two-space number and a null name.
    static void fill(CallLogModel& log) {
        log.appendRow(QStringList{u"IN"_qs, u"Receptie"_qs, u"09:00"_qs, u"0612345678"_qs,
                                  u"Jansen, P."_qs, u"01-02-2026"_qs});
        log.appendRow(
            QStringList{u"OUT"_qs, QString(), u"09:05"_qs, u"0201234567"_qs, u"BAKKER"_qs});
        log.appendRow(
            QStringList{u"IN"_qs, u"Tapi"_qs, u"09:10"_qs, u"+31201234567"_qs, u"Élise Müller"_qs});
        log.appendRow(QStringList{u"IN"_qs, u"lijn 2"_qs, u"09:15"_qs, u"  "_qs, QString()});
    }

private Q_SLOTS:
    void findsByNumberNameOrLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("numbers");
        // An empty search text shows every row in source order, including row 3 whose number is
        // only spaces.
        QTest::newRow("empty: everything")
            << QString()
            << QStringList{u"0612345678"_qs, u"0201234567"_qs, u"+31201234567"_qs, u"  "_qs};
        // "1234567" is inside all three real numbers, so only row 3 drops out.
        QTest::newRow("part of a number")
            << u"1234567"_qs << QStringList{u"0612345678"_qs, u"0201234567"_qs, u"+31201234567"_qs};
        QTest::newRow("plus") << u"+31"_qs << QStringList{u"+31201234567"_qs};
        QTest::newRow("name, other case") << u"bakker"_qs << QStringList{u"0201234567"_qs};
        QTest::newRow("name with a comma") << u"jansen, p"_qs << QStringList{u"0612345678"_qs};
        QTest::newRow("accented capital") << u"élise"_qs << QStringList{u"+31201234567"_qs};
        QTest::newRow("umlaut") << u"MÜLLER"_qs << QStringList{u"+31201234567"_qs};
        QTest::newRow("line") << u"recep"_qs << QStringList{u"0612345678"_qs};
        // Row 1 is OUT with time 09:05 and row 0 has a date, yet these texts expect no match, so
        // only the number, name and line columns are searched.
        QTest::newRow("not the direction") << u"OUT"_qs << QStringList{};
        QTest::newRow("not the time") << u"09:05"_qs << QStringList{};
        QTest::newRow("not the date") << u"2026"_qs << QStringList{};
        QTest::newRow("nothing") << u"xyz"_qs << QStringList{};
    }
    void findsByNumberNameOrLine() {
        QFETCH(QString, text);
        QFETCH(QStringList, numbers);
        CallLogModel log;
        fill(log);
        CallLogFilter filter;
        // The tester is attached before the source model is set, so the switch to the source is
        // checked as well.
        QAbstractItemModelTester tester(&filter,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&log);
        filter.setFilterText(text);
        QCOMPARE(shownNumbers(filter), numbers);
        // The filter keeps every column and passes header text through from the source.
        QCOMPARE(filter.columnCount(), log.columnCount());
        QCOMPARE(filter.headerData(CallLogModel::ColDate, Qt::Horizontal).toString(), u"Datum"_qs);
    }

    // Typing narrows, deleting widens, clearing shows all; the mapping follows.
    void typingAndClearing() {
        CallLogModel log;
        fill(log);
        CallLogFilter filter;
        QAbstractItemModelTester tester(&filter,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&log);
        // Worked trace: "2" hits rows 0 to 2 by number and row 3 by its line "lijn 2", giving 4;
        // "20" and "201" hit only rows 1 and 2 ("0201..." and "+3120..."), giving 2; deleting
        // characters brings the counts back.
        QStringList steps{u"2"_qs, u"20"_qs, u"201"_qs, u"20"_qs, u"2"_qs, QString()};
        QList<int> counts{4, 2, 2, 2, 4, 4};
        for (int i = 0; i < steps.size(); ++i) {
            filter.setFilterText(steps[i]);
            QCOMPARE(filter.rowCount(), counts[i]);
        }
        // With "20" the visible source rows are 1 and 2: filter row 0 maps to source row 1, source
        // row 2 shows at filter row 1, and hidden source row 0 gives -1 or an invalid index.
        filter.setFilterText(u"20"_qs);
        QCOMPARE(filter.sourceRow(0), 1);
        QCOMPARE(filter.rowOf(2), 1);
        QCOMPARE(filter.rowOf(0), -1);
        QCOMPARE(filter.mapToSource(filter.index(1, 4)), log.index(2, 4));
        QCOMPARE(filter.mapFromSource(log.index(0, 0)), QModelIndex());
    }

    // While a search is on, new calls that it finds appear at the end, others stay hidden;
    // "Wis Log..." and changed names keep the rows and their mapping right.
    void logChangesWhileSearching() {
        CallLogModel log;
        fill(log);
        CallLogFilter filter;
        QAbstractItemModelTester tester(&filter,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&log);
        // "020" matches only row 1; row 2's "+31201234567" holds "120", not "020".
        filter.setFilterText(u"020"_qs);
        QCOMPARE(shownNumbers(filter), QStringList{u"0201234567"_qs});
        log.appendRow(QStringList{u"IN"_qs, u"Tapi"_qs, u"10:00"_qs, u"0205551234"_qs});
        log.appendRow(QStringList{u"IN"_qs, u"Tapi"_qs, u"10:01"_qs, u"0611111111"_qs});
        QCOMPARE(shownNumbers(filter), (QStringList{u"0201234567"_qs, u"0205551234"_qs}));
        // Renaming source row 5 makes its name match, so a hidden row appears without any change
        // to the search text.
        log.setCell(5, CallLogModel::ColName, u"Kantoor 020"_qs);
        QCOMPARE(filter.rowCount(), 3);
        // Removing source rows 0 and 1 moves old rows 2 to 5 to 0 to 3, so the two matching rows
        // now sit at source rows 2 and 3.
        log.deleteThrough(1);
        QCOMPARE(shownNumbers(filter), (QStringList{u"0205551234"_qs, u"0611111111"_qs}));
        QCOMPARE(filter.sourceRow(0), 2);
        filter.setFilterText(QString());
        QCOMPARE(filter.rowCount(), log.rowCount());
        // A row with only a direction field still shows when the search is empty.
        log.appendRow(QStringList{u"OUT"_qs});
        QCOMPARE(filter.rowCount(), log.rowCount());
        log.reset();
        QCOMPARE(filter.rowCount(), 0);
    }

    // Searching is no change of the log: nothing waits to be saved and the file stays.
    void searchingNeverChangesTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        CallLogModel log;
        fill(log);
        // The log is written and loaded again before the autosave is attached to it.
        QVERIFY(log.save(path));
        QVERIFY(log.load(path));
        LogAutosave autosave(&log, path, nullptr, 10);
        CallLogFilter filter;
        filter.setSourceModel(&log);
        for (const QString& text : {u"j"_qs, u"ja"_qs, QString()})
            filter.setFilterText(text);
        QVERIFY(!autosave.isPending());
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCallLogFilter)
#include "test_call_log_filter.moc"
