#pragma once

// Makes a folder refuse new entries (or a file refuse writes) while it lives, also for root, who
// writes through any permission bits: as root the path is made immutable (the file system flag
// that "chattr +i" sets), otherwise its write permission is taken away. isActive() is false
// where neither works, and the test should then skip.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class WriteProtection {
public:
    explicit WriteProtection(const QString& path) : m_path(path) {
        if (geteuid() == 0) {
            m_active = setImmutable(true);
            m_immutable = m_active;
        } else {
            m_oldPermissions = QFile::permissions(path);
            m_active = QFile::setPermissions(path, m_oldPermissions &
                                                       ~(QFile::WriteOwner | QFile::WriteGroup |
                                                         QFile::WriteOther | QFile::WriteUser));
        }
    }
    ~WriteProtection() { lift(); }
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;

    bool isActive() const { return m_active; }

    void lift() {
        if (!m_active)
            return;
        if (m_immutable)
            setImmutable(false);
        else
            QFile::setPermissions(m_path, m_oldPermissions);
        m_active = false;
    }

private:
    bool setImmutable(bool on) const {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_active = false;
    bool m_immutable = false;
    QFile::Permissions m_oldPermissions;
};
