#include "app/core/file_append.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

AppendResult failed(AppendResult result, const QString& message, QString* error) {
    if (error)
        *error = message;
    return result;
}

#ifdef Q_OS_LINUX
QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}
#endif

} // namespace

AppendResult appendToFile(const QString& path, qint64 expectedSize, QByteArrayView bytes,
                          QString* error) {
    if (!QFileInfo(path).isFile())
        return failed(AppendResult::FileChanged, QStringLiteral("No file to append to"), error);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return failed(AppendResult::Failed, file.errorString(), error);
    if (file.size() != expectedSize)
        return failed(AppendResult::FileChanged, QStringLiteral("The file was changed"), error);
    if (bytes.isEmpty())
        return AppendResult::Appended;
#ifdef Q_OS_LINUX
    // Claiming the room first (without changing the file's length, so that a crash leaves no
    // zeros behind) turns a full disk into a clean failure before any byte is added. Some file
    // systems cannot claim room; the writes below still find a full disk.
    if (::fallocate(file.handle(), FALLOC_FL_KEEP_SIZE, expectedSize, bytes.size()) != 0 &&
        errno != EOPNOTSUPP && errno != EINVAL)
        return failed(AppendResult::Failed, systemError(errno), error);
#endif
    const auto undo = [&](const QString& message) {
        return file.resize(expectedSize) ? failed(AppendResult::Failed, message, error)
                                         : failed(AppendResult::FailedFileChanged, message, error);
    };
    if (!file.seek(expectedSize))
        return undo(file.errorString());
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return undo(file.errorString());
        done += n;
    }
#ifdef Q_OS_LINUX
    if (::fdatasync(file.handle()) != 0)
        return undo(systemError(errno));
#endif
    return AppendResult::Appended;
}
