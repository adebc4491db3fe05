/*
 * Reads and writes the line-based update description. Its first line holds the magic and format
 * version, followed by one "key value" line each for name, version, date and archive, and one file
 * line per file. parse refuses the whole text at the first fault and reports the line number.
 * After the loop it checks the required keys, a non-empty file list and that no listed file lies
 * inside another. write emits the same layout, so a valid description survives the round trip.
 */
#include "app/update/update_description.h"

#include "app/update/sha256.h"

#include <QDate>
#include <QSet>

// Refuses empty paths, paths over 1024 characters, a leading slash, control characters, DEL,
// backslashes and any empty, "." or ".." segment, so "a//b", "a/" and "./a" all fail while
// "bin/a.dll" passes.
bool isSafeRelativePath(QStringView path) {
    if (path.isEmpty() || path.size() > 1024 || path.startsWith(u'/'))
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c == u'\\' || c.unicode() == 0x7f)
            return false;
    }
    for (const QStringView segment : path.split(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return true;
}

namespace {
bool readSize(const QByteArray& text, qint64* size) {
    // At most 18 digits keeps toLongLong below the qint64 maximum, which has 19; signs and blanks
    // are refused.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    *size = text.toLongLong();
    return true;
}

// "<size> <sha256> <rest>": the rest may hold blanks.
bool readSizedHash(const QByteArray& value, qint64* size, QByteArray* hash, QByteArray* rest) {
    // For "12 <64 hex digits> my file.txt" this gives size 12, a 32-byte hash and the rest "my
    // file.txt"; the rest may be empty, which callers refuse as a name.
    const qsizetype first = value.indexOf(' ');
    if (first < 0)
        return false;
    const qsizetype second = value.indexOf(' ', first + 1);
    if (second < 0)
        return false;
    const QByteArray hex = value.mid(first + 1, second - first - 1);
    if (!readSize(value.left(first), size) || !isHex(hex, 32))
        return false;
    *hash = QByteArray::fromHex(hex);
    *rest = value.mid(second + 1);
    return true;
}
} // namespace

std::optional<UpdateDescription> UpdateDescription::parse(const QByteArray& text,
                                                          const QByteArray& magic, QString* error) {
    const auto fail = [error](int line, const QString& why) -> std::optional<UpdateDescription> {
        if (error)
            *error = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(why) : why;
        return std::nullopt;
    };
    if (text.contains('\0'))
        return fail(0, QStringLiteral("contains a NUL byte"));
    QList<QByteArray> lines = text.split('\n');
    // Only one trailing line feed is dropped; an empty line anywhere else fails as a line without
    // key and value.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return fail(0, QStringLiteral("empty"));

    UpdateDescription d;
    QSet<QString> seenKeys;
    QSet<QString> seenFiles;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // CR LF line endings are accepted.
        if (line.endsWith('\r'))
            line.chop(1);
        const int number = static_cast<int>(i + 1);
        if (i == 0) {
            if (line != magic + ' ' + QByteArray::number(FormatVersion))
                return fail(
                    number,
                    QStringLiteral("not a format %1 update description").arg(FormatVersion));
            continue;
        }
        const qsizetype blank = line.indexOf(' ');
        // A missing blank, or one at the start, fails; "name " still passes here with an empty
        // value.
        if (blank <= 0)
            return fail(number, QStringLiteral("expected a key and a value"));
        const QByteArray key = line.left(blank);
        const QByteArray value = line.mid(blank + 1);
        const QString keyText = QString::fromLatin1(key);
        // Only file may repeat; the set also serves the required-key check after the loop.
        if (key != "file" && seenKeys.contains(keyText))
            return fail(number, QStringLiteral("'%1' given twice").arg(keyText));
        seenKeys.insert(keyText);

        if (key == "name") {
            d.name = QString::fromUtf8(value);
            if (!isSafeRelativePath(d.name) || d.name.contains(u'/'))
                return fail(number, QStringLiteral("bad name"));
        } else if (key == "version") {
            qsizetype suffix = 0;
            d.version = QVersionNumber::fromString(QString::fromLatin1(value), &suffix);
            // suffix must reach the end of the value, so "1.2.3-beta" or "1.2 " is refused.
            if (d.version.isNull() || suffix != value.size() || d.version.segmentCount() > 4)
                return fail(number, QStringLiteral("bad version"));
        } else if (key == "date") {
            d.date = QString::fromLatin1(value);
            // fromString checks the calendar, so an impossible day is refused, not just a wrong
            // layout.
            if (!QDate::fromString(d.date, QStringLiteral("dd/MM/yyyy")).isValid())
                return fail(number, QStringLiteral("bad date (dd/mm/yyyy)"));
        } else if (key == "archive") {
            QByteArray name;
            if (!readSizedHash(value, &d.archiveSize, &d.archiveSha256, &name))
                return fail(number, QStringLiteral("bad archive line"));
            d.archiveName = QString::fromUtf8(name);
            // The archive name must be a single path segment, like the description name.
            if (!isSafeRelativePath(d.archiveName) || d.archiveName.contains(u'/'))
                return fail(number, QStringLiteral("bad archive name"));
        } else if (key == "file") {
            UpdateFile file;
            QByteArray name;
            if (!readSizedHash(value, &file.size, &file.sha256, &name))
                return fail(number, QStringLiteral("bad file line"));
            file.name = QString::fromUtf8(name);
            // The round trip through UTF-8 refuses byte sequences that are not valid UTF-8, since
            // they would decode to other characters.
            if (!isSafeRelativePath(file.name) || file.name.toUtf8() != name)
                return fail(number, QStringLiteral("unsafe file name"));
            if (seenFiles.contains(file.name))
                return fail(number, QStringLiteral("file listed twice"));
            // Checked before appending, so at most MaxFiles files are accepted.
            if (d.files.size() >= MaxFiles)
                return fail(number, QStringLiteral("more than %1 files").arg(MaxFiles));
            seenFiles.insert(file.name);
            d.files.append(file);
        } else {
            return fail(number, QStringLiteral("unknown key '%1'").arg(keyText));
        }
    }
    for (const char* required : {"name", "version", "date", "archive"}) {
        if (!seenKeys.contains(QString::fromLatin1(required)))
            return fail(0, QStringLiteral("'%1' missing").arg(QString::fromLatin1(required)));
    }
    if (d.files.isEmpty())
        return fail(0, QStringLiteral("no files"));
    // A file inside a listed file ("a" and "a/b") can never be installed.
    for (const UpdateFile& f : d.files) {
        // Each slash position gives a parent prefix: "a/b/c" checks "a" and "a/b" against the
        // listed names.
        for (qsizetype at = f.name.indexOf(u'/'); at >= 0; at = f.name.indexOf(u'/', at + 1)) {
            if (seenFiles.contains(f.name.left(at)))
                return fail(0, QStringLiteral("'%1' lies inside a listed file").arg(f.name));
        }
    }
    return d;
}

QByteArray UpdateDescription::write(const QByteArray& magic) const {
    // Fields are written unchecked, so text from an invalid description is refused only when it is
    // parsed.
    QByteArray out = magic + ' ' + QByteArray::number(FormatVersion) + '\n';
    out += "name " + name.toUtf8() + '\n';
    out += "version " + version.toString().toLatin1() + '\n';
    out += "date " + date.toLatin1() + '\n';
    out += "archive " + QByteArray::number(archiveSize) + ' ' + archiveSha256.toHex() + ' ' +
           archiveName.toUtf8() + '\n';
    for (const UpdateFile& f : files)
        out += "file " + QByteArray::number(f.size) + ' ' + f.sha256.toHex() + ' ' +
               f.name.toUtf8() + '\n';
    return out;
}
