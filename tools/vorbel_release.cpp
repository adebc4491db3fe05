// vorbel-release: makes signing keys and signed releases for the program's web update.
//
//   vorbel-release keygen KEYFILE
//   vorbel-release make --version V --key KEYFILE --out DIR [--name NAME] [--date dd/mm/yyyy]
//                       [--format tar.xz|tar.gz|zip|tar] [--base DIR] FILES...
//
// keygen writes the secret key to KEYFILE (mode 0600) and the public key to KEYFILE.pub and
// prints the public key for -DVORBEL_UPDATE_PUBLIC_KEYS. make writes NAME.INF, NAME.INF.sig and
// the archive into DIR; each file is named in the release by its path relative to --base
// (default: its own file name); folders are taken with everything below them.

#include "app/update/release_maker.h"
#include "app/update/update_signature.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {
// Exit code 2 means the command line was wrong; failure uses 1 instead.
int usage() {
    std::fputs("usage: vorbel-release keygen KEYFILE\n"
               "       vorbel-release make --version V --key KEYFILE --out DIR [--name NAME]\n"
               "                           [--date dd/mm/yyyy] [--format tar.xz|tar.gz|zip|tar]\n"
               "                           [--base DIR] FILES...\n",
               stderr);
    return 2;
}

int failure(const QString& text) {
    std::fprintf(stderr, "vorbel-release: %s\n", qPrintable(text));
    return 1;
}

int keygen(const QString& keyFile) {
    // An empty secret key is treated as the library having failed to start.
    const UpdateKeyPair pair = makeUpdateKeyPair();
    if (pair.secretKey.isEmpty())
        return failure(QStringLiteral("libsodium could not start"));
    QFile secret(keyFile);
    // NewOnly makes the open fail when KEYFILE already exists, so a second keygen cannot replace a
    // key.
    if (!secret.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failure(QStringLiteral("%1: %2 (an existing key is never overwritten)")
                           .arg(keyFile, secret.errorString()));
    // Permissions are narrowed to owner read and write before the key text is written.
    secret.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    secret.write(secretKeyFileText(pair.secretKey));
    secret.close();
    // Unlike the secret key file, an existing .pub file is truncated and rewritten.
    QFile pub(keyFile + QStringLiteral(".pub"));
    if (!pub.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failure(QStringLiteral("%1: %2").arg(pub.fileName(), pub.errorString()));
    // The public key is stored and printed as hex text, the form the build option takes.
    pub.write(pair.publicKey.toHex() + '\n');
    std::printf("public key: %s\nbuild with -DVORBEL_UPDATE_PUBLIC_KEYS=%s\n",
                pair.publicKey.toHex().constData(), pair.publicKey.toHex().constData());
    return 0;
}

bool addPath(const QString& path, const QString& base, QList<ArchiveItem>* items, QString* error) {
    const QFileInfo info(path);
    // A folder is expanded to every file below it, hidden files included. The list is sorted so
    // the order of items does not depend on directory iteration.
    if (info.isDir()) {
        QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext())
            found.append(it.next());
        found.sort();
        for (const QString& f : found) {
            // Without --base, the folder itself becomes the base for its contents. Adding "dist"
            // that holds "dist/bin/tool" names the item "bin/tool".
            if (!addPath(f, base.isEmpty() ? info.absoluteFilePath() : base, items, error))
                return false;
        }
        return true;
    }
    QFile file(path);
    // A path that is neither a folder nor a regular file, or that cannot be opened, stops the
    // release with this message.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: not a readable file").arg(path);
        return false;
    }
    ArchiveItem item;
    // Without a base, a file given directly is named by its file name only. With a base, it is
    // named by its path relative to the base, so base "/src" and "/src/lib/a.so" give "lib/a.so".
    item.name =
        base.isEmpty() ? info.fileName() : QDir(base).relativeFilePath(info.absoluteFilePath());
    item.data = file.readAll();
    // Only two modes are recorded: 0755 when the file is executable, 0644 otherwise.
    item.permissions = info.isExecutable() ? 0755 : 0644;
    items->append(item);
    return true;
}

int make(QStringList args) {
    ReleaseContents contents;
    QString keyFile;
    QString out;
    QString base;
    QStringList paths;
    // Options and paths may appear in any order, and an option given twice keeps its last value.
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // An option given as the last word has no value, so it falls through to the usage error.
        const bool hasValue = !args.isEmpty();
        if (arg == u"--version" && hasValue) {
            contents.version = QVersionNumber::fromString(args.takeFirst());
        } else if (arg == u"--key" && hasValue) {
            keyFile = args.takeFirst();
        } else if (arg == u"--out" && hasValue) {
            out = args.takeFirst();
        } else if (arg == u"--name" && hasValue) {
            contents.name = args.takeFirst();
        } else if (arg == u"--date" && hasValue) {
            contents.date = args.takeFirst();
        } else if (arg == u"--format" && hasValue) {
            // The format becomes the archive suffix with a leading dot, so "tar.xz" gives
            // ".tar.xz". The value itself is not checked here.
            contents.archiveSuffix = u'.' + args.takeFirst();
        } else if (arg == u"--base" && hasValue) {
            // Made absolute so that relativeFilePath compares it with the absolute file paths in
            // addPath.
            base = QFileInfo(args.takeFirst()).absoluteFilePath();
        } else if (arg.startsWith(QStringLiteral("--"))) {
            return usage();
        } else {
            paths.append(arg);
        }
    }
    // A version that QVersionNumber cannot parse is null, which counts as missing.
    if (contents.version.isNull() || keyFile.isEmpty() || out.isEmpty() || paths.isEmpty())
        return usage();
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("%1: %2").arg(keyFile, key.errorString()));
    // An empty result means the file does not hold a key in keygen's format.
    contents.secretKey = parseSecretKeyFile(key.readAll());
    if (contents.secretKey.isEmpty())
        return failure(QStringLiteral("%1: not a secret key made by keygen").arg(keyFile));
    QString error;
    // Files are collected in command-line order. The first unreadable path stops the run before
    // makeRelease is called.
    for (const QString& path : paths) {
        if (!addPath(path, base, &contents.files, &error))
            return failure(error);
    }
    ReleaseFiles files;
    if (!makeRelease(contents, out, &files, &error))
        return failure(error);
    // Prints the three paths makeRelease reports, one per line.
    std::printf("%s\n%s\n%s\n", qPrintable(files.description), qPrintable(files.signature),
                qPrintable(files.archive));
    return 0;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    // keygen takes exactly one argument, while make receives every word after its own name.
    if (args.size() == 2 && args.at(0) == u"keygen")
        return keygen(args.at(1));
    if (!args.isEmpty() && args.at(0) == u"make")
        return make(args.mid(1));
    return usage();
}
