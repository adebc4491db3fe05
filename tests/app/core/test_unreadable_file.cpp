// Setting an unreadable log or phonebook aside: what is moved, under which name, and what is left
// alone.

#include "app/core/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestUnreadableFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // kind: what stands at the path; taken: how many aside names are in use already; moved: the
    // name it ends up under (empty: left where it was).
    void setAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("taken");
        QTest::addColumn<QString>("moved");
        QTest::newRow("file with contents")
            << u"file"_qs << 0 << u"log2.csv.unreadable-20261212-203005"_qs;
        QTest::newRow("name taken")
            << u"file"_qs << 1 << u"log2.csv.unreadable-20261212-203005-2"_qs;
        QTest::newRow("two names taken")
            << u"file"_qs << 2 << u"log2.csv.unreadable-20261212-203005-3"_qs;
        QTest::newRow("empty file") << u"empty"_qs << 0 << QString();
        QTest::newRow("missing") << u"missing"_qs << 0 << QString();
        QTest::newRow("folder") << u"folder"_qs << 0 << QString();
        QTest::newRow("pipe") << u"pipe"_qs << 0 << QString();
    }
    void setAside() {
        QFETCH(QString, kind);
        QFETCH(int, taken);
        QFETCH(QString, moved);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log2.csv"_qs);
        if (kind == u"file")
            writeFile(path, "\xff\xfe not a log\r\n");
        else if (kind == u"empty")
            writeFile(path, {});
        else if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(u"log2.csv"_qs));
        else if (kind == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const QString base = path + u".unreadable-20261212-203005"_qs;
        for (int n = 1; n <= taken; ++n)
            writeFile(n == 1 ? base : base + u'-' + QString::number(n), "earlier\r\n");
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const QDateTime when(QDate(2026, 12, 12), QTime(20, 30, 5));
        const QString result = setAsideUnreadableFile(path, when);

        if (moved.isEmpty()) {
            QCOMPARE(result, QString());
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
            return;
        }
        QCOMPARE(result, dir.filePath(moved));
        QVERIFY(!QFileInfo::exists(path));
        QFile aside(result);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("\xff\xfe not a log\r\n"));
        // The names in use before keep what they held.
        for (int n = 1; n <= taken; ++n) {
            QFile earlier(n == 1 ? base : base + u'-' + QString::number(n));
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("earlier\r\n"));
        }
    }
};

QTEST_GUILESS_MAIN(TestUnreadableFile)
#include "test_unreadable_file.moc"
