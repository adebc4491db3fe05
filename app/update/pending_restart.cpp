/*
 * Holds at most one restart request in a function-local static; a new request replaces the earlier
 * one, and launching consumes it.
 */
#include "app/update/pending_restart.h"

#include <QProcess>

namespace {
std::optional<RestartRequest>& slot() {
    static std::optional<RestartRequest> pending;
    return pending;
}
} // namespace

void requestRestart(const RestartRequest& request) {
    slot() = request;
}

std::optional<RestartRequest> pendingRestart() {
    return slot();
}

void clearPendingRestart() {
    slot().reset();
}

bool launchPendingRestart() {
    // The request is copied and cleared before starting, so a second call launches nothing and
    // returns true.
    const std::optional<RestartRequest> request = slot();
    slot().reset();
    if (!request)
        return true;
    return QProcess::startDetached(request->program, request->arguments);
}
