/*
 * Converts a logged call to and from the JSON message that stations exchange. fromRow and toJson
 * build the outgoing form with a fresh id and the time written with its offset. decode checks an
 * incoming payload in order (size, JSON syntax, object, each text field, time, then id and
 * station) and stops at the first step that fails, giving a reason. toRow turns an accepted
 * message back into a log row in local time.
 */
#include "app/mqtt/call_message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUuid>

namespace {

// Field names in the same order as the targets list in decode, which pairs the two by index.
constexpr const char* TextFields[] = {"direction", "line",    "number", "name",
                                      "source",    "station", "id"};

// Each control character below 0x20 and DEL becomes one blank, so the length of the text stays the
// same.
QString cleaned(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return text;
}

} // namespace

CallMessage CallMessage::fromRow(const LogRow& row, const QString& source, const QString& station,
                                 const QDateTime& time) {
    CallMessage m;
    m.direction = row.direction;
    m.line = row.line;
    m.time = time;
    m.number = row.number;
    m.name = row.name;
    m.source = source;
    m.station = station;
    m.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m;
}

QByteArray CallMessage::toJson() const {
    // With the offset written out, also for UTC, so that every reader sees the same form.
    const QDateTime withOffset = time.toOffsetFromUtc(time.offsetFromUtc());
    QString when = withOffset.toString(Qt::ISODate);
    if (when.endsWith(u'Z'))
        when = when.chopped(1) + QStringLiteral("+00:00");
    const QJsonObject o{{u"direction"_qs, direction}, {u"line"_qs, line}, {u"time"_qs, when},
                        {u"number"_qs, number},       {u"name"_qs, name}, {u"source"_qs, source},
                        {u"station"_qs, station},     {u"id"_qs, id}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

LogRow CallMessage::toRow() const {
    const QDateTime local = time.toLocalTime();
    LogRow row;
    row.direction = direction;
    row.line = station;
    row.time = CallTracker::timeText(local.time());
    row.number = number;
    row.name = name;
    row.date = CallTracker::dateText(local.date());
    return row;
}

CallMessage::Decoded CallMessage::decode(const QByteArray& payload) {
    Decoded d;
    if (payload.size() > MaxPayloadBytes) {
        d.problem = QStringLiteral("%1 bytes, at most %2").arg(payload.size()).arg(MaxPayloadBytes);
        return d;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError) {
        d.problem = QStringLiteral("not JSON: %1").arg(error.errorString());
        return d;
    }
    if (!doc.isObject()) {
        d.problem = QStringLiteral("not a JSON object");
        return d;
    }
    const QJsonObject o = doc.object();
    CallMessage m;
    QString* const targets[] = {&m.direction, &m.line,    &m.number, &m.name,
                                &m.source,    &m.station, &m.id};
    QStringList missing;
    // Every absent field is gathered before refusing, so the problem names all of them, time
    // included.
    for (std::size_t i = 0; i < std::size(TextFields); ++i) {
        const QJsonValue v = o.value(QLatin1String(TextFields[i]));
        if (!v.isString()) {
            missing.append(QLatin1String(TextFields[i]));
            continue;
        }
        QString text = v.toString();
        // Cut before cleaning. Cleaning keeps the length, so the stored text is at most
        // MaxFieldLength characters.
        if (text.size() > MaxFieldLength) {
            text.truncate(MaxFieldLength);
            d.cutFields.append(QLatin1String(TextFields[i]));
        }
        *targets[i] = cleaned(text);
    }
    const QJsonValue t = o.value(u"time");
    if (!t.isString())
        missing.append(u"time"_qs);
    if (!missing.isEmpty()) {
        d.problem = QStringLiteral("missing or not text: %1").arg(missing.join(u", "));
        return d;
    }
    // The time text is also bounded before parsing, and the problem shows at most 64 characters of
    // it.
    m.time = QDateTime::fromString(t.toString().left(MaxFieldLength), Qt::ISODate);
    if (!m.time.isValid()) {
        d.problem = QStringLiteral("time is not ISO 8601: %1").arg(t.toString().left(64));
        return d;
    }
    // A receiver drops copies by id, so an empty id is refused here rather than passed on.
    if (m.id.isEmpty() || m.station.isEmpty()) {
        d.problem = QStringLiteral("empty id or station");
        return d;
    }
    d.message = std::move(m);
    return d;
}
