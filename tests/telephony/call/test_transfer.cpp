// Consultation transfer and conference calls through the simulator: dialling the consultation
// call, swapping in both argument orders, completing and joining into a three-way call, growing
// and shrinking a conference, with their exact log lines and events; operations without the
// calls they need; the checked Conference.ConsultCall write and the translated numbers.

#include <QTest>

#include "call_test_support.h"
#include "telephony/call/address.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/transfer_conference.h"
#include "telephony/tapi/tapi.h"
#include "telephony/tapi/tapisim.h"

using calltest::Trace;

namespace {

// int32_t, as Device()->setID takes it without a cast.
constexpr int32_t OfficePhone = 0;

// A failing QVERIFY here only returns from this helper, and the calling test goes on.
void OpenDevice(TetLine& line) {
    line.setEnabled(true);
    line.Device()->setID(OfficePhone);
    line.Device()->setActive(true);
    QVERIFY(line.Device()->Active());
}

// Pumps the event loop in slices of up to 5 ms for at most 5000 ms, then asks done() a last time.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

uint32_t RecordState(TetCall& call, uint32_t h) {
    // FindCall by handle gives the call's record or null; a call with no record reads as state 0
    // instead of being dereferenced.
    const TetCallLog* r = call.FindCall(TetCall::FindKind::ByHandle, h);
    return r ? r->State : 0;
}

// The call's CONNECTED message has come (its record's state may be read earlier from the call
// status, before the messages of the way there).
bool ConnectedSeen(Trace& trace, uint32_t h) {
    // trace.Name turns the handle into the trace's letter, so this looks for, for example,
    // "OnConnected B".
    return trace.Events().contains(QStringLiteral("OnConnected ") +
                                   trace.Name(static_cast<int32_t>(h)));
}

// A call placed and connected; its handle (0 on failure).
uint32_t PlaceConnected(TetLine& line, Trace& trace) {
    // The number is written to the selected-call object before Dial. The handle is read right
    // after Dial returns, when the new call is already selected, and the wait follows that call's
    // own OnConnected line.
    line.Call()->setPhoneNumber(QStringLiteral("0301234567"));
    if (!line.Call()->Dial())
        return 0;
    const uint32_t h = line.Call()->Handle();
    return WaitFor([&] { return ConnectedSeen(trace, h); }) ? h : 0;
}

// The transfer's and the operations' own lines, errors and call beginnings.
QStringList OperationLines(const QStringList& log) {
    // The first alternative keeps operation lines such as "Transfer.Dial [A]", "Transfer.SwapHold"
    // and "\tTransfer.Dial [A] - Returned = True". "\tTransfer.PhoneNumber = 201" fails it because
    // " =" follows the name, hence the second alternative. Other events and the Call. lines are
    // dropped.
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\t?(Transfer|Conference)\\.\\w+( \\[| -|$)|\\t(Transfer|Conference)\\.PhoneNumber = "
        "|OnCallBegin"
        "|<< Error >>)"));
    return log.filter(pattern);
}

