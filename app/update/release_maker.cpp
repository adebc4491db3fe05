/*
 * Builds a signed release in steps that depend on each other. First the files are checked and
 * hashed into a description. Next the archive is written so that its own size and SHA-256 can be
 * entered. Last the finished description text is parsed back before it and its signature are
 * written. The secret key helpers convert between the raw key and its hex text.
 */
#include "app/update/release_maker.h"

#include "app/update/sha256.h"
#include "app/update/update_description.h"
#include "app/update/update_signature.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <sodium.h>

namespace {
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
} // namespace

QByteArray secretKeyFileText(const QByteArray& secretKey) {
    return secretKey.toHex() + '\n';
}

QByteArray parseSecretKeyFile(const QByteArray& text) {
    // Trimmed, so a trailing line feed or CR LF is accepted; anything but exactly 128 hex digits
    // yields an empty array.
    const QByteArray hex = text.trimmed();
    if (!isHex(hex, crypto_sign_SECRETKEYBYTES))
        return {};
    return QByteArray::fromHex(hex);
}

bool makeRelease(const ReleaseContents& contents, const QString& outDir, ReleaseFiles* out,
                 QString* error) {
    if (contents.version.isNull()) {
        *error = QStringLiteral("no version");
        return false;
    }
    if (contents.secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        *error = QStringLiteral("the secret key is not %1 bytes").arg(crypto_sign_SECRETKEYBYTES);
        return false;
    }
    UpdateDescription d;
    d.name = contents.name;
    d.version = contents.version;
    d.date = contents.date.isEmpty() ? QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))
                                     : contents.date;
    // For example name vorbel, version 1.2.3 and suffix .tar.xz give "vorbel-1.2.3.tar.xz".
    d.archiveName = contents.name + u'-' + contents.version.toString() + contents.archiveSuffix;
    for (const ArchiveItem& item : contents.files) {
        // Checked before anything is written, so a bad item leaves outDir untouched.
        if (item.kind != ArchiveItem::Kind::File || !isSafeRelativePath(item.name)) {
            *error = QStringLiteral("'%1' is not a plain file with a relative name").arg(item.name);
            return false;
        }
        d.files.append({item.name, item.data.size(), Sha256::of(item.data)});
    }
    if (!QDir().mkpath(outDir)) {
        *error = QStringLiteral("cannot create %1").arg(outDir);
        return false;
    }
    const QDir dir(outDir);
    ReleaseFiles files{dir.filePath(contents.name + QStringLiteral(".INF")),
                       dir.filePath(contents.name + QStringLiteral(".INF.sig")),
                       dir.filePath(d.archiveName)};
    if (!writeArchive(files.archive, contents.files, error))
        return false;
    QFile archive(files.archive);
    d.archiveSize = archive.size();
    // An unreadable archive gives an empty hash, which the parse below refuses as a bad archive
    // line.
    d.archiveSha256 = Sha256::ofFile(files.archive);

    QString why;
    const QByteArray text = d.write("WebUpdate");
    // The round trip catches what the checks above do not, such as more than four version
    // segments, an empty file list or a name containing a slash.
    if (!UpdateDescription::parse(text, "WebUpdate", &why)) {
        *error = QStringLiteral("the description would be invalid: %1").arg(why);
        return false;
    }
    if (!writeFile(files.description, text, error) ||
        !writeFile(files.signature, signUpdateDescription(text, contents.secretKey), error))
        return false;
    if (out)
        *out = files;
    return true;
}
