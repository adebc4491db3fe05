// Call control through the simulator: placing, holding and hanging up a call with its exact log
// lines and events, the operations without a call, a device that lacks them, failed and
// timed-out replies, dialling on a call, the number written and translated, owner privilege,
// hand-off, and digits and tones.

#include <QTest>
#include <QThread>
#include <QTimer>

#include "call_test_support.h"
#include "telephony/line/line_settings.h"
#include "telephony/tapi/tapi.h"
#include "telephony/tapi/tapisim.h"

using calltest::Trace;

namespace {

// Device numbers in control.json: the tests use OfficePhone where the operations succeed and
// PlainModem where the device lacks them.
constexpr DWORD OfficePhone = 0;
constexpr DWORD PlainModem = 1;

// Like calltest::OpenFirstDevice but for any device, and it checks that the device became active;
// a failed QVERIFY here returns only from this helper, not from the test.
void OpenDevice(TetLine& line, int32_t id) {
    line.setEnabled(true);
    line.Device()->setID(id);
    line.Device()->setActive(true);
    QVERIFY(line.Device()->Active());
}

// The lines of the operations themselves: opening and closing lines, OnCallBegin and errors.
QStringList OperationLines(const QStringList& log) {
    // Keeps opening lines ("Call.Dial [", "Call.Unpark (7-01) ["; "Call.Handle" lines are
    // excluded), closing lines ("\tCall.Dial [A] - Returned = True"), the PhoneNumber and Began
    // assignments, OnCallBegin and error lines. Static, so it is compiled only once.
    static const QRegularExpression pattern(QStringLiteral(
        "^(Call\\.(?!Handle)\\w+ |\\tCall\\.\\w+ \\[|\\tCall\\.(PhoneNumber|Began) = "
        "|OnCallBegin|<< Error >>)"));
    return log.filter(pattern);
}

// Keeps the events whose first word is one of names, so "OnHold A" stays when names holds
// "OnHold", and everything else is dropped.
QStringList Only(const QStringList& events, const QStringList& names) {
    QStringList out;
    for (const QString& e : events)
        if (names.contains(e.section(QLatin1Char(' '), 0, 0)))
            out << e;
    return out;
}

// An incoming call on the device, offered and selected.
uint32_t Offer(TetLine& line, DWORD device) {
    // Every offered call comes from the same caller number.
    tapisim::CallSetup setup;
    setup.caller.number = QStringLiteral("0301234567");
    const DWORD id = tapisim::injectIncomingCall(device, setup);
    // An id of 0 means the simulator did not take the injected call; 0 is returned just as if
    // nothing had been selected.
    if (id == 0)
        return 0;
    QElapsedTimer clock;
    clock.start();
    // Runs the event loop in 5 ms slices until the line selects a call, for at most 5 s; on
    // time-out the handle is still 0 and that is returned.
    while (line.Call()->Handle() == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return line.Call()->Handle();
}

// A call placed to number and connected.
bool PlaceConnected(TetLine& line, const QString& number) {
    line.Call()->setPhoneNumber(number);
    // A refused Dial returns at once, without waiting for a state.
    if (!line.Call()->Dial())
        return false;
    QElapsedTimer clock;
    clock.start();
    // Waits at most 5 s; the result is read from the state afterwards, so a call that connects
    // just at the deadline still counts.
    while (line.Call()->State() != LINECALLSTATE_CONNECTED && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return line.Call()->State() == LINECALLSTATE_CONNECTED;
}

} // namespace

class TestCallControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set once before any test function, so every TetLine created later starts its session with
    // control.json.
    void initTestCase() { calltest::UseScenario(QStringLiteral("control.json")); }

    void placeHoldUnholdHangUp() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        // Drops what opening the device recorded, so the trace starts with Dial.
        trace.lines.clear();
        TetCall& call = *line.Call();

        call.setPhoneNumber(QStringLiteral("0301234567"));
        QVERIFY(call.Dial());
        const uint32_t h = call.Handle();
        QVERIFY(h != 0);
        QCOMPARE(call.Active(), true);
        QCOMPARE(call.Owner(), true);
        QCOMPARE(call.PhoneNumber(), QStringLiteral("0301234567"));
        // The list starts with the "00000000" entry, followed by the new call's handle.
        QCOMPARE(call.List(), (QStringList{QStringLiteral("00000000"), TetLineInternal::Hex8(h)}));
        QTRY_COMPARE_WITH_TIMEOUT(call.State(), LINECALLSTATE_CONNECTED, 5000);
        QVERIFY(call.Hold());
        QTRY_COMPARE_WITH_TIMEOUT(call.State(), LINECALLSTATE_ONHOLD, 5000);
        QVERIFY(call.Unhold());
        QTRY_COMPARE_WITH_TIMEOUT(call.State(), LINECALLSTATE_CONNECTED, 5000);
        QVERIFY(call.Hangup());
        // Count reaches 0 only after the simulator delivers idle; the handle is then cleared as
        // well.
        QTRY_COMPARE_WITH_TIMEOUT(call.Count(), 0, 5000);
        QCOMPARE(call.Handle(), 0u);
        // 1 is the record count with no call at all, as operationsNeedACall also expects, so the
        // finished call has left nothing behind.
        QCOMPARE(call.RecordCount(), std::size_t{1});
        QCOMPARE(call.PendingCreatedHandles(), std::size_t{0});

        // The Began value depends on the clock, so it is taken from the log itself; if it were
        // missing, value(0) would give an empty string and the comparison would fail.
        QCOMPARE(OperationLines(trace.Log()),
                 (QStringList{
                     QStringLiteral("Call.Dial [00000000]"),
                     QStringLiteral("\tCall.PhoneNumber = 0301234567"),
                     QStringLiteral("OnCallBegin [A]"),
                     trace.Log().filter(QStringLiteral("\tCall.Began = ")).value(0),
                     QStringLiteral("\tCall.Dial [A] - Returned = True"),
                     QStringLiteral("Call.Hold [A]"),
                     QStringLiteral("\tCall.Hold [A] - Returned = True"),
                     QStringLiteral("Call.Unhold [A]"),
                     QStringLiteral("\tCall.Unhold [A] - Returned = True"),
                     QStringLiteral("Call.Hangup [A]"),
                     QStringLiteral("\tCall.Hangup [A] - Returned = True"),
                 }));
        // Only these events are compared, so OnCallState, OnCallInfo and similar lines don't make
        // the expected order depend on details of the scenario.
        const QStringList calls = {QStringLiteral("OnCallBegin"), QStringLiteral("OnDialtone"),
                                   QStringLiteral("OnDialing"),   QStringLiteral("OnProceeding"),
                                   QStringLiteral("OnRingBack"),  QStringLiteral("OnConnected"),
                                   QStringLiteral("OnHold"),      QStringLiteral("OnIdle"),
                                   QStringLiteral("OnCallEnd"),   QStringLiteral("OnError")};
        // The dial tone comes with the reply, while Dial still waits: the call is ours only once
        // the reply succeeded, so OnCallBegin follows it.
        QCOMPARE(Only(trace.Events(), calls),
                 (QStringList{QStringLiteral("OnDialtone A"), QStringLiteral("OnCallBegin A"),
                              QStringLiteral("OnDialing A"), QStringLiteral("OnProceeding A"),
                              QStringLiteral("OnRingBack A"), QStringLiteral("OnConnected A"),
                              QStringLiteral("OnHold A"), QStringLiteral("OnConnected A"),
                              QStringLiteral("OnIdle A"), QStringLiteral("OnCallEnd A")}));
    }

