#pragma once

// Replaces a file as a whole: the bytes go to a temporary file beside it, which then takes the
// file's name. When anything fails the previous file stays as it was.
//
// A file that may be written in a folder that may not (no temporary file can be made there) is
// written in place instead: the new bytes are gathered first, the room for them is claimed
// before the old bytes are touched, then they are written over the file and flushed to disk.
// Only a regular file is ever replaced: a folder, device or socket of that name is left alone.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

// Writes in pieces (so that a long log needs no second copy in memory) and commits at the end.
// Every write is checked, so a write that the disk cuts short never replaces the file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    // Before open(): the file is made readable and writable by its owner only, before the first
    // byte goes in (for a file that holds a password).
    void setOwnerOnly(bool on) { m_ownerOnly = on; }
    bool open();
    bool write(QByteArrayView bytes);
    // Renames the finished file into place; false (and the old file intact) when any step failed.
    bool commit();
    QString errorString() const { return m_error; }
    // Bytes written so far; after commit() the size of the file.
    qint64 written() const { return m_written; }

private:
    bool fail(const QString& message);
    bool openInPlace(const QString& whyNotAtomic);
    bool commitInPlace();
    bool restrictToOwner(int handle);

    QSaveFile m_file;
    std::unique_ptr<QFile> m_inPlace; // the file itself, when written in place
    QByteArray m_gathered;            // the new contents, when written in place
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_ownerOnly = false;
    QString m_error;
};

enum class FileAccess { Default, OwnerOnly };
bool writeFileAtomically(const QString& path, QByteArrayView bytes, QString* error = nullptr,
                         FileAccess access = FileAccess::Default);
