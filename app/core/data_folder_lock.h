#pragma once

// One running copy per data folder: a lock file in the folder, held for the whole run. A lock
// left by a copy that ended without removing it (killed, crashed) is taken over.

#include <QLockFile>
#include <QString>

class DataFolderLock {
public:
    enum class Outcome {
        Locked,      // this copy holds the folder
        HeldByOther, // another running copy holds it
        Unavailable, // the lock file cannot be made (folder missing or not writable)
    };

    inline static const QString FileName = QStringLiteral("vorbel.lock");

    // folder is the data folder, with or without a trailing "/".
    explicit DataFolderLock(const QString& folder);

    Outcome acquire();
    QString filePath() const { return m_path; }
    // The process ID of the copy that holds the lock, 0 when unknown.
    qint64 holder() const;

private:
    QString m_path;
    QLockFile m_lock;
};
