#pragma once

// The texts of a call notification. Caller names come from phonebooks and phones: they may hold
// markup characters, control characters or be very long. The summary is plain text; the body is
// escaped, since notification servers may read it as markup.

#include "app/core/call_tracker.h"

#include <QString>

struct NotificationText {
    static constexpr int MaxFieldLength = 200;

    QString summary;   // "Oproep: <name or number>"
    QString body;      // number, line and time, markup-escaped
    QString plainBody; // the same lines unescaped, for places that show plain text

    static NotificationText forRow(const LogRow& row);

    // Control characters (line breaks included) become blanks, runs of blanks one blank, and
    // the text is cut to MaxFieldLength characters with "…" at the end.
    static QString plain(const QString& text);
    // plain(), with &, < and > written as entities.
    static QString escaped(const QString& text);
};
