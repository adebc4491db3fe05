#pragma once

// The update description "<base>.INF": a small signed text naming the release. Format (UTF-8,
// lines end in LF or CRLF, fields separated by one blank):
//
//   WebUpdate 1
//   name vorbel
//   version 1.0.1.0
//   date 12/12/2026
//   archive 4242 <sha256 hex> vorbel-1.0.1.0.tar.xz
//   file 123456 <sha256 hex> vorbel
//   file 2048 <sha256 hex> docs/update.md
//
// The first line is the description signature and the format version. name is the base of the
// description file (so a test-channel description cannot stand in for the normal one); the
// archive line and each file line give the size, the SHA-256 and the name: the archive's
// relative to the description's address, a file's relative to the program folder (the rest of the
// line).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVersionNumber>

#include <optional>

struct UpdateFile {
    QString name; // relative path with "/" separators
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

struct UpdateDescription {
    static constexpr int FormatVersion = 1;
    static constexpr int MaxFiles = 10'000;

    QString name;
    QVersionNumber version;
    QString date; // dd/mm/yyyy
    QString archiveName;
    qint64 archiveSize = 0;
    QByteArray archiveSha256;
    QList<UpdateFile> files;

    // Reads a description; nullopt with the reason in error when it does not follow the format.
    // magic is the expected first word ("WebUpdate").
    static std::optional<UpdateDescription> parse(const QByteArray& text, const QByteArray& magic,
                                                  QString* error);
    QByteArray write(const QByteArray& magic) const;
};

// True for a relative path that stays below the folder it is taken in: not empty, no leading
// "/", no "." or ".." segment, no empty segment, no backslash, no control character.
bool isSafeRelativePath(QStringView path);
