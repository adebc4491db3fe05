#pragma once

// Puts the staged files of a verified release into the program's folder. Each file replaces
// its old version by rename; the old version moves into the backup folder first, so a failure
// in the middle puts every file back as it was. The backup folder keeps the previous version
// after a good install.

#include "app/update/update_description.h"

#include <QList>
#include <QString>

struct InstallOutcome {
    int error = 0; // UpdateError code
    QString text;
    bool ok() const { return error == 0; }
};

// True when files can be created in folder: probed by creating and removing one, since the
// permission bits do not tell (root, immutable or read-only mounts).
bool isFolderWritable(const QString& folder);

// Moves stagingDir/<name> to programDir/<name> for every file, keeping the old files below
// backupDir (emptied first). On failure the program folder is restored to what it was.
InstallOutcome installStagedFiles(const QString& stagingDir, const QString& programDir,
                                  const QString& backupDir, const QList<UpdateFile>& files);
