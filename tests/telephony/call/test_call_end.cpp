// How calls end: TAPI forgetting a call, a busy disconnect, the idle delay, and the line closing
// under the calls, again and again, without leaving anything behind.

#include <QTest>

#include "call_test_support.h"
#include "telephony/line/line_settings.h"
#include "telephony/tapi/tapi.h"
#include "telephony/tapi/tapisim.h"

using namespace calltest;

class TestCallEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callInformationOfAForgottenCall() {
        UseScenario(QStringLiteral("callinfo_gone.json"));
        Trace trace;
        TetLine line;
        // Monitoring only: a monitor's handle may be given up while the call goes on.
        line.Privilege()->setOwner(false);
        trace.Attach(line);
        // TAPI forgets the call between announcing new caller data and our reading of it.
        line.OnTAPIMessage = [](TetSharedControl*, int32_t h, uint32_t message, uint32_t, uint32_t,
                                uint32_t) {
            if (message == LINE_CALLINFO)
                QCOMPARE(lineDeallocateCall(static_cast<HCALL>(h)), 0);
        };
        OpenFirstDevice(line);
        QVERIFY(line.Device()->Active());
        RunTimeline();
        const QStringList expected{
            "OnCallBegin A", "OnCallState A 00000002 00000001", "OnOffering A",
            "OnCallerID A",  "OnCallInfo A 00008000",           "OnCallEnd A",
        };
        QCOMPARE(trace.Events(), expected);
        QCOMPARE(line.Call()->Count(), 0);
        QCOMPARE(line.Call()->List(), QStringList{"00000000"});
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        QCOMPARE(line.Call()->Handle(), 0u);
    }

    void busyDisconnect() {
        UseScenario(QStringLiteral("busy.json"));
        Trace trace;
        TetLine line;
        trace.Attach(line);
        uint32_t recordBusyMode = 0;
        uint32_t callBusyMode = 99;
        uint32_t callDisconnectMode = 0;
        line.OnDisconnected = [&, f = line.OnDisconnected](TetSharedControl* s, int32_t h) {
            f(s, h);
            const TetCallLog* record =
                line.Call()->FindCall(TetCall::FindKind::ByHandle, static_cast<uint32_t>(h));
            QVERIFY(record);
            recordBusyMode = record->BusyMode;
            callBusyMode = line.Call()->BusyMode();
            callDisconnectMode = line.Call()->DisconnectMode();
        };
        OpenFirstDevice(line);
        RunTimeline();
        const QStringList events = From(trace.Events(), QStringLiteral("OnCallerID A"));
        const QStringList expected{
            "OnCallerID A",     "OnCallState A 00004000 00000020", "OnBusy A",
            "OnDisconnected A", "OnCallState A 00000001 00000000", "OnIdle A",
            "OnCallEnd A",
        };
        QCOMPARE(events, expected);
        // The record takes "unavailable" as its busy mode; the call object's stays as it was.
        QCOMPARE(recordBusyMode, LINEBUSYMODE_UNAVAIL);
        QCOMPARE(callBusyMode, 0u);
        QCOMPARE(callDisconnectMode, LINEDISCONNECTMODE_BUSY);
        const QStringList log = trace.Log();
        const qsizetype busy = log.indexOf(QStringLiteral("OnBusy [A]"));
        QVERIFY(busy >= 0);
        QCOMPARE(log.mid(busy, 3),
                 (QStringList{"OnBusy [A]", "OnDisconnected [A]",
                              "\tCall.DisconnectMode = LINEDISCONNECTMODE_BUSY [00000020]"}));
    }

    void idleDelay() {
        UseScenario(QStringLiteral("incoming.json"));
        Trace trace;
        TetLine line;
        line.Device()->setIdleDelay(2000);
        trace.Attach(line);
        OpenFirstDevice(line);
        RunTimeline();
        // The call has ended; OnIdle waits for the delay.
        QCOMPARE(trace.Events().last(), QStringLiteral("OnCallEnd A"));
        QVERIFY(!trace.Events().contains(QStringLiteral("OnIdle A")));
        const QStringList log = From(trace.Log(), QStringLiteral("OnCallIdle [A]"));
        QCOMPARE(log.mid(0, 4), (QStringList{"OnCallIdle [A]", "\tDelaying",
                                             "\t\tetLine.Device.IdleDelay = 2000 //milliseconds",
                                             "OnCallEnd [A]"}));

        // Then OnIdle comes with the call selected at that moment: none.
        QTRY_VERIFY_WITH_TIMEOUT(trace.Events().contains(QStringLiteral("OnIdle 0")), 5000);
        QCOMPARE(trace.Events().last(), QStringLiteral("OnIdle 0"));
        QCOMPARE(trace.Events().count(QStringLiteral("OnIdle 0")), 1);
        QVERIFY(trace.Log().contains(QStringLiteral("\tetLine.Device.IdleDelay - Complete ")));
    }

    void lineGoneEndsEveryCall_data() {
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("logLine");
        // What TAPI still holds once the message is in: a closed line is gone with its calls;
        // a disconnected one stays open with the handles of its calls until the line is closed.
        QTest::addColumn<std::size_t>("linesLeft");
        QTest::addColumn<std::size_t>("callHandlesLeft");
        QTest::newRow("LINE_CLOSE") << true << QStringLiteral("TAPI LINE_CLOSE message received")
                                    << std::size_t{0} << std::size_t{0};
        QTest::newRow("LINEDEVSTATE_DISCONNECTED")
            << false << QStringLiteral("TAPI LINEDEVSTATE_DISCONNECTED message received")
            << std::size_t{1} << std::size_t{2};
    }
    void lineGoneEndsEveryCall() {
        QFETCH(bool, close);
        QFETCH(QString, logLine);
        QFETCH(std::size_t, linesLeft);
        QFETCH(std::size_t, callHandlesLeft);
        UseScenario(QStringLiteral("two_calls.json"));
        Trace trace;
        TetLine line;
        trace.Attach(line);
        line.OnLineClosed = [&trace](TetSharedControl*) { trace.lines << "OnLineClosed"; };
        OpenFirstDevice(line);
        QVERIFY(line.Device()->Active());
        // The line goes only once both calls are known, however late the timeline runs.
        QTRY_COMPARE_WITH_TIMEOUT(line.Call()->Count(), 2, 5000);
        QVERIFY(close ? tapisim::injectLineClose(0) : tapisim::injectLineDisconnected(0));
        QTRY_VERIFY_WITH_TIMEOUT(!line.Device()->Active(), 5000);
        Drain();

        const QStringList all = trace.All();
        const qsizetype at = all.indexOf(QStringLiteral("log ") + logLine);
        QVERIFY2(at >= 0, qPrintable(all.join(QLatin1Char('\n'))));
        QStringList after;
        for (const QString& l : all.mid(at))
            if (!l.startsWith(QStringLiteral("log ")))
                after << l;
        // Every call ends, the newest first, and then the application hears the line is closed.
        QCOMPARE(after, (QStringList{"OnCallEnd B", "OnCallEnd A", "OnLineClosed"}));
        QCOMPARE(line.Call()->Count(), 0);
        QCOMPARE(line.Call()->List(), QStringList{"00000000"});
        QCOMPARE(line.Call()->Handle(), 0u);
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        // Nothing was asked of TAPI for the dead line: no lineClose, no lineDeallocateCall.
        const tapisim::ServiceHandles held = tapisim::serviceHandles();
        QCOMPARE(held.lines, linesLeft);
        QCOMPARE(held.callHandles, callHandlesLeft);

        // The line can be opened again, on one line handle in TAPI.
        line.Device()->setActive(true);
        QVERIFY(line.Device()->Active());
        QCOMPARE(tapisim::serviceHandles().lines, std::size_t{1});
    }

    // A month of nightly outages, each with a call going on, then the line opened again: the
    // service holds no more than after the first open, and the component lists no old call.
    void outagesLeaveNothingBehind_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("LINE_CLOSE") << true;
        QTest::newRow("LINEDEVSTATE_DISCONNECTED") << false;
    }
    void outagesLeaveNothingBehind() {
        QFETCH(bool, close);
        UseScenario(QStringLiteral("quiet.json"));
        TetLine line;
        int closed = 0;
        int callerIds = 0;
        line.OnLineClosed = [&closed](TetSharedControl*) { ++closed; };
        line.OnCallerID = [&callerIds](TetSharedControl*, int32_t) { ++callerIds; };
        OpenFirstDevice(line);
        QVERIFY(line.Device()->Active());
        const tapisim::ServiceHandles first = tapisim::serviceHandles();
        QCOMPARE(first.lines, std::size_t{1});

        constexpr int Nights = 31;
        for (int night = 1; night <= Nights; ++night) {
            tapisim::CallSetup setup;
            setup.caller = {QStringLiteral("0201234567"), QString(), 0};
            QVERIFY(tapisim::injectIncomingCall(0, setup) != 0);
            Drain();
            QVERIFY(close ? tapisim::injectLineClose(0) : tapisim::injectLineDisconnected(0));
            QTRY_VERIFY_WITH_TIMEOUT(!line.Device()->Active(), 5000);
            QCOMPARE(closed, night);
            line.Device()->setActive(true);
            QVERIFY(line.Device()->Active());
            Drain();
            QCOMPARE(tapisim::serviceHandles(), first);
            QCOMPARE(line.Device()->OpenCount(), 1u);
            QCOMPARE(line.Call()->Count(), 0);
            QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        }
        QCOMPARE(callerIds, Nights);
    }
};

QTEST_GUILESS_MAIN(TestCallEnd)
#include "test_call_end.moc"
