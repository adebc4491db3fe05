/*
 * Tests CsvForm, which turns a TextTable into CSV bytes and back. parse and read turn bytes into
 * rows, detectSeparator picks the field separator from two lines, and toBytes and write produce
 * comma-separated Windows-1252 text with CRLF line ends. The cases check round trips through a
 * file, the exact bytes written, how odd input is read and which separator is chosen. They also
 * check that rereading and rewriting a file gives its canonical form, and that failed reads or
 * writes leave the table or the old file as they were. The parsed helper only warns on a failed
 * parse, so a failure shows up as wrong table contents.
 */
#include "app/core/csv_form.h"
#include "tests/app/core/file_size_limit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCsvForm : public QObject {
    Q_OBJECT
private:
    // minColumns 0 lets the table take its width from the widest row read; a failed parse returns
    // the table as the failed call left it.
    static TextTable parsed(const QByteArray& bytes, int minColumns = 0) {
        TextTable t;
        QString error;
        if (!CsvForm::parse(bytes, minColumns, t, &error))
            qWarning() << "parse failed:" << error;
        return t;
    }

private Q_SLOTS:
    // Each row is one record whose cells must survive write and read unchanged: commas, quotes,
    // line breaks inside a cell, separator-like characters, blanks, tabs and non-ASCII text.
    void roundTrip_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("plain") << QStringList{u"IN"_qs, u"lijn 1"_qs, u"12:34"_qs, u"0612"_qs,
                                              u"Jan"_qs};
        QTest::newRow("comma") << QStringList{u"Jansen, P."_qs, u"x"_qs};
        QTest::newRow("quotes") << QStringList{u"say \"hi\""_qs, u"\""_qs, u"\"\""_qs,
                                               u"a\"\"b"_qs};
        // A cell that starts or ends with a quote must come back with the quote still in its text.
        QTest::newRow("leading quote") << QStringList{u"\"start"_qs, u"end\""_qs};
        // Null strings compare equal to empty ones, so empty cells written as "" still match here.
        QTest::newRow("empty fields") << QStringList{QString(), QString(), u"x"_qs, QString()};
        QTest::newRow("all empty") << QStringList{QString(), QString()};
        // A CRLF inside a cell is written as 0x0B (see writesTheFileForm) and read back as CRLF,
        // with and without a comma beside it.
        QTest::newRow("crlf with comma") << QStringList{u"a,\r\nb"_qs, u"c"_qs};
        QTest::newRow("crlf without comma") << QStringList{u"line1\r\nline2"_qs, u"z"_qs};
        QTest::newRow("other separators")
            << QStringList{u"a;b#c|d"_qs, u"06-12-34-56"_qs, u"+31 6"_qs};
        QTest::newRow("trailing comma") << QStringList{u"a,"_qs, u","_qs, u",,"_qs};
        QTest::newRow("blanks") << QStringList{u"  "_qs, u" a "_qs};
        // All of these characters exist in Windows-1252; one that does not is lost (see
        // writesInCp1252WithoutBom).
        QTest::newRow("cp1252") << QStringList{u"é€"_qs, u"Müller"_qs};
        QTest::newRow("tab") << QStringList{u"a\tb"_qs, u"c"_qs};
    }
    void roundTrip() {
        QFETCH(QStringList, cells);
        // Two copies, so that separator detection sees two lines of the same kind, and a
        // header-like first line as in the log file.
        TextTable table(static_cast<int>(cells.size()));
        // Header names H0, H1, … give the first line the same width as the data rows.
        QStringList header;
        for (qsizetype i = 0; i < cells.size(); ++i)
            header.append(QStringLiteral("H%1").arg(i));
        table.appendRow(header);
        table.appendRow(cells);
        table.appendRow(cells);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        // Goes through a real file, so write and read are covered and not only toBytes and parse.
        QVERIFY(CsvForm::write(path, table));

        TextTable back;
        QString error;
        QVERIFY2(CsvForm::read(path, 0, back, &error), qPrintable(error));
        QCOMPARE(back.rowCount(), 3);
        // The width must equal the cell count: padding, or a split at a separator inside a cell,
        // would change it.
        QCOMPARE(back.columnCount(), cells.size());
        QCOMPARE(back.rowTexts(0), header);
        QCOMPARE(back.rowTexts(1), cells);
        QCOMPARE(back.rowTexts(2), cells);
    }

    // The expected bytes show the write rules. Comma separators and CRLF line ends are used. Empty
    // cells become "". Cells holding a comma, &, ;, @ or a tab are quoted, while In/Out, 09:05 and
    // +31-6 stay bare. Inner quotes are doubled, and a CRLF inside a cell becomes 0x0B. The
    // three-cell OUT row is padded to the table's five columns with "".
    void writesTheFileForm() {
        TextTable table(5);
        table.appendRow({u"In/Out"_qs, u"Inkomend"_qs, u"Tijd"_qs, u"Nummer"_qs, u"Naam"_qs});
        table.appendRow({u"IN"_qs, QString(), u"09:05"_qs, u"0612"_qs, u"Jansen, P."_qs});
        table.appendRow({u"OUT"_qs, u"a\"b"_qs, u"x,\r\ny"_qs});
        table.appendRow({u"A & B"_qs, u"+31-6"_qs, u"x;y"_qs, u"\t"_qs, u"a@b"_qs});
        QCOMPARE(CsvForm::toBytes(table), QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam\r\n"
                                                     "IN,\"\",09:05,0612,\"Jansen, P.\"\r\n"
                                                     "OUT,\"a\"\"b\",\"x,\x0By\",\"\",\"\"\r\n"
                                                     "\"A & B\",+31-6,\"x;y\",\"\t\",\"a@b\"\r\n"));
    }

    void writesInCp1252WithoutBom() {
        TextTable table(1);
        table.appendRow({u"é€Ł"_qs});
        // é and € take their single Windows-1252 bytes, Ł, which has none, becomes '?', and no
        // byte-order mark comes first.
        QCOMPARE(CsvForm::toBytes(table), QByteArray("\xE9\x80?\r\n"));
    }

    // Each case pairs raw file bytes with the rows expected; readingRules pads shorter expected
    // rows to the widest before comparing.
    void readingRules_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QStringList>>("rows");
        using Rows = QList<QStringList>;
        // CR, LF and CRLF each end a line, and the last line needs no line end.
        QTest::newRow("line ends") << QByteArray("a,b\rc,d\ne,f\r\ng,h")
                                   << Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}};
        QTest::newRow("trailing line end adds no row")
            << QByteArray("a,b\r\nc,d\r\n") << Rows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("empty line in the middle")
            << QByteArray("a,b\r\n\r\nc,d\r\n") << Rows{{"a", "b"}, {""}, {"c", "d"}};
        // Text after a closing quote is dropped: "ab"xx reads as ab.
        QTest::newRow("quoted with text after the quote")
            << QByteArray("\"ab\"xx,c\r\nd,e") << Rows{{"ab", "c"}, {"d", "e"}};
        QTest::newRow("trailing separator gives an empty field")
            << QByteArray("a,b,\r\nc,d,") << Rows{{"a", "b", ""}, {"c", "d", ""}};
        // A stray quote at the end of a bare field is dropped.
        QTest::newRow("last field loses its quotes")
            << QByteArray("a,b\"\r\nc,d") << Rows{{"a", "b"}, {"c", "d"}};
        QTest::newRow("doubled quotes in a bare field")
            << QByteArray("a\"\"b,c\r\nd,e") << Rows{{"a\"b", "c"}, {"d", "e"}};
        // The literal is split after \x0B because a following b would otherwise be taken into the
        // hex escape.
        QTest::newRow("0x0B becomes a line break") << QByteArray("a\x0B"
                                                                 "b,c\r\nd,e")
                                                   << Rows{{"a\r\nb", "c"}, {"d", "e"}};
        // An unclosed quote takes the rest of its line, separators included, but the next line
        // still starts a new row.
        QTest::newRow("unclosed quote keeps the rest")
            << QByteArray("a,\"bc,d\r\ne,f") << Rows{{"a", "bc,d"}, {"e", "f"}};
        QTest::newRow("semicolon file")
            << QByteArray("06;Jan\r\n07;Piet") << Rows{{"06", "Jan"}, {"07", "Piet"}};
        // Without a separator each line is one field, and surrounding quotes are still removed.
        QTest::newRow("no separator: one field per line")
            << QByteArray("abc\r\n\"def\"") << Rows{{"abc"}, {"def"}};
        // A file holding only CRLF gives one row with one empty field, whereas a line end after
        // the last line adds no row.
        QTest::newRow("lone line break") << QByteArray("\r\n") << Rows{{""}};
        // Each line has more hyphens than commas, yet the comma is chosen, as in "more hyphens
        // than commas stays comma" below.
        QTest::newRow("hyphens in numbers do not split")
            << QByteArray("06-12-34,Jan\r\n06-99-88,Piet")
            << Rows{{"06-12-34", "Jan"}, {"06-99-88", "Piet"}};
        QTest::newRow("one line with hyphens")
            << QByteArray("06-12-34-56,Jan\r\n") << Rows{{"06-12-34-56", "Jan"}};
        // Outside the quotes each line holds one comma and one &; the comma is chosen and the
        // quoted comma stays in the name.
        QTest::newRow("separators inside quotes are not counted")
            << QByteArray("0612,\"A & B, C\"\r\n0613,\"D & E\"")
            << Rows{{"0612", "A & B, C"}, {"0613", "D & E"}};
        // A wider later line widens the whole table to four columns, and the first two rows gain
        // two empty cells.
        QTest::newRow("more fields in a later line")
            << QByteArray("a,b\r\nc,d\r\ne,f,g,h")
            << Rows{{"a", "b"}, {"c", "d"}, {"e", "f", "g", "h"}};
    }
    void readingRules() {
        QFETCH(QByteArray, file);
        QFETCH(QList<QStringList>, rows);
        const TextTable t = parsed(file);
        QCOMPARE(t.rowCount(), rows.size());
        // The expected width is that of the widest expected row, matching how the parser sizes the
        // table.
        qsizetype widest = 0;
        for (const QStringList& r : rows)
            widest = std::max(widest, r.size());
        QCOMPARE(t.columnCount(), widest);
        for (int r = 0; r < rows.size(); ++r) {
            QStringList expected = rows[r];
            while (expected.size() < widest)
                expected.append(QString());
            QCOMPARE(t.rowTexts(r), expected);
        }
    }

    // Each case gives two lines and the separator expected; the case names describe the passes the
    // detection makes.
    void separatorDetection_data() {
        QTest::addColumn<QByteArray>("line1");
        QTest::addColumn<QByteArray>("line2");
        QTest::addColumn<int>("separator"); // -1: none
        QTest::newRow("comma") << QByteArray("a,b,c") << QByteArray("d,e,f") << int(',');
        QTest::newRow("semicolon") << QByteArray("a;b") << QByteArray("c;d") << int(';');
        QTest::newRow("tab") << QByteArray("a\tb") << QByteArray("c\td") << int('\t');
        QTest::newRow("even run does not count in the first pass")
            << QByteArray("a;;b;c") << QByteArray("d;e") << int(';');
        QTest::newRow("run at the end always counts")
            << QByteArray("a||") << QByteArray("b|c|") << int('|');
        // Counted plainly, both lines hold two #, so the counts match.
        QTest::newRow("second pass with plain counts")
            << QByteArray("a##b") << QByteArray("##") << int('#');
        QTest::newRow("third pass takes the larger count")
            << QByteArray("a;b;c") << QByteArray("") << int(';');
        QTest::newRow("third pass, later candidate with more wins")
            << QByteArray("a;b") << QByteArray("c|d|e") << int('|');
        QTest::newRow("none") << QByteArray("abc") << QByteArray("def") << -1;
        QTest::newRow("more hyphens than commas stays comma")
            << QByteArray("06-12,a") << QByteArray("07-13,b") << int(',');
        QTest::newRow("hyphen without comma") << QByteArray("a-b") << QByteArray("c-d") << int('-');
    }
    void separatorDetection() {
        QFETCH(QByteArray, line1);
        QFETCH(QByteArray, line2);
        QFETCH(int, separator);
        const auto found = CsvForm::detectSeparator(line1, line2);
        // An empty result maps to -1 so it compares with the "none" case.
        QCOMPARE(found ? int(*found) : -1, separator);
    }

    void phonebookWithSeparatorLikeNamesReadsBack() {
        // The first two entries hold more "&" than commas, in equal numbers: written bare they
        // would be read back split at the "&".
        TextTable table(2);
        table.appendRow({u"0612"_qs, u"A & B & C"_qs});
        table.appendRow({u"0613"_qs, u"D & E & F"_qs});
        TextTable back;
        // toBytes quotes cells holding &, so the reread table stays two columns wide instead of
        // splitting at the &.
        QVERIFY(CsvForm::parse(CsvForm::toBytes(table), 2, back));
        QCOMPARE(back.columnCount(), 2);
        QCOMPARE(back.rowTexts(1), (QStringList{u"0613"_qs, u"D & E & F"_qs}));
    }

    // Each case pairs an input file with the bytes toBytes gives after parsing it with at least
    // two columns. The output is always comma-separated with CRLF after every line, empty cells as
    // "" and no needless quotes, so a file already in that form comes back byte for byte.
    void rewritingWhatWasRead_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("written");
        const QByteArray canonical = "In/Out,Inkomend,Tijd,Nummer,Naam\r\n"
                                     "IN,Receptie,09:15,0612,\"Jansen, P.\"\r\n"
                                     "OUT,\"\",09:20,  ,\"\"\r\n";
        QTest::newRow("own file comes back unchanged") << canonical << canonical;
        QTest::newRow("no line end at the end")
            << QByteArray("a,b\r\nc,d") << QByteArray("a,b\r\nc,d\r\n");
        QTest::newRow("line feeds only")
            << QByteArray("a,b\nc,d\n") << QByteArray("a,b\r\nc,d\r\n");
        QTest::newRow("bare empty fields")
            << QByteArray("a,,b\r\nc,d,\r\n") << QByteArray("a,\"\",b\r\nc,d,\"\"\r\n");
        QTest::newRow("needless quotes")
            << QByteArray("\"a\",b\r\nc,\"d\"\r\n") << QByteArray("a,b\r\nc,d\r\n");
        QTest::newRow("doubled quotes")
            << QByteArray("\"a\"\"b\",c\r\nd,e\r\n") << QByteArray("\"a\"\"b\",c\r\nd,e\r\n");
        // The text after the closing quote is dropped, but "a," keeps its quotes because of the
        // comma.
        QTest::newRow("text after a closing quote")
            << QByteArray("\"a,\"x,c\r\nd,e\r\n") << QByteArray("\"a,\",c\r\nd,e\r\n");
        QTest::newRow("semicolons") << QByteArray("a;b\r\nc;d\r\n") << QByteArray("a,b\r\nc,d\r\n");
        // A one-field line is widened to the table's two columns with "".
        QTest::newRow("short line widened")
            << QByteArray("a,b\r\nc,d\r\ne\r\n") << QByteArray("a,b\r\nc,d\r\ne,\"\"\r\n");
        QTest::newRow("wide line widens all")
            << QByteArray("a,b\r\nc,d,e\r\n") << QByteArray("a,b,\"\"\r\nc,d,e\r\n");
        QTest::newRow("separator-like text gets quotes")
            << QByteArray("a,b&c\r\nd,e\r\n") << QByteArray("a,\"b&c\"\r\nd,e\r\n");
    }
    // Checks that write puts exactly the toBytes bytes on disk.
    void rewritingWhatWasRead() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, written);
        const TextTable t = parsed(file, 2);
        QCOMPARE(CsvForm::toBytes(t), written);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"out.csv"_qs);
        QVERIFY(CsvForm::write(path, t));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), written);
    }

    void editedRowsAreWrittenAfresh() {
        QByteArray file = "In/Out,Inkomend,Tijd,Nummer,Naam\r\n";
        for (int i = 0; i < 5000; ++i) // long enough for lines to be passed on in runs
            file += "IN,Receptie,09:15,06" + QByteArray::number(i) + ",\"\"\r\n";
        TextTable t = parsed(file, 5);
        // An unedited table read from a file writes the same bytes back.
        QCOMPARE(CsvForm::toBytes(t), file);
        // Row 0 is the header, so row 2 is the line built with i = 1, whose number is 061, as in
        // the expected line below.
        t.setCell(2, 4, u"Jansen, P."_qs);
        t.removeRows(4000, 10);
        // The one-cell row is padded to the five columns with "".
        t.appendRow({u"OUT"_qs});
        QByteArray expected;
        // Splitting at '\n' leaves each line its '\r' and adds an empty piece after the final
        // CRLF, hence size() - 1 and the '\n' added back.
        const QList<QByteArray> lines = file.split('\n');
        for (int i = 0; i < lines.size() - 1; ++i) {
            if (i >= 4000 && i < 4010)
                continue;
            QByteArray line = lines[i] + '\n';
            if (i == 2)
                line = "IN,Receptie,09:15,061,\"Jansen, P.\"\r\n";
            expected += line;
        }
        expected += "OUT,\"\",\"\",\"\",\"\"\r\n";
        QCOMPARE(CsvForm::toBytes(t), expected);
        t.sortRows([&](int a, int b) { return a > b; }); // reversed: no two lines adjacent
        // Reversing changes only the order of the same lines, so the size stays and the appended
        // OUT row now comes first.
        QCOMPARE(CsvForm::toBytes(t).size(), expected.size());
        QVERIFY(CsvForm::toBytes(t).startsWith("OUT,"));
    }

    // parse fails on empty bytes with the text "File is empty" and leaves the table it was given
    // untouched.
    void emptyFileIsAnError() {
        TextTable t(5);
        t.appendRow({u"keep"_qs});
        QString error;
        QVERIFY(!CsvForm::parse(QByteArray(), 5, t, &error));
        QCOMPARE(error, u"File is empty"_qs);
        QCOMPARE(t.cell(0, 0), u"keep"_qs);
    }

    void missingFileIsAnError() {
        QTemporaryDir dir;
        TextTable t;
        QString error;
        // Reading a path that does not exist fails and gives an error text.
        QVERIFY(!CsvForm::read(dir.filePath(u"none.csv"_qs), 2, t, &error));
        QVERIFY(!error.isEmpty());
    }

    void minimumColumnsKept() {
        // A minimum of five columns holds even though every line has one field, and the missing
        // cells read as empty.
        const TextTable t = parsed("a\r\nb", 5);
        QCOMPARE(t.columnCount(), 5);
        QCOMPARE(t.rowTexts(1), (QStringList{u"b"_qs, {}, {}, {}, {}}));
    }

    // While the FileSizeLimit object lives, the write of 2000 rows of about 24 bytes fails. The
    // old file must keep its bytes, and no second file may be left in the folder.
    void failedWriteKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old,content\r\n");
        }
        TextTable big(1);
        for (int i = 0; i < 2000; ++i)
            big.appendRow({QStringLiteral("row %1 with some text").arg(i)});
        QString error;
        {
            FileSizeLimit limit(4096);
            QVERIFY(!CsvForm::write(path, big, &error));
        }
        QVERIFY(!error.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old,content\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"log2.csv"_qs});
    }

    // Writing fails both into a folder that does not exist and to an empty path.
    void writeIntoMissingFolderFails() {
        QTemporaryDir dir;
        TextTable t(1);
        t.appendRow({u"x"_qs});
        QVERIFY(!CsvForm::write(dir.filePath(u"no/such/folder/a.csv"_qs), t));
        QVERIFY(!CsvForm::write(QString(), t));
    }
};

QTEST_GUILESS_MAIN(TestCsvForm)
#include "test_csv_form.moc"
