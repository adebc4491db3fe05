#pragma once

// The IP-phone poller: one page fetch per tick of Timer1, the values of each line into the
// per-line state table, then the tracking pass that gives the station its rows. A failed poll
// either waits a back-off pause and goes on ("Opnieuw proberen") or switches polling off.

#include "app/core/line_state_table.h"
#include "app/core/poll_backoff.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <optional>

class CallStation;
class PageFetcher;
class QTimer;

class PhonePoller : public QObject {
    Q_OBJECT
public:
    explicit PhonePoller(CallStation& station);

    // The poll timer ("Timer1"); the first poll follows half a second after it is started.
    QTimer* timer() const { return Timer1; }
    PageFetcher* pageFetcher() const { return m_fetcher; }
    const LineStateTable& lineState() const { return m_state; }
    int pollCount() const { return PollCount; }
    bool isPolling() const { return m_polling; }
    // The pauses after failed polls while "Opnieuw proberen" is on; settable for tests.
    PollBackoff& pollBackoff() { return m_pollBackoff; }
    // The pause before the next poll after a failure; unset while the phone answers.
    std::optional<std::chrono::milliseconds> retryDelay() const { return m_pollRetryDelay; }
    // Where the replay mode reads its sample pages.
    QString samplesFolder() const { return m_samplesFolder; }
    void setSamplesFolder(const QString& folder) { m_samplesFolder = folder; }

    // Back to no values and no polls.
    void reset();
    void Timer1Timer();
    void PollPhone(int sampleNumber);
    void TrackCalls();
    // Arms the timer when polling is switched on, unless closing, held or a poll is waiting;
    // stops it when it is off.
    void resumePolling();
    // Polling waits while held (the update dialog is open); resumePolling() ends it.
    void setHeld(bool held) { m_held = held; }
    void stop();
    // Closing: the timer stops for good and a waiting poll is abandoned.
    void close();
    bool isClosing() const { return m_closing; }

Q_SIGNALS:
    // After every tick of the poll timer, good or failed.
    void pollFinished();
    // The status of the phone: "Error:..." after a failed poll, the timings in test mode, empty
    // after a good poll.
    void phoneStatus(const QString& text);
    // A failed poll is followed by another one after delay (tip: the error).
    void retryScheduled(std::chrono::milliseconds delay, const QString& tip);
    // A poll failed for good: polling was switched off in the settings.
    void pollingSwitchedOff();
    // In test mode, one line per polled line.
    void traceLines(const QStringList& lines);

private:
    std::array<bool, 8> enabledLines() const;

    CallStation& m_station;
    QTimer* Timer1 = nullptr;
    PageFetcher* m_fetcher = nullptr;
    QString m_samplesFolder;
    LineStateTable m_state;
    qint32 PollCount = 0;
    bool m_polling = false;
    bool m_closing = false;
    bool m_held = false;
    PollBackoff m_pollBackoff;
    std::optional<std::chrono::milliseconds> m_pollRetryDelay;
};
