/*
 * Reads update archives with libarchive: gzip, xz or bzip2 over tar or zip, plus cab when allowCab
 * is set. list reads an archive held in memory and collects entry names; unpack writes an archive
 * file into a staging folder. Both go through walk, which refuses unreadable headers, too many
 * entries, declared sizes over the byte limit and any entry checkArchiveEntry rejects, and then
 * hands each entry to a visitor that counts the bytes actually read against the same limit. unpack
 * also holds every file to its listed size and SHA-256, allows each file once and needs every
 * listed file present.
 */
#include "app/update/archive_unpacker.h"

#include "app/update/sha256.h"
#include "app/update/update_codes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {
// Lets ArchivePtr free the reader on every return path.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

ArchivePtr openReader(bool allowCab) {
    ArchivePtr a(archive_read_new());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_xz(a.get());
    archive_read_support_filter_bzip2(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_zip(a.get());
    if (allowCab)
        archive_read_support_format_cab(a.get());
    return a;
}

// A default-constructed UnpackOutcome means success; fail carries an error code and a text.
UnpackOutcome fail(int error, const QString& text) {
    return UnpackOutcome{error, text};
}

QString archiveError(archive* a) {
    const char* text = archive_error_string(a);
    // libarchive may give no error text; a fixed text stands in so messages never show a null.
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
}

EntryKind kindOf(archive_entry* entry) {
    // The hard link target is tested first, so such an entry counts as Hardlink whatever file type
    // it also reports.
    if (archive_entry_hardlink(entry))
        return EntryKind::Hardlink;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        return EntryKind::File;
    case AE_IFDIR:
        return EntryKind::Directory;
    case AE_IFLNK:
        return EntryKind::Symlink;
    default:
        return EntryKind::Other;
    }
}

// The UTF-8 name is preferred, then the local 8-bit one. With neither, the result is empty, and
// isSafeRelativePath judges it.
QString rawPathOf(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* plain = archive_entry_pathname(entry))
        return QString::fromLocal8Bit(plain);
    return {};
}

// Walks the entries, checking each and the limits; visit handles a checked entry.
template <typename Visit>
UnpackOutcome walk(archive* a, const UnpackLimits& limits, Visit&& visit) {
    int entries = 0;
    qint64 declared = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        // ARCHIVE_OK and ARCHIVE_WARN carry on; only worse codes end the walk.
        if (r < ARCHIVE_WARN)
            return fail(UpdateError::ArchiveUnreadable,
                        QStringLiteral("Archive unreadable: %1").arg(archiveError(a)));
        // Counted before any other check; with maxEntries 1000, the 1001st header fails.
        if (++entries > limits.maxEntries)
            return fail(UpdateError::UnpackLimit,
                        QStringLiteral("Archive has more than %1 entries").arg(limits.maxEntries));
        QString path;
        UnpackOutcome checked = checkArchiveEntry(rawPathOf(entry), kindOf(entry), &path);
        if (!checked.ok())
            return checked;
        if (archive_entry_size_is_set(entry)) {
            const qint64 size = archive_entry_size(entry);
            // Written as a subtraction so the sum cannot overflow. With maxBytes 100 and 60
            // already declared, a size of 50 fails because 50 > 40.
            if (size < 0 || size > limits.maxBytes - declared)
                return fail(
                    UpdateError::UnpackLimit,
                    QStringLiteral("Archive unpacks to more than %1 bytes").arg(limits.maxBytes));
            declared += size;
        }
        // Entries without a declared size are still limited by the byte count the visitor keeps.
        UnpackOutcome visited = visit(entry, path);
        if (!visited.ok())
            return visited;
    }
    return {};
}

// Block size of 256 KiB, used for the read buffers and for opening the archive file.
constexpr qsizetype BlockSize = 1 << 18;
} // namespace

