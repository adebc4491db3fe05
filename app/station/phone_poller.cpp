#include "app/station/phone_poller.h"

#include "app/station/call_station.h"
#include "app/station/page_fetcher.h"
#include "app/station/sample_pages.h"

#include "app/core/call_tracker.h"
#include "app/core/phone_address.h"
#include "app/core/status_page_parser.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

PhonePoller::PhonePoller(CallStation& station)
    : QObject(&station), m_station(station), m_samplesFolder(SamplePages::folder()) {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // The interval counts from the end of one poll to the start of the next.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &PhonePoller::Timer1Timer);
    m_fetcher = new PageFetcher(this);
}

void PhonePoller::reset() {
    m_state.clear();
    PollCount = 0;
}

void PhonePoller::Timer1Timer() {
    // A tick while a poll still waits (polling was switched on meanwhile) must not start a
    // second poll; the waiting one re-arms the timer when it ends.
    if (m_polling)
        return;
    Timer1->stop();
    m_polling = true;
    ++PollCount;
    if (PollCount > 3)
        PollCount = 1;
    PollPhone(m_station.isReplayMode() ? PollCount : 0);
    TrackCalls();
    m_polling = false;
    Timer1->setInterval(m_pollRetryDelay ? static_cast<int>(m_pollRetryDelay->count())
                                         : m_station.currentSettings().INTERVAL * 1000);
    resumePolling();
    Q_EMIT pollFinished();
}

void PhonePoller::resumePolling() {
    if (m_closing || m_polling || m_held)
        return;
    if (m_station.currentSettings().Active)
        Timer1->start();
    else
        Timer1->stop();
}

void PhonePoller::stop() {
    Timer1->stop();
}

void PhonePoller::close() {
    m_closing = true;
    Timer1->stop();
    // A poll still waiting for the phone is abandoned; its tick ends without arming the timer.
    m_fetcher->abort();
}

std::array<bool, 8> PhonePoller::enabledLines() const {
    const Settings settings = m_station.currentSettings();
    std::array<bool, 8> enabled{};
    for (std::size_t i = 0; i < enabled.size(); ++i)
        enabled.at(i) = settings.lijn.at(i);
    return enabled;
}

void PhonePoller::PollPhone(int sampleNumber) {
    const bool testMode = m_station.isTestMode();
    QString timing;
    QElapsedTimer clock;
    clock.start();
    qint64 parseStart = 0;

    const Settings settings = m_station.currentSettings();
    const Options options = m_station.currentOptions();
    QString page;
    QString error;
    bool fetched = false;
    bool loginRefused = false;
    if (sampleNumber == 0) {
        m_fetcher->setCredentials(options.telefoongebruiker, options.telefoonwachtwoord);
        // What was pasted counts as host[:port], also before the field was left.
        const QUrl url(QStringLiteral("http://") + PhoneAddress::clean(settings.URL) +
                       QStringLiteral("/admin/spacfg.xml"));
        PageFetcher::Result result = m_fetcher->get(url);
        fetched = result.ok;
        page = std::move(result.page);
        error = std::move(result.error);
        loginRefused = result.loginRefused;
    } else {
        fetched = SamplePages::read(m_samplesFolder, settings.TypeTel, sampleNumber, &page, &error);
    }

    // The settings may have changed while the page was fetched.
    const Settings now = m_station.currentSettings();
    if (fetched) {
        if (testMode)
            timing += QStringLiteral("Opvragen: %1 ms").arg(clock.elapsed());
        parseStart = clock.elapsed();
        const int type = now.TypeTel;
        if (type == 0 || type == 1) {
            const int lineCount = StatusPageParser::lineCountForIndex(now.Lijnen);
            const QStringList trace = StatusPageParser::parse(page, type, lineCount, enabledLines(),
                                                              m_state, sampleNumber);
            if (!trace.isEmpty())
                Q_EMIT traceLines(trace);
        }
        m_pollBackoff.reset();
        m_pollRetryDelay.reset();
        Q_EMIT phoneStatus(QString());
    } else if (sampleNumber == 0 && !loginRefused && !m_closing &&
               m_station.currentOptions().opnieuwproberen) {
        // A phone that reboots or drops off the network for a while is polled again.
        m_pollRetryDelay = m_pollBackoff.failed();
        Q_EMIT retryScheduled(*m_pollRetryDelay, QStringLiteral("Error:") + error);
        Q_EMIT m_station.statusText(QStringLiteral("Error:") + error);
    } else {
        Q_EMIT phoneStatus(QStringLiteral("Error:") + error);
        Q_EMIT m_station.statusText(QStringLiteral("Error:") + error);
        // A request abandoned because the program closes is no reason to switch polling off
        // for the next start.
        if (!m_closing) {
            m_station.storedSettings().Active = false;
            Timer1->stop();
            Q_EMIT pollingSwitchedOff();
        }
    }

    if (testMode) {
        timing += QStringLiteral(" Verwerken: %1 ms").arg(clock.elapsed() - parseStart);
        Q_EMIT phoneStatus(timing);
        Q_EMIT m_station.statusText(timing);
    }
}

void PhonePoller::TrackCalls() {
    const Settings settings = m_station.currentSettings();
    const std::vector<LogRow> rows =
        CallTracker::TrackCalls(m_state, settings.TypeTel, enabledLines(), settings.lijnomschr,
                                QDateTime::currentDateTime(), [this](const QString& number) {
                                    return m_station.LookupName(number);
                                });
    for (const LogRow& row : rows)
        m_station.addLogRow(row, QStringLiteral("phone"));
}
