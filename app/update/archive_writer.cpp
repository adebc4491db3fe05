/*
 * Writes a list of items into a new archive file with libarchive, choosing zip or restricted pax
 * tar (with xz, gzip or no compression) from the lower-cased name ending. Each item becomes one
 * entry whose type, size, permissions and link target are set from its kind, followed by its bytes
 * for plain files only. Any libarchive failure stops the writing and reports the path with
 * libarchive's message, and the deleters free the writer and each entry on every return.
 */
#include "app/update/archive_writer.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {
struct WriterCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFreer {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

enum class Format { None, TarXz, TarGz, Zip, Tar };

// The name is lower-cased first, so "Release.TGZ" gives TarGz; any other ending gives None.
Format formatOf(const QString& path) {
    const QString p = path.toLower();
    if (p.endsWith(QStringLiteral(".tar.xz")) || p.endsWith(QStringLiteral(".txz")))
        return Format::TarXz;
    if (p.endsWith(QStringLiteral(".tar.gz")) || p.endsWith(QStringLiteral(".tgz")))
        return Format::TarGz;
    if (p.endsWith(QStringLiteral(".zip")))
        return Format::Zip;
    if (p.endsWith(QStringLiteral(".tar")))
        return Format::Tar;
    return Format::None;
}
} // namespace

bool isWritableArchiveName(const QString& path) {
    return formatOf(path) != Format::None;
}

bool writeArchive(const QString& path, const QList<ArchiveItem>& items, QString* error) {
    const Format format = formatOf(path);
    if (format == Format::None) {
        *error = QStringLiteral("%1: use .tar.xz, .tar.gz, .zip or .tar").arg(path);
        return false;
    }
    std::unique_ptr<archive, WriterCloser> a(archive_write_new());
    if (format == Format::Zip) {
        archive_write_set_format_zip(a.get());
    } else {
        archive_write_set_format_pax_restricted(a.get());
        if (format == Format::TarXz)
            archive_write_add_filter_xz(a.get());
        else if (format == Format::TarGz)
            archive_write_add_filter_gzip(a.get());
    }
    // archive_error_string can return null when libarchive has no message, hence the fallback
    // text; returning false lets each failure site simply return failed().
    const auto failed = [&] {
        const char* text = archive_error_string(a.get());
        *error = QStringLiteral("%1: %2").arg(path, text ? QString::fromUtf8(text)
                                                         : QStringLiteral("write failed"));
        return false;
    };
    if (archive_write_open_filename(a.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return failed();
    for (const ArchiveItem& item : items) {
        std::unique_ptr<archive_entry, EntryFreer> entry(archive_entry_new());
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname(entry.get(), name.constData());
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(item.permissions));
        // Every entry gets the same fixed modification time, so the entry headers do not depend on
        // when the release is made.
        archive_entry_set_mtime(entry.get(), 1'700'000'000, 0);
        const QByteArray target = item.target.toUtf8();
        switch (item.kind) {
        case ArchiveItem::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), item.data.size());
            break;
        case ArchiveItem::Kind::Directory:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            // Folders always get 0755, whatever item.permissions holds.
            archive_entry_set_perm(entry.get(), 0755);
            break;
        case ArchiveItem::Kind::Symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), target.constData());
            break;
        case ArchiveItem::Kind::Hardlink:
            // A hard link is written as a regular-file entry of size 0 that names its target; no
            // data follows its header.
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), target.constData());
            archive_entry_set_size(entry.get(), 0);
            break;
        case ArchiveItem::Kind::CharDevice:
            archive_entry_set_filetype(entry.get(), AE_IFCHR);
            archive_entry_set_rdev(entry.get(), 0x0103); // 1:3, /dev/null
            break;
        }
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
            return failed();
        // Only plain files with bytes have a body; a short write counts as a failure just as an
        // error does.
        if (item.kind == ArchiveItem::Kind::File && !item.data.isEmpty() &&
            archive_write_data(a.get(), item.data.constData(),
                               static_cast<size_t>(item.data.size())) !=
                static_cast<la_ssize_t>(item.data.size()))
            return failed();
    }
    // Closing flushes the compressor and the archive trailer, so its result must be checked too.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return failed();
    return true;
}
