#pragma once

// Makes a release: the archive of the given files, the update description naming it and every
// file, and the description's detached signature, all in one folder ready to copy to the web
// server's "updates/<name>/" folder. The release tool and the tests use it.

#include "app/update/archive_writer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVersionNumber>

struct ReleaseContents {
    QString name = QStringLiteral("vorbel"); // base of "<name>.INF"
    QVersionNumber version;
    QString date; // dd/mm/yyyy; today when empty
    QString archiveSuffix = QStringLiteral(".tar.xz");
    QByteArray secretKey;     // 64 bytes
    QList<ArchiveItem> files; // plain files, names relative to the program folder
};

struct ReleaseFiles {
    QString description; // <out>/<name>.INF
    QString signature;   // <out>/<name>.INF.sig
    QString archive;     // <out>/<name>-<version><suffix>
};

// Writes the release into outDir; false with the reason in error.
bool makeRelease(const ReleaseContents& contents, const QString& outDir, ReleaseFiles* files,
                 QString* error);

// The secret key file: 128 hexadecimal digits (libsodium's 64-byte secret key) and a line feed.
QByteArray secretKeyFileText(const QByteArray& secretKey);
// The secret key from its file's text, or an empty array when malformed.
QByteArray parseSecretKeyFile(const QByteArray& text);
