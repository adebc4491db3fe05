#include "app/core/data_folder_lock.h"

#include <QDir>

DataFolderLock::DataFolderLock(const QString& folder)
    : m_path(QDir(folder).filePath(FileName)), m_lock(m_path) {
    // A running copy holds the lock for days: never stale by age, only when its process is gone.
    m_lock.setStaleLockTime(0);
}

DataFolderLock::Outcome DataFolderLock::acquire() {
    if (m_lock.tryLock(0))
        return Outcome::Locked;
    return m_lock.error() == QLockFile::LockFailedError ? Outcome::HeldByOther
                                                        : Outcome::Unavailable;
}

qint64 DataFolderLock::holder() const {
    qint64 pid = 0;
    QString host;
    QString application;
    return m_lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}
