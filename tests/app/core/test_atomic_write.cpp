// Saving config.cfg, log2.csv and the phonebook: atomic where the folder allows it, in place
// where only the file may be written, a clear failure (old file whole) where neither can be
// done, and never over a folder, device, pipe or socket.

#include "app/core/atomic_write.h"
#include "app/core/csv_form.h"
#include "app/core/settings.h"
#include "tests/app/core/file_size_limit.h"
#include "tests/support/write_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>

namespace {

using Writer = std::function<bool(const QString& path, QString* error)>;

// The three savers of the program, each writing something longer than the old file.
Writer writerFor(const QString& kind) {
    if (kind == u"log")
        return [](const QString& path, QString* error) {
            TextTable table(5);
            table.appendRow({u"In/Out"_qs, u"Inkomend"_qs, u"Tijd"_qs, u"Nummer"_qs, u"Naam"_qs});
            for (int i = 0; i < 500; ++i)
                table.appendRow({u"IN"_qs, u"Tapi"_qs, u"06:21"_qs, QString::number(i)});
            return CsvForm::write(path, table, error);
        };
    if (kind == u"settings")
        return [](const QString& path, QString* error) {
            Settings settings;
            settings.URL = u"10.1.2.3"_qs;
            return settings.save(path, error);
        };
    return [](const QString& path, QString* error) {
        return writeFileAtomically(path, QByteArray(20000, 'x'), error);
    };
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestAtomicWrite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savers_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("log2.csv") << u"log"_qs;
        QTest::newRow("config.cfg") << u"settings"_qs;
        QTest::newRow("plain bytes") << u"bytes"_qs;
    }

    // The folder takes no temporary file: the file is written in place, whole.
    void writableFileInUnwritableFolderIsWrittenInPlace_data() { savers_data(); }
    void writableFileInUnwritableFolderIsWrittenInPlace() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file"_qs);
        // Longer than the new contents, so the file must also be cut to size.
        writeFile(path, "[Settings]\r\nURL=" + QByteArray(100000, 'o') + "\r\n");
        const QByteArray expected = [&] {
            QTemporaryDir other;
            const QString p = other.filePath(u"file"_qs);
            writerFor(kind)(p, nullptr);
            return readFile(p);
        }();
        QVERIFY(!expected.isEmpty());

        WriteProtection folder(dir.path());
        if (!folder.isActive())
            QSKIP("this file system cannot protect a folder against writing");
        QVERIFY(!QFile(dir.filePath(u"probe"_qs)).open(QIODevice::WriteOnly));
        QString error;
        QVERIFY2(writerFor(kind)(path, &error), qPrintable(error));
        folder.lift();
        QCOMPARE(readFile(path), expected);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"file"_qs});
    }

    // Neither a temporary file nor the file itself can be written: a failure with a reason,
    // and the old file as it was.
    void nothingWritableFailsAndKeepsTheFile_data() { savers_data(); }
    void nothingWritableFailsAndKeepsTheFile() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file"_qs);
        writeFile(path, "old\r\n");
        WriteProtection file(path);
        WriteProtection folder(dir.path());
        if (!file.isActive() || !folder.isActive())
            QSKIP("this file system cannot protect a folder against writing");
        QString error;
        QVERIFY(!writerFor(kind)(path, &error));
        QVERIFY(!error.isEmpty());
        folder.lift();
        file.lift();
        QCOMPARE(readFile(path), QByteArray("old\r\n"));
    }

    // The writer's pieces against a disk that fills up (a file size limit): cut short inside a
    // piece, at a piece boundary, a byte before the end, or before anything fits. Only when
    // every byte fits is the file replaced; otherwise the old file stays and nothing is left
    // beside it.
    void writerAgainstAFullDisk_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("nothing fits") << 0 << false;
        QTest::newRow("cut in the first piece") << 5000 << false;
        QTest::newRow("cut at a piece boundary") << 10000 << false;
        QTest::newRow("cut in the last piece") << 25000 << false;
        QTest::newRow("one byte short") << 29999 << false;
        QTest::newRow("room for all") << 30000 << true;
    }
    void writerAgainstAFullDisk() {
        QFETCH(int, limit);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file"_qs);
        writeFile(path, "old\r\n");
        const QByteArray piece(10000, 'x');
        bool committed = false;
        QString error;
        {
            FileSizeLimit full(static_cast<rlim_t>(limit));
            AtomicFileWriter writer(path);
            QVERIFY(writer.open());
            bool written = true;
            for (int i = 0; i < 3; ++i)
                written = writer.write(piece) && written;
            committed = writer.commit();
            QVERIFY(!committed || written);
            error = writer.errorString();
        }
        QCOMPARE(committed, replaced);
        QCOMPARE(readFile(path), replaced ? piece.repeated(3) : QByteArray("old\r\n"));
        QVERIFY2(replaced || !error.isEmpty(), "a failed save says why");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{u"file"_qs});
    }

    // Writing in place claims the room first: a write that cannot get it leaves the old file.
    void inPlaceWriteWithoutRoomKeepsTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file"_qs);
        writeFile(path, "old\r\n");
        WriteProtection folder(dir.path());
        if (!folder.isActive())
            QSKIP("this file system cannot protect a folder against writing");
        QString error;
        {
            FileSizeLimit limit(4096);
            QVERIFY(!writeFileAtomically(path, QByteArray(100000, 'x'), &error));
        }
        QVERIFY(!error.isEmpty());
        folder.lift();
        QCOMPARE(readFile(path), QByteArray("old\r\n"));
    }

    // What is not a regular file is never replaced: not a folder, a pipe, a socket, nor the
    // device behind a link.
    void onlyRegularFilesAreReplaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << u"folder"_qs;
        QTest::newRow("pipe") << u"pipe"_qs;
        QTest::newRow("socket") << u"socket"_qs;
        QTest::newRow("link to /dev/null") << u"device"_qs;
    }
    void onlyRegularFilesAreReplaced() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file"_qs);
        QLocalServer server;
        if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(u"file"_qs));
        else if (kind == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"socket")
            QVERIFY(server.listen(path));
        else
            QVERIFY(QFile::link(u"/dev/null"_qs, path));
        const auto describe = [&] {
            const QFileInfo info(path);
            return QStringList{
                info.isDir() ? u"dir"_qs : QString(), info.isFile() ? u"file"_qs : QString(),
                info.isSymLink() ? u"link"_qs : QString(), QString::number(info.size())};
        };
        const QStringList before = describe();
        for (const QString& saver : {u"log"_qs, u"settings"_qs, u"bytes"_qs}) {
            QString error;
            QVERIFY(!writerFor(saver)(path, &error));
            QVERIFY2(error.contains(u"Not a regular file"_qs), qPrintable(error));
        }
        QCOMPARE(describe(), before);
        QVERIFY(QFileInfo(u"/dev/null"_qs).exists() && !QFileInfo(u"/dev/null"_qs).isFile());
        // Reading one is an error too, at once: a pipe is never waited on.
        TextTable table;
        QString error;
        QVERIFY(!CsvForm::read(path, 2, table, &error));
        QCOMPARE(error, u"Not a regular file"_qs);
    }
};

QTEST_GUILESS_MAIN(TestAtomicWrite)
#include "test_atomic_write.moc"
