/*
 * Builds the call notification's summary and body from a log row. Each field is first reduced by
 * plain to one line of at most MaxFieldLength characters, and the body is also kept in
 * HTML-escaped form.
 */
#include "app/core/notification_text.h"

QString NotificationText::plain(const QString& text) {
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), MaxFieldLength + 1));
    bool blank = false;
    for (const QChar c : text) {
        // Runs of control, format and space characters become one blank, and leading and trailing
        // runs are dropped: " a\t\nb " gives "a b".
        const bool isControl = c.category() == QChar::Other_Control ||
                               c.category() == QChar::Other_Format || c.isSpace();
        if (isControl) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank) {
            out.append(QLatin1Char(' '));
            blank = false;
        }
        out.append(c);
        if (out.size() > MaxFieldLength)
            break;
    }
    // The loop stops one character past the limit. Cutting to MaxFieldLength - 1 and adding the
    // ellipsis gives at most MaxFieldLength characters.
    if (out.size() > MaxFieldLength) {
        out.truncate(MaxFieldLength - 1);
        // Never leave half of a surrogate pair before the ellipsis.
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        out.append(QChar(0x2026));
    }
    return out;
}

QString NotificationText::escaped(const QString& text) {
    return plain(text).toHtmlEscaped();
}

NotificationText NotificationText::forRow(const LogRow& row) {
    // Emptiness is judged after plain, so a name made only of blanks falls through to the number,
    // then to the fixed text.
    const QString who = !plain(row.name).isEmpty()     ? row.name
                        : !plain(row.number).isEmpty() ? row.number
                                                       : QStringLiteral("onbekend nummer");
    NotificationText text;
    text.summary = QStringLiteral("Oproep: ") + plain(who);
    QStringList lines;
    lines << QStringLiteral("Nummer: ") +
                 (plain(row.number).isEmpty() ? QStringLiteral("onbekend") : plain(row.number));
    if (!plain(row.line).isEmpty())
        lines << QStringLiteral("Lijn: ") + plain(row.line);
    lines << QStringLiteral("Tijd: ") + plain(row.time);
    text.plainBody = lines.join(QLatin1Char('\n'));
    // Each line was cut before escaping, so an entity is never cut in half.
    text.body = text.plainBody.toHtmlEscaped();
    return text;
}
