// Digit gathering and the call monitors through the simulator: writes without a call, the
// checked gathering settings, gathering on a live call by terminator, a call that ends while
// gathering (TAPI's digit area must outlive the call's record), and silence detection with and
// without a duration.

#include <QTest>

#include "call_test_support.h"
#include "telephony/tapi/tapi.h"
#include "telephony/tapi/tapisim.h"

using calltest::Trace;

namespace {

// Device 0 of the loaded scenario; digitModeFallback passes devices 1 to 3 instead.
constexpr DWORD OfficePhone = 0;

// Enables the line, picks the device and opens it. A failing QVERIFY here only returns from this
// helper: QTest records the failure, but the calling test goes on.
void OpenDevice(TetLine& line, DWORD device = OfficePhone) {
    line.setEnabled(true);
    line.Device()->setID(static_cast<int32_t>(device));
    line.Device()->setActive(true);
    QVERIFY(line.Device()->Active());
}

// Pumps the event loop in slices of at most 5 ms until done() holds or 5000 ms have passed. done()
// is asked once more at the end, so a condition met on the last pass still counts.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// An incoming call answered and connected; the simulator's id of the call (0 on failure).
DWORD AnsweredCall(TetLine& line, Trace& trace, DWORD device = OfficePhone) {
    tapisim::CallSetup setup;
    setup.caller.number = QStringLiteral("0301234567");
    // A 0 id means the simulator could not inject the call; otherwise the wait ends once the line
    // has selected the new call.
    const DWORD id = tapisim::injectIncomingCall(device, setup);
    if (id == 0 || !WaitFor([&] { return line.Call()->Handle() != 0; }))
        return 0;
    if (!line.Call()->Answer())
        return 0;
    // Waits for OnConnected of call A, so the answered call must be the one the trace calls A. The
    // id returned is the simulator's, which injectDigits takes, not the line's handle.
    return WaitFor([&] { return trace.Events().contains(QStringLiteral("OnConnected A")); }) ? id
                                                                                             : 0;
}

} // namespace

