/*
 * Sets up the world the update tests run in: a temporary root holding a program folder with two
 * version-one files, a fresh signing key pair, and a local update server. publish goes through the
 * release maker, while publishRaw and publishDescription sign hand-made descriptions and serve any
 * bytes; all of them serve under /updates/vorbel/ and sign with the fixture key unless another is
 * given. configure points a TWebUpdate at that server, folder and key, and snapshot reads the
 * folder so a test can compare before and after. A test creates the fixture, starts the server,
 * publishes, configures and then runs, while FrozenFolder blocks writes for the failure tests.
 */
#pragma once

// An installed program in a temporary folder, a signing key of the tests' own, and an update
// server on 127.0.0.1 that publishes releases for it.

#include "update_server.h"

#include "app/update/archive_writer.h"
#include "app/update/release_maker.h"
#include "app/update/sha256.h"
#include "app/update/update_description.h"
#include "app/update/update_signature.h"
#include "app/update/web_update.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class UpdateFixture {
public:
    QTemporaryDir root;
    // Declared after root, which it is built from, because members are initialised in declaration
    // order.
    QString programDir = root.filePath(QStringLiteral("program"));
    // A new pair for each fixture, so a key made anywhere else is not in TrustedKeys.
    UpdateKeyPair key = makeUpdateKeyPair();
    UpdateServer server;
    // The version-one contents; tests compare the backup folder against these.
    QMap<QString, QByteArray> installed{{QStringLiteral("vorbel"), "#!/bin/sh\necho v1\n"},
                                        {QStringLiteral("data/readme.txt"), "version one\n"}};

    // data is created first so that writing data/readme.txt can succeed, and vorbel is then made
    // read, write and execute for the owner only.
    UpdateFixture() {
        QDir().mkpath(programDir + QStringLiteral("/data"));
        for (auto it = installed.cbegin(); it != installed.cend(); ++it)
            writeFile(QDir(programDir).filePath(it.key()), it.value());
        QFile(QDir(programDir).filePath(QStringLiteral("vorbel")))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool start() { return server.start(); }

    // A failing QVERIFY2 here returns only from this helper and marks the current test failed.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        file.write(bytes);
    }
    // Returns an empty array for a file that cannot be opened.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString url(const QString& base = QStringLiteral("vorbel")) const {
        return QStringLiteral("http://%1/updates/vorbel/%2.INF").arg(server.host(), base);
    }

    // The files of version 2: both old files changed and one new file in a new folder.
    static QList<ArchiveItem> newFiles() {
        ArchiveItem program{QStringLiteral("vorbel"), "#!/bin/sh\necho v2\n"};
        // 0755 makes the installed program executable, which installsGoodRelease checks.
        program.permissions = 0755;
        return {program,
                {QStringLiteral("data/readme.txt"), "version two\n"},
                {QStringLiteral("plugins/extra.txt"), "new in two\n"}};
    }

    // Publishes a release made by the release maker under /updates/vorbel/.
    ReleaseFiles publish(const QString& version, const QList<ArchiveItem>& files = newFiles(),
                         const QString& suffix = QStringLiteral(".tar.xz"),
                         const QString& name = QStringLiteral("vorbel")) {
        ReleaseContents contents;
        contents.name = name;
        contents.version = QVersionNumber::fromString(version);
        contents.date = QStringLiteral("12/12/2026");
        contents.archiveSuffix = suffix;
        contents.secretKey = key.secretKey;
        contents.files = files;
        ReleaseFiles out;
        QString error;
        // One folder for each version, suffix and name, e.g. release-2.0.tar.xzvorbel, so two
        // publishes never share output.
        const QString dir = root.filePath(QStringLiteral("release-") + version + suffix + name);
        // A failure is only logged; the folder is served whatever it holds.
        if (!makeRelease(contents, dir, &out, &error))
            qWarning("%s", qPrintable(error));
        server.serveFolder(QStringLiteral("/updates/vorbel/"), dir);
        if (name != u"vorbel") { // served under the normal name, as a replay would be
            server.serve(QStringLiteral("/updates/vorbel/vorbel.INF"), readFile(out.description));
            server.serve(QStringLiteral("/updates/vorbel/vorbel.INF.sig"), readFile(out.signature));
        }
        return out;
    }

    // Publishes any archive bytes with a description listing listedFiles, signed with secret.
    void publishRaw(const QByteArray& archive, const QList<UpdateFile>& listedFiles,
                    const QString& version = QStringLiteral("2.0"), QByteArray secret = {},
                    const QString& archiveName = QStringLiteral("vorbel-2.0.tar")) {
        UpdateDescription d;
        d.name = QStringLiteral("vorbel");
        d.version = QVersionNumber::fromString(version);
        d.date = QStringLiteral("12/12/2026");
        d.archiveName = archiveName;
        // Size and hash come from the bytes actually served, so archive-level checks pass and only
        // the per-file entries or the archive contents can disagree.
        d.archiveSize = archive.size();
        d.archiveSha256 = Sha256::of(archive);
        d.files = listedFiles;
        publishDescription(d.write("WebUpdate"), secret);
        server.serve(QStringLiteral("/updates/vorbel/") + archiveName, archive);
    }
    void publishDescription(const QByteArray& text, QByteArray secret = {}) {
        // An empty secret means the fixture's own key.
        if (secret.isEmpty())
            secret = key.secretKey;
        server.serve(QStringLiteral("/updates/vorbel/vorbel.INF"), text);
        server.serve(QStringLiteral("/updates/vorbel/vorbel.INF.sig"),
                     signUpdateDescription(text, secret));
    }

    // An archive file made with the writer, read back as bytes.
    QByteArray archiveBytes(const QList<ArchiveItem>& items,
                            const QString& suffix = QStringLiteral(".tar")) {
        const QString path = root.filePath(QStringLiteral("scratch") + suffix);
        // One scratch path for each suffix, removed first so the writer never finds an earlier
        // archive there.
        QFile::remove(path);
        QString error;
        if (!writeArchive(path, items, &error))
            qWarning("%s", qPrintable(error));
        return readFile(path);
    }
    static QList<UpdateFile> listed(const QList<ArchiveItem>& items) {
        QList<UpdateFile> files;
        for (const ArchiveItem& item : items)
            files.append({item.name, item.data.size(), Sha256::of(item.data)});
        return files;
    }

    // Every file of the program folder with its bytes, leaving out what the updater keeps there
    // (its log and the previous version).
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(programDir,
                        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        const QDir dir(programDir);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = dir.relativeFilePath(path);
            // WUPDATE.LOG and everything under the backup folder are skipped, so a folder holding
            // a previous version still compares equal when nothing else changed.
            if (name == u"WUPDATE.LOG" || name.startsWith(TWebUpdate::backupFolderName() + u'/'))
                continue;
            files.insert(name, readFile(path));
        }
        return files;
    }

    void configure(TWebUpdate& update) const {
        update.URL = url();
        update.AppFolder = programDir;
        update.AppFile = QStringLiteral("vorbel");
        update.CurrentVersion = QVersionNumber({1, 0, 0, 0});
        update.TrustedKeys = {key.publicKey};
        update.Logging = false;
    }
};

// Makes a folder impossible to change, also for root (chattr +i), and undoes it when it goes.
class FrozenFolder {
public:
    explicit FrozenFolder(const QString& path) : m_path(path) {
        // Permission bits do not stop root, so root needs the immutable flag; any other user loses
        // write permission, keeping owner read and execute.
        if (geteuid() == 0)
            m_frozen =
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        else
            m_frozen = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    }
    // Chooses the undo by the same geteuid test; for a non-root user it restores owner read, write
    // and execute.
    ~FrozenFolder() {
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        else
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Not copyable, so the freeze is undone exactly once.
    FrozenFolder(const FrozenFolder&) = delete;
    FrozenFolder& operator=(const FrozenFolder&) = delete;
    bool frozen() const { return m_frozen; }

private:
    QString m_path;
    bool m_frozen = false;
};
