/*
 * Encodes user text for config.cfg so that it reads back as typed, and decodes the "utf8:" form
 * again; quoting is undone by the file's own reader.
 */
#include "app/core/config_text.h"

#include "app/core/cp1252.h"

#include <QByteArray>

namespace {

constexpr QStringView Utf8Marker = u"utf8:";

bool fitsCodePage(const QString& text) {
    for (QChar c : text)
        if (c != u'?' && cp1252Byte(c.unicode()) == '?')
            return false;
    return true;
}

QString keptAsIs(const QString& text) {
    const bool quoted = text.size() >= 2 && text.front() == text.back() &&
                        (text.front() == u'"' || text.front() == u'\'');
    // For example " a" is written as "\" a\"", and 'x' (quoted with single quotes) is wrapped once
    // more in double quotes, so stripping leaves it whole.
    if (text != text.trimmed() || quoted)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

} // namespace

QString storedConfigText(const QString& text) {
    if (fitsCodePage(text) && !text.startsWith(Utf8Marker))
        return keptAsIs(text);
    return Utf8Marker.toString() + QString::fromLatin1(text.toUtf8().toBase64());
}

QString readConfigText(const QString& value) {
    if (!value.startsWith(Utf8Marker))
        return value;
    const auto decoded = QByteArray::fromBase64Encoding(
        value.mid(Utf8Marker.size()).trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A value that is not valid base64 is returned unchanged, marker included.
    return decoded ? QString::fromUtf8(*decoded) : value;
}
