// Incoming calls through the simulator provider, the telephony layer and the real event loop: the
// events and log lines in their exact order, and what the call object shows to the handlers.

#include <QTest>

#include "call_test_support.h"
#include "telephony/line/line_settings.h"

using namespace calltest;

namespace {
// Call-state values in the eight-hex-digit form the trace prints, offering and idle, as they
// appear in the OnCallState lines below.
const QString Offering = QStringLiteral("00000002");
const QString Idle = QStringLiteral("00000001");
} // namespace

// Each test selects a simulator scenario, attaches a Trace to a fresh TetLine, opens the first
// device and runs the scenario's timeline on the event loop. The results are compared as whole
// ordered lists, so any added, dropped or reordered event fails the test.
class TestIncomingCall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows differ only in the scenario, the high API version and the first three events;
    // everything after OnOffering is shared by both rows in the test below.
    void incomingCallOnIdleLine_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<uint32_t>("apiVersion");
        QTest::addColumn<QStringList>("opening");
        // From TAPI 2.0 on a new call is announced with LINE_APPNEWCALL before its first state;
        // older versions name it first in LINE_CALLSTATE, whose OnCallState then comes first.
        QTest::newRow("new-call message first")
            << QStringLiteral("incoming.json") << 0x00020002u
            << QStringList{"OnCallBegin A", "OnCallState A 00000002 00000001", "OnOffering A"};
        QTest::newRow("call state first")
            << QStringLiteral("incoming_tapi14.json") << 0x00010004u
            << QStringList{"OnCallState A 00000002 00000001", "OnCallBegin A", "OnOffering A"};
    }
    // Besides the event order, the test checks what the handlers can read from the call object at
    // the moment they run, and what is left on the call object once the call has ended.
    void incomingCallOnIdleLine() {
        QFETCH(QString, scenario);
        QFETCH(uint32_t, apiVersion);
        QFETCH(QStringList, opening);
        UseScenario(scenario);
        Trace trace;
        TetLine line;
        // Set before OpenFirstDevice, so the version is in place when the line is opened and the
        // scenario plays.
        line.TAPI()->setHighVersion(apiVersion);
        // The wrappers below capture the handler present at that moment by value and call it
        // first, so they must be installed after Attach; the traced event is then recorded before
        // the extra reading is appended to seen.
        trace.Attach(line);
        QStringList seen; // what the handlers read from the call object
        line.OnCallBegin = [&, begin = line.OnCallBegin](TetSharedControl* s, int32_t h) {
            begin(s, h);
            // The new call is already the selected one inside OnCallBegin, so Handle() names it
            // here; trace.Name turns the handle into the letter the trace uses.
            seen << QStringLiteral("selected at begin: %1").arg(trace.Name(line.Call()->Handle()));
        };
        // Runs once per OnCallerID event, twice in this scenario, and records the number and name
        // joined by a bar; an empty name leaves the string ending in the bar.
        line.OnCallerID = [&, caller = line.OnCallerID](TetSharedControl* s, int32_t h) {
            caller(s, h);
            TetCallerID* id = line.Call()->CallerID();
            seen << id->Number() + QLatin1Char('|') + id->Name();
        };
        // Before the timeline runs, the line is open but holds no call: the list has its single
        // starting entry and both Count and Handle are 0.
        OpenFirstDevice(line);
        QVERIFY(line.Device()->Active());
        QCOMPARE(line.Call()->List(), QStringList{"00000000"});
        QCOMPARE(line.Call()->Count(), 0);
        QCOMPARE(line.Call()->Handle(), 0u);

        RunTimeline();
        // The shared tail: two caller-ID readings around two rings, each ring preceded by a
        // line-state message, then the call info, the move to idle and the call's end.
        const QStringList expected =
            opening + QStringList{
                          "OnCallerID A", "OnLineState 00000002",
                          "OnRing 1 1",   "OnLineState 00000002",
                          "OnRing 2 1",   "OnCallInfo A 00008000",
                          "OnCallerID A", "OnCallState A 00000001 00000000",
                          "OnIdle A",     "OnCallEnd A",
                      };
        QCOMPARE(trace.Events(), expected);
        // The number is stripped and masked, the name capitalised; the second reading brings
        // the name.
        QCOMPARE(seen, (QStringList{"selected at begin: A", "061-234-5678|",
                                    "061-234-5678|Janssen Piet"}));

        // The call is gone from the list, its record freed; the party objects keep the values.
        QCOMPARE(line.Call()->List(), QStringList{"00000000"});
        // Count and Handle are back to 0. One record stays with no call left, as in the other
        // tests where a finished line keeps one record.
        QCOMPARE(line.Call()->Count(), 0);
        QCOMPARE(line.Call()->Handle(), 0u);
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        QCOMPARE(line.Call()->Active(), false);
        // RawName keeps the name in capitals as the provider sent it, while Name() gave the
        // capitalised form.
        QCOMPARE(line.Call()->CallerID()->RawName(), QStringLiteral("JANSSEN PIET"));
    }

    // Compares the interleaved log and event lines. From drops everything before the first line of
    // the call, so the lines of opening the device are left out.
    void logOfAnIncomingCall() {
        UseScenario(QStringLiteral("incoming.json"));
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenFirstDevice(line);
        RunTimeline();
        QStringList all = From(trace.All(), QStringLiteral("log OnCallBegin [A]"));
        // The begin and end times are clock readings.
        for (QString& l : all)
            l.replace(QRegularExpression(QStringLiteral("= \\d\\d:\\d\\d:\\d\\d$")),
                      QStringLiteral("= hh:mm:ss"));
        // Each event's log block comes right before the event itself. Without popup flags,
        // OnCallState, OnLineState and OnCallInfo log nothing, unlike the next test. Each Flags
        // line is followed by one line per flag set, and the last line shows the selection going
        // back to handle 0 after OnCallEnd.
        const QStringList expected{
            "log OnCallBegin [A]",
            "log \tCall.Began = hh:mm:ss",
            "OnCallBegin A",
            "OnCallState A 00000002 00000001",
            "log OnOffering [A]",
            "OnOffering A",
            "log OnCallerID [A]",
            "log \tCall.CallerID.Blocked = False",
            "log \tCall.CallerID.Name = ''",
            "log \tCall.CallerID.Number = '0612345678'",
            "log \tCall.CallerID.OutOfArea = False",
            "log \tCall.CallerID.Flags = [00000008]",
            "log \t\tLINECALLPARTYID_ADDRESS",
            "OnCallerID A",
            "OnLineState 00000002",
            "log OnRing (1, 1)",
            "OnRing 1 1",
            "OnLineState 00000002",
            "log OnRing (2, 1)",
            "OnRing 2 1",
            "OnCallInfo A 00008000",
            "log OnCallerID [A]",
            "log \tCall.CallerID.Blocked = False",
            "log \tCall.CallerID.Name = 'JANSSEN PIET'",
            "log \tCall.CallerID.Number = '0612345678'",
            "log \tCall.CallerID.OutOfArea = False",
            "log \tCall.CallerID.Flags = [0000000C]",
            "log \t\tLINECALLPARTYID_NAME",
            "log \t\tLINECALLPARTYID_ADDRESS",
            "OnCallerID A",
            "OnCallState A 00000001 00000000",
            "log OnCallIdle [A]",
            "OnIdle A",
            "log OnCallEnd [A]",
            "log \tCall.Ended = hh:mm:ss",
            "OnCallEnd A",
            "log Call.Handle = [00000000]",
        };
        QCOMPARE(all, expected);
    }

    // The three popup flags are set before the device is opened; Log() gives the log lines alone,
    // without the "log " prefix that All() adds.
    void popupFlagsAddTheStateLines() {
        UseScenario(QStringLiteral("incoming.json"));
        Trace trace;
        TetLine line;
        trace.Attach(line);
        line.Popup()->setOnCallState(true);
        line.Popup()->setOnCallInfo(true);
        line.Popup()->setOnLineState(true);
        OpenFirstDevice(line);
        RunTimeline();
        QStringList log = From(trace.Log(), QStringLiteral("OnCallBegin [A]"));
        for (QString& l : log)
            l.replace(QRegularExpression(QStringLiteral("= \\d\\d:\\d\\d:\\d\\d$")),
                      QStringLiteral("= hh:mm:ss"));
        // Each flag adds its line with the message's parameters, and the state lines of the
        // selected call (the new call already is), in the order of the messages. The line is
        // opened as owner, which the offering's privilege says.
        const QStringList expected{
            "OnCallBegin [A]",
            "\tCall.Began = hh:mm:ss",
            "OnCallState ([A] [00000002] [00000001] [00000004])",
            "\tCall.State = LINECALLSTATE_OFFERING [00000002]",
            "\tCall.StateMode = Not applicable [00000001]",
            "OnOffering [A]",
            "OnCallerID [A]",
            "\tCall.CallerID.Blocked = False",
            "\tCall.CallerID.Name = ''",
            "\tCall.CallerID.Number = '0612345678'",
            "\tCall.CallerID.OutOfArea = False",
            "\tCall.CallerID.Flags = [00000008]",
            "\t\tLINECALLPARTYID_ADDRESS",
            "OnLineState ([00000002] [00000001] [00000001])",
            "OnRing (1, 1)",
            "OnLineState ([00000002] [00000001] [00000002])",
            "OnRing (2, 1)",
            "OnCallInfo ([A] [00008000])",
            "OnCallerID [A]",
            "\tCall.CallerID.Blocked = False",
            "\tCall.CallerID.Name = 'JANSSEN PIET'",
            "\tCall.CallerID.Number = '0612345678'",
            "\tCall.CallerID.OutOfArea = False",
            "\tCall.CallerID.Flags = [0000000C]",
            "\t\tLINECALLPARTYID_NAME",
            "\t\tLINECALLPARTYID_ADDRESS",
            "OnCallState ([A] [00000001] [00000000] [00000000])",
            "\tCall.State = LINECALLSTATE_IDLE [00000001]",
            "\tCall.StateMode = Not applicable [00000000]",
            "OnCallIdle [A]",
            "OnCallEnd [A]",
            "\tCall.Ended = hh:mm:ss",
            "Call.Handle = [00000000]",
        };
        // In the expected lines, the third parameter of each OnLineState matches the first value
        // of the OnRing that follows it, and OnCallInfo gets its parameter line but no state
        // lines.
        QCOMPARE(log, expected);
    }

    // A second call is offered while the first is connected. The wrapped handlers record which
    // call is selected and whose caller number the call object shows, at offering and at end.
    void secondCallWhileTheFirstIsConnected() {
        UseScenario(QStringLiteral("second_call.json"));
        Trace trace;
        TetLine line;
        trace.Attach(line);
        QStringList seen;
        // h is the call the event is about; the selected handle is unsigned and is cast to the
        // int32_t that trace.Name takes.
        const auto show = [&](const char* what, int32_t h) {
            seen << QStringLiteral("%1 %2: selected %3, caller %4")
                        .arg(QLatin1String(what), trace.Name(h),
                             trace.Name(static_cast<int32_t>(line.Call()->Handle())),
                             line.Call()->CallerID()->Number());
        };
        line.OnOffering = [&, f = line.OnOffering](TetSharedControl* s, int32_t h) {
            f(s, h);
            show("offering", h);
        };
        line.OnCallEnd = [&, f = line.OnCallEnd](TetSharedControl* s, int32_t h) {
            f(s, h);
            show("end", h);
            // Reads the list while the OnCallEnd handlers run: the expected lines show the ending
            // call still listed, so its entry is removed only after these handlers return.
            seen << QStringLiteral("list %1").arg(line.Call()->List().join(QLatin1Char(',')));
        };
        OpenFirstDevice(line);
        RunTimeline();

        const QStringList expected{
            "OnCallBegin A",
            "OnCallState A 00000002 00000001",
            "OnOffering A",
            "OnCallerID A",
            "OnCallState A 00000100 00000001",
            "OnConnected A",
            "OnCallBegin B",
            "OnCallState B 00000002 00000001",
            "OnOffering B",
            // Its parties are read when it begins, as the first call's are: only the caller
            // has something to announce.
            "OnCallerID B",
            "OnCallState B 00000001 00000000",
            "OnIdle B",
            "OnCallEnd B",
            "OnCallState A 00000001 00000000",
            "OnIdle A",
            "OnCallEnd A",
        };
        QCOMPARE(trace.Events(), expected);
        // Hex8 gives the eight-hex-digit form the call list uses, so the handles the trace
        // recorded can be matched against List().
        const QString a = TetLineInternal::Hex8(trace.Handle(QStringLiteral("A")));
        const QString b = TetLineInternal::Hex8(trace.Handle(QStringLiteral("B")));
        // The first call stays the selected one while the second comes and goes.
        QCOMPARE(seen, (QStringList{
                           "offering A: selected A, caller 020-111-1111",
                           "offering B: selected A, caller 020-111-1111",
                           "end B: selected A, caller 020-111-1111",
                           "list 00000000," + a + "," + b,
                           "end A: selected A, caller 020-111-1111",
                           "list 00000000," + a,
                       }));
        // Both calls are gone at the end, and again one record remains.
        QCOMPARE(line.Call()->Count(), 0);
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestIncomingCall)
#include "test_incoming_call.moc"