QStringList Only(const QStringList& events, const QStringList& names) {
    // Keeps, in their order, the events whose first word, the event name, is in names;
    // "OnConnected B" stays when names holds OnConnected.
    QStringList out;
    for (const QString& e : events)
        if (names.contains(e.section(QLatin1Char(' '), 0, 0)))
            out << e;
    return out;
}

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test starts on control.json; the one that needs quirks.json sets it back with a scope
    // guard.
    void initTestCase() { calltest::UseScenario(QStringLiteral("control.json")); }

    // Dial a consultation call, swap twice (the primary call on hold goes second, then first as
    // the connected one) and complete: both calls leave.
    void consultationTransfer() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        TetCall& call = *line.Call();
        TetTransfer& transfer = *line.Transfer();
        const uint32_t a = PlaceConnected(line, trace);
        QVERIFY(a != 0);
        // Drops the lines of placing the primary call, so the log compared at the end starts with
        // the transfer.
        trace.lines.clear();

        transfer.setPrimaryCall(a);
        transfer.setPhoneNumber(QStringLiteral("0207-654321"));
        // Dial creates the consultation call and makes it the selected call; the list keeps its
        // entries in the order the calls came.
        QVERIFY(transfer.Dial());
        const uint32_t b = transfer.ConsultCall();
        QVERIFY(b != 0 && b != a);
        QCOMPARE(call.Handle(), b);
        QCOMPARE(call.Owner(), true);
        QCOMPARE(call.List(), (QStringList{QStringLiteral("00000000"), TetLineInternal::Hex8(a),
                                           TetLineInternal::Hex8(b)}));
        QVERIFY(WaitFor([&] { return ConnectedSeen(trace, b); }));
        // While the consultation call is connected, the primary call waits on hold for the
        // transfer.
        QCOMPARE(RecordState(call, a), LINECALLSTATE_ONHOLDPENDTRANSF);

        // The primary call is held: the consultation call goes first.
        QVERIFY(transfer.SwapHold());
        // The wait is on the record's state, which the swap changes asynchronously; the selection
        // follows the call that is now connected.
        QVERIFY(WaitFor([&] { return RecordState(call, a) == LINECALLSTATE_CONNECTED; }));
        QCOMPARE(RecordState(call, b), LINECALLSTATE_ONHOLDPENDTRANSF);
        QCOMPARE(call.Handle(), a);
        // Now the primary call is connected and goes first.
        QVERIFY(transfer.SwapHold());
        QVERIFY(WaitFor([&] { return RecordState(call, b) == LINECALLSTATE_CONNECTED; }));
        QCOMPARE(RecordState(call, a), LINECALLSTATE_ONHOLDPENDTRANSF);

        // Complete hands over both calls. Afterwards the transfer clears both handles, one record
        // is left and no created handle is left pending.
        QVERIFY(transfer.Complete());
        QVERIFY(WaitFor([&] { return call.Count() == 0; }));
        QCOMPARE(transfer.PrimaryCall(), 0u);
        QCOMPARE(transfer.ConsultCall(), 0u);
        QCOMPARE(call.RecordCount(), std::size_t{1});
        QCOMPARE(call.PendingCreatedHandles(), std::size_t{0});

        // OnCallBegin [B] comes between the Dial line and its result, so the consultation call
        // begins within Dial itself. SwapHold names no call in its lines, while Complete names the
        // primary call.
        QCOMPARE(OperationLines(trace.Log()),
                 (QStringList{
                     QStringLiteral("Transfer.Dial [A]"),
                     QStringLiteral("\tTransfer.PhoneNumber = 0207-654321"),
                     QStringLiteral("OnCallBegin [B]"),
                     QStringLiteral("\tTransfer.Dial [A] - Returned = True"),
                     QStringLiteral("Transfer.SwapHold"),
                     QStringLiteral("\tTransfer.SwapHold - Returned = True"),
                     QStringLiteral("Transfer.SwapHold"),
                     QStringLiteral("\tTransfer.SwapHold - Returned = True"),
                     QStringLiteral("Transfer.Complete [A]"),
                     QStringLiteral("\tTransfer.Complete [A] - Returned = True"),
                 }));
        // Only these events are compared, which leaves out the OnCallState and other messages
        // between them.
        const QStringList names = {
            QStringLiteral("OnCallBegin"), QStringLiteral("OnHoldPendingTransfer"),
            QStringLiteral("OnDialtone"),  QStringLiteral("OnDialing"),
            QStringLiteral("OnConnected"), QStringLiteral("OnIdle"),
            QStringLiteral("OnCallEnd"),   QStringLiteral("OnError")};
        // B's dial tone comes before its OnCallBegin. Each swap holds one call pending transfer
        // and connects the other, and at the end B leaves before A.
        QCOMPARE(
            Only(trace.Events(), names),
            (QStringList{QStringLiteral("OnHoldPendingTransfer A"), QStringLiteral("OnDialtone B"),
                         QStringLiteral("OnCallBegin B"), QStringLiteral("OnDialing B"),
                         QStringLiteral("OnConnected B"), QStringLiteral("OnHoldPendingTransfer B"),
                         QStringLiteral("OnConnected A"), QStringLiteral("OnHoldPendingTransfer A"),
                         QStringLiteral("OnConnected B"), QStringLiteral("OnIdle B"),
                         QStringLiteral("OnCallEnd B"), QStringLiteral("OnIdle A"),
                         QStringLiteral("OnCallEnd A")}));
    }

    // Rows: the number of swaps before completing, and whether the calls are handed over or
    // joined.
    void completeAfterSwaps_data() {
        QTest::addColumn<int>("swaps");
        QTest::addColumn<QString>("mode");
        QTest::newRow("transfer, one swap") << 1 << QStringLiteral("Complete");
        QTest::newRow("transfer, three swaps") << 3 << QStringLiteral("Complete");
        QTest::newRow("three-way, one swap") << 1 << QStringLiteral("ThreeWay");
    }

    // After an odd number of swaps the call to transfer is the connected one and the
    // consultation call waits on hold for the transfer; completing still joins or hands over
    // the same two calls.
    void completeAfterSwaps() {
        QFETCH(int, swaps);
        QFETCH(QString, mode);
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        TetCall& call = *line.Call();
        TetTransfer& transfer = *line.Transfer();
        const uint32_t a = PlaceConnected(line, trace);
        QVERIFY(a != 0);
        transfer.setPrimaryCall(a);
        transfer.setPhoneNumber(QStringLiteral("201"));
        QVERIFY(transfer.Dial());
        const uint32_t b = transfer.ConsultCall();
        QVERIFY(WaitFor([&] { return ConnectedSeen(trace, b); }));
        for (int i = 0; i < swaps; ++i) {
            // The first swap holds the consultation call, the second the primary call, and so on.
            // With swaps = 3, i = 0 holds b, i = 1 holds a and i = 2 holds b again, which leaves a
            // connected, as checked after the loop.
            const uint32_t nowHeld = i % 2 == 0 ? b : a;
            QVERIFY(transfer.SwapHold());
            QVERIFY(WaitFor(
                [&] { return RecordState(call, nowHeld) == LINECALLSTATE_ONHOLDPENDTRANSF; }));
        }
        QCOMPARE(RecordState(call, a), LINECALLSTATE_CONNECTED);
        // Complete waits for both calls to leave the line; ThreeWay waits for both to be
        // conferenced.
        if (mode == QLatin1String("Complete")) {
            QVERIFY(transfer.Complete());
            QVERIFY(WaitFor([&] { return call.Count() == 0; }));
        } else {
            QVERIFY(transfer.ThreeWay());
            QVERIFY(WaitFor([&] {
                return RecordState(call, a) == LINECALLSTATE_CONFERENCED &&
                       RecordState(call, b) == LINECALLSTATE_CONFERENCED;
            }));
        }
        // Neither way reports an error, whatever order the swaps left the calls in.
        QCOMPARE(line.Error()->Number(), 0);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnError")).size(), 0);
    }

    // The two calls joined: a new conference call, listed and selected, and the conference
    // object taken over when the address can add to a conference.
    void threeWay() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        TetCall& call = *line.Call();
        TetTransfer& transfer = *line.Transfer();
        const uint32_t a = PlaceConnected(line, trace);
        QVERIFY(a != 0);
        transfer.setPrimaryCall(a);
        transfer.setPhoneNumber(QStringLiteral("0207654321"));
        QVERIFY(transfer.Dial());
        const uint32_t b = transfer.ConsultCall();
        QVERIFY(WaitFor([&] { return ConnectedSeen(trace, b); }));
        trace.lines.clear();

        // ThreeWay creates a third call for the conference and selects it; Count then counts three
        // calls, and the new one is listed last.
        QVERIFY(transfer.ThreeWay());
        const uint32_t c = transfer.ThreeWayCall();
        QVERIFY(c != 0 && c != a && c != b);
        QCOMPARE(call.Handle(), c);
        QCOMPARE(call.Count(), 3);
        QCOMPARE(call.List().last(), TetLineInternal::Hex8(c));
        QVERIFY(WaitFor([&] {
            return RecordState(call, a) == LINECALLSTATE_CONFERENCED &&
                   RecordState(call, b) == LINECALLSTATE_CONFERENCED;
        }));
        // The two joined calls are conferenced, and the new call is the connected one.
        QCOMPARE(RecordState(call, c), LINECALLSTATE_CONNECTED);
        const TetConference& conference = *line.Conference();
        QCOMPARE(conference.Handle(), c);
        // The conference object takes over the calls and the number only when the address reports
        // LINECALLFEATURE_ADDTOCONF; without it, only the conference handle is checked.
        if ((line.Address()->Capabilities()->CallFeatures() & LINECALLFEATURE_ADDTOCONF) != 0) {
            QCOMPARE(conference.PrimaryCall(), a);
            QCOMPARE(conference.ConsultCall(), b);
            QCOMPARE(conference.List(), QStringList{TetLineInternal::Hex8(b)});
            QCOMPARE(conference.PhoneNumber(), QStringLiteral("0207654321"));
        }
        // As with Dial, the conference call begins within ThreeWay.
        QCOMPARE(
            OperationLines(trace.Log()),
            (QStringList{QStringLiteral("Transfer.ThreeWay [A]"), QStringLiteral("OnCallBegin [C]"),
                         QStringLiteral("\tTransfer.ThreeWay [A] - Returned = True")}));
        // Four records for three calls: one more than the calls, as a line with no call keeps one
        // record.
        QCOMPARE(call.RecordCount(), std::size_t{4});
    }

    // A conference set up from a call, a party dialled and added, a second party through the
    // existing conference, then both removed: the last removal leaves no consultation call.
    void conferenceGrowsAndShrinks() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        TetCall& call = *line.Call();
        TetConference& conference = *line.Conference();
        const uint32_t a = PlaceConnected(line, trace);
        QVERIFY(a != 0);
        trace.lines.clear();

        // The trace names calls in the order they begin. The conference call c begins first and is
        // B in the log, the first consultation call b is C, and the second consultation call d is
        // D.
        conference.setPrimaryCall(a);
        conference.setPhoneNumber(QStringLiteral("201"));
        // Dial creates both the conference call and the consultation call and selects the
        // consultation call, which alone is listed in the conference.
        QVERIFY(conference.Dial());
        const uint32_t c = conference.Handle();
        const uint32_t b = conference.ConsultCall();
        QVERIFY(c != 0 && b != 0 && c != a && b != a && b != c);
        QCOMPARE(call.Handle(), b);
        QCOMPARE(conference.List(), QStringList{TetLineInternal::Hex8(b)});
        QVERIFY(WaitFor([&] { return ConnectedSeen(trace, b); }));
        // Until the consultation call is added, the primary call is conferenced and the conference
        // call waits on hold pending the conference.
        QCOMPARE(RecordState(call, a), LINECALLSTATE_CONFERENCED);
        QCOMPARE(RecordState(call, c), LINECALLSTATE_ONHOLDPENDCONF);
        // After AddCall, the conference call is connected and the consultation call has joined it.
        QVERIFY(conference.AddCall());
        QVERIFY(WaitFor([&] { return RecordState(call, c) == LINECALLSTATE_CONNECTED; }));
        QCOMPARE(RecordState(call, b), LINECALLSTATE_CONFERENCED);

        conference.setPhoneNumber(QStringLiteral("202"));
        // A second Dial keeps the existing conference call and dials a new consultation call,
        // which is appended to the list.
        QVERIFY(conference.Dial());
        QCOMPARE(conference.Handle(), c);
        const uint32_t d = conference.ConsultCall();
        QVERIFY(d != 0 && d != b);
        QCOMPARE(conference.List(),
                 (QStringList{TetLineInternal::Hex8(b), TetLineInternal::Hex8(d)}));
        // Waits on the event line of the fourth call, D, as ConnectedSeen would.
        QVERIFY(WaitFor([&] { return trace.Events().count(QStringLiteral("OnConnected D")) > 0; }));
        QVERIFY(conference.AddCall());
        QVERIFY(WaitFor([&] { return RecordState(call, d) == LINECALLSTATE_CONFERENCED; }));
        QCOMPARE(call.Count(), 4);

        // RemoveCall takes the last listed call, d, and ConsultCall falls back to the one listed
        // before it. The second removal empties the list and leaves ConsultCall at 0.
        QVERIFY(conference.RemoveCall());
        QCOMPARE(conference.List(), QStringList{TetLineInternal::Hex8(b)});
        QCOMPARE(conference.ConsultCall(), b);
        QVERIFY(conference.RemoveCall());
        QCOMPARE(conference.List(), QStringList{});
        QCOMPARE(conference.Count(), 0);
        QCOMPARE(conference.ConsultCall(), 0u);
        // The removed calls leave asynchronously; Count falls from 4 to 2 once both are gone.
        QVERIFY(WaitFor([&] { return call.Count() == 2; }));

        // Each AddCall and RemoveCall names the call it acts on: [C] is b and [D] is d.
        QCOMPARE(OperationLines(trace.Log()),
                 (QStringList{
                     QStringLiteral("Conference.Dial [A]"),
                     QStringLiteral("\tConference.PhoneNumber = 201"),
                     QStringLiteral("OnCallBegin [B]"), // the conference call
                     QStringLiteral("OnCallBegin [C]"),
                     QStringLiteral("\tConference.Dial [A] - Returned = True"),
                     QStringLiteral("Conference.AddCall [C]"),
                     QStringLiteral("\tConference.AddCall [C] - Returned = True"),
                     QStringLiteral("Conference.Dial [A]"),
                     QStringLiteral("\tConference.PhoneNumber = 202"),
                     QStringLiteral("OnCallBegin [D]"),
                     QStringLiteral("\tConference.Dial [A] - Returned = True"),
                     QStringLiteral("Conference.AddCall [D]"),
                     QStringLiteral("\tConference.AddCall [D] - Returned = True"),
                     QStringLiteral("Conference.RemoveCall [D]"),
                     QStringLiteral("\tConference.RemoveCall [D] - Returned = True"),
                     QStringLiteral("Conference.RemoveCall [C]"),
                     QStringLiteral("\tConference.RemoveCall [C] - Returned = True"),
                 }));
        QCOMPARE(trace.Events().filter(QStringLiteral("OnError")).size(), 0);
    }

    // Rows: the operation, whether the primary call is set first, the expected error and the last
    // operation line. Without a primary call, Dial fails with LINEERR_CALLUNAVAIL and logs handle
    // 0; with a primary but no consultation call, the others fail with LINEERR_INVALCALLHANDLE.
    void missingCalls_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("withPrimary");
        QTest::addColumn<LONG>("error");
        QTest::addColumn<QString>("closing");
        QTest::newRow("Dial without primary call")
            << QStringLiteral("Dial") << false << LINEERR_CALLUNAVAIL
            << QStringLiteral("\tTransfer.Dial [00000000] - Returned = False");
        QTest::newRow("Complete without consultation call")
            << QStringLiteral("Complete") << true << LINEERR_INVALCALLHANDLE
            << QStringLiteral("\tTransfer.Complete [A] - Returned = False");
        QTest::newRow("ThreeWay without consultation call")
            << QStringLiteral("ThreeWay") << true << LINEERR_INVALCALLHANDLE
            << QStringLiteral("\tTransfer.ThreeWay [A] - Returned = False");
        QTest::newRow("SwapHold without consultation call")
            << QStringLiteral("SwapHold") << true << LINEERR_INVALCALLHANDLE
            << QStringLiteral("\tTransfer.SwapHold - Returned = False");
        QTest::newRow("Conference.Dial without primary call")
            << QStringLiteral("Conference.Dial") << false << LINEERR_CALLUNAVAIL
            << QStringLiteral("\tConference.Dial [00000000] - Returned = False");
        // AddCall and RemoveCall log the consultation call, 0 here, even with the primary call
        // set; SwapHold logs no call at all.
        QTest::newRow("AddCall without consultation call")
            << QStringLiteral("Conference.AddCall") << true << LINEERR_INVALCALLHANDLE
            << QStringLiteral("\tConference.AddCall [00000000] - Returned = False");
        QTest::newRow("RemoveCall without consultation call")
            << QStringLiteral("Conference.RemoveCall") << true << LINEERR_INVALCALLHANDLE
            << QStringLiteral("\tConference.RemoveCall [00000000] - Returned = False");
        QTest::newRow("Conference.SwapHold without consultation call")
            << QStringLiteral("Conference.SwapHold") << true << LINEERR_INVALCALLHANDLE
            << QStringLiteral("\tConference.SwapHold - Returned = False");
    }

    // An operation without its calls reports once, asks nothing of TAPI and leaves nothing.
    void missingCalls() {
        QFETCH(QString, operation);
        QFETCH(bool, withPrimary);
        QFETCH(LONG, error);
        QFETCH(QString, closing);
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        TetTransfer& transfer = *line.Transfer();
        // Every row has a placed call; the rows differ only in whether it is set as primary.
        const uint32_t a = PlaceConnected(line, trace);
        QVERIFY(a != 0);
        TetConference& conference = *line.Conference();
        if (withPrimary) {
            transfer.setPrimaryCall(a);
            conference.setPrimaryCall(a);
        }
        // Saved after the call is placed, so the check below shows that the failed operation added
        // no record.
        const std::size_t records = line.Call()->RecordCount();
        trace.lines.clear();
        // Maps each row's name to the call it makes.
        const std::map<QString, std::function<bool()>> ops{
            {QStringLiteral("Dial"), [&] { return transfer.Dial(); }},
            {QStringLiteral("Complete"), [&] { return transfer.Complete(); }},
            {QStringLiteral("ThreeWay"), [&] { return transfer.ThreeWay(); }},
            {QStringLiteral("SwapHold"), [&] { return transfer.SwapHold(); }},
            {QStringLiteral("Conference.Dial"), [&] { return conference.Dial(); }},
            {QStringLiteral("Conference.AddCall"), [&] { return conference.AddCall(); }},
            {QStringLiteral("Conference.RemoveCall"), [&] { return conference.RemoveCall(); }},
            {QStringLiteral("Conference.SwapHold"), [&] { return conference.SwapHold(); }},
        };
        QCOMPARE(ops.at(operation)(), false);
        QCOMPARE(line.Error()->Number(), error);
        // Lets queued events arrive before OnError and OnTAPIReply are counted.
        calltest::Drain();
        QCOMPARE(trace.Events().filter(QStringLiteral("OnError")).size(), 1);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnTAPIReply")).size(), 0);
        QCOMPARE(OperationLines(trace.Log()).last(), closing);
        QCOMPARE(line.Call()->RecordCount(), records);
        // The primary call is left connected.
        QCOMPARE(RecordState(*line.Call(), a), LINECALLSTATE_CONNECTED);
    }

    // A consultation call on a call that is not connected: TAPI refuses at once, the record goes,
    // the primary call is selected again and the transfer reset.
    void setupRefused() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        TetCall& call = *line.Call();
        const uint32_t a = PlaceConnected(line, trace);
        QVERIFY(a != 0);
        QVERIFY(call.Hold());
        // Waiting for ONHOLD in the record makes sure the refusal below comes from the held state.
        QVERIFY(WaitFor([&] { return RecordState(call, a) == LINECALLSTATE_ONHOLD; }));
        const std::size_t records = call.RecordCount();
        TetTransfer& transfer = *line.Transfer();
        transfer.setPrimaryCall(a);
        transfer.setPhoneNumber(QStringLiteral("201"));
        // Dial returns false with no wait and resets PrimaryCall to 0; the record count is the
        // same as before Dial.
        QCOMPARE(transfer.Dial(), false);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALCALLSTATE);
        QCOMPARE(transfer.PrimaryCall(), 0u);
        QCOMPARE(call.RecordCount(), records);
        QCOMPARE(call.Handle(), a);
    }

    // TAPI refuses to dial the consultation call (no number): the operation fails with TAPI's
    // error, even though selecting the primary call again succeeds afterwards.
    void consultationDialRefused() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        TetCall& call = *line.Call();
        const uint32_t a = PlaceConnected(line, trace);
        QVERIFY(a != 0);
        TetTransfer& transfer = *line.Transfer();
        transfer.setPrimaryCall(a);
        // An empty number, which TAPI refuses with LINEERR_INVALADDRESS.
        transfer.setPhoneNumber(QString());
        trace.lines.clear();
        QCOMPARE(transfer.Dial(), false);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALADDRESS);
        QCOMPARE(transfer.PrimaryCall(), 0u);
        QCOMPARE(call.Handle(), a);
        // The failed Dial still writes its result line last.
        QCOMPARE(OperationLines(trace.Log()).last(),
                 QStringLiteral("\tTransfer.Dial [A] - Returned = False"));
    }

    // An exchange that never gives dial tone: the consultation call is made but never dialled,
    // the wait for dial tone ends after TAPI.ReplyTimeout with -3, the primary call is selected
    // again and the transfer reset.
    void consultationWithoutDialTone() {
        calltest::UseScenario(QStringLiteral("quirks.json"));
        const auto restore =
            qScopeGuard([] { calltest::UseScenario(QStringLiteral("control.json")); });
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line); // "Silent Exchange"
        QCOMPARE(line.Device()->Name(), QStringLiteral("Silent Exchange"));
        TetCall& call = *line.Call();
        tapisim::CallSetup setup;
        setup.caller.number = QStringLiteral("0301234567");
        // The primary call is taken as an incoming call on device 0 and answered.
        QVERIFY(tapisim::injectIncomingCall(0, setup) != 0);
        QVERIFY(WaitFor([&] { return call.Handle() != 0; }));
        const uint32_t a = call.Handle();
        QVERIFY(call.Answer());
        QVERIFY(WaitFor([&] { return ConnectedSeen(trace, a); }));
        // The wait for dial tone ends after this reply timeout, 300 ms, which the clock below
        // checks.
        line.TAPI()->setReplyTimeout(300);
        trace.lines.clear();

        TetTransfer& transfer = *line.Transfer();
        transfer.setPrimaryCall(a);
        transfer.setPhoneNumber(QStringLiteral("201"));
        QElapsedTimer clock;
        clock.start();
        // Dial blocks until the wait ends, at least the reply timeout, and then reports -3.
        QCOMPARE(transfer.Dial(), false);
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(line.Error()->Number(), -3);
        QCOMPARE(transfer.PrimaryCall(), 0u);
        QCOMPARE(transfer.ConsultCall(), 0u);
        QCOMPARE(call.Handle(), a);
        // Exactly five lines: the consultation call began, the error line comes before Dial's
        // result, and nothing else of the operation was logged.
        const QStringList lines = OperationLines(trace.Log());
        QCOMPARE(lines.value(0), QStringLiteral("Transfer.Dial [A]"));
        QCOMPARE(lines.value(1), QStringLiteral("\tTransfer.PhoneNumber = 201"));
        QCOMPARE(lines.value(2), QStringLiteral("OnCallBegin [B]"));
        QVERIFY(lines.value(3).startsWith(QStringLiteral("<< Error >>")));
        QCOMPARE(lines.value(4), QStringLiteral("\tTransfer.Dial [A] - Returned = False"));
        QCOMPARE(lines.size(), 5);
        // The consultation call was never dialled, and one error was reported.
        QCOMPARE(trace.Events().filter(QStringLiteral("OnDialing")).size(), 0);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnError")).size(), 1);
    }

    // The line is never opened; the write is checked against a conference list filled directly
    // through MutableList.
    void conferenceConsultCallWrite() {
        TetLine line;
        TetConference& conference = *line.Conference();
        conference.MutableList() << QStringLiteral("00010002") << QStringLiteral("00010003");
        // 0x10003 is listed as "00010003", so the write is taken without error.
        conference.setConsultCall(0x10003);
        QCOMPARE(conference.ConsultCall(), 0x10003u);
        QCOMPARE(line.Error()->Number(), 0);
        // A handle not in the list is refused with LINEERR_INVALCALLHANDLE and the old value
        // stays; writing 0 keeps it too.
        conference.setConsultCall(0x10004);
        QCOMPARE(conference.ConsultCall(), 0x10003u);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALCALLHANDLE);
        conference.setConsultCall(0);
        QCOMPARE(conference.ConsultCall(), 0x10003u);
    }

    // Rows: whether the device translates numbers, the number written, the number read back and
    // the error.
    void phoneNumberWrite_data() {
        QTest::addColumn<bool>("translate");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<LONG>("error");
        QTest::newRow("plain") << false << QStringLiteral("+31 (20) 7654321")
                               << QStringLiteral("+31 (20) 7654321") << LONG{0};
        // With translation on, the written number comes back in the form shown. A number cut off
        // inside the parentheses is refused, and the old number stays.
        QTest::newRow("translated") << true << QStringLiteral("+31 (10) 7654321")
                                    << QStringLiteral("0107654321") << LONG{0};
        QTest::newRow("malformed keeps the old number")
            << true << QStringLiteral("+31 (20") << QStringLiteral("old") << LINEERR_INVALADDRESS;
    }

    // Both objects translate as Call.PhoneNumber does, and leave the call's number alone.
    void phoneNumberWrite() {
        QFETCH(bool, translate);
        QFETCH(QString, written);
        QFETCH(QString, expected);
        QFETCH(LONG, error);
        TetLine line;
        OpenDevice(line);
        // These three numbers are written before translation is switched on, so they are stored as
        // written.
        line.Call()->setPhoneNumber(QStringLiteral("call"));
        line.Transfer()->setPhoneNumber(QStringLiteral("old"));
        line.Conference()->setPhoneNumber(QStringLiteral("old"));
        line.Device()->setTranslatePhoneNumber(translate);
        line.Transfer()->setPhoneNumber(written);
        QCOMPARE(line.Transfer()->PhoneNumber(), expected);
        QCOMPARE(line.Error()->Number(), error);
        line.Conference()->setPhoneNumber(written);
        QCOMPARE(line.Conference()->PhoneNumber(), expected);
        QCOMPARE(line.Error()->Number(), error);
        // Neither object's write changed the selected call's number.
        QCOMPARE(line.Call()->PhoneNumber(), QStringLiteral("call"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTransfer)
#include "test_transfer.moc"
