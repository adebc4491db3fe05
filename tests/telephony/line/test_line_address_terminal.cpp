// The selected address with its forwarding, and the selected terminal with its routing.

#include <QTest>

#include "line_test_support.h"
#include "telephony/call/address.h"
#include "telephony/call/terminal.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_settings.h"

using namespace linetest;

namespace {
// Device IDs of the office scenario as these tests use them: Modem has no terminals, while Pbx has
// two addresses and two terminals.
constexpr int32_t Modem = 0;
constexpr int32_t Pbx = 2;

} // namespace

class TestLineAddressTerminal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts from the same office scenario, so every function sees the same simulated
    // devices.
    void init() { UseScenario(QStringLiteral("office.json")); }

    // Valid address IDs run from 0 to Count-1. With Count 2, both 2 and -1 are rejected with
    // LINEERR_INVALADDRESSID and one OnError each, while the previously chosen ID 1 stays
    // selected.
    void addressSelection() {
        TetLine line;
        Recorder recorder;
        recorder.Attach(line);
        line.setEnabled(true);
        line.Device()->setID(Pbx);
        QCOMPARE(line.Address()->Count(), 2);
        line.Address()->setID(1);
        QCOMPARE(line.Address()->ID(), 1);
        // The scenario gives address 1 no name, so the component shows and logs a placeholder
        // built from the ID.
        QCOMPARE(line.Address()->Name(), QStringLiteral("Address.ID = 1 <Name not available>"));
        QVERIFY(line.Log()->Lines().contains(
            QStringLiteral("\tAddress.Name = 'Address.ID = 1 <Name not available>'")));
        QCOMPARE(line.Error()->Number(), 0);

        line.Address()->setID(2);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALADDRESSID);
        QCOMPARE(line.Address()->ID(), 1);
        line.Address()->setID(-1);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALADDRESSID);
        QCOMPARE(recorder.errors, 2);
    }

    // Before the line is enabled there are no addresses and the ID reads -1; choosing 0 then
    // raises no error and changes nothing.
    void noAddressesAndIdZeroDoesNothing() {
        TetLine line;
        Recorder recorder;
        recorder.Attach(line);
        line.Address()->setID(0);
        QCOMPARE(recorder.errors, 0);
        QCOMPARE(line.Address()->ID(), -1);
    }

    // Forwarding texts are limited to 31 characters: 31 is stored, while 32 is rejected with
    // LINEERR_INVALADDRESS and the old value kept. The caller text follows the same limit.
    void forwardingTexts_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stored");
        QTest::newRow("31 characters") << 31 << true;
        QTest::newRow("32 characters") << 32 << false;
    }
    void forwardingTexts() {
        QFETCH(int, length);
        QFETCH(bool, stored);
        TetLine line;
        const QString text(length, QLatin1Char('5'));
        line.Address()->Forward()->setPhoneNumber(text);
        QCOMPARE(line.Address()->Forward()->PhoneNumber() == text, stored);
        QCOMPARE(line.Error()->Number(), stored ? 0 : LINEERR_INVALADDRESS);
        line.Address()->Forward()->setCaller(text);
        QCOMPARE(line.Address()->Forward()->Caller() == text, stored);
    }

    // With a reply time-out of 0, setActive does not wait for the provider's reply, so right after
    // it only the error and the log line can be checked.
    void forwardingWithReplyTimeoutZeroIsJudgedByTheError() {
        TetLine line;
        line.TAPI()->setReplyTimeout(0);
        line.setEnabled(true);
        line.Device()->setID(Pbx);
        line.Device()->setActive(true);
        QVERIFY(line.Device()->Active());
        line.Address()->Forward()->setMode(LINEFORWARDMODE_UNCOND);
        line.Address()->Forward()->setPhoneNumber(QStringLiteral("0201234567"));
        line.Address()->Forward()->setActive(true);
        QCOMPARE(line.Error()->Number(), 0);
        QVERIFY(line.Log()->Lines().contains(QStringLiteral("Address.Forward.Active = True")));
        // The status that the provider reports after the request decides the shown state.
        QTRY_VERIFY(line.Address()->Forward()->PendingRequest() == 0);
    }

    // A 30000 ms time-out makes setActive wait, and the provider's reply must end that wait. After
    // it, PendingRequest is 0 and the forwarding state read back matches the entry just set.
    void forwardingWaitsForItsReply() {
        TetLine line;
        Recorder recorder;
        recorder.Attach(line);
        line.TAPI()->setReplyTimeout(30000);
        line.setEnabled(true);
        line.Device()->setID(Pbx);
        line.Device()->setActive(true);
        line.Address()->Forward()->setMode(LINEFORWARDMODE_UNCOND);
        line.Address()->Forward()->setCaller(QStringLiteral("0301111111"));
        line.Address()->Forward()->setPhoneNumber(QStringLiteral("0201234567"));
        line.Address()->Forward()->setActive(true);
        // A wait ended by the time-out would leave -3 here: the reply must end it.
        QCOMPARE(line.Error()->Number(), 0);
        QCOMPARE(recorder.errors, 0);
        QCOMPARE(line.Address()->Forward()->PendingRequest(), 0);
        // Shown as TAPI reports it: the entry that was set.
        QVERIFY(line.Address()->Forward()->Active());
        QCOMPARE(line.Address()->Forward()->Mode(), uint32_t(LINEFORWARDMODE_UNCOND));
        QCOMPARE(line.Address()->Forward()->Caller(), QStringLiteral("0301111111"));
        QCOMPARE(line.Address()->Forward()->PhoneNumber(), QStringLiteral("0201234567"));

        // Switching forwarding off removes every entry, leaving NumForwardEntries at 0.
        line.Address()->Forward()->setActive(false);
        QCOMPARE(line.Error()->Number(), 0);
        QVERIFY(!line.Address()->Forward()->Active());
        QCOMPARE(line.Address()->Forward()->NumForwardEntries(), 0);
    }

    // Routing the selected terminal waits for its replies the same way, and the modes requested
    // are the ones the provider then reports.
    void routingWaitsForItsReplies() {
        TetLine line;
        Recorder recorder;
        recorder.Attach(line);
        line.TAPI()->setReplyTimeout(30000);
        line.setEnabled(true);
        line.Device()->setID(Pbx);
        line.Device()->setActive(true);
        line.Terminal()->setID(1);
        const uint32_t available = line.Terminal()->AvailableModes();
        line.Terminal()->setActiveModes(available);
        // A wait ended by the time-out would leave -3 here: the replies must end it.
        QCOMPARE(line.Error()->Number(), 0);
        QCOMPARE(recorder.errors, 0);
        QCOMPARE(line.Terminal()->PendingRequest(), 0);
        // The line status is read again, so ActiveModes is checked against what the provider
        // holds.
        line.RefreshLineStatus();
        QCOMPARE(line.Terminal()->ActiveModes(), available);
    }

    void forwardingSettingsAreFixedWhileActive() {
        TetLine line;
        Recorder recorder;
        recorder.Attach(line);
        line.TAPI()->setReplyTimeout(0);
        line.setEnabled(true);
        line.Device()->setID(Pbx);
        line.Device()->setActive(true);
        // The open line's address status shows no forwarding, with mode 0.
        QCOMPARE(line.Address()->Forward()->Mode(), 0u);
        line.Address()->Forward()->setPhoneNumber(QStringLiteral("0201234567"));
        line.Address()->Forward()->setActive(true);
        // Activating needs a forwarding mode, and 0 is none, so the request is refused and
        // forwarding stays off.
        QCOMPARE(line.Error()->Number(), LINEERR_INVALPARAM); // no forwarding mode chosen
        QVERIFY(!line.Address()->Forward()->Active());
        line.Address()->Forward()->setMode(LINEFORWARDMODE_UNCOND);
        line.Address()->Forward()->setPhoneNumber(QStringLiteral("0201234567"));
        line.Address()->Forward()->setActive(true);
        QCOMPARE(line.Error()->Number(), 0);
        // Without a wait for the reply, Drain comes before the address status is reread; the
        // checks after it expect the forwarding already in place.
        Drain();
        line.RefreshAddressStatus();
        QVERIFY(line.Address()->Forward()->Active());
        QCOMPARE(line.Address()->Forward()->PhoneNumber(), QStringLiteral("0201234567"));
        QCOMPARE(line.Address()->Forward()->NumForwardEntries(), 1);

        // While forwarding is active, its mode and number cannot change: each attempt fails with
        // LINEERR_OPERATIONFAILED and the old values stay.
        line.Address()->Forward()->setMode(LINEFORWARDMODE_BUSY);
        QCOMPARE(line.Error()->Number(), LINEERR_OPERATIONFAILED);
        QCOMPARE(line.Address()->Forward()->Mode(), uint32_t(LINEFORWARDMODE_UNCOND));
        line.Address()->Forward()->setPhoneNumber(QStringLiteral("999"));
        QCOMPARE(line.Error()->Number(), LINEERR_OPERATIONFAILED);

        // Switching off again clears the active flag, the entries and the shown number once the
        // status is reread.
        line.Address()->Forward()->setActive(false);
        Drain();
        line.RefreshAddressStatus();
        QVERIFY(!line.Address()->Forward()->Active());
        QCOMPARE(line.Address()->Forward()->NumForwardEntries(), 0);
        QVERIFY(line.Address()->Forward()->PhoneNumber().isEmpty());
    }

    // On Pbx, terminal 0 ("Handset") is selected by default and terminal 1 is "Speaker". IDs 2 and
    // -1 are out of range: each raises one error and keeps ID 1.
    void terminalSelection() {
        TetLine line;
        Recorder recorder;
        recorder.Attach(line);
        line.setEnabled(true);
        line.Device()->setID(Pbx);
        QCOMPARE(line.Terminal()->Count(), 2);
        QCOMPARE(line.Terminal()->Name(), QStringLiteral("Handset"));
        line.Terminal()->setID(1);
        QCOMPARE(line.Terminal()->ID(), 1);
        QCOMPARE(line.Terminal()->Name(), QStringLiteral("Speaker"));
        QVERIFY(line.Terminal()->HasTerminals());
        QVERIFY(line.Terminal()->AvailableModes() != 0);

        line.Terminal()->setID(2);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALTERMINALID);
        QCOMPARE(line.Terminal()->ID(), 1);
        line.Terminal()->setID(-1);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALTERMINALID);
        QCOMPARE(recorder.errors, 2);
    }

    // A device with zero terminals still accepts ID 0 without an error, and ID reads 0 afterwards.
    void deviceWithoutTerminals() {
        TetLine line;
        line.setEnabled(true);
        line.Device()->setID(Modem);
        QCOMPARE(line.Terminal()->Count(), 0);
        QVERIFY(!line.Terminal()->HasTerminals());
        line.Terminal()->setID(0);
        QCOMPARE(line.Error()->Number(), 0);
        QCOMPARE(line.Terminal()->ID(), 0);
    }

    void routingAModeTheTerminalLacksOnlyDisables() {
        TetLine line;
        line.TAPI()->setReplyTimeout(0);
        line.setEnabled(true);
        line.Device()->setID(Pbx);
        line.Device()->setActive(true);
        line.Terminal()->setID(0);
        const uint32_t available = line.Terminal()->AvailableModes();
        QVERIFY(available != 0);
        // Picks mode bit 0x80 only if the terminal lacks it. For example, with available 0x0F,
        // lacking is 0x80 & ~0x0F = 0x80, but if available held 0x80 the result would be 0 and the
        // next check stops the test.
        const uint32_t lacking = 0x80 & ~available;
        QVERIFY(lacking != 0);
        // Asking for a mode the terminal lacks raises no error; after the reread, no mode is
        // active, so the request only switched routing off.
        line.Terminal()->setActiveModes(lacking);
        QCOMPARE(line.Error()->Number(), 0);
        Drain();
        line.RefreshLineStatus();
        QCOMPARE(line.Terminal()->ActiveModes(), 0u);

        // Requesting the available modes again restores them, so the previous request left the
        // terminal usable.
        line.Terminal()->setActiveModes(available);
        Drain();
        line.RefreshLineStatus();
        QCOMPARE(line.Terminal()->ActiveModes(), available);
    }
};

QTEST_GUILESS_MAIN(TestLineAddressTerminal)
#include "test_line_address_terminal.moc"
