// The line component with calls on the line: calls that exist when the line opens, closing and
// destroying with calls, the idle delay, the comm handle of data calls and the location dialog
// on the selected call's number.

#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>

#include "line_test_support.h"
#include "telephony/call/address.h"
#include "telephony/call/call.h"
#include "telephony/call/terminal.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/related_devices.h"
#include "telephony/tapi/dialog_presenter.h"
#include "telephony/tapi/tapisim.h"

using namespace linetest;

namespace {
// Device ID of the office scenario into which every call of these tests is injected.
constexpr DWORD Modem = 0;

// Enables, then activates; the line must be enabled for activation to open it. A failing QVERIFY
// here returns only from this helper, so the calling test carries on after the failure is
// recorded.
void Open(TetLine& line) {
    line.setEnabled(true);
    line.Device()->setActive(true);
    QVERIFY(line.Device()->Active());
}

// Injects a simulated incoming call from the given number, by default as an interactive voice
// call. The tests treat a returned ID of 0 as failure.
DWORD Incoming(const QString& number, DWORD mediaMode = LINEMEDIAMODE_INTERACTIVEVOICE) {
    tapisim::CallSetup setup;
    setup.caller.number = number;
    setup.mediaMode = mediaMode;
    return tapisim::injectIncomingCall(Modem, setup);
}

// A descriptor counts as open only if it is positive and F_GETFD succeeds on it, since fcntl
// returns -1 on a closed one. Handle 0 therefore always counts as closed.
bool DescriptorOpen(intptr_t fd) {
    return fd > 0 && fcntl(static_cast<int>(fd), F_GETFD) != -1;
}

// Stands in for the TAPI dialogs without showing any UI. editLocation keeps the number it was
// given and reports success, leaving the location unchanged.
class KeepingPresenter : public tapi::DialogPresenter {
public:
    QString address;
    LONG configureDevice(HWND, const tapi::DeviceDescription&) override { return 0; }
    LONG editLocation(HWND, const tapi::DeviceDescription&, const QString& number,
                      tapi::DialingLocation&) override {
        address = number;
        return 0;
    }
};
} // namespace

