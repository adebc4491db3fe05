/*
 * Tests CallLogModel, the table behind the call log, which has a six-column default header. Rows
 * are appended at the end and removed from the top down to a chosen row. The log is saved to and
 * loaded from CSV. The round-trip tests compare exact bytes on disk: CRLF line ends, quoting of
 * empty and comma-holding fields, and a trailing empty date left off. Loading takes the first line
 * of any file as the header and fails without touching the rows on an empty or missing file. It
 * widens an older five-field log to six columns and still writes it back byte for byte.
 */
#include "app/core/call_log_model.h"
#include "app/core/call_tracker.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestCallLogModel : public QObject {
    Q_OBJECT
private:
    // Writes raw bytes so a test can start from a file in any shape, including an empty one; a
    // failing QVERIFY here returns only from this helper.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void startsWithTheHeaderOnly() {
        CallLogModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 6);
        for (int c = 0; c < 6; ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(),
                     CallLogModel::defaultHeaders()[c]);
        QCOMPARE(CallLogModel::defaultHeaders(),
                 (QStringList{u"In/Out"_qs, u"Inkomend"_qs, u"Tijd"_qs, u"Nummer"_qs, u"Naam"_qs,
                              u"Datum"_qs}));
        // With no rows, index (0,0) is invalid; the check still asks that it not report editable.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    }

    void appendAndDelete() {
        CallLogModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.lastNumber(), QString()); // no call: never the header text
        // appendRow returns the index of the new row, so the i-th append returns i; times run
        // 10:00 to 10:04 and numbers 100 to 104.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(model.appendRow(LogRow{u"IN"_qs, u"lijn 1"_qs, u"10:0%1"_qs.arg(i),
                                            QString::number(100 + i), QString(), QString()}),
                     i);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.data(model.index(2, CallLogModel::ColTime)).toString(), u"10:02"_qs);
        // The direction column asks for centered text.
        QCOMPARE(model.data(model.index(2, CallLogModel::ColDirection), Qt::TextAlignmentRole)
                     .value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        // lastNumber follows the most recently appended row, here number 104.
        QCOMPARE(model.lastNumber(), u"104"_qs);
        model.setCell(4, CallLogModel::ColName, u"Jansen"_qs);
        QCOMPARE(model.cell(4, CallLogModel::ColName), u"Jansen"_qs);

        // "Wis Log..." with row 1 selected removes rows 0 and 1.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // A single rowsRemoved signal covers both rows, and the former row 2 ("102") moves to the
        // top.
        model.deleteThrough(1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.cell(0, CallLogModel::ColNumber), u"102"_qs);
        // With the last row selected the log empties down to the header.
        model.deleteThrough(model.rowCount() - 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.headerText(CallLogModel::ColNumber), u"Nummer"_qs);
        model.deleteThrough(0); // nothing left: nothing happens
        // The count stays at 2, so deleting from an empty log emits no removal signal.
        QCOMPARE(removed.size(), 2);
    }

    void wideRowsWidenTheModel() {
        CallLogModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.appendRow(QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs, u"g"_qs});
        // A seven-field row adds a seventh column whose header has no text.
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QString());
        model.appendRow(QStringList{u"x"_qs});
        // A one-field row still answers for column 4, with an empty string.
        QCOMPARE(model.cell(1, 4), QString());
    }

    void saveAndLoad() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        CallLogModel model;
        model.appendRow(
            LogRow{u"IN"_qs, u"Receptie"_qs, u"09:15"_qs, u"0612"_qs, u"Jansen, P."_qs, QString()});
        model.appendRow(LogRow{u"OUT"_qs, QString(), u"09:20"_qs, u"  "_qs, QString(), QString()});
        QVERIFY(model.save(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Expected bytes: CRLF line ends, the name with a comma quoted, an empty field in the
        // middle written as "", the two-space number unquoted, and the empty trailing date left
        // off, so each row has five fields.
        QCOMPARE(f.readAll(), QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\n"
                                         "IN,Receptie,09:15,0612,\"Jansen, P.\"\r\n"
                                         "OUT,\"\",09:20,  ,\"\"\r\n"));

        CallLogModel back;
        QAbstractItemModelTester tester(&back,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The tester watches the load, so the signals the model emits while replacing its rows
        // must be consistent.
        QVERIFY(back.load(path));
        QCOMPARE(back.rowCount(), 2);
        QCOMPARE(back.cell(0, CallLogModel::ColName), u"Jansen, P."_qs);
        // The spaces in the number survive the round trip untrimmed.
        QCOMPARE(back.cell(1, CallLogModel::ColNumber), u"  "_qs);
    }

    void foreignFirstLineBecomesTheHeader() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        // Any first line is taken as the header, here a five-field one with other names.
        writeFile(path, "Richting,Lijn,Uur,Tel,Wie\r\nIN,1,08:00,123,Piet\r\n");
        CallLogModel model;
        QVERIFY(model.load(path));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"Richting"_qs);
        QCOMPARE(model.rowCount(), 1);
    }

    void failedLoadKeepsTheRows() {
        QTemporaryDir dir;
        CallLogModel model;
        model.appendRow(QStringList{u"IN"_qs});
        const QString empty = dir.filePath(u"empty.csv"_qs);
        writeFile(empty, QByteArray());
        QString error;
        // The error text comes back through the optional pointer; the missing-file call passes
        // none.
        QVERIFY(!model.load(empty, &error));
        QCOMPARE(error, u"File is empty"_qs);
        QVERIFY(!model.load(dir.filePath(u"missing.csv"_qs)));
        // Both failed loads leave the earlier row in place.
        QCOMPARE(model.rowCount(), 1);
        model.reset();
        QCOMPARE(model.rowCount(), 0);
        // reset drops every row and brings back the default header.
        QCOMPARE(model.headerText(0), u"In/Out"_qs);
    }

    void headerOnlyFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        CallLogModel model;
        QVERIFY(model.save(path));
        CallLogModel back;
        back.appendRow(QStringList{u"x"_qs});
        // Loading a file with only the header line replaces the existing row and keeps six
        // columns.
        QVERIFY(back.load(path));
        QCOMPARE(back.rowCount(), 0);
        QCOMPARE(back.columnCount(), 6);
    }

    // An older log (five fields, its own header) read and written back unchanged; rows logged
    // now carry the date in a sixth field without widening the rows before them.
    void olderLogKeepsItsRowsAndGainsDatedOnes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        const QByteArray old = "In/Out,Inkomend,Tijd,Nummer,Naam\r\n"
                               "IN,Receptie,09:15,0612,\"Jansen, P.\"\r\n"
                               "OUT,\"\",09:20,  ,\"\"\r\n";
        writeFile(path, old);
        CallLogModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(model.load(path));
        // The five-field header gains the sixth "Datum" column in the model, and the old rows read
        // an empty date.
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.headerData(CallLogModel::ColDate, Qt::Horizontal).toString(), u"Datum"_qs);
        QCOMPARE(model.cell(0, CallLogModel::ColDate), QString());
        const QString again = dir.filePath(u"again.csv"_qs);
        QVERIFY(model.save(again));
        QFile copy(again);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Written back, the file is the old one byte for byte: the header keeps five fields and no
        // date field is added to the old rows.
        QCOMPARE(copy.readAll(), old);
        copy.close();

        // A new row with a date keeps the model at six columns.
        model.appendRow(LogRow{u"IN"_qs, u"Tapi"_qs, u"10:00"_qs, u"+31612345678"_qs, QString(),
                               u"12-12-2026"_qs});
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.cell(2, CallLogModel::ColDate), u"12-12-2026"_qs);
        QVERIFY(model.save(path));
        // Only the new row carries six fields; its empty name is written as "" so the date stays
        // in the sixth place.
        const QByteArray mixed = old + "IN,Tapi,10:00,+31612345678,\"\",12-12-2026\r\n";
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), mixed);
        f.close();

        // The mixed file round-trips too, and a date with a comma-free form never gets quotes.
        CallLogModel back;
        QVERIFY(back.load(path));
        QCOMPARE(back.cell(2, CallLogModel::ColDate), u"12-12-2026"_qs);
        QCOMPARE(back.cell(1, CallLogModel::ColDate), QString());
        QVERIFY(back.save(again));
        // copy was closed earlier, so reopening it reads the newly written again.csv.
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), mixed);
    }
};

QTEST_GUILESS_MAIN(TestCallLogModel)
#include "test_call_log_model.moc"
