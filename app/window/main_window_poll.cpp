// The IP-phone poller as the window shows it: the station's poller runs the ticks of Timer1;
// the window shows the phone's status, the trace lines in the bottom list and unchecks "Actief"
// when polling ends for good.

#include "app/window/main_window.h"

#include "app/window/tabbed_list_delegate.h"

#include "app/station/call_station.h"
#include "app/station/phone_poller.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace {
// The trace grows by a line per polled line and poll; keep the newest ones only.
constexpr int MaxTraceLines = 5000;
} // namespace

void TForm1::connectStation() {
    PhonePoller* poller = m_station->poller();
    connect(poller, &PhonePoller::pollFinished, this, &TForm1::pollFinished);
    connect(poller, &PhonePoller::traceLines, this, &TForm1::appendTrace);
    connect(poller, &PhonePoller::phoneStatus, this, &TForm1::showPhoneStatus);
    connect(poller, &PhonePoller::retryScheduled, this, &TForm1::schedulePollRetry);
    connect(poller, &PhonePoller::pollingSwitchedOff, this, [this] {
        RzCheckBox1->setChecked(false);
        RzCheckBox1Click();
    });
    connect(m_station, &CallStation::restoreRequested, this, &TForm1::bringToFront);
    connect(m_station, &CallStation::logRowAdded, this, &TForm1::showAddedRow);
    connect(m_station, &CallStation::logSaveFailed, this, &TForm1::showLogSaveFailure);
    connect(m_station, &CallStation::logSavedAgain, this, &TForm1::showLogSavedAgain);
}

void TForm1::Timer1Timer() {
    m_station->poller()->Timer1Timer();
}

void TForm1::RzCheckBox1Click() {
    if (RzCheckBox1->isChecked())
        resumePolling();
    else
        Timer1->stop();
}

void TForm1::resumePolling() {
    m_station->poller()->resumePolling();
}

void TForm1::PollPhone(int sampleNumber) {
    m_station->poller()->PollPhone(sampleNumber);
}

PageFetcher* TForm1::pageFetcher() const {
    return m_station->poller()->pageFetcher();
}

const LineStateTable& TForm1::lineState() const {
    return m_station->poller()->lineState();
}

int TForm1::pollCount() const {
    return m_station->poller()->pollCount();
}

bool TForm1::isPolling() const {
    return m_station->poller()->isPolling();
}

bool TForm1::isTestMode() const {
    return m_station->isTestMode();
}

bool TForm1::isReplayMode() const {
    return m_station->isReplayMode();
}

QString TForm1::samplesFolder() const {
    return m_station->poller()->samplesFolder();
}

void TForm1::setSamplesFolder(const QString& folder) {
    m_station->poller()->setSamplesFolder(folder);
}

PollBackoff& TForm1::pollBackoff() {
    return m_station->poller()->pollBackoff();
}

void TForm1::showPhoneStatus(const QString& text) {
    // In test mode the timings take the pane from the countdown.
    if (isTestMode() && PollRetryCountdown && m_station->poller()->retryDelay())
        PollRetryCountdown->stop();
    RzStatusPane2->setText(text);
}

void TForm1::appendTrace(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    auto* delegate = qobject_cast<TabbedListDelegate*>(RzTabbedListBox1->itemDelegate());
    bool grew = false;
    for (const QString& line : lines) {
        if (delegate && delegate->fit(line, RzTabbedListBox1->fontMetrics()))
            grew = true;
        RzTabbedListBox1->addItem(line);
    }
    while (RzTabbedListBox1->count() > MaxTraceLines)
        delete RzTabbedListBox1->takeItem(0);
    RzTabbedListBox1->setCurrentRow(RzTabbedListBox1->count() - 1);
    if (grew)
        RzTabbedListBox1->viewport()->update();
}
