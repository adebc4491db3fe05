// The call object's own operations: the status and information refreshes, writing MediaMode,
// conference bookkeeping on call states, and the property dump.

#include <QTest>

#include "call_test_support.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/transfer_conference.h"
#include "telephony/tapi/tapi.h"
#include "telephony/tapi/tapisim.h"

using namespace calltest;

namespace {
DWORD InjectCall(const tapisim::CallSetup& setup) {
    const DWORD id = tapisim::injectIncomingCall(0, setup);
    Drain();
    return id;
}
} // namespace

// Each slot builds its own TetLine and opens the first device, so no call or record carries over
// from one test to the next.
class TestCallObject : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init before every test slot, so each test starts from the same quiet.json
    // scenario.
    void init() { UseScenario(QStringLiteral("quiet.json")); }

    // With no call selected, a status refresh still reports success and leaves the call inactive
    // with state 0, and reading information for handle 0 returns 0.
    void refreshesWithoutASelectedCall() {
        TetLine line;
        OpenFirstDevice(line);
        QCOMPARE(line.Call()->RefreshCallStatus(false), true);
        QCOMPARE(line.Call()->Active(), false);
        QCOMPARE(line.Call()->State(), 0u);
        QCOMPARE(line.Call()->RefreshCallInfo(0, 0xF8000), 0);
        // Without a session nothing is read.
        TetLine closed;
        // An unopened line returns -1 from the information refresh, while the status refresh still
        // returns true.
        QCOMPARE(closed.Call()->RefreshCallInfo(0x1234, 0xF8000), -1);
        QCOMPARE(closed.Call()->RefreshCallStatus(false), true);
    }

    void callInformationOfTheSelectedCall() {
        TetLine line;
        OpenFirstDevice(line);
        tapisim::CallSetup setup;
        setup.caller.number = QStringLiteral("0612345678");
        setup.mediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
        setup.origin = LINECALLORIGIN_EXTERNAL;
        setup.reason = LINECALLREASON_DIRECT;
        // The first call offered on a line becomes the selected one, so the getters below read
        // this call.
        QVERIFY(InjectCall(setup) != 0);
        TetCall& c = *line.Call();
        QCOMPARE(c.Active(), true);
        QCOMPARE(c.State(), LINECALLSTATE_OFFERING);
        QCOMPARE(c.MediaMode(), LINEMEDIAMODE_INTERACTIVEVOICE);
        QCOMPARE(c.Origin(), LINECALLORIGIN_EXTERNAL);
        QCOMPARE(c.Reason(), LINECALLREASON_DIRECT);
        QCOMPARE(c.Owner(), true);
        QVERIFY(c.ID() != 0);
        QVERIFY(c.Began().isValid());
        // Began is reported in local time.
        QCOMPARE(c.Began().timeSpec(), Qt::LocalTime);
        // The call is only offered, so Connected has no time yet.
        QVERIFY(!c.Connected().isValid());
    }

    void longCallerDataIsReadWhole() {
        TetLine line;
        OpenFirstDevice(line);
        tapisim::CallSetup setup;
        setup.caller.number = QStringLiteral("0612345678");
        // The returned provider ID is needed to address the later party update to this call.
        const DWORD id = InjectCall(setup);
        // Far beyond the first buffer: the reading grows it until everything fits.
        tapisim::Party party;
        party.number = QStringLiteral("0612345678");
        party.name = QString(6000, QLatin1Char('N'));
        QVERIFY(tapisim::injectPartyInfo(0, id, tapisim::PartyKind::Caller, party));
        Drain();
        // All 6000 characters arriving in RawName shows that the name was not cut short at the
        // first buffer's size.
        QCOMPARE(line.Call()->CallerID()->RawName().size(), 6000);
    }

    void writingMediaMode() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenFirstDevice(line);
        // No call selected: the value is only kept.
        trace.lines.clear();
        line.Call()->setMediaMode(LINEMEDIAMODE_DATAMODEM);
        QCOMPARE(line.Call()->MediaMode(), LINEMEDIAMODE_DATAMODEM);
        // Without a selected call, nothing is sent and nothing is logged.
        QVERIFY(trace.Log().isEmpty());

        tapisim::CallSetup setup;
        setup.caller.number = QStringLiteral("0612345678");
        QVERIFY(InjectCall(setup) != 0);
        trace.lines.clear();
        // Two flags are combined: the log line shows the combined value with the call's handle,
        // then one detail line per flag in the order checked below.
        const uint32_t modes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
        line.Call()->setMediaMode(modes);
        const QStringList log = trace.Log();
        QCOMPARE(log.value(0), QStringLiteral("Call.MediaMode := 00000014 [A]"));
        QCOMPARE(log.value(1), QStringLiteral("\tLINEMEDIAMODE_INTERACTIVEVOICE"));
        QCOMPARE(log.value(2), QStringLiteral("\tLINEMEDIAMODE_DATAMODEM"));
        QCOMPARE(line.Error()->Number(), 0);
        QCOMPARE(line.Call()->MediaMode(), modes);
        // A mode the line does not carry: TAPI refuses, and the call keeps its mode.
        line.Call()->setMediaMode(LINEMEDIAMODE_G3FAX);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALMEDIAMODE);
        QCOMPARE(line.Call()->MediaMode(), modes);
    }

    void conferenceBookkeepingOnCallStates() {
        TetLine line;
        OpenFirstDevice(line);
        tapisim::CallSetup setup;
        setup.caller.number = QStringLiteral("0201111111");
        const DWORD first = InjectCall(setup);
        // The first call is the selected one, so Handle() gives its handle; the second is appended
        // last to the list and is read from there.
        const uint32_t a = line.Call()->Handle();
        setup.caller.number = QStringLiteral("0302222222");
        const DWORD second = InjectCall(setup);
        const uint32_t b = line.Call()->List().last().toUInt(nullptr, 16);
        // Both calls go to the conferenced state, in that order: the first becomes the primary
        // call and the second the consult call.
        QVERIFY(tapisim::injectCallState(0, first, LINECALLSTATE_CONFERENCED));
        QVERIFY(tapisim::injectCallState(0, second, LINECALLSTATE_CONFERENCED));
        Drain();
        TetConference& conference = *line.Conference();
        QCOMPARE(conference.PrimaryCall(), a);
        QCOMPARE(conference.ConsultCall(), b);
        // The conference list holds only the consult call's handle, not the primary's.
        QCOMPARE(conference.List(), QStringList{TetLineInternal::Hex8(b)});
        // A member that goes idle leaves the list; the primary call going idle ends it all.
        QVERIFY(tapisim::injectCallState(0, second, LINECALLSTATE_IDLE));
        Drain();
        QCOMPARE(conference.List(), QStringList());
        // The member going idle clears the consult call but leaves the primary call in place.
        QCOMPARE(conference.ConsultCall(), 0u);
        QCOMPARE(conference.PrimaryCall(), a);
        QVERIFY(tapisim::injectCallState(0, first, LINECALLSTATE_IDLE));
        Drain();
        // The primary going idle clears it, and with both calls idle the call list is empty.
        QCOMPARE(conference.PrimaryCall(), 0u);
        QCOMPARE(line.Call()->Count(), 0);
    }

    void propertyDump() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenFirstDevice(line);
        tapisim::CallSetup setup;
        setup.caller.number = QStringLiteral("0612345678");
        // The dump shows this name in mixed case, and the number grouped with dashes.
        setup.caller.name = QStringLiteral("JANSSEN PIET");
        QVERIFY(InjectCall(setup) != 0);
        // Logging is switched on before the dump, so that LogProperties writes its lines into the
        // trace.
        line.Log()->setActive(true);
        trace.lines.clear();
        QVERIFY(line.LogProperties(QStringLiteral("Dump")));
        // The call object's block: its items and the detail lines under them.
        QStringList call;
        bool inCall = false;
        for (const QString& l : trace.Log()) {
            // A line without two leading tabs starts a new item, and the block runs while those
            // items start with the Call prefix; detail lines with two tabs belong to whichever
            // item came before them.
            if (!l.startsWith(QStringLiteral("\t\t")))
                inCall = l.startsWith(QStringLiteral("\tCall."));
            if (inCall)
                call << l;
        }
        // A few items, in the dump's order.
        const QStringList ordered{
            "\tCall.Active = True",
            "\tCall.Address = 0",
            "\tCall.BearerMode = [00000001]",
            "\tCall.CallerID.Name = 'Janssen Piet'",
            "\tCall.CallerID.Number = '061-234-5678'",
            "\tCall.Connected = <unavailable>",
            "\tCall.Count = 1",
            "\tCall.Handle = [A]",
            "\tCall.List",
            "\t\t00000000",
            "\t\tA",
            "\tCall.OriginatingApp = ''",
            "\tCall.Owner = True",
            "\tCall.State = [00000002]",
            "\t\tLINECALLSTATE_OFFERING",
            "\tCall.Tag = 0",
        };
        // Starting at -1 means that an item missing from the block (indexOf returns -1) fails the
        // check, just as one found out of order does.
        qsizetype previous = -1;
        for (const QString& item : ordered) {
            const qsizetype index = call.indexOf(item);
            // On failure, the message shows the item that was looked for and the whole collected
            // block.
            QVERIFY2(index > previous,
                     qPrintable(item + QStringLiteral("\n") + call.join(QLatin1Char('\n'))));
            previous = index;
        }
        // These lines are checked only for presence, not for their position.
        QVERIFY(call.contains(QStringLiteral("\t\tLINEBEARERMODE_VOICE")));
        QVERIFY(call.contains(QStringLiteral("\t\tCall.CallerID.LINECALLPARTYID_ADDRESS")));
        QVERIFY(call.contains(QStringLiteral("\tCall.Ended = <unavailable>")));
    }
};

QTEST_GUILESS_MAIN(TestCallObject)
#include "test_call_object.moc"