class TestLineCalls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { UseScenario(QStringLiteral("office.json")); }

    // A second component opening while two calls already exist lists them without firing
    // OnCallBegin. List holds Count+1 entries, the first being "00000000" for no call, so Count 2
    // gives size 3.
    void callsThatExistAreListedWithoutCallBegin() {
        TetLine first;
        Open(first);
        QVERIFY(Incoming(QStringLiteral("0201111111")) != 0);
        QVERIFY(Incoming(QStringLiteral("0202222222")) != 0);
        QTRY_COMPARE(first.Call()->Count(), 2);

        TetLine second;
        Recorder recorder;
        recorder.Attach(second);
        Open(second);
        QCOMPARE(second.Call()->Count(), 2);
        QCOMPARE(second.Call()->List().size(), 3);
        QCOMPARE(second.Call()->List().at(0), QStringLiteral("00000000"));
        QVERIFY(!recorder.events.join(QLatin1Char(' ')).contains(QStringLiteral("OnCallBegin")));
        QCOMPARE(recorder.errors, 0);
        QCOMPARE(second.Device()->ActiveCalls(), 2u);

        // Closing ends the calls from the last entry to the first, each with OnCallEnd.
        const QString older = second.Call()->List().at(1);
        const QString newer = second.Call()->List().at(2);
        recorder.events.clear();
        second.Device()->setActive(false);
        QCOMPARE(recorder.events, QStringList({QStringLiteral("OnCallEnd ") + newer,
                                               QStringLiteral("OnCallEnd ") + older}));
        // After closing, no call is left and the selected handle falls back to 0.
        QCOMPARE(second.Call()->Count(), 0);
        QCOMPARE(second.Call()->Handle(), 0u);
        QCOMPARE(second.Device()->Active(), false);
        // The first component still has its calls.
        QCOMPARE(first.Call()->Count(), 2);
    }

    // Destroying an open component that holds a call fires neither OnCallEnd nor OnError. The
    // handlers are set after opening, so only teardown could have called them, and the other
    // component keeps its call.
    void destroyingAnOpenComponentWithCallsCallsNoHandler() {
        TetLine first;
        Open(first);
        QVERIFY(Incoming(QStringLiteral("0201111111")) != 0);
        int handlers = 0;
        {
            TetLine second;
            Open(second);
            QCOMPARE(second.Call()->Count(), 1);
            second.OnCallEnd = [&](TetSharedControl*, int32_t) { ++handlers; };
            second.OnError = [&](TetSharedControl*) { ++handlers; };
        }
        QCOMPARE(handlers, 0);
        QTRY_COMPARE(first.Call()->Count(), 1);
    }

    void idleDelayPostponesOnIdle_data() {
        QTest::addColumn<int>("delay");
        QTest::newRow("no delay") << 0;
        QTest::newRow("200 ms") << 200;
    }
    // With delay 0, OnIdle fires with the call's handle before its OnCallEnd. With 200 ms it fires
    // only once the idle timer runs out, then with handle 0, at least delay ms after the idle
    // state, and it logs that the delay is complete.
    void idleDelayPostponesOnIdle() {
        QFETCH(int, delay);
        TetLine line;
        Recorder recorder;
        recorder.Attach(line);
        line.Device()->setIdleDelay(delay);
        Open(line);
        const DWORD id = Incoming(QStringLiteral("0201111111"));
        QTRY_COMPARE(line.Call()->Count(), 1);
        const QString handle = line.Call()->List().at(1);
        recorder.events.clear();
        QElapsedTimer clock;
        clock.start();
        // The clock starts before the idle state is injected, so the elapsed time covers the whole
        // delay.
        QVERIFY(tapisim::injectCallState(Modem, id, LINECALLSTATE_IDLE));
        QTRY_COMPARE(line.Call()->Count(), 0);
        if (delay == 0) {
            QCOMPARE(recorder.events.filter(QStringLiteral("OnIdle")),
                     QStringList({QStringLiteral("OnIdle ") + handle}));
            QVERIFY(recorder.events.indexOf(QStringLiteral("OnIdle ") + handle) <
                    recorder.events.indexOf(QStringLiteral("OnCallEnd ") + handle));
        } else {
            QVERIFY(recorder.events.filter(QStringLiteral("OnIdle")).isEmpty());
            QVERIFY(line.IdleTimerActive());
            QTRY_COMPARE(recorder.events.filter(QStringLiteral("OnIdle")),
                         QStringList({QStringLiteral("OnIdle 00000000")}));
            QVERIFY(clock.elapsed() >= delay);
            QVERIFY(!line.IdleTimerActive());
            QVERIFY(line.Log()->Lines().contains(
                QStringLiteral("\tetLine.Device.IdleDelay - Complete ")));
        }
    }

    // A data-modem call offers no comm handle until Comm is enabled. Enabling opens a descriptor,
    // disabling closes it and Handle reads 0, and enabling again takes a fresh one that the call's
    // disconnect closes.
    void dataCallTakesACommHandle() {
        TetLine line;
        Open(line);
        const DWORD id = Incoming(QStringLiteral("0203333333"), LINEMEDIAMODE_DATAMODEM);
        QTRY_COMPARE(line.Call()->Count(), 1);
        QTRY_VERIFY(line.Call()->Handle() != 0);
        QCOMPARE(line.Call()->MediaMode(), uint32_t(LINEMEDIAMODE_DATAMODEM));
        QVERIFY(!line.Comm()->Available());

        line.Comm()->setEnabled(true);
        QVERIFY(line.Comm()->Available());
        const intptr_t fd = line.Comm()->Handle();
        QVERIFY(DescriptorOpen(fd));

        line.Comm()->setEnabled(false);
        QVERIFY(!line.Comm()->Available());
        QCOMPARE(line.Comm()->Handle(), intptr_t{0});
        QVERIFY(!DescriptorOpen(fd));

        // Taken again when enabled, and closed when the call disconnects.
        line.Comm()->setEnabled(true);
        const intptr_t again = line.Comm()->Handle();
        QVERIFY(DescriptorOpen(again));
        QVERIFY(tapisim::injectCallState(Modem, id, LINECALLSTATE_DISCONNECTED));
        QTRY_VERIFY(!line.Comm()->Available());
        QVERIFY(!DescriptorOpen(again));
    }

    void commHandleHeldWithoutSelectionIsStillClosed() {
        TetLine line;
        Open(line);
        const DWORD id = Incoming(QStringLiteral("0203333333"), LINEMEDIAMODE_DATAMODEM);
        QTRY_VERIFY(line.Call()->Handle() != 0);
        line.Comm()->setEnabled(true);
        const intptr_t fd = line.Comm()->Handle();
        QVERIFY(DescriptorOpen(fd));

        // With no call selected, switching Comm off leaves the handle where it is ...
        line.Call()->setHandle(0);
        line.Comm()->setEnabled(false);
        QVERIFY(line.Comm()->Available());
        QVERIFY(DescriptorOpen(fd));
        // ... and the end of the call still closes it, Comm being off or not.
        QVERIFY(tapisim::injectCallState(Modem, id, LINECALLSTATE_DISCONNECTED));
        QTRY_VERIFY(!line.Comm()->Available());
        QVERIFY(!DescriptorOpen(fd));
    }

    // Comm is enabled both before the line opens and after the call arrives, yet a voice call
    // never yields a comm handle.
    void voiceCallTakesNoCommHandle() {
        TetLine line;
        line.Comm()->setEnabled(true);
        Open(line);
        QVERIFY(Incoming(QStringLiteral("0204444444")) != 0);
        QTRY_VERIFY(line.Call()->Handle() != 0);
        line.Comm()->setEnabled(true);
        QVERIFY(!line.Comm()->Available());
        QCOMPARE(line.Comm()->Handle(), intptr_t{0});
    }

    // Closing the line closes a descriptor still held for a data call, with Comm left enabled.
    void closingTheLineClosesAHeldCommHandle() {
        TetLine line;
        Open(line);
        QVERIFY(Incoming(QStringLiteral("0203333333"), LINEMEDIAMODE_DATAMODEM) != 0);
        QTRY_VERIFY(line.Call()->Handle() != 0);
        line.Comm()->setEnabled(true);
        const intptr_t fd = line.Comm()->Handle();
        QVERIFY(DescriptorOpen(fd));
        line.Device()->setActive(false);
        QVERIFY(!line.Comm()->Available());
        QVERIFY(!DescriptorOpen(fd));
    }

    // SetLocation passes the selected call's number to the dialog. With UnformatPhoneNumber set,
    // only the digits are kept, so "+31 (20) 555-12.34" becomes "31205551234", and that result is
    // also stored back as the call's number.
    void locationDialogGetsTheUnformattedNumber() {
        KeepingPresenter presenter;
        tapi::setDialogPresenter(&presenter);
        TetLine line;
        Open(line);
        QVERIFY(Incoming(QStringLiteral("0205555555")) != 0);
        QTRY_VERIFY(line.Call()->Handle() != 0);
        line.Call()->setPhoneNumber(QStringLiteral("+31 (20) 555-12.34"));

        QCOMPARE(line.SetLocation(), true);
        QCOMPARE(presenter.address, QStringLiteral("+31 (20) 555-12.34"));
        QCOMPARE(line.Call()->PhoneNumber(), QStringLiteral("+31 (20) 555-12.34"));

        line.Device()->setUnformatPhoneNumber(true);
        QCOMPARE(line.SetLocation(), true);
        QCOMPARE(presenter.address, QStringLiteral("31205551234"));
        QCOMPARE(line.Call()->PhoneNumber(), QStringLiteral("31205551234"));
        // The presenter is a local object, so the global one is reset before it goes out of scope.
        tapi::setDialogPresenter(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestLineCalls)
#include "test_line_calls.moc"
