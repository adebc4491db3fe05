// Polling that survives a phone reboot: after a failed poll the next one follows after a
// back-off pause, and the status pane counts down to it; the first good poll ends it.

#include "app/window/main_window.h"

#include "app/station/call_station.h"
#include "app/station/phone_poller.h"

#include <QLabel>
#include <QTimer>

namespace {
QString retryText(qint64 ms) {
    return QStringLiteral("Telefoon niet bereikbaar \u2014 opnieuw over %1 s")
        .arg((ms + 999) / 1000);
}
} // namespace

void TForm1::schedulePollRetry(std::chrono::milliseconds delay, const QString& tip) {
    RzStatusPane2->setText(retryText(delay.count()));
    RzStatusPane2->setToolTip(tip);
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
    const bool retrying = m_station->poller()->retryDelay().has_value();
    if (!retrying || !Timer1->isActive()) {
        PollRetryCountdown->stop();
        if (!retrying)
            RzStatusPane2->setToolTip({});
        return;
    }
    RzStatusPane2->setText(retryText(Timer1->remainingTime()));
}
