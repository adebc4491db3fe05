/*
 * Pulls the per-line call values out of a phone's status page by plain text search for tags of the
 * form <name group="...">value</name>. LineTags builds the five start and end tags of a line.
 * firstPositions finds the first place of every wanted start tag in one scan, and storedValues
 * cuts the values out and applies their length limits. extractLine handles one line; parse handles
 * all enabled lines with one shared scan, writes a LineStateTable and returns one trace line per
 * line handled.
 */
#include "app/core/status_page_parser.h"

#include "app/core/handig.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

QString lineGroup(int line) {
    return QStringLiteral("Info/Line_") + QString::number(line) + QStringLiteral("_Call_1_Status");
}

// Letters a to z upper-cased; other characters unchanged.
QString upperAscii(QStringView text) {
    QString result = text.toString();
    for (QChar& c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return result;
}

} // namespace

// Example: index 1 gives 8 lines; 0 and any other index give 4.
int StatusPageParser::lineCountForIndex(int lijnenIndex) {
    return lijnenIndex == 1 ? 8 : 4;
}

// The value is the text between the first startTag and the first endTag after it, and its length
// must lie in minLength..maxLength. Example: "<Type group="g">FXS</Type>" gives "FXS", of length
// 3.
std::optional<QStringView> StatusPageParser::extract(QStringView page, QStringView startTag,
                                                     QStringView endTag, qsizetype minLength,
                                                     qsizetype maxLength) {
    const qsizetype start = page.indexOf(startTag);
    if (start < 0)
        return std::nullopt;
    const QStringView rest = page.sliced(start + startTag.size());
    const qsizetype end = rest.indexOf(endTag);
    if (end < 0 || end < minLength || end > maxLength)
        return std::nullopt;
    return rest.first(end);
}

QString StatusPageParser::startTag(QStringView name, QStringView group) {
    QString tag;
    // Room for the name, the group and the 11 fixed characters around them (1 + 8 + 2).
    tag.reserve(name.size() + group.size() + 11);
    tag.append(u'<')
        .append(name)
        .append(QStringLiteral(" group=\""))
        .append(group)
        .append(QStringLiteral("\">"));
    return tag;
}

namespace {

// The five start and end tags of one line and the value limits, in extraction order.
struct LineTags {
    std::array<QString, 5> start;
    std::array<QString, 5> end;
    // Per value in tag order (name, phone, user ID, call state, type): a value outside its length
    // range counts as absent. The user ID must be non-empty and has no upper limit.
    static constexpr std::array<qsizetype, 5> MinLength{0, 0, 1, 0, 0};
    static constexpr std::array<qsizetype, 5> MaxLength{
        18, 18, std::numeric_limits<qsizetype>::max(), 28, 28};

    explicit LineTags(int line) {
        const QString group = lineGroup(line);
        const QString n = QString::number(line);
        const QString user = QStringLiteral("User_ID_") + n + QLatin1Char('_');
        start = {StatusPageParser::startTag(u"Peer_Name", group),
                 StatusPageParser::startTag(u"Peer_Phone", group),
                 StatusPageParser::startTag(user, QStringLiteral("Ext_") + n +
                                                      QStringLiteral("/Subscriber_Information")),
                 StatusPageParser::startTag(u"Call_State", group),
                 StatusPageParser::startTag(u"Type", group)};
        end = {QStringLiteral("</Peer_Name>"), QStringLiteral("</Peer_Phone>"),
               QStringLiteral("</") + user + QLatin1Char('>'), QStringLiteral("</Call_State>"),
               QStringLiteral("</Type>")};
    }
};

// The first position of each tag in the page, found in one pass over the page's "<" instead
// of one search of the whole page per tag.
std::vector<qsizetype> firstPositions(QStringView page, const std::vector<const QString*>& tags) {
    std::vector<qsizetype> found(tags.size(), -1);
    std::size_t missing = tags.size();
    // Every start tag begins with <, so only those positions are tried, and the scan stops once
    // every tag has been found.
    for (qsizetype i = page.indexOf(u'<'); i >= 0 && missing > 0; i = page.indexOf(u'<', i + 1)) {
        if (i + 1 >= page.size())
            break;
        const QChar second = page[i + 1];
        const QStringView rest = page.sliced(i);
        for (std::size_t k = 0; k < tags.size(); ++k) {
            // Checking the character after < first skips most full comparisons; index 1 exists
            // because every tag built by startTag is longer than one character. Only the first
            // occurrence of a tag is kept.
            if (found[k] < 0 && (*tags[k])[1] == second && rest.startsWith(*tags[k])) {
                found[k] = i;
                --missing;
            }
        }
    }
    return found;
}

// The same rule as StatusPageParser::extract, but it starts from a position already found; -1
// means the tag is absent.
std::optional<QStringView> valueAt(QStringView page, qsizetype start, const QString& startTag,
                                   const QString& endTag, qsizetype minLength,
                                   qsizetype maxLength) {
    if (start < 0)
        return std::nullopt;
    const QStringView rest = page.sliced(start + startTag.size());
    const qsizetype end = rest.indexOf(endTag);
    if (end < 0 || end < minLength || end > maxLength)
        return std::nullopt;
    return rest.first(end);
}

PageLineValues storedValues(QStringView page, int phoneType, const LineTags& tags,
                            const qsizetype* starts) {
    std::array<std::optional<QStringView>, 5> raw;
    for (std::size_t k = 0; k < 5; ++k)
        raw[k] = valueAt(page, starts[k], tags.start[k], tags.end[k], LineTags::MinLength[k],
                         LineTags::MaxLength[k]);
    PageLineValues v;
    // Only phone type 1 takes the peer name; for type 0 the name stays as PageLineValues
    // initialises it.
    if (phoneType == 1)
        v.name = raw[0] ? raw[0]->toString() : NoValueMarker;
    // An absent name, phone or user ID is stored as NoValueMarker, and an absent call state or
    // type as empty text. The user ID is cut to ShortText::Capacity characters.
    v.phone = raw[1] ? raw[1]->toString() : NoValueMarker;
    v.userId =
        raw[2] ? raw[2]->first(std::min<qsizetype>(raw[2]->size(), ShortText::Capacity)).toString()
               : NoValueMarker;
    v.callState = raw[3] ? raw[3]->toString() : QString();
    // The type is upper-cased in ASCII before TrimBlanks, so "fxs" is stored as "FXS".
    v.type = raw[4] ? TrimBlanks(upperAscii(*raw[4])) : QString();
    return v;
}

} // namespace