UnpackOutcome checkArchiveEntry(const QString& rawPath, EntryKind kind, QString* path) {
    QString p = rawPath;
    // Leading "./" prefixes are stripped, so "././bin/x" becomes "bin/x". For directories,
    // trailing slashes are also stripped, so "bin/" becomes "bin".
    while (p.startsWith(QStringLiteral("./")))
        p.remove(0, 2);
    if (kind == EntryKind::Directory) {
        while (p.endsWith(u'/'))
            p.chop(1);
    }
    // Only the first 200 characters of the raw name appear in messages.
    const QString shown = rawPath.left(200);
    // The path is checked before the kind, so an unsafe path is reported as such even for a link.
    if (!isSafeRelativePath(p))
        return fail(
            UpdateError::UnsafeEntry,
            QStringLiteral("Archive entry '%1' would land outside the update folder").arg(shown));
    switch (kind) {
    case EntryKind::File:
    case EntryKind::Directory:
        break;
    case EntryKind::Symlink:
        return fail(UpdateError::UnsafeEntry,
                    QStringLiteral("Archive entry '%1' is a symbolic link").arg(shown));
    case EntryKind::Hardlink:
        return fail(UpdateError::UnsafeEntry,
                    QStringLiteral("Archive entry '%1' is a hard link").arg(shown));
    case EntryKind::Other:
        return fail(UpdateError::UnsafeEntry,
                    QStringLiteral("Archive entry '%1' is a device or special file").arg(shown));
    }
    *path = p;
    return {};
}

UnpackOutcome ArchiveUnpacker::list(const QByteArray& bytes, QStringList* names) const {
    ArchivePtr a = openReader(allowCab);
    if (archive_read_open_memory(a.get(), bytes.constData(), static_cast<size_t>(bytes.size())) !=
        ARCHIVE_OK)
        return fail(UpdateError::ArchiveUnreadable,
                    QStringLiteral("Archive unreadable: %1").arg(archiveError(a.get())));
    qint64 total = 0;
    QByteArray buffer(BlockSize, Qt::Uninitialized);
    // Reads every entry's data as well, so the limit applies to bytes really unpacked even when no
    // sizes are declared; names may be null.
    return walk(a.get(), limits, [&](archive_entry*, const QString& path) -> UnpackOutcome {
        if (names)
            names->append(path);
        for (;;) {
            const la_ssize_t n =
                archive_read_data(a.get(), buffer.data(), std::size_t(buffer.size()));
            if (n < 0)
                return fail(UpdateError::ArchiveUnreadable,
                            QStringLiteral("Archive unreadable: %1").arg(archiveError(a.get())));
            if (n == 0)
                return {};
            total += n;
            if (total > limits.maxBytes)
                return fail(
                    UpdateError::UnpackLimit,
                    QStringLiteral("Archive unpacks to more than %1 bytes").arg(limits.maxBytes));
        }
    });
}