    void operationsNeedACall_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Answer") << QStringLiteral("Answer");
        QTest::newRow("Hangup") << QStringLiteral("Hangup");
        QTest::newRow("Hold") << QStringLiteral("Hold");
        QTest::newRow("Unhold") << QStringLiteral("Unhold");
        QTest::newRow("Redirect") << QStringLiteral("Redirect");
        QTest::newRow("Transfer") << QStringLiteral("Transfer");
        QTest::newRow("Park") << QStringLiteral("Park");
    }

    // Without a selected call: LINEERR_INVALCALLHANDLE once, the closing line with handle 0 and
    // False, and nothing asked of TAPI (no reply, no record).
    void operationsNeedACall() {
        QFETCH(QString, name);
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        trace.lines.clear();
        TetCall& call = *line.Call();
        // Maps each row name to its operation; at() throws for a name with no entry, so the data
        // rows and this map must match.
        const std::map<QString, std::function<bool()>> ops{
            {QStringLiteral("Answer"), [&] { return call.Answer(); }},
            {QStringLiteral("Hangup"), [&] { return call.Hangup(); }},
            {QStringLiteral("Hold"), [&] { return call.Hold(); }},
            {QStringLiteral("Unhold"), [&] { return call.Unhold(); }},
            {QStringLiteral("Redirect"), [&] { return call.Redirect(QStringLiteral("201")); }},
            {QStringLiteral("Transfer"), [&] { return call.Transfer(); }},
            {QStringLiteral("Park"), [&] { return call.Park(QStringLiteral("701")); }},
        };
        QCOMPARE(ops.at(name)(), false);
        calltest::Drain();
        // The error is read after Drain, so late messages would have had the chance to change it.
        QCOMPARE(line.Error()->Number(), LINEERR_INVALCALLHANDLE);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnError")).size(), 1);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnTAPIReply")).size(), 0);
        const QStringList lines = OperationLines(trace.Log());
        // The handle 0 has no letter, so the closing line keeps "00000000".
        QCOMPARE(lines.last(), QStringLiteral("\tCall.%1 [00000000] - Returned = False").arg(name));
        QCOMPARE(call.RecordCount(), std::size_t{1});
    }

    void unavailableOperations_data() {
        QTest::addColumn<QString>("name");
        // The "Owner" row tests writing Owner rather than calling an operation.
        for (const char* op : {"Dial", "Unpark", "Pickup", "Answer", "Hangup", "Hold", "Redirect",
                               "Transfer", "Park", "Handoff", "SendDigits", "SendTone", "Owner"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }

    // A device that lacks an operation answers LINEERR_OPERATIONUNAVAIL; nothing is left behind:
    // no record, no pending request, the call (if any) as it was.
    void unavailableOperations() {
        QFETCH(QString, name);
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, PlainModem);
        TetCall& call = *line.Call();
        // Dial, Unpark and Pickup run without a selected call; every other operation first gets an
        // offered call to act on.
        const bool needsCall = name != QLatin1String("Dial") && name != QLatin1String("Unpark") &&
                               name != QLatin1String("Pickup");
        uint32_t h = 0;
        if (needsCall)
            QVERIFY((h = Offer(line, PlainModem)) != 0);
        const QStringList listBefore = call.List();
        const std::size_t recordsBefore = call.RecordCount();
        const std::map<QString, std::function<bool()>> ops{
            {QStringLiteral("Dial"), [&] { return call.Dial(); }},
            {QStringLiteral("Unpark"), [&] { return call.Unpark(QStringLiteral("700")); }},
            {QStringLiteral("Pickup"), [&] { return call.Pickup(QStringLiteral("201"), {}); }},
            {QStringLiteral("Answer"), [&] { return call.Answer(); }},
            {QStringLiteral("Hangup"), [&] { return call.Hangup(); }},
            {QStringLiteral("Hold"), [&] { return call.Hold(); }},
            {QStringLiteral("Redirect"), [&] { return call.Redirect(QStringLiteral("201")); }},
            {QStringLiteral("Transfer"), [&] { return call.Transfer(); }},
            {QStringLiteral("Park"), [&] { return call.Park(QStringLiteral("701")); }},
            {QStringLiteral("Handoff"), [&] { return call.Handoff(QStringLiteral("Fax")); }},
            {QStringLiteral("SendDigits"),
             [&] { return call.SendDigits(QStringLiteral("12"), 100); }},
            {QStringLiteral("SendTone"), [&] { return call.SendTone(LINETONEMODE_BEEP, 100); }},
            {QStringLiteral("Owner"),
             [&] {
                 // Writing Owner has no return value, so success is judged by whether the value
                 // changed; false means it was refused.
                 const bool before = call.Owner();
                 call.setOwner(!before);
                 return call.Owner() != before;
             }},
        };
        // Set before the trace is cleared, so its log line is not counted, and Dial has a number
        // to place.
        call.setPhoneNumber(QStringLiteral("0301234567"));
        trace.lines.clear();
        QCOMPARE(ops.at(name)(), false);
        // Read before Drain: the refusal has to be reported by the time the call returns.
        QCOMPARE(line.Error()->Number(), LINEERR_OPERATIONUNAVAIL);
        calltest::Drain();
        QCOMPARE(call.List(), listBefore);
        QCOMPARE(call.RecordCount(), recordsBefore);
        QCOMPARE(call.PendingCreatedHandles(), std::size_t{0});
        QCOMPARE(call.Handle(), h);
        // Active is true only in the rows where a call was offered.
        QCOMPARE(call.Active(), needsCall);
        // With h 0 no record is found and the check is skipped.
        if (TetCallLog* r = call.FindCall(TetCall::FindKind::ByHandle, h))
            QVERIFY(!r->RequestPending());
        QCOMPARE(trace.Events().filter(QStringLiteral("OnCallBegin")).size(), 0);
    }

    // Answer with no wait: true as soon as lineAnswer took the request; the call connects later.
    void answerWithoutWaiting() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        QVERIFY(Offer(line, OfficePhone) != 0);
        line.TAPI()->setReplyTimeout(0);
        trace.lines.clear();
        QCOMPARE(line.Call()->Answer(), true);
        // Checked right after Answer returns, before any event processing could deliver the reply.
        QCOMPARE(trace.Events().filter(QStringLiteral("OnTAPIReply")).size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(line.Call()->State(), LINECALLSTATE_CONNECTED, 5000);
        // The record of the answered call must exist here; once connected it has no request
        // waiting.
        QVERIFY(!line.Call()
                     ->FindCall(TetCall::FindKind::ByHandle, line.Call()->Handle())
                     ->RequestPending());
    }

    // A drop whose reply fails is reported twice: by the reply and once more by Hangup.
    void failedDropIsReportedTwice() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        QVERIFY(Offer(line, OfficePhone) != 0);
        trace.lines.clear();
        // Runs before the simulator answers the drop: the line goes, and with it the request,
        // whose reply then says so.
        const HLINE hLine = line.Line()->Handle();
        QTimer::singleShot(0, [hLine] { lineClose(hLine); });
        // Hangup's wait for the reply runs the event loop, which is where the zero timer closes
        // the line.
        QCOMPARE(line.Call()->Hangup(), false);
        QCOMPARE(
            trace.Events().filter(QStringLiteral("OnError")),
            (QStringList{QStringLiteral("OnError 8000002B"), QStringLiteral("OnError 8000002B")}));
        QCOMPARE(OperationLines(trace.Log()).last(),
                 QStringLiteral("\tCall.Hangup [A] - Returned = False"));
    }

    // A placing whose reply fails leaves no record and Active false.
    void failedPlacingLeavesNothing() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        const HLINE hLine = line.Line()->Handle();
        // Same zero-timer close as in the drop test, now during Dial's wait, which gives
        // LINEERR_INVALLINEHANDLE.
        QTimer::singleShot(0, [hLine] { lineClose(hLine); });
        line.Call()->setPhoneNumber(QStringLiteral("0301234567"));
        QCOMPARE(line.Call()->Dial(), false);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALLINEHANDLE);
        QCOMPARE(line.Call()->Active(), false);
        QCOMPARE(line.Call()->Handle(), 0u);
        QCOMPARE(line.Call()->Count(), 0);
        // Back to the single record that exists without a call.
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        QCOMPARE(line.Call()->PendingCreatedHandles(), std::size_t{0});
        QCOMPARE(trace.Events().filter(QStringLiteral("OnCallBegin")).size(), 0);
    }

    // With a call selected Dial sends the digits on it; no new record.
    void dialOnTheSelectedCall() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        TetCall& call = *line.Call();
        // An empty number makes the first Dial stop in dial tone, leaving a call for the second
        // Dial to use.
        call.setPhoneNumber(QString());
        QVERIFY(call.Dial()); // no number: the call waits in dial tone
        const uint32_t h = call.Handle();
        QTRY_COMPARE_WITH_TIMEOUT(call.State(), LINECALLSTATE_DIALTONE, 5000);
        const std::size_t records = call.RecordCount();
        call.setPhoneNumber(QStringLiteral("0301234567"));
        QVERIFY(call.Dial());
        // The second Dial reuses the selected call: the record count and the handle stay the same.
        QCOMPARE(call.RecordCount(), records);
        QCOMPARE(call.Handle(), h);
        QTRY_COMPARE_WITH_TIMEOUT(call.State(), LINECALLSTATE_CONNECTED, 5000);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnCallBegin")).size(), 1);
        QVERIFY(trace.Log().contains(QStringLiteral("\tCall.Dial [A] - Returned = True")));
    }

    void unformattedNumber_data() {
        QTest::addColumn<bool>("unformat");
        QTest::addColumn<QString>("dialled");
        // Stripping keeps the digits only: "+31 (6) 1234-5678" becomes "31612345678", the plus and
        // the brackets, blanks and dash included.
        QTest::newRow("unformatted") << true << QStringLiteral("31612345678");
        QTest::newRow("as written") << false << QStringLiteral("+31 (6) 1234-5678");
    }

    // The number TAPI gets is stripped when Device.UnformatPhoneNumber is on; the log shows it as
    // written.
    void unformattedNumber() {
        QFETCH(bool, unformat);
        QFETCH(QString, dialled);
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        line.Device()->setUnformatPhoneNumber(unformat);
        QVERIFY(PlaceConnected(line, QStringLiteral("+31 (6) 1234-5678")));
        QVERIFY(trace.Log().contains(QStringLiteral("\tCall.PhoneNumber = +31 (6) 1234-5678")));
        const TetCallLog* record =
            line.Call()->FindCall(TetCall::FindKind::ByHandle, line.Call()->Handle());
        QVERIFY(record);
        // The record's CalledID shows what TAPI was actually given, while the log line above still
        // shows the number as written.
        QCOMPARE(record->CalledID.Number, dialled);
    }

    void phoneNumberWrite_data() {
        QTest::addColumn<bool>("translate");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<LONG>("error");
        // Without translation the canonical number is stored as written.
        QTest::newRow("plain") << false << QStringLiteral("+31 (20) 7654321")
                               << QStringLiteral("+31 (20) 7654321") << LONG{0};
        // The two translated rows expect different results for area codes 20 and 10, a local form
        // and a long-distance form, both from the location the simulator reports.
        QTest::newRow("translated local")
            << true << QStringLiteral("+31 (20) 7654321") << QStringLiteral("7654321") << LONG{0};
        QTest::newRow("translated long distance") << true << QStringLiteral("+31 (10) 7654321")
                                                  << QStringLiteral("0107654321") << LONG{0};
        // A number without the leading "+" is not canonical and is stored as written, even with
        // translation on.
        QTest::newRow("not canonical")
            << true << QStringLiteral("0301234567") << QStringLiteral("0301234567") << LONG{0};
        // A malformed canonical number is refused with LINEERR_INVALADDRESS, and PhoneNumber keeps
        // the earlier value "old".
        QTest::newRow("malformed keeps the old number")
            << true << QStringLiteral("+31 (20") << QStringLiteral("old") << LINEERR_INVALADDRESS;
    }

    void phoneNumberWrite() {
        QFETCH(bool, translate);
        QFETCH(QString, written);
        QFETCH(QString, expected);
        QFETCH(LONG, error);
        TetLine line;
        OpenDevice(line, OfficePhone);
        // Written before translation is switched on, so "old" is stored as it is.
        line.Call()->setPhoneNumber(QStringLiteral("old"));
        line.Device()->setTranslatePhoneNumber(translate);
        line.Call()->setPhoneNumber(written);
        QCOMPARE(line.Call()->PhoneNumber(), expected);
        QCOMPARE(line.Error()->Number(), error);
    }

    // Writing Owner with its current value: only the assignment line, no TAPI call, no refresh.
    void ownerUnchanged() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        QVERIFY(Offer(line, OfficePhone) != 0);
        QCOMPARE(line.Call()->Owner(), true);
        trace.lines.clear();
        line.Call()->setOwner(true);
        calltest::Drain();
        // Exactly one line: the assignment is logged, and no event or further log line follows.
        QCOMPARE(trace.All(), QStringList{QStringLiteral("log Call.Owner := True")});

        line.Call()->setOwner(false);
        QCOMPARE(line.Call()->Owner(), false);
        QCOMPARE(line.Error()->Number(), 0);
        // After setting Owner to false the call is only monitored, so Answer is refused with
        // LINEERR_NOTOWNER.
        QCOMPARE(line.Call()->Answer(), false); // a monitor may not answer
        QCOMPARE(line.Error()->Number(), LINEERR_NOTOWNER);
    }

    void ownerNeedsLineAndCall() {
        TetLine line;
        // With the component enabled but no device open, Owner cannot be written
        // (LINEERR_INVALLINESTATE); with the device open but no call, it fails with
        // LINEERR_INVALCALLSTATE and stays false.
        line.setEnabled(true);
        line.Call()->setOwner(true);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALLINESTATE);
        OpenDevice(line, OfficePhone);
        line.Call()->setOwner(true);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALCALLSTATE);
        QCOMPARE(line.Call()->Owner(), false);
    }

    // Dial on a closed line: LINEERR_UNINITIALIZED and no closing line.
    void dialNeedsAnOpenLine() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        line.setEnabled(true);
        trace.lines.clear();
        QCOMPARE(line.Call()->Dial(), false);
        QCOMPARE(line.Error()->Number(), LINEERR_UNINITIALIZED);
        // The list ends with the error line: no "Returned" line follows when the line is not open.
        QCOMPARE(OperationLines(trace.Log()),
                 (QStringList{QStringLiteral("Call.Dial [00000000]"),
                              QStringLiteral("\tCall.PhoneNumber = "),
                              QStringLiteral("<< Error >> LINEERR_UNINITIALIZED [80000050]")}));
    }

    void generatedSignals_data() {
        QTest::addColumn<bool>("digits");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("opening");
        // The opening line shows the arguments in brackets: the digits as given, or the tone mode
        // as Hex8 followed by the duration in decimal.
        QTest::newRow("digits") << true << QStringLiteral("OnDigitsSent")
                                << QStringLiteral("Call.SendDigits (12#) [A]");
        QTest::newRow("tone") << false << QStringLiteral("OnToneSent")
                              << QStringLiteral("Call.SendTone (00000008, 50) [A]");
    }

    // The generated-digits flag picks the event LINE_GENERATE fires.
    void generatedSignals() {
        QFETCH(bool, digits);
        QFETCH(QString, event);
        QFETCH(QString, opening);
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        QVERIFY(PlaceConnected(line, QStringLiteral("201")));
        trace.lines.clear();
        QVERIFY(digits ? line.Call()->SendDigits(QStringLiteral("12#"), 50)
                       : line.Call()->SendTone(LINETONEMODE_BEEP, 50));
        // Waits until the trace holds exactly one digits-or-tone event, and that it is the one
        // this row expects.
        QTRY_COMPARE_WITH_TIMEOUT(
            trace.Events().filter(QRegularExpression(QStringLiteral("^On(Digits|Tone)Sent "))),
            QStringList{event + QStringLiteral(" A")}, 5000);
        QCOMPARE(OperationLines(trace.Log()).first(), opening);
    }

    // Digits TAPI refuses: the error is reported, the result false, nothing is generated.
    void refusedDigits() {
        TetLine line;
        OpenDevice(line, OfficePhone);
        QVERIFY(PlaceConnected(line, QStringLiteral("201")));
        // 'x' is not a dialable digit, so TAPI refuses it with LINEERR_INVALDIGITS and no event is
        // generated.
        QCOMPARE(line.Call()->SendDigits(QStringLiteral("12x"), 50), false);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALDIGITS);
        // Tone mode 0x40 with duration -1 is refused with LINEERR_INVALTONEMODE.
        QCOMPARE(line.Call()->SendTone(0x40, -1), false);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALTONEMODE);
    }

    // Park, then unpark the call back: a new call, selected, with OnCallBegin after the reply.
    void parkAndUnpark() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        QVERIFY(PlaceConnected(line, QStringLiteral("201")));
        QVERIFY(line.Call()->Park(QStringLiteral("7-01")));
        QTRY_COMPARE_WITH_TIMEOUT(line.Call()->Count(), 0, 5000);
        // Nothing is parked at "7-02": refused with LINEERR_INVALADDRESS, and the record count
        // stays at its value with no call.
        QCOMPARE(line.Call()->Unpark(QStringLiteral("7-02")), false);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALADDRESS);
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        QVERIFY(line.Call()->Unpark(QStringLiteral("7-01")));
        QVERIFY(line.Call()->Handle() != 0);
        QCOMPARE(line.Call()->Owner(), true);
        QTRY_COMPARE_WITH_TIMEOUT(line.Call()->State(), LINECALLSTATE_CONNECTED, 5000);
        // The unparked call has a new handle, so it is named B and not A.
        QCOMPARE(trace.Events().filter(QStringLiteral("OnCallBegin")),
                 (QStringList{QStringLiteral("OnCallBegin A"), QStringLiteral("OnCallBegin B")}));
        QVERIFY(trace.Log().contains(QStringLiteral("Call.Unpark (7-01) [00000000]")));
        QVERIFY(trace.Log().contains(QStringLiteral("\tCall.Unpark [B] - Returned = True")));
    }

    // Pickup with a call selected is refused; without one it takes the ringing call.
    void pickup() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        QVERIFY(Offer(line, OfficePhone) != 0);
        // The log line shows the pickup arguments and the selected call A, yet the pickup is
        // refused because a call is selected.
        QCOMPARE(line.Call()->Pickup(QStringLiteral("201"), QStringLiteral("1")), false);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALCALLHANDLE);
        QVERIFY(trace.Log().contains(QStringLiteral("Call.Pickup (201, 1) [A]")));
        // Clearing the handle deselects the offered call while it keeps ringing, so a Pickup
        // without a selected call is possible.
        line.Call()->setHandle(0);
        // With an empty address and group the ringing call is taken, and its reason reads
        // LINECALLREASON_PICKUP.
        QVERIFY(line.Call()->Pickup(QString(), QString()));
        QTRY_COMPARE_WITH_TIMEOUT(line.Call()->State(), LINECALLSTATE_CONNECTED, 5000);
        QCOMPARE(line.Call()->Reason(), LINECALLREASON_PICKUP);
    }

    // No reply within TAPI.ReplyTimeout: -3, no record and Active false; the call that still
    // comes later joins as any call does.
    void placingTimesOut() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        // A reply timeout of 1 is shorter than the 30 ms sleep that the zero timer runs inside
        // Dial's wait.
        line.TAPI()->setReplyTimeout(1);
        // Runs first in the wait and holds it past the time-out, before the reply is delivered.
        QTimer::singleShot(0, [] { QThread::msleep(30); });
        line.Call()->setPhoneNumber(QStringLiteral("0301234567"));
        QCOMPARE(line.Call()->Dial(), false);
        // The time-out has its own number -3 with the text TAPIREPLYTIMEOUT, apart from the TAPI
        // error codes.
        QCOMPARE(line.Error()->Number(), -3);
        QCOMPARE(line.Error()->Text(), QStringLiteral("TAPIREPLYTIMEOUT"));
        QCOMPARE(line.Call()->Active(), false);
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        QCOMPARE(OperationLines(trace.Log()).last(),
                 QStringLiteral("\tCall.Dial [00000000] - Returned = False"));
        // The call that was placed still connects and joins as the only call, and no created
        // handle is left waiting.
        QTRY_COMPARE_WITH_TIMEOUT(line.Call()->State(), LINECALLSTATE_CONNECTED, 5000);
        QCOMPARE(line.Call()->Count(), 1);
        QCOMPARE(line.Call()->PendingCreatedHandles(), std::size_t{0});
    }

    // Without waiting, Dial answers true at once and keeps no record; the call joins when its
    // first message comes, with OnCallBegin then.
    void placingWithoutWaiting() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        line.TAPI()->setReplyTimeout(0);
        line.Call()->setPhoneNumber(QStringLiteral("0301234567"));
        // Reply timeout 0: Dial returns true as soon as the request was taken, and OnCallBegin has
        // not come yet.
        QCOMPARE(line.Call()->Dial(), true);
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        QCOMPARE(trace.Events().filter(QStringLiteral("OnCallBegin")).size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(line.Call()->State(), LINECALLSTATE_CONNECTED, 5000);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnCallBegin")),
                 QStringList{QStringLiteral("OnCallBegin A")});
        QCOMPARE(line.Call()->PendingCreatedHandles(), std::size_t{0});
    }

    // Handing the call to another application: owner privilege goes (OnCallOwnerChange) and the
    // state fields read 0 until the next state message.
    void handoff() {
        // A second TAPI application called "Fax App" is what the successful Handoff targets; its
        // callback ignores every message.
        HLINEAPP app = 0;
        DWORD devices = 0;
        const LINECALLBACK ignore = [](DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {};
        QCOMPARE(lineInitialize(&app, nullptr, ignore, "Fax App", &devices), 0);
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line, OfficePhone);
        HLINE fax = 0;
        // Opens device 0 for the second application with owner privilege for automated voice
        // calls; the handoff below gives the call to this application.
        QCOMPARE(lineOpen(app, 0, &fax, 0x20002, 0, 0, LINECALLPRIVILEGE_OWNER,
                          LINEMEDIAMODE_AUTOMATEDVOICE, nullptr),
                 0);
        QVERIFY(PlaceConnected(line, QStringLiteral("201")));
        trace.lines.clear();
        // No application is called "Nobody", so the hand-off fails with LINEERR_TARGETNOTFOUND.
        QCOMPARE(line.Call()->Handoff(QStringLiteral("Nobody")), false);
        QCOMPARE(line.Error()->Number(), LINEERR_TARGETNOTFOUND);
        QCOMPARE(line.Call()->Handoff(QStringLiteral("Fax App")), true);
        QCOMPARE(line.Call()->Owner(), false);
        QCOMPARE(line.Call()->State(), 0u);
        QCOMPARE(line.Call()->StateMode(), 0u);
        QCOMPARE(line.Call()->Features(), 0u);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnCallOwnerChange")),
                 QStringList{QStringLiteral("OnCallOwnerChange A")});
        // mid(3) skips the three operation lines of the refused attempt to "Nobody" (its opening,
        // error and closing lines).
        QCOMPARE(OperationLines(trace.Log()).mid(3),
                 (QStringList{QStringLiteral("Call.Handoff [A]"),
                              QStringLiteral("\tCall.Handoff [A] - Returned = True")}));
        QVERIFY(trace.Log().contains(QStringLiteral("\tCall.Owner = False")));
        // The second application is shut down at the end of the test.
        lineShutdown(app);
    }

    void placingParameters_data() {
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<uint32_t>("mediaMode");
        // With defaults on, no parameter block is sent, so the call gets interactive voice even
        // though automated voice is set below.
        QTest::newRow("defaults: no parameter block") << true << LINEMEDIAMODE_INTERACTIVEVOICE;
        QTest::newRow("parameter block") << false << LINEMEDIAMODE_AUTOMATEDVOICE;
    }

    // With Call.Parameters.Defaults off the call is placed with the parameter block, whose media
    // mode the device takes.
    void placingParameters() {
        QFETCH(bool, defaults);
        QFETCH(uint32_t, mediaMode);
        TetLine line;
        OpenDevice(line, OfficePhone);
        TetCallParameters* params = line.Call()->Parameters();
        params->setDefaults(defaults);
        // Both rows set automated voice; only the row with defaults off passes it on to the
        // device.
        params->setMediaMode(static_cast<int32_t>(LINEMEDIAMODE_AUTOMATEDVOICE));
        params->setBearerMode(static_cast<int32_t>(LINEBEARERMODE_VOICE));
        QVERIFY(PlaceConnected(line, QStringLiteral("201")));
        QCOMPARE(line.Call()->MediaMode(), mediaMode);
    }
};

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestCallControl)
#include "test_call_control.moc"
