#pragma once

// The restart an installed update asks for. The program starts it after its window has been
// destroyed (so config.cfg, log2.csv and the phonebook are written first and the new version
// reads them); nothing is started before then.

#include <QString>
#include <QStringList>

#include <optional>

struct RestartRequest {
    QString program;
    QStringList arguments;
};

void requestRestart(const RestartRequest& request);
std::optional<RestartRequest> pendingRestart();
void clearPendingRestart();
// Starts the pending restart, if any, as a detached process; false when it could not start.
bool launchPendingRestart();
