/*
 * Installs staged files by renaming. For each listed file it creates missing parent folders, moves
 * an existing target to the same relative path below the backup folder, then renames the staged
 * file into place. Each file's progress is noted in a Step and each folder made in the program
 * folder in createdFolders; at the first failure the steps are undone in reverse order and those
 * folders removed deepest first. The backup folder is emptied at the start, so after a good
 * install it holds exactly the replaced files.
 */
#include "app/update/update_installer.h"

#include "app/update/update_codes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Renames over an existing target, which QFile::rename refuses.
bool renameOver(const QString& from, const QString& to, QString* error) {
    // errno is read right after the failed call, before another call can change it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool exists(const QString& path) {
    // Also counts a dangling symbolic link, for which exists() is false because it follows the
    // link; such a link is moved aside too.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Creates the missing folders of path's parent below root, noting each for the rollback.
bool makeParents(const QString& root, const QString& relative, QStringList* created) {
    // Walks every segment but the last, which is the file name: for "docs/update.md" only
    // root/docs is checked and made. Folders are appended in creation order, so removing them in
    // reverse goes deepest first.
    const QStringList parts = relative.split(u'/');
    QString sub;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        sub += (sub.isEmpty() ? QString() : QStringLiteral("/")) + parts.at(i);
        const QString path = root + u'/' + sub;
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkdir(path))
            return false;
        created->append(path);
    }
    return true;
}

// placed becomes true only once the staged file has been renamed onto target; the rollback then
// removes it before putting the backup back.
struct Step {
    QString target;
    QString backup; // empty when the file is new
    bool placed = false;
};
} // namespace

bool isFolderWritable(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    // The trailing X's are replaced to give a unique name; the probe file is removed when probe
    // goes out of scope on return. It shows only that a new file can be created.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vorbel-write-probe-XXXXXX")));
    return probe.open();
}

InstallOutcome installStagedFiles(const QString& stagingDir, const QString& programDir,
                                  const QString& backupDir, const QList<UpdateFile>& files) {
    // Emptied first so the backup folder holds only the files replaced by this install.
    QDir(backupDir).removeRecursively();
    if (!QDir().mkpath(backupDir))
        return {UpdateError::InstallFailed,
                QStringLiteral("Cannot create the backup folder %1").arg(backupDir)};

    QList<Step> done;
    QStringList createdFolders;
    QString failure;
    for (const UpdateFile& f : files) {
        Step step;
        step.target = programDir + u'/' + f.name;
        QString error;
        if (!makeParents(programDir, f.name, &createdFolders)) {
            failure = QStringLiteral("Cannot create the folder of %1").arg(f.name);
            break;
        }
        if (exists(step.target)) {
            QStringList backupFolders; // stay in the backup folder, which is removed anyway
            step.backup = backupDir + u'/' + f.name;
            if (!makeParents(backupDir, f.name, &backupFolders) ||
                !renameOver(step.target, step.backup, &error)) {
                failure = QStringLiteral("Cannot move %1 aside: %2").arg(f.name, error);
                break;
            }
        }
        // Appended before the placing rename, so a failure of that rename still brings the
        // moved-aside backup back.
        done.append(step);
        if (!renameOver(stagingDir + u'/' + f.name, step.target, &error)) {
            failure = QStringLiteral("Cannot replace %1: %2").arg(f.name, error);
            break;
        }
        done.last().placed = true;
    }
    if (failure.isEmpty())
        return {};

    // Put everything back, last step first.
    QStringList lost;
    // Undoes the steps newest first. A target whose removal fails counts as lost only if it still
    // exists; a failed rename back also counts, so one target can be listed twice.
    for (qsizetype i = done.size() - 1; i >= 0; --i) {
        const Step& step = done.at(i);
        QString error;
        if (step.placed && !QFile::remove(step.target) && exists(step.target))
            lost.append(step.target);
        if (!step.backup.isEmpty() && !renameOver(step.backup, step.target, &error))
            lost.append(step.target);
    }
    // rmdir removes only empty folders, so a created folder that still holds a file that could not
    // be removed stays.
    for (qsizetype i = createdFolders.size() - 1; i >= 0; --i)
        QDir().rmdir(createdFolders.at(i));
    // The unrestored files' earlier versions remain in the backup folder, since it is not removed
    // here.
    if (!lost.isEmpty())
        return {UpdateError::InstallFailed,
                QStringLiteral("%1; could not restore %2 (previous versions are in %3)")
                    .arg(failure, lost.join(QStringLiteral(", ")), backupDir)};
    return {UpdateError::InstallFailed,
            QStringLiteral("%1; the previous version was restored").arg(failure)};
}