UnpackOutcome ArchiveUnpacker::unpack(const QString& archivePath, const QString& stagingDir,
                                      const QList<UpdateFile>& files) const {
    QHash<QString, const UpdateFile*> listed;
    // The description is indexed by name; with a duplicate name, the later entry replaces the
    // earlier.
    for (const UpdateFile& f : files)
        listed.insert(f.name, &f);
    QSet<QString> written;

    ArchivePtr a = openReader(allowCab);
    if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(),
                                   BlockSize) != ARCHIVE_OK)
        return fail(UpdateError::ArchiveUnreadable,
                    QStringLiteral("Archive unreadable: %1").arg(archiveError(a.get())));

    const QDir staging(stagingDir);
    qint64 total = 0;
    QByteArray buffer(BlockSize, Qt::Uninitialized);
    UnpackOutcome outcome =
        walk(a.get(), limits, [&](archive_entry* entry, const QString& path) -> UnpackOutcome {
            if (kindOf(entry) == EntryKind::Directory) {
                // A folder whose path is a listed file's name is refused, as is a folder that
                // mkpath cannot create.
                if (listed.contains(path) || !staging.mkpath(path))
                    return fail(
                        UpdateError::FileMismatch,
                        QStringLiteral("Archive folder '%1' clashes with a file").arg(path));
                return {};
            }
            const UpdateFile* expected = listed.value(path);
            if (!expected)
                return fail(
                    UpdateError::FileMismatch,
                    QStringLiteral("Archive file '%1' is not in the update description").arg(path));
            // written also drives the final check that every listed file appeared.
            if (written.contains(path))
                return fail(UpdateError::FileMismatch,
                            QStringLiteral("Archive file '%1' appears twice").arg(path));
            written.insert(path);
            // A declared size is compared before any bytes are read; an entry without one is
            // checked after reading.
            if (archive_entry_size_is_set(entry) && archive_entry_size(entry) != expected->size)
                return fail(UpdateError::FileMismatch,
                            QStringLiteral("File '%1' has %2 bytes, the description says %3")
                                .arg(path)
                                .arg(archive_entry_size(entry))
                                .arg(expected->size));

            const qsizetype slash = path.lastIndexOf(u'/');
            // slash > 0 creates the parent folders; a name without '/' needs none.
            if (slash > 0 && !staging.mkpath(path.left(slash)))
                return fail(UpdateError::FileMismatch,
                            QStringLiteral("Cannot create the folder of '%1'").arg(path));
            QFile out(staging.filePath(path));
            // NewOnly refuses an existing file, so nothing already in the staging folder is
            // overwritten.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return fail(UpdateError::FileMismatch,
                            QStringLiteral("Cannot write '%1': %2").arg(path, out.errorString()));
            // Any execute bit in the entry gives execute to owner, group and others; otherwise the
            // file gets owner read/write and read for group and others. 0755 stays 0755, and 0640
            // becomes 0644.
            const bool executable = (archive_entry_perm(entry) & 0111) != 0;
            out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                               QFile::ReadOther |
                               (executable ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                                           : QFile::Permissions()));
            Sha256 hash;
            qint64 size = 0;
            for (;;) {
                const la_ssize_t n =
                    archive_read_data(a.get(), buffer.data(), std::size_t(buffer.size()));
                if (n < 0)
                    return fail(UpdateError::ArchiveUnreadable,
                                QStringLiteral("Archive unreadable at '%1': %2")
                                    .arg(path, archiveError(a.get())));
                if (n == 0)
                    break;
                size += n;
                total += n;
                if (total > limits.maxBytes)
                    return fail(UpdateError::UnpackLimit,
                                QStringLiteral("Archive unpacks to more than %1 bytes")
                                    .arg(limits.maxBytes));
                // Stops as soon as a file passes its listed size, before those bytes are written.
                if (size > expected->size)
                    return fail(
                        UpdateError::FileMismatch,
                        QStringLiteral("File '%1' is larger than the description says").arg(path));
                hash.add(buffer.constData(), n);
                if (out.write(buffer.constData(), n) != n)
                    return fail(
                        UpdateError::FileMismatch,
                        QStringLiteral("Cannot write '%1': %2").arg(path, out.errorString()));
                // progress gets the running total over all files; a false return cancels with
                // Cancelled and an empty text.
                if (progress && !progress(total))
                    return fail(UnpackOutcome::Cancelled, QString());
            }
            // Flushed before the size and hash checks, so a write error is reported as one.
            if (!out.flush())
                return fail(UpdateError::FileMismatch,
                            QStringLiteral("Cannot write '%1': %2").arg(path, out.errorString()));
            if (size != expected->size)
                return fail(UpdateError::FileMismatch,
                            QStringLiteral("File '%1' has %2 bytes, the description says %3")
                                .arg(path)
                                .arg(size)
                                .arg(expected->size));
            // The hash is compared only once the whole file has been read.
            if (hash.result() != expected->sha256)
                return fail(
                    UpdateError::FileMismatch,
                    QStringLiteral("File '%1' does not match its SHA-256 in the description")
                        .arg(path));
            return {};
        });
    // The first failure is returned as it is; files written so far stay in the staging folder.
    if (!outcome.ok())
        return outcome;
    // With a description listing a and b and an archive holding only a, this gives "File 'b' is
    // missing from the archive".
    for (const UpdateFile& f : files) {
        if (!written.contains(f.name))
            return fail(UpdateError::FileMismatch,
                        QStringLiteral("File '%1' is missing from the archive").arg(f.name));
    }
    return {};
}
