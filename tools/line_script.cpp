// Parsing the lines of a vorbel-line script.

#include "line_script.h"

#include <array>
#include <cstdint>
#include <utility>

namespace linescript {

namespace {

// A text argument: trimmed; single quotes around it are removed ('' inside stands for ').
std::optional<QString> Unquote(const QString& raw) {
    // Surrounding blanks are dropped first, so "  'a b'  " gives "a b". Text that does not start
    // with a quote comes back trimmed but otherwise unchanged, inner quotes included.
    const QString text = raw.trimmed();
    if (!text.startsWith(QLatin1Char('\'')))
        return text;
    // A lone quote or a missing closing quote gives nullopt, as for "'" and "'abc".
    if (text.size() < 2 || !text.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    // Doubled quotes are collapsed only after the outer pair is stripped, so "'it''s'" becomes
    // "it's" and "''" becomes the empty text.
    return text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Splits at commas outside single quotes.
std::optional<QStringList> SplitArguments(const QString& text) {
    QStringList parts;
    QString current;
    // Each quote flips the state, so a doubled quote inside a quoted text flips it twice and the
    // text stays quoted. "'a,b', c" splits into "'a,b'" and " c", which unquote to "a,b" and "c".
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // An odd number of quotes leaves the state open at the end, which is treated as an
    // unterminated quote.
    if (quoted)
        return std::nullopt;
    // The text after the last comma is always added as a part, so "a," yields "a" and an empty
    // argument.
    parts << current;
    QStringList out;
    for (const QString& p : std::as_const(parts)) {
        const std::optional<QString> arg = Unquote(p);
        if (!arg)
            return std::nullopt;
        out << *arg;
    }
    return out;
}

Parsed Error(const QString& text) {
    return {std::nullopt, text};
}

// A path starts with a letter and holds only letters, digits and dots, as in
// "Call.Parameters.Flags". "wait-event" fails this check because of its dash, so ParseLine must
// recognise it before checking paths.
bool IsPath(const QString& word) {
    if (word.isEmpty() || !word.at(0).isLetter())
        return false;
    for (QChar c : word)
        if (!c.isLetterOrNumber() && c != QLatin1Char('.'))
            return false;
    return true;
}

} // namespace

std::optional<bool> ParseBool(const QString& text) {
    // The comparison ignores case: "true" and "TRUE" give true. Anything else, including "1",
    // gives nullopt.
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<qint32> ParseInt(const QString& text) {
    bool ok = false;
    QString digits;
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        digits = text.mid(2);
    else if (text.startsWith(QLatin1Char('$')))
        digits = text.mid(1);
    // digits stays null when neither prefix was seen, and that selects the decimal branch below.
    if (!digits.isNull()) {
        // Hexadecimal values are handles and bit sets: all 32 bits may be set.
        const qulonglong value = digits.toULongLong(&ok, 16);
        // The sign test is needed because toULongLong itself accepts a sign. The upper bound keeps
        // the value within 32 bits.
        if (!ok || digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')) ||
            value > 0xFFFFFFFFULL)
            return std::nullopt;
        // The bits are reinterpreted: "0xFFFFFFFF" gives -1 and "$80000000" gives INT32_MIN.
        return static_cast<qint32>(static_cast<quint32>(value));
    }
    // Decimal input must fit a signed 32-bit number, so "2147483648" is rejected while
    // "0x80000000" is accepted.
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<qint32>(value);
}

std::optional<quint32> ParseToneMode(const QString& text) {
    static const std::array<std::pair<const char*, quint32>, 5> names{{
        {"CUSTOM", 0x1},
        {"RINGBACK", 0x2},
        {"BUSY", 0x4},
        {"BEEP", 0x8},
        {"BILLING", 0x10},
    }};
    // Names match in any case, with or without the prefix. 13 is the length of "LINETONEMODE_", so
    // "linetonemode_busy" reduces to "BUSY" and gives 0x4.
    QString name = text.toUpper();
    if (name.startsWith(QStringLiteral("LINETONEMODE_")))
        name = name.mid(13);
    for (const auto& [n, value] : names)
        if (name == QLatin1String(n))
            return value;
    // Any other text falls back to ParseInt on the original text, so "0x10" gives 0x10 and "-1"
    // becomes 0xFFFFFFFF.
    if (const std::optional<qint32> number = ParseInt(text))
        return static_cast<quint32>(*number);
    return std::nullopt;
}

Parsed ParseLine(const QString& raw) {
    const QString line = raw.trimmed();
    // Blank and comment lines yield a Command of kind Nothing rather than no command, so every
    // script line gets an entry.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return {Command{}, QString()};

    // The := test runs before the command word is examined, so any line containing := is parsed as
    // a property write.
    const qsizetype assign = line.indexOf(QStringLiteral(":="));
    if (assign >= 0) {
        const QString path = line.left(assign).trimmed();
        if (!IsPath(path))
            return Error(QStringLiteral("not a property name: '%1'").arg(path));
        // Everything after := is the value, so "Call.Tag := 7" writes "7" to Call.Tag. A quoted
        // value keeps its blanks.
        const std::optional<QString> value = Unquote(line.mid(assign + 2));
        if (!value)
            return Error(QStringLiteral("unterminated quote"));
        Command c;
        c.kind = Command::Kind::Write;
        c.name = path;
        c.value = *value;
        return {c, QString()};
    }

    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString word = blank < 0 ? line : line.left(blank);
    const QString rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    Command c;
    c.name = word;

    if (word == QLatin1String("dump")) {
        if (!rest.isEmpty())
            return Error(QStringLiteral("dump takes no arguments"));
        c.kind = Command::Kind::Dump;
        return {c, QString()};
    }
    if (word == QLatin1String("wait") || word == QLatin1String("wait-event")) {
        // Extra blanks between words are skipped, and the duration is always the last word.
        // "wait-event OnConnected 5000" gives the parts "OnConnected" and "5000".
        const QStringList parts = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool event = word == QLatin1String("wait-event");
        if (parts.size() != (event ? 2 : 1))
            return Error(event ? QStringLiteral("usage: wait-event EVENT MILLISECONDS")
                               : QStringLiteral("usage: wait MILLISECONDS"));
        bool ok = false;
        const qlonglong ms = parts.last().toLongLong(&ok);
        // A duration that is not a whole number, is negative, or exceeds MaxWaitMs is rejected.
        if (!ok || ms < 0 || ms > MaxWaitMs)
            return Error(QStringLiteral("not a duration from 0 to %1 milliseconds: '%2'")
                             .arg(MaxWaitMs)
                             .arg(parts.last()));
        c.kind = event ? Command::Kind::WaitEvent : Command::Kind::Wait;
        c.milliseconds = ms;
        if (event) {
            c.name = parts.first();
            // The name must begin with "On" and pass IsPath. Whether the component knows the event
            // is checked only when the script runs.
            if (!c.name.startsWith(QStringLiteral("On")) || !IsPath(c.name))
                return Error(QStringLiteral("not an event name: '%1'").arg(c.name));
        }
        return {c, QString()};
    }
    // Any other word that is a valid path becomes an operation. Whether that operation exists is
    // decided only when it runs.
    if (!IsPath(word))
        return Error(QStringLiteral("unknown command '%1'").arg(word));
    c.kind = Command::Kind::Operation;
    // A bare operation name gets an empty argument list, not one empty argument.
    if (!rest.isEmpty()) {
        const std::optional<QStringList> args = SplitArguments(rest);
        if (!args)
            return Error(QStringLiteral("unterminated quote"));
        c.args = *args;
    }
    return {c, QString()};
}

} // namespace linescript
