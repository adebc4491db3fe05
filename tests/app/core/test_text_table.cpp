// The compact text table under the edits the log and phonebook make: each row of the table is a
// short script of edits and the texts the table must show afterwards.

#include "app/core/text_table.h"

#include <QTest>

namespace {

// One edit per entry: "append a|b|c", "set <row> <column> <text>", "insert <row> <count>",
// "remove <row> <count>", "columns <n>", "sort" (by the first column), "churn <row> <column> <n>"
// (the cell rewritten n times, each text longer than the one before, ending in "final").
void apply(TextTable& table, const QString& edit) {
    const QString verb = edit.section(u' ', 0, 0);
    const QString rest = edit.section(u' ', 1);
    const auto number = [&](int i) { return edit.section(u' ', i, i).toInt(); };
    if (verb == u"append") {
        table.appendRow(rest.split(u'|'));
    } else if (verb == u"set") {
        table.setCell(number(1), number(2), edit.section(u' ', 3));
    } else if (verb == u"insert") {
        table.insertEmptyRows(number(1), number(2));
    } else if (verb == u"remove") {
        table.removeRows(number(1), number(2));
    } else if (verb == u"columns") {
        table.ensureColumns(number(1));
    } else if (verb == u"sort") {
        table.sortRows([&](int a, int b) { return table.cell(a, 0) < table.cell(b, 0); });
    } else if (verb == u"churn") {
        for (int i = 0; i < number(3); ++i)
            table.setCell(number(1), number(2), QString(i % 64 + 1, u'x'));
        table.setCell(number(1), number(2), u"final"_qs);
    } else {
        QFAIL(qPrintable(u"unknown edit: "_qs + edit));
    }
}

} // namespace

class TestTextTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void edits_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("rows"); // every row's cells joined with '|'
        QTest::newRow("line breaks in any form come back as CR LF")
            << 3 << QStringList{u"append a\r\nb|c\rd|e\nf"_qs}
            << QStringList{u"a\r\nb|c\r\nd|e\r\nf"_qs};
        QTest::newRow("Windows-1252 letters")
            << 2 << QStringList{u"append café|€ 5"_qs} << QStringList{u"café|€ 5"_qs};
        QTest::newRow("a short row is widened by a write beyond it")
            << 3 << QStringList{u"append a"_qs, u"set 0 2 z"_qs} << QStringList{u"a||z"_qs};
        QTest::newRow("a write beyond the columns widens the table")
            << 2 << QStringList{u"append a|b"_qs, u"set 0 3 d"_qs} << QStringList{u"a|b||d"_qs};
        QTest::newRow("a longer row widens the table")
            << 2 << QStringList{u"append a|b"_qs, u"append c|d|e"_qs}
            << QStringList{u"a|b|"_qs, u"c|d|e"_qs};
        QTest::newRow("columns never narrow")
            << 3 << QStringList{u"append a|b|c"_qs, u"columns 1"_qs} << QStringList{u"a|b|c"_qs};
        QTest::newRow("empty rows inserted in the middle")
            << 1 << QStringList{u"append a"_qs, u"append b"_qs, u"insert 1 2"_qs}
            << QStringList{u"a"_qs, QString(), QString(), u"b"_qs};
        QTest::newRow("insert past the end appends")
            << 1 << QStringList{u"append a"_qs, u"insert 9 1"_qs, u"set 1 0 b"_qs}
            << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("rows removed from the middle")
            << 1
            << QStringList{u"append a"_qs, u"append b"_qs, u"append c"_qs, u"append d"_qs,
                           u"remove 1 2"_qs}
            << QStringList{u"a"_qs, u"d"_qs};
        QTest::newRow("sort keeps equal rows in their order")
            << 2
            << QStringList{u"append b|1"_qs, u"append a|2"_qs, u"append b|3"_qs, u"append a|4"_qs,
                           u"sort"_qs}
            << QStringList{u"a|2"_qs, u"a|4"_qs, u"b|1"_qs, u"b|3"_qs};
        QTest::newRow("a cell rewritten often leaves the others whole")
            << 2 << QStringList{u"append a|b"_qs, u"append c|d"_qs, u"churn 0 1 5000"_qs,
                                u"remove 1 1"_qs, u"append e|f"_qs, u"churn 1 0 5000"_qs}
            << QStringList{u"a|final"_qs, u"final|f"_qs};
        QTest::newRow("cleared cell")
            << 2 << QStringList{u"append a|b"_qs, u"set 0 0 "_qs} << QStringList{u"|b"_qs};
    }
    void edits() {
        QFETCH(int, columns);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, rows);
        TextTable table(columns);
        for (const QString& edit : edits)
            apply(table, edit);
        QStringList shown;
        for (int r = 0; r < table.rowCount(); ++r)
            shown << table.rowTexts(r).join(u'|');
        QCOMPARE(shown, rows);
        // Bytes and text agree: the stored form of a line break is the single byte 0x0B.
        for (int r = 0; r < table.rowCount(); ++r)
            for (int c = 0; c < table.columnCount(); ++c)
                QCOMPARE(table.cellBytes(r, c), TextTable::encodeCell(table.cell(r, c)));
    }

    // With own row widths every row is written with its own number of cells, at least the
    // minimum: an old five-field row stays five fields beside a new six-field row.
    void ownRowWidths_data() {
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<int>("width");
        QTest::newRow("fewer cells than the minimum") << QStringList{u"a"_qs, u"b"_qs} << 5;
        QTest::newRow("the minimum") << QStringList(5, u"x"_qs) << 5;
        QTest::newRow("more than the minimum") << QStringList(6, u"x"_qs) << 6;
    }
    void ownRowWidths() {
        QFETCH(QStringList, row);
        QFETCH(int, width);
        TextTable table(5);
        table.setOwnRowWidths(5);
        table.appendRow(QStringList(5, u"old"_qs));
        table.appendRow(row);
        QCOMPARE(table.uniformWidth(), 0);
        QCOMPARE(table.writtenWidth(0), 5);
        QCOMPARE(table.writtenWidth(1), width);
    }
};

QTEST_GUILESS_MAIN(TestTextTable)
#include "test_text_table.moc"
