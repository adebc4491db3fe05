#pragma once

// One logged call as it travels over MQTT: a JSON object
//   {"direction","line","time","number","name","source","station","id"}
// with the time in ISO 8601 with its offset from UTC and "source" "phone" or "tapi". "id" is
// unique per call, so a receiver can drop the second copy that a QoS 1 delivery may bring.
//
// Messages from other stations are outside input: decoding takes only a JSON object of limited
// size with every field present as a text, cuts long texts, and turns control characters (which
// would break a line of the log file) into blanks.

#include "app/core/call_tracker.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct CallMessage {
    // A payload larger than this is not even parsed.
    static constexpr qsizetype MaxPayloadBytes = 64 * 1024;
    // Longer texts are cut to this many characters.
    static constexpr qsizetype MaxFieldLength = 256;

    QString direction; // "IN", "OUT" or empty
    QString line;
    QDateTime time;
    QString number;
    QString name;
    QString source; // "phone" or "tapi"
    QString station;
    QString id;

    // A message for a row just logged; time is when it was logged, id a new unique one.
    static CallMessage fromRow(const LogRow& row, const QString& source, const QString& station,
                               const QDateTime& time);
    QByteArray toJson() const;

    // The row a receiving station adds: the sender's station in the line column, the time and
    // date in local time.
    LogRow toRow() const;

    struct Decoded;
    static Decoded decode(const QByteArray& payload);
};

struct CallMessage::Decoded {
    std::optional<CallMessage> message; // empty when the payload was refused
    QString problem;                    // why it was refused
    QStringList cutFields;              // fields that were cut to MaxFieldLength
};
