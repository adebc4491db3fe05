#include "app/core/poll_backoff.h"

#include <QTest>

using namespace std::chrono_literals;

class TestPollBackoff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsThenEveryMinuteAndResetAfterAGoodPoll() {
        PollBackoff backoff;
        QCOMPARE(backoff.failed(), 5000ms);
        QCOMPARE(backoff.failed(), 10000ms);
        QCOMPARE(backoff.failed(), 30000ms);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(backoff.failed(), 60000ms);
        backoff.reset();
        QCOMPARE(backoff.failures(), 0);
        QCOMPARE(backoff.failed(), 5000ms);
    }

    void shortenedSteps() {
        PollBackoff backoff;
        backoff.setSteps({});
        QCOMPARE(backoff.steps(), PollBackoff::defaultSteps());
        backoff.setSteps({20ms, 40ms});
        QCOMPARE(backoff.failed(), 20ms);
        QCOMPARE(backoff.failed(), 40ms);
        QCOMPARE(backoff.failed(), 40ms);
    }
};

QTEST_GUILESS_MAIN(TestPollBackoff)
#include "test_poll_backoff.moc"
