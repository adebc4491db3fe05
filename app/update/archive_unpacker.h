#pragma once

// Unpacks a release archive (CAB, zip, tar.gz, tar.xz, plain tar; read with libarchive) into a
// fresh staging folder. Every entry passes the entry check first, so nothing can land outside
// the staging folder: absolute paths, ".." segments, links and device files are refused. Only
// the files the signed description lists are written, each hashed as it is written and compared
// with its listed size and SHA-256; limits on entries and unpacked bytes stop archive bombs.

#include "app/update/update_description.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct UnpackLimits {
    qint64 maxBytes = qint64(1) << 30; // unpacked total
    int maxEntries = 10'000;
};

struct UnpackOutcome {
    int error = 0; // UpdateError code; Cancelled when the progress callback said stop
    QString text;
    static constexpr int Cancelled = -1;
    bool ok() const { return error == 0; }
};

// What an archive entry is, as far as the check is concerned.
enum class EntryKind { File, Directory, Symlink, Hardlink, Other };

// The entry's path below the staging folder ("./a/b/" becomes "a/b"), or an UnsafeEntry outcome
// with the reason. A path that is not safe, or any entry that is not a plain file or folder, is
// refused.
UnpackOutcome checkArchiveEntry(const QString& rawPath, EntryKind kind, QString* path);

class ArchiveUnpacker {
public:
    UnpackLimits limits;
    bool allowCab = true;
    // Called after every written block with the bytes written so far; false stops the unpacking.
    std::function<bool(qint64)> progress;

    // Unpacks archivePath into stagingDir (which must exist and be empty), writing the files
    // listed in files and checking each against its size and SHA-256.
    UnpackOutcome unpack(const QString& archivePath, const QString& stagingDir,
                         const QList<UpdateFile>& files) const;

    // Reads an archive in memory through the entry checks and the limits without writing
    // anything; names receives the checked paths. For the fuzzer and diagnostics.
    UnpackOutcome list(const QByteArray& archive, QStringList* names) const;
};
