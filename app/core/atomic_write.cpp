#include "app/core/atomic_write.h"

#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

AtomicFileWriter::AtomicFileWriter(const QString& path) : m_file(path) {}

bool AtomicFileWriter::fail(const QString& message) {
    if (!m_failed)
        m_error = message.isEmpty() ? QStringLiteral("Write failed") : message;
    m_failed = true;
    m_file.cancelWriting();
    m_inPlace.reset();
    m_gathered.clear();
    return false;
}

bool AtomicFileWriter::open() {
    const QString path = m_file.fileName();
    if (path.isEmpty())
        return fail(QStringLiteral("No file name"));
    // Renaming over a folder, a device or a socket would destroy it.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return fail(QStringLiteral("Not a regular file: %1").arg(path));
    // Unbuffered: a buffered write that the disk cuts short (full disk, size limit) can be
    // flushed in part without an error, and the cut file would then replace the good one.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return restrictToOwner(m_file.handle());
    const QString whyNotAtomic = m_file.errorString();
    if (!target.exists())
        return fail(whyNotAtomic);
    return openInPlace(whyNotAtomic);
}

bool AtomicFileWriter::openInPlace(const QString& whyNotAtomic) {
    // Opened now, without truncating, so that a file that cannot be written fails here and
    // its contents stay as they are.
    auto file = std::make_unique<QFile>(m_file.fileName());
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return fail(
            QStringLiteral("%1; writing in place: %2").arg(whyNotAtomic, file->errorString()));
    m_inPlace = std::move(file);
    return restrictToOwner(m_inPlace->handle());
}

bool AtomicFileWriter::restrictToOwner(int handle) {
    if (!m_ownerOnly)
        return true;
#ifdef Q_OS_LINUX
    if (::fchmod(handle, S_IRUSR | S_IWUSR) != 0)
        return fail(QStringLiteral("Cannot make the file private: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
#else
    Q_UNUSED(handle);
#endif
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes) {
    if (m_failed || (!m_file.isOpen() && !m_inPlace))
        return fail(m_error);
    if (m_inPlace) {
        m_gathered.append(bytes);
        m_written += bytes.size();
        return true;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = m_file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return fail(m_file.errorString());
        done += n;
    }
    m_written += bytes.size();
    return true;
}

bool AtomicFileWriter::commitInPlace() {
    QFile& file = *m_inPlace;
    const qint64 size = m_gathered.size();
#ifdef Q_OS_LINUX
    // The room is claimed before the first old byte is overwritten: a full disk or a size
    // limit then fails here, with the file still whole.
    if (size > file.size()) {
        const int rc = ::posix_fallocate(file.handle(), 0, size);
        if (rc != 0)
            return fail(QStringLiteral("Writing in place: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(rc))));
    }
#endif
    if (!file.seek(0))
        return fail(file.errorString());
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.write(m_gathered.constData() + done, size - done);
        if (n <= 0)
            return fail(QStringLiteral("Writing in place: %1").arg(file.errorString()));
        done += n;
    }
    if (!file.resize(size))
        return fail(QStringLiteral("Writing in place: %1").arg(file.errorString()));
#ifdef Q_OS_LINUX
    if (::fsync(file.handle()) != 0)
        return fail(QStringLiteral("Writing in place: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
#endif
    file.close();
    m_inPlace.reset();
    m_gathered.clear();
    return true;
}

bool AtomicFileWriter::commit() {
    if (m_failed || (!m_file.isOpen() && !m_inPlace))
        return fail(m_error);
    if (m_inPlace)
        return commitInPlace();
    if (m_file.size() != m_written)
        return fail(QStringLiteral("Write failed: the file was cut short"));
    if (!m_file.commit()) {
        m_failed = true;
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool writeFileAtomically(const QString& path, QByteArrayView bytes, QString* error,
                         FileAccess access) {
    AtomicFileWriter writer(path);
    writer.setOwnerOnly(access == FileAccess::OwnerOnly);
    if (writer.open() && writer.write(bytes) && writer.commit())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}
