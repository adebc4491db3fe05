// Polling that survives a phone reboot: after a failed poll the next one follows after a
// back-off pause, and the status pane counts down to it; the first good poll ends it.

#include "app/window/main_window.h"

#include <QLabel>
#include <QTimer>

namespace {
QString retryText(qint64 ms) {
    return QStringLiteral("Telefoon niet bereikbaar \u2014 opnieuw over %1 s")
        .arg((ms + 999) / 1000);
}
} // namespace

void TForm1::schedulePollRetry(const QString& error) {
    m_pollRetryDelay = m_pollBackoff.failed();
    RzStatusPane2->setText(retryText(m_pollRetryDelay->count()));
    RzStatusPane2->setToolTip(QStringLiteral("Error:") + error);
    if (!PollRetryCountdown) {
        PollRetryCountdown = new QTimer(this);
        PollRetryCountdown->setObjectName(QStringLiteral("PollRetryCountdown"));
        PollRetryCountdown->setInterval(1000);
        connect(PollRetryCountdown, &QTimer::timeout, this, &TForm1::showPollRetryCountdown);
    }
    PollRetryCountdown->start();
}

void TForm1::showPollRetryCountdown() {
    // A good poll ended the trouble, or polling was switched off: no attempt to count down to.
    if (!m_pollRetryDelay || !Timer1->isActive()) {
        PollRetryCountdown->stop();
        if (!m_pollRetryDelay)
            RzStatusPane2->setToolTip({});
        return;
    }
    RzStatusPane2->setText(retryText(Timer1->remainingTime()));
}
