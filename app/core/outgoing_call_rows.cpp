/*
 * Builds the log row for a call the line reports, claiming the call first so that the call-back
 * path cannot log it a second time.
 */
#include "app/core/outgoing_call_rows.h"

std::optional<LogRow> OutgoingCallRows::rowFor(uint32_t call, bool outbound,
                                               const QString& calledNumber, const QDateTime& now) {
    if (!outbound)
        return std::nullopt;
    // Only what can be dialled: the separators of the component's number mask stay out.
    QString number;
    // For example, "06-12 34 56 78" gives "0612345678".
    for (const QChar c : calledNumber)
        if (c.isDigit() || c == u'+' || c == u'*' || c == u'#')
            number += c;
    // The number is checked before claim(), so a report without a dialable number does not use up
    // the call's one row.
    if (number.isEmpty() || !claim(call))
        return std::nullopt;
    return LogRow{QStringLiteral("OUT"),
                  QStringLiteral("Tapi"),
                  CallTracker::timeText(now.time()),
                  number,
                  QString(),
                  CallTracker::dateText(now.date())};
}
