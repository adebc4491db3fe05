#pragma once

// Outgoing calls in the log: one "OUT" row per call, whichever reports it first — the line
// telling of a call it places (any provider: a router seeing a desk phone dial, a modem dialling
// for the window) or the window's own call-back. Kept apart from the window so the rule can be
// checked without a line device.

#include "app/core/call_tracker.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <set>

class OutgoingCallRows {
public:
    // The row for a call the line reports: only an outbound call with a called number, and only
    // the first time for this call.
    std::optional<LogRow> rowFor(uint32_t call, bool outbound, const QString& calledNumber,
                                 const QDateTime& now);
    // The call is logged by someone else: true the first time only.
    bool claim(uint32_t call) { return call != 0 && m_logged.insert(call).second; }
    // The call ended: its handle may come back for another call.
    void forget(uint32_t call) { m_logged.erase(call); }

private:
    std::set<uint32_t> m_logged;
};