// Each test builds its own Trace and TetLine; the simulator scenario is shared, and tests that
// change it set it back with a scope guard.
class TestMonitoring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test.
    void initTestCase() { calltest::UseScenario(QStringLiteral("control.json")); }

    // Without a selected call the switches only take the value: no TAPI call, no log line.
    void activeWithoutCall() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        // Drops the lines of opening the device, so Log() holds only what the switches write.
        trace.lines.clear();
        TetCall& call = *line.Call();
        call.GatherDigits()->setActive(true);
        call.MonitorDigits()->setActive(true);
        call.MonitorMediaModes()->setActive(true);
        call.MonitorSilence()->setActive(true);
        QVERIFY(call.GatherDigits()->Active());
        QVERIFY(call.MonitorDigits()->Active());
        QVERIFY(call.MonitorMediaModes()->Active());
        QVERIFY(call.MonitorSilence()->Active());
        QCOMPARE(trace.Log(), QStringList{});
        QCOMPARE(line.Error()->Number(), 0);
    }

    // Columns: the setting written, the value, the value read back, the error expected on the line
    // and the log line expected. Count 0 and 32 are refused and leave 5, the default the unchanged
    // row shows; 31 is taken. A refused write is still logged, while writing the current value
    // logs nothing.
    void gatherSettings_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<LONG>("error");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("count 32") << "Count" << 32 << 5 << LINEERR_INVALPARAM
                                  << "Call.GatherDigits.Count = 32";
        QTest::newRow("count 0") << "Count" << 0 << 5 << LINEERR_INVALPARAM
                                 << "Call.GatherDigits.Count = 0";
        QTest::newRow("count 31") << "Count" << 31 << 31 << LONG{0}
                                  << "Call.GatherDigits.Count = 31";
        QTest::newRow("count unchanged") << "Count" << 5 << 5 << LONG{0} << QString();
        // A negative timeout is refused and leaves 5000, while 0 is taken. The log names the
        // setting TimeOut.
        QTest::newRow("timeout -1")
            << "Timeout" << -1 << 5000 << LINEERR_INVALPARAM << "Call.GatherDigits.TimeOut = -1";
        QTest::newRow("timeout 0")
            << "Timeout" << 0 << 0 << LONG{0} << "Call.GatherDigits.TimeOut = 0";
    }

    void gatherSettings() {
        QFETCH(QString, setting);
        QFETCH(int, value);
        QFETCH(int, expected);
        QFETCH(LONG, error);
        QFETCH(QString, logLine);
        Trace trace;
        // The line is never opened, so these settings are checked without a device or a call.
        TetLine line;
        trace.Attach(line);
        TetGatherDigits& gather = *line.Call()->GatherDigits();
        if (setting == QLatin1String("Count"))
            gather.setCount(value);
        else
            gather.setTimeout(value);
        // Reads back the setting that was written.
        QCOMPARE(setting == QLatin1String("Count") ? gather.Count() : gather.Timeout(), expected);
        QCOMPARE(line.Error()->Number(), error);
        QCOMPARE(trace.Log().filter(QStringLiteral("Call.GatherDigits")),
                 logLine.isEmpty() ? QStringList{} : QStringList{logLine});
    }

    // Gathering on the connected call ends at the terminator with the digits gathered; its
    // settings are refused while it runs.
    void gatherOnLiveCall() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        QStringList gathered;
        line.OnDigitsGathered = [&](TetSharedControl*, int32_t, const QString& digits,
                                    uint32_t termination, int32_t) {
            gathered << QStringLiteral("%1 %2").arg(digits).arg(termination);
        };
        OpenDevice(line);
        const DWORD id = AnsweredCall(line, trace);
        QVERIFY(id != 0);
        TetGatherDigits& gather = *line.Call()->GatherDigits();
        // Clears the lines of the call's set-up, so the log indexes below start at the switch.
        trace.lines.clear();
        gather.setActive(true);
        QVERIFY(gather.Active());
        QCOMPARE(line.Error()->Number(), 0);
        // While gathering runs, the terminator write is refused with LINEERR_OPERATIONFAILED and
        // the old terminators stay, yet the attempted write is logged as the second line.
        gather.setTerminate(QStringLiteral("*"));
        QCOMPARE(line.Error()->Number(), LINEERR_OPERATIONFAILED);
        QCOMPARE(gather.Terminate(), QStringLiteral("#*"));
        // The third digit is a terminator, so gathering ends there; the digits handed to
        // OnDigitsGathered include the terminator itself.
        QVERIFY(tapisim::injectDigits(OfficePhone, id, QStringLiteral("12#")));
        QVERIFY(WaitFor([&] { return !gathered.isEmpty(); }));
        QCOMPARE(gathered, QStringList{QStringLiteral("12# %1").arg(LINEGATHERTERM_TERMDIGIT)});
        QVERIFY(!gather.Active());
        // In the log, ":=" marks the Active write and "=" the Terminate write.
        QCOMPARE(trace.Log().value(0), QStringLiteral("Call.GatherDigits.Active := True"));
        QCOMPARE(trace.Log().value(1), QStringLiteral("Call.GatherDigits.Terminate = '*'"));
    }

    // The call is dropped while TAPI gathers into its digit area: the record goes, the area
    // stays with the call object (a sanitizer build catches a write into freed memory).
    void callEndsWhileGathering() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        const DWORD id = AnsweredCall(line, trace);
        QVERIFY(id != 0);
        line.Call()->GatherDigits()->setActive(true);
        // A single digit without a terminator, so gathering is still running when the call is
        // dropped.
        QVERIFY(tapisim::injectDigits(OfficePhone, id, QStringLiteral("4")));
        calltest::Drain();
        QVERIFY(line.Call()->Hangup());
        // Hangup only starts the drop; the call is gone once Count reaches 0, and one record
        // remains.
        QVERIFY(WaitFor([&] { return line.Call()->Count() == 0; }));
        QCOMPARE(line.Call()->RecordCount(), std::size_t{1});
        // Digits that still come reach no freed memory.
        tapisim::injectDigits(OfficePhone, id, QStringLiteral("56"));
        calltest::Drain();
    }

    // Devices 1 to 3 of quirks.json; mode is the kind of digits the simulator injects, and error
    // is the error each switch should leave. The row for a device with neither kind injects tone
    // digits that must not arrive.
    void digitModeFallback_data() {
        QTest::addColumn<int>("device");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<LONG>("error");
        QTest::newRow("tone only") << 1 << uint(LINEDIGITMODE_DTMF) << LONG{0};
        QTest::newRow("pulse only") << 2 << uint(LINEDIGITMODE_PULSE) << LONG{0};
        QTest::newRow("neither") << 3 << uint(LINEDIGITMODE_DTMF) << LINEERR_INVALDIGITMODE;
    }

    // A device that detects only one kind of digits gets gathering and monitoring in that kind
    // after TAPI refuses both kinds together; one that detects none reports the refusal once
    // per switch and leaves both off.
    void digitModeFallback() {
        QFETCH(int, device);
        QFETCH(uint, mode);
        QFETCH(LONG, error);
        calltest::UseScenario(QStringLiteral("quirks.json"));
        // Puts control.json back when the function returns, also when a QVERIFY or QCOMPARE
        // returns early.
        const auto restore =
            qScopeGuard([] { calltest::UseScenario(QStringLiteral("control.json")); });
        Trace trace;
        TetLine line;
        trace.Attach(line);
        QStringList gathered;
        line.OnDigitsGathered = [&](TetSharedControl*, int32_t, const QString& digits,
                                    uint32_t termination, int32_t) {
            gathered << QStringLiteral("%1 %2").arg(digits).arg(termination);
        };
        OpenDevice(line, static_cast<DWORD>(device));
        const DWORD id = AnsweredCall(line, trace, static_cast<DWORD>(device));
        QVERIFY(id != 0);
        TetCall& call = *line.Call();
        // A count of 2 lets the two injected digits fill the buffer, so gathering ends with
        // LINEGATHERTERM_BUFFERFULL and needs no terminator.
        call.GatherDigits()->setCount(2);
        call.GatherDigits()->setActive(true);
        // The error is checked after each switch. On a device that detects no digits both switches
        // fail, with one OnError each, two in all.
        QCOMPARE(line.Error()->Number(), error);
        call.MonitorDigits()->setActive(true);
        QCOMPARE(line.Error()->Number(), error);
        QCOMPARE(call.GatherDigits()->Active(), error == 0);
        QCOMPARE(call.MonitorDigits()->Active(), error == 0);
        QCOMPARE(trace.Events().filter(QStringLiteral("OnError")).size(), error == 0 ? 0 : 2);

        QVERIFY(tapisim::injectDigits(static_cast<DWORD>(device), id, QStringLiteral("12"), mode));
        if (error == 0) {
            QVERIFY(WaitFor([&] { return !gathered.isEmpty(); }));
            QCOMPARE(gathered, QStringList{QStringLiteral("12 %1").arg(LINEGATHERTERM_BUFFERFULL)});
            QCOMPARE(trace.Events().filter(QStringLiteral("OnDigitReceived")),
                     (QStringList{QStringLiteral("OnDigitReceived A 1"),
                                  QStringLiteral("OnDigitReceived A 2")}));
        } else {
            // Gives the event loop 50 ms to deliver anything that would arrive, so the empty lists
            // below mean something.
            calltest::Settle(50);
            QCOMPARE(gathered, QStringList{});
            QCOMPARE(trace.Events().filter(QStringLiteral("OnDigitReceived")), QStringList{});
        }
    }

    // Monitoring switched on while a placed call is still being dialled starts again when the
    // call connects (media-mode monitoring already when it proceeds), and the gathering that
    // runs then is the one that ends with the caller's digits.
    void restartWhenConnected() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        QStringList gathered;
        line.OnDigitsGathered = [&](TetSharedControl*, int32_t, const QString& digits,
                                    uint32_t termination, int32_t) {
            gathered << QStringLiteral("%1 %2").arg(digits).arg(termination);
        };
        OpenDevice(line);
        TetCall& call = *line.Call();
        // The duration is set first because silence monitoring cannot be switched on without one,
        // as silenceNeedsDuration shows.
        call.MonitorSilence()->setDuration(3000);
        call.MonitorMediaModes()->setMediaModes(LINEMEDIAMODE_AUTOMATEDVOICE);
        bool switched = false;
        // The switches are made while the call is still dialling; the flag keeps them to the first
        // OnDialing.
        line.OnDialing = [&](TetSharedControl*, int32_t) {
            if (switched)
                return;
            switched = true;
            call.GatherDigits()->setActive(true);
            call.MonitorDigits()->setActive(true);
            call.MonitorSilence()->setActive(true);
            call.MonitorMediaModes()->setActive(true);
        };
        call.setPhoneNumber(QStringLiteral("0301234567"));
        // The switches happen inside OnDialing, during the wait that follows.
        QVERIFY(call.Dial());
        QVERIFY(WaitFor([&] { return trace.Events().contains(QStringLiteral("OnConnected A")); }));
        // Lets the restarts after OnConnected be logged before the log is read.
        calltest::Settle(50);
        QVERIFY(switched);
        QCOMPARE(line.Error()->Number(), 0);
        QVERIFY(call.GatherDigits()->Active());
        QVERIFY(call.MonitorDigits()->Active());
        QVERIFY(call.MonitorSilence()->Active());
        QVERIFY(call.MonitorMediaModes()->Active());

        // Keeps the progress events, the Active writes of the four switches and OnDigitsGathered.
        // The expected list shows media-mode monitoring written again after OnProceeding and the
        // other three after OnConnected.
        static const QRegularExpression watched(
            QStringLiteral("^(OnDialing|OnProceeding|OnConnected|Call\\.(GatherDigits|Monitor\\w+)"
                           "\\.Active|OnDigitsGathered)"));
        QCOMPARE(trace.Log().filter(watched),
                 (QStringList{QStringLiteral("OnDialing [A]"),
                              QStringLiteral("Call.GatherDigits.Active := True"),
                              QStringLiteral("Call.MonitorDigits.Active := True"),
                              QStringLiteral("Call.MonitorSilence.Active := True"),
                              QStringLiteral("Call.MonitorMediaModes.Active := True"),
                              QStringLiteral("OnProceeding [A]"),
                              QStringLiteral("Call.MonitorMediaModes.Active := True"),
                              QStringLiteral("OnConnected [A]"),
                              QStringLiteral("Call.GatherDigits.Active := True"),
                              QStringLiteral("Call.MonitorDigits.Active := True"),
                              QStringLiteral("Call.MonitorSilence.Active := True")}));

        // The far end keys in its choice on the connected call.
        QVERIFY(tapisim::injectDigits(OfficePhone, call.ID(), QStringLiteral("7#")));
        // call.ID() gave the simulator's id for the injection above; the result shows that the
        // gathering restarted at connect is the one that collects the digits.
        QVERIFY(WaitFor([&] { return !gathered.isEmpty(); }));
        QCOMPARE(gathered, QStringList{QStringLiteral("7# %1").arg(LINEGATHERTERM_TERMDIGIT)});
        QVERIFY(!call.GatherDigits()->Active());
        // Digit monitoring reports each digit on its own, here the 7.
        QVERIFY(trace.Events().contains(QStringLiteral("OnDigitReceived A 7")));
    }

    void silenceNeedsDuration() {
        Trace trace;
        TetLine line;
        trace.Attach(line);
        OpenDevice(line);
        QVERIFY(AnsweredCall(line, trace) != 0);
        TetMonitorSilence& silence = *line.Call()->MonitorSilence();
        // Without a duration, the switch is refused with LINEERR_INVALTONE and stays off.
        silence.setActive(true);
        QCOMPARE(line.Error()->Number(), LINEERR_INVALTONE);
        QVERIFY(!silence.Active());
        silence.setDuration(3000);
        silence.setActive(true);
        QVERIFY(silence.Active());
        QCOMPARE(line.Error()->Number(), 0);
        // Changing the duration of a running monitor keeps it on. Setting it to 0 switches the
        // monitor off and reports the same error as switching it on without a duration.
        silence.setDuration(5000);
        QVERIFY(silence.Active());
        silence.setDuration(0);
        QVERIFY(!silence.Active());
        QCOMPARE(line.Error()->Number(), LINEERR_INVALTONE);
    }
};

QTEST_GUILESS_MAIN(TestMonitoring)
#include "test_monitoring.moc"