// Scans the page for this line's five tags alone, while parse shares one scan across all enabled
// lines.
PageLineValues StatusPageParser::extractLine(QStringView page, int phoneType, int line) {
    const LineTags tags(line);
    std::vector<const QString*> wanted;
    for (const QString& t : tags.start)
        wanted.push_back(&t);
    const std::vector<qsizetype> starts = firstPositions(page, wanted);
    return storedValues(page, phoneType, tags, starts.data());
}

// The fields are tab-separated: sample number, lineN, call state, name, phone and type; the user
// ID is left out.
QString StatusPageParser::traceLine(int sampleNumber, int line, const PageLineValues& values) {
    const QChar tab(u'\t');
    return QString::number(sampleNumber) + tab + QStringLiteral("line") + QString::number(line) +
           tab + values.callState + tab + values.name + tab + values.phone + tab + values.type;
}

QStringList StatusPageParser::parse(QStringView page, int phoneType, int lineCount,
                                    const std::array<bool, 8>& enabled, LineStateTable& table,
                                    int sampleNumber) {
    QStringList trace;
    // Any phone type other than 0 or 1 leaves the table untouched and gives an empty trace.
    if (phoneType != 0 && phoneType != 1)
        return trace;
    // Example: lineCount 12 is treated as LineStateTable::Lines and -1 as 0. Disabled lines are
    // skipped and keep their old table values.
    lineCount = std::clamp(lineCount, 0, LineStateTable::Lines);
    std::vector<int> lines;
    std::vector<LineTags> tags;
    std::vector<const QString*> wanted;
    tags.reserve(static_cast<std::size_t>(lineCount));
    for (int n = 1; n <= lineCount; ++n) {
        if (!enabled[static_cast<std::size_t>(n - 1)])
            continue;
        lines.push_back(n);
        tags.emplace_back(n);
    }
    // wanted holds 5 pointers per kept line in the order of tags, so starts[5*k] to starts[5*k+4]
    // belong to lines[k]. The pointers are taken only after tags stops growing, since a
    // reallocation would move the strings.
    for (const LineTags& t : tags) {
        for (const QString& s : t.start)
            wanted.push_back(&s);
    }
    const std::vector<qsizetype> starts = firstPositions(page, wanted);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int n = lines[k];
        const PageLineValues v = storedValues(page, phoneType, tags[k], starts.data() + 5 * k);
        table.CurName[n] = v.name;
        table.CurPhone[n] = v.phone;
        table.CurUserId[n] = v.userId;
        table.CurCallState[n] = v.callState;
        table.CurType[n] = v.type;
        // The peer name is read again whatever the phone type, so CurPeerName is filled for type 0
        // too, while CurName gets the default name.
        const auto peer = valueAt(page, starts[5 * k], tags[k].start[0], tags[k].end[0],
                                  LineTags::MinLength[0], LineTags::MaxLength[0]);
        table.CurPeerName[n] = peer ? peer->toString() : QString();
        // The trace shows the values as stored.
        const PageLineValues stored{table.CurName[n], table.CurPhone[n], table.CurUserId[n],
                                    table.CurCallState[n], table.CurType[n]};
        trace.append(traceLine(sampleNumber, n, stored));
    }
    return trace;
}
