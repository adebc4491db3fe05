// The schedule of attempts to open the line again: short pauses first, longer ones later, and
// nothing once stopped. The intervals are shortened; the order of pauses is what is checked.

#include "app/core/retry_schedule.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class TestRetrySchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortPausesFirstThenLongOnes() {
        RetrySchedule schedule;
        schedule.setIntervals({20ms, 150ms, 60ms});
        QList<std::chrono::milliseconds> pauses; // the pause armed after each attempt
        QElapsedTimer clock;
        connect(&schedule, &RetrySchedule::attemptDue, this, [&] {
            pauses << schedule.currentInterval();
            QVERIFY(schedule.nextAttempt() > QDateTime::currentDateTime().addMSecs(-1));
        });
        QVERIFY(!schedule.nextAttempt().isValid());
        clock.start();
        schedule.start();
        QVERIFY(schedule.isActive());
        QVERIFY(schedule.nextAttempt().isValid());
        QTRY_VERIFY_WITH_TIMEOUT(pauses.count(60ms) >= 3, 10'000);
        // At least the first period's worth of short pauses, then only long ones.
        const qsizetype firstLong = pauses.indexOf(60ms);
        QVERIFY(firstLong >= 150 / 20 - 1);
        for (qsizetype i = 0; i < pauses.size(); ++i)
            QCOMPARE(pauses.at(i), i < firstLong ? 20ms : 60ms);
        QVERIFY(clock.elapsed() >= 150);

        // Stopped, nothing more comes; started again, the short pauses come back.
        schedule.stop();
        QVERIFY(!schedule.isActive());
        QVERIFY(!schedule.nextAttempt().isValid());
        const qsizetype seen = pauses.size();
        QTest::qWait(200);
        QCOMPARE(pauses.size(), seen);
        schedule.start();
        QTRY_VERIFY_WITH_TIMEOUT(pauses.size() > seen, 5000);
        QCOMPARE(pauses.at(seen), 20ms);
    }

    void aReceiverThatSucceedsStopsIt() {
        RetrySchedule schedule;
        schedule.setIntervals({10ms, 1000ms, 10ms});
        int attempts = 0;
        connect(&schedule, &RetrySchedule::attemptDue, this, [&] {
            if (++attempts == 3)
                schedule.stop();
        });
        schedule.start();
        QTRY_COMPARE_WITH_TIMEOUT(attempts, 3, 5000);
        QTest::qWait(100);
        QCOMPARE(attempts, 3);
        QVERIFY(!schedule.isActive());
    }

    void startingAgainKeepsTheRunningCount() {
        RetrySchedule schedule;
        schedule.setIntervals({30ms, 60'000ms, 30ms});
        QSignalSpy due(&schedule, &RetrySchedule::attemptDue);
        schedule.start();
        const QDateTime next = schedule.nextAttempt();
        QTest::qWait(5);
        schedule.start(); // a second outage report while retrying changes nothing
        QCOMPARE(schedule.nextAttempt(), next);
        // New intervals apply to a running schedule at once.
        schedule.setIntervals({60'000ms, 60'000ms, 60'000ms});
        QVERIFY(schedule.nextAttempt() > QDateTime::currentDateTime().addSecs(50));
        QTest::qWait(100);
        QCOMPARE(due.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRetrySchedule)
#include "test_retry_schedule.moc"
