/*
 * Tests LogAutosave, which watches a CallLogModel and saves it to a CSV file after a delay given
 * in milliseconds. A burst of changes gives one save, flush saves at once, and loading a file
 * counts as no change. When the file still holds exactly what was saved, new rows are appended to
 * it. An edit, a deletion, a wider row, a file in another form or a file changed elsewhere gives a
 * whole rewrite instead. Either way the file must equal what model.save writes. A failed save
 * keeps the old bytes, emits saveFailed with a reason, stays pending and is retried on its own.
 */
#include "app/core/call_log_model.h"
#include "app/core/csv_form.h"
#include "app/core/log_autosave.h"
#include "tests/app/core/file_size_limit.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestLogAutosave : public QObject {
    Q_OBJECT
private:
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // QVERIFY in this void helper returns from the helper only, not from the calling test.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // What a whole save of the model writes.
    static QByteArray fullSave(const CallLogModel& model) {
        // The reference save goes to its own temporary folder so it never touches the watched
        // file.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"full.csv"_qs);
        // A failed reference save gives text that matches no file, so the comparison fails.
        return model.save(path) ? readFile(path) : QByteArray("save failed");
    }
    // A file in the canonical form CsvForm writes, with a "  " no-value marker in one Nummer cell.
    static const QByteArray& loggedFile() {
        static const QByteArray bytes = "In/Out,Inkomend,Tijd,Nummer,Naam\r\n"
                                        "IN,Receptie,09:15,0612345678,\"Jansen, P.\"\r\n"
                                        "OUT,\"\",09:20,  ,\"\"\r\n";
        return bytes;
    }

