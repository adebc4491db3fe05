#pragma once

// Writes release archives with libarchive: tar.xz, tar.gz, zip or plain tar, chosen by the file
// name's ending. Used by the release tool; the tests also write hostile entries with it (links,
// devices, "..") to show that the unpacker refuses them.

#include <QByteArray>
#include <QList>
#include <QString>

struct ArchiveItem {
    enum class Kind { File, Directory, Symlink, Hardlink, CharDevice };
    ArchiveItem() = default;
    ArchiveItem(QString name_, QByteArray data_, Kind kind_ = Kind::File, QString target_ = {})
        : name(std::move(name_)), data(std::move(data_)), kind(kind_), target(std::move(target_)) {}
    QString name;
    QByteArray data;
    Kind kind = Kind::File;
    QString target; // link target
    int permissions = 0644;
};

// True when the name ends in .tar.xz, .txz, .tar.gz, .tgz, .zip or .tar.
bool isWritableArchiveName(const QString& path);

bool writeArchive(const QString& path, const QList<ArchiveItem>& items, QString* error);
