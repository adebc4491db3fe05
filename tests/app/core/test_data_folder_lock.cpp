// The lock on the data folder: one holder at a time, released at the end of the holder, and a
// lock left by a process that is gone is taken over. Between processes see test_vorbel_program.

#include "app/core/data_folder_lock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestDataFolderLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneHolderAtATime() {
        QTemporaryDir dir;
        auto first = std::make_unique<DataFolderLock>(dir.path());
        QCOMPARE(first->acquire(), DataFolderLock::Outcome::Locked);
        QVERIFY(QFile::exists(dir.filePath(DataFolderLock::FileName)));
        // With and without the trailing slash the folder is the same.
        DataFolderLock second(dir.path() + QLatin1Char('/'));
        QCOMPARE(second.filePath(), first->filePath());
        QCOMPARE(second.acquire(), DataFolderLock::Outcome::HeldByOther);
        QCOMPARE(second.holder(), QCoreApplication::applicationPid());
        first.reset();
        QVERIFY(!QFile::exists(dir.filePath(DataFolderLock::FileName)));
        QCOMPARE(second.acquire(), DataFolderLock::Outcome::Locked);
    }

    void lockOfAGoneProcessIsTakenOver() {
        QTemporaryDir dir;
        // What a killed copy leaves: its process ID, name and host. Fresh: the age of a lock
        // says nothing, its process does.
        QFile stale(dir.filePath(DataFolderLock::FileName));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("2147483646\nvorbel\n\n");
        stale.close();
        DataFolderLock lock(dir.path());
        QCOMPARE(lock.acquire(), DataFolderLock::Outcome::Locked);
        QCOMPARE(lock.holder(), QCoreApplication::applicationPid());
    }

    void folderThatCannotHoldALock() {
        QTemporaryDir dir;
        DataFolderLock lock(dir.filePath(QStringLiteral("missing/folder")));
        QCOMPARE(lock.acquire(), DataFolderLock::Outcome::Unavailable);
    }
};

QTEST_GUILESS_MAIN(TestDataFolderLock)
#include "test_data_folder_lock.moc"