private Q_SLOTS:
    void burstOfChangesGivesOneSave() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"data/log2.csv"_qs); // folder made on saving
        CallLogModel model;
        // Saves 100 ms after the last change.
        LogAutosave autosave(&model, path, nullptr, 100);
        QSignalSpy saved(&autosave, &LogAutosave::saved);
        model.appendRow(QStringList{u"IN"_qs, u"lijn 1"_qs, u"10:00"_qs, u"1"_qs, QString()});
        model.appendRow(QStringList{u"IN"_qs, u"lijn 1"_qs, u"10:01"_qs, u"2"_qs, QString()});
        model.setCell(1, CallLogModel::ColName, u"Jan"_qs);
        // Three changes leave one save pending, and nothing is written before the delay.
        QVERIFY(autosave.isPending());
        QVERIFY(!QFile::exists(path));
        QVERIFY(saved.wait(5000));
        QCOMPARE(saved.size(), 1);
        QVERIFY(!autosave.isPending());
        // The header written has a Datum column, while these rows keep their five fields and the
        // empty name is written as "".
        QCOMPARE(readFile(path), QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\n"
                                            "IN,lijn 1,10:00,1,\"\"\r\n"
                                            "IN,lijn 1,10:01,2,Jan\r\n"));
        // Waiting past the delay shows that no second save follows.
        QTest::qWait(250);
        QCOMPARE(saved.size(), 1); // nothing more to save

        // "Wis Log..." is saved too.
        model.deleteThrough(0);
        QVERIFY(saved.wait(5000));
        QCOMPARE(readFile(path), QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\n"
                                            "IN,lijn 1,10:01,2,Jan\r\n"));
    }

    void flushSavesAtOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        CallLogModel model;
        LogAutosave autosave(&model, path, nullptr, 60000);
        // flush with nothing pending succeeds and creates no file.
        QVERIFY(autosave.flush()); // nothing waiting
        QVERIFY(!QFile::exists(path));
        model.appendRow(QStringList{u"OUT"_qs});
        QVERIFY(autosave.flush());
        QVERIFY(readFile(path).endsWith("OUT,\"\",\"\",\"\",\"\"\r\n"));
        QVERIFY(!autosave.isPending());
    }

    // The autosave is attached before load, so this checks that loading itself does not make a
    // save pending.
    void loadingIsNoChange() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("In/Out,Inkomend,Tijd,Nummer,Naam\r\nIN,a,b,c,d\r\n");
        }
        CallLogModel model;
        LogAutosave autosave(&model, path, nullptr, 10);
        QVERIFY(model.load(path));
        QVERIFY(!autosave.isPending());
    }

    void failedSaveStaysPendingAndKeepsTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        CallLogModel model;
        LogAutosave autosave(&model, path, nullptr, 60000);
        model.appendRow(QStringList{u"first"_qs});
        QVERIFY(autosave.flush());
        const QByteArray before = readFile(path);
        for (int i = 0; i < 200; ++i)
            model.appendRow(QStringList{QStringLiteral("row %1").arg(i), QString(40, u'x')});
        QSignalSpy failed(&autosave, &LogAutosave::saveFailed);
        {
            // Sixteen bytes of room beyond the first save let that content stand but not the 200
            // new rows.
            FileSizeLimit limit(static_cast<rlim_t>(before.size()) + 16);
            QVERIFY(!autosave.flush());
        }
        QCOMPARE(failed.size(), 1);
        QVERIFY(autosave.isPending());
        // The file keeps the bytes of the last good save.
        QCOMPARE(readFile(path), before);
        QVERIFY(autosave.flush()); // tried again
        QVERIFY(readFile(path).contains("row 199"));
    }

    // New rows are appended to the file, and the file is then byte for byte what a whole
    // save would have written.
    void appendedRowsMatchAWholeSave_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("plain") << QStringList{u"IN"_qs, u"Tapi"_qs, u"06:21"_qs, u"0301234567"_qs,
                                              u"Bakker"_qs};
        QTest::newRow("empty cells") << QStringList{u"IN"_qs, u"Tapi"_qs, u"06:21"_qs};
        QTest::newRow("comma and quotes")
            << QStringList{u"IN"_qs, u"lijn 1"_qs, u"06:21"_qs, u"1"_qs, u"de \"Vries\", K."_qs};
        QTest::newRow("line break in a name")
            << QStringList{u"IN"_qs, u"a"_qs, u"b"_qs, u"c"_qs, u"Jan\r\nPiet, Klaas"_qs};
        QTest::newRow("separator-like characters")
            << QStringList{u"OUT"_qs, u"a;b"_qs, u"#"_qs, u"06-12+3"_qs, u"x|y&z*@"_qs};
        QTest::newRow("Windows-1252") << QStringList{u"IN"_qs, u"Müller"_qs, u"é€"_qs};
        // The "  " marker is written bare, as in the loaded file.
        QTest::newRow("no-value marker") << QStringList{u"IN"_qs, u"  "_qs, u"10:00"_qs, u"  "_qs};
        // A row logged now carries the date after the name; the older rows keep five fields.
        QTest::newRow("dated row") << QStringList{u"IN"_qs,           u"Tapi"_qs, u"06:21"_qs,
                                                  u"+31612345678"_qs, QString(),  u"12-12-2026"_qs};
        QTest::newRow("dated row with a name")
            << QStringList{u"OUT"_qs,        QString(),        u"23:59"_qs,
                           u"0612345678"_qs, u"Jansen, P."_qs, u"31-12-2026"_qs};
    }
    void appendedRowsMatchAWholeSave() {
        QFETCH(QStringList, cells);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        writeFile(path, loggedFile());
        CallLogModel model;
        QVERIFY(model.load(path));
        // Attached after load, so the loaded file is the saved state that new rows are appended
        // to.
        LogAutosave autosave(&model, path, nullptr, 60000);
        model.appendRow(cells);
        model.appendRow(cells);
        QVERIFY(autosave.flush());
        // Both new rows went out as one append, and the old bytes stand unchanged at the start of
        // the file.
        QCOMPARE(autosave.lastSaveKind(), LogAutosave::SaveKind::Append);
        QCOMPARE(readFile(path), fullSave(model));
        QVERIFY(readFile(path).startsWith(loggedFile()));
        // And again from the file as appended to.
        model.appendRow(cells);
        QVERIFY(autosave.flush());
        QCOMPARE(autosave.lastSaveKind(), LogAutosave::SaveKind::Append);
        QCOMPARE(readFile(path), fullSave(model));
    }

    // Whatever an append cannot show gives a whole rewrite, with the same result as a save.
    void otherChangesRewriteTheWholeFile_data() {
        // Each case gives a starting file and a change. The "append" cases start from files not in
        // the canonical form, such as semicolons, LF line ends, needless quotes or short lines, so
        // even a plain new row gives a rewrite.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("change");
        QTest::newRow("edited saved row") << loggedFile() << u"edit"_qs;
        QTest::newRow("Wis Log...") << loggedFile() << u"delete"_qs;
        QTest::newRow("wider row") << loggedFile() << u"widen"_qs;
        QTest::newRow("file changed by someone else") << loggedFile() << u"foreign"_qs;
        QTest::newRow("file removed") << loggedFile() << u"remove"_qs;
        QTest::newRow("semicolons")
            << QByteArray("In/Out;Inkomend;Tijd;Nummer;Naam\r\nIN;a;b;c;d\r\n") << u"append"_qs;
        QTest::newRow("line feeds only")
            << QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam\nIN,a,b,c,d\n") << u"append"_qs;
        QTest::newRow("needless quotes")
            << QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam\r\n\"IN\",a,b,c,d\r\n") << u"append"_qs;
        QTest::newRow("short lines")
            << QByteArray("In/Out,Inkomend,Tijd,Nummer,Naam\r\nIN,a\r\n") << u"append"_qs;
    }
    void otherChangesRewriteTheWholeFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        writeFile(path, file);
        CallLogModel model;
        QVERIFY(model.load(path));
        LogAutosave autosave(&model, path, nullptr, 60000);
        model.appendRow(QStringList{u"IN"_qs, u"Tapi"_qs, u"06:21"_qs, u"1"_qs});
        // For the other changes a first append is saved, so the later rewrite comes from the
        // change alone.
        if (change != u"append") {
            QVERIFY(autosave.flush());
            QCOMPARE(autosave.lastSaveKind(), LogAutosave::SaveKind::Append);
        }
        if (change == u"edit")
            model.setCell(0, CallLogModel::ColName, u"Jansen"_qs);
        else if (change == u"delete")
            model.deleteThrough(0);
        else if (change == u"widen")
            model.appendRow(
                QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs, u"g"_qs});
        else if (change == u"foreign")
            writeFile(path, readFile(path) + "IN,x,y,z,\"\"\r\n");
        else if (change == u"remove")
            QVERIFY(QFile::remove(path));
        model.appendRow(QStringList{u"OUT"_qs, u"Tapi"_qs, u"06:22"_qs, u"2"_qs});
        QVERIFY(autosave.flush());
        // Whatever the change, a rewrite follows and the file matches a whole save.
        QCOMPARE(autosave.lastSaveKind(), LogAutosave::SaveKind::Rewrite);
        QCOMPARE(readFile(path), fullSave(model));
        // After the rewrite new rows are appended again.
        model.appendRow(QStringList{u"IN"_qs});
        QVERIFY(autosave.flush());
        QCOMPARE(autosave.lastSaveKind(), LogAutosave::SaveKind::Append);
        QCOMPARE(readFile(path), fullSave(model));
    }

    // A crash in the middle of an append leaves a cut last line after whole rows: the next
    // start reads every earlier row, keeps what the cut line holds, and the next save makes
    // the file whole again.
    void cutLastLineIsRepairedOnTheNextStart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        // The last line is cut off after "06:2", with no line end.
        writeFile(path, loggedFile() + "IN,Tapi,06:2");
        CallLogModel model;
        QVERIFY(model.load(path));
        QCOMPARE(model.rowCount(), 3);
        // The earlier rows read as before, the "  " marker included.
        QCOMPARE(model.cell(1, CallLogModel::ColNumber), u"  "_qs);
        // The cut line becomes a third row with the time it holds and its other cells empty.
        QCOMPARE(model.cell(2, CallLogModel::ColTime), u"06:2"_qs);
        LogAutosave autosave(&model, path, nullptr, 60000);
        model.appendRow(QStringList{u"IN"_qs, u"Tapi"_qs, u"06:30"_qs, u"0301234567"_qs});
        QVERIFY(autosave.flush());
        // The file does not end as a whole save would, so this is a rewrite, with the cut row
        // padded to five fields.
        QCOMPARE(autosave.lastSaveKind(), LogAutosave::SaveKind::Rewrite);
        QCOMPARE(readFile(path), loggedFile() + "IN,Tapi,06:2,\"\",\"\"\r\n"
                                                "IN,Tapi,06:30,0301234567,\"\"\r\n");
    }

    // An append that the disk refuses is cut off again: the earlier rows stay exactly as they
    // were, and the retry saves the rows once the disk takes them, with no new change.
    void failedAppendKeepsTheFileAndIsRetried() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        writeFile(path, loggedFile());
        CallLogModel model;
        QVERIFY(model.load(path));
        // The fifth argument, 100 ms here, sets how soon a failed save is tried again, as the wait
        // below relies on.
        LogAutosave autosave(&model, path, nullptr, 60000, 100);
        QSignalSpy failed(&autosave, &LogAutosave::saveFailed);
        QSignalSpy saved(&autosave, &LogAutosave::saved);
        for (int i = 0; i < 100; ++i)
            model.appendRow(QStringList{QStringLiteral("row %1").arg(i), QString(40, u'x')});
        {
            // Room for 100 bytes beyond the file is far less than the 100 new rows of about 50
            // bytes each.
            FileSizeLimit limit(static_cast<rlim_t>(loggedFile().size()) + 100);
            QVERIFY(!autosave.flush());
            // Whatever part of the append reached the disk was cut off again.
            QCOMPARE(readFile(path), loggedFile());
            QVERIFY(autosave.isFailing());
        }
        QCOMPARE(failed.size(), 1);
        QVERIFY(autosave.isPending());
        // The retry comes by itself, with no new change in the model.
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 5000);
        // The retried save is still an append.
        QCOMPARE(autosave.lastSaveKind(), LogAutosave::SaveKind::Append);
        QVERIFY(!autosave.isFailing());
        QCOMPARE(readFile(path), fullSave(model));
    }

    // A data folder that cannot be made (a file stands in its way): every attempt fails with a
    // reason; once the way is clear the retry writes every row, with no new change.
    void unwritableFolderIsRetriedUntilItCanBeWritten() {
        QTemporaryDir dir;
        // A file named VORBEL stands where the data folder must be made.
        const QString blocker = dir.filePath(u"VORBEL"_qs);
        writeFile(blocker, "in the way");
        const QString path = blocker + u"/log2.csv"_qs;
        CallLogModel model;
        // A 10 ms save delay and a 50 ms retry give several failures quickly.
        LogAutosave autosave(&model, path, nullptr, 10, 50);
        QSignalSpy failed(&autosave, &LogAutosave::saveFailed);
        QSignalSpy saved(&autosave, &LogAutosave::saved);
        model.appendRow(QStringList{u"IN"_qs, u"Tapi"_qs, u"06:21"_qs, u"0301234567"_qs});
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() >= 3, 5000); // kept trying
        // The first argument of the first saveFailed signal is the reason text.
        QVERIFY(!failed.first().first().toString().isEmpty());
        QVERIFY(autosave.isFailing());
        QCOMPARE(saved.size(), 0);
        // With the file gone, the next retry can make the folder and save.
        QVERIFY(QFile::remove(blocker));
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 5000);
        QCOMPARE(readFile(path), fullSave(model));
        QVERIFY(!autosave.isPending());
        QVERIFY(!autosave.isFailing());
        // Counts the failures so far, to show below that none are added after the save.
        const auto failures = failed.size();
        QTest::qWait(200);
        QCOMPARE(failed.size(), failures); // no more tries once saved
    }
};

QTEST_GUILESS_MAIN(TestLogAutosave)
#include "test_log_autosave.moc"
