/*
 * Compares each enabled line's current state with the state stored at the previous poll. It
 * returns one log row for each line whose state changed and whose type is not empty. phoneType
 * decides which field is logged as the number: the name field when it is 1, the phone field
 * otherwise. After each enabled line is checked, its current name, phone and type are copied into
 * the Prev fields, so the next call reports only newer changes. A lookup, when given, fills in the
 * row's name from the number.
 */
#include "app/core/call_tracker.h"

#include "app/core/handig.h"

QString CallTracker::timeText(const QTime& time) {
    // Zero-padded 24-hour time; for example, 9:05 gives 09:05.
    return time.toString(QStringLiteral("hh:mm"));
}

QString CallTracker::dateText(const QDate& date) {
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

std::vector<LogRow> CallTracker::TrackCalls(LineStateTable& table, int phoneType,
                                            const std::array<bool, 8>& enabled,
                                            const std::array<QString, 8>& descriptions,
                                            const QDateTime& now, const NameLookup& lookup) {
    std::vector<LogRow> rows;
    // Lines are numbered from 1 in the table but from 0 in enabled and descriptions, hence i = n -
    // 1.
    for (int n = 1; n <= LineStateTable::Lines; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        // A disabled line keeps its old Prev values. Once it is switched on again, it is compared
        // with what it held before it was switched off.
        if (!enabled[i])
            continue;
        const QString& type = table.CurType[n];
        // With phoneType 1, a change of name also counts; otherwise only the phone and the type
        // count.
        const bool changed = (phoneType == 1 && table.CurName[n] != table.PrevName[n]) ||
                             table.CurPhone[n] != table.PrevPhone[n] ||
                             table.CurType[n] != table.PrevType[n];
        // A change to an empty type logs nothing, but the Prev fields below are still updated.
        if (changed && !type.isEmpty()) {
            LogRow row;
            row.number = phoneType == 1 ? table.CurName[n].text() : table.CurPhone[n].text();
            if (type == u"INBOUND") {
                row.direction = QStringLiteral("IN");
                // The line cell uses the description when there is one, then the user ID, then
                // "lijn " followed by the line number.
                row.line = TrimBlanks(descriptions[i]);
                // The poller stores two blanks for a missing user ID; that counts as none.
                if (row.line.isEmpty())
                    row.line = TrimBlanksView(table.CurUserId[n].text()).isEmpty()
                                   ? QStringLiteral("lijn ") + QString::number(n)
                                   : table.CurUserId[n].text();
            } else if (type == u"OUTBOUND") {
                row.direction = QStringLiteral("OUT");
            }
            row.time = timeText(now.time());
            row.date = dateText(now.date());
            // Type 1 logs the peer name as the number already.
            if (phoneType == 0)
                row.lineName = TrimBlanks(table.CurPeerName[n].text());
            if (lookup) {
                if (const auto name = lookup(row.number))
                    row.name = *name;
            }
            rows.push_back(std::move(row));
        }
        table.PrevName[n] = table.CurName[n].text();
        table.PrevPhone[n] = table.CurPhone[n].text();
        table.PrevType[n] = table.CurType[n].text();
    }
    return rows;
}
