// The provider "modem" through the real telephony layer, against an emulated modem on a pty:
// initialisation per modem profile, calls from rings and caller-ID blocks, call control, the
// modem going away and coming back.

#include "modem_test_support.h"

#include <QElapsedTimer>

using namespace modemtest;
using tapitest::messages;
using tapitest::waitUntil;

namespace {

// These are the device states passed to lineSetStatusMessages. Only states named there are
// reported as LINE_LINEDEVSTATE, so the ring and service checks depend on this mask.
DWORD lineStates() {
    return LINEDEVSTATE_RINGING | LINEDEVSTATE_CONNECTED | LINEDEVSTATE_DISCONNECTED |
           LINEDEVSTATE_INSERVICE | LINEDEVSTATE_OUTOFSERVICE;
}

// LINE_APPNEWCALL carries the new call's handle in its second parameter. The latest one is
// returned, or 0 while no call has been offered.
HCALL newestCall() {
    const auto calls = messages(LINE_APPNEWCALL);
    return calls.empty() ? 0 : static_cast<HCALL>(calls.back().p2);
}

// For RINGING, the third parameter is the ring count. Three rings on one call give {1, 2, 3}.
std::vector<DWORD> ringCounts() {
    std::vector<DWORD> counts;
    for (const auto& r : messages(LINE_LINEDEVSTATE))
        if (r.p1 == LINEDEVSTATE_RINGING)
            counts.push_back(static_cast<DWORD>(r.p3));
    return counts;
}

// Only LINE_CALLINFO messages whose first parameter has the caller-ID bit set are counted.
int callerInfoCount() {
    int n = 0;
    for (const auto& r : messages(LINE_CALLINFO))
        if (r.p1 & LINECALLINFOSTATE_CALLERID)
            ++n;
    return n;
}

// Waits for the call to end and checks the end: DISCONNECTED (mode unknown), then IDLE.
bool endsUnknown(HCALL call, int ms) {
    // Waits until the call's last state is IDLE. Then the first DISCONNECTED message for this call
    // decides the result. This is false on time-out, and also when the call went idle without a
    // DISCONNECTED.
    if (!waitUntil(
            [&] {
                return !tapitest::statesOf(call).empty() &&
                       tapitest::statesOf(call).back() == LINECALLSTATE_IDLE;
            },
            ms))
        return false;
    for (const auto& r : messages(LINE_CALLSTATE))
        if (r.device == call && r.p1 == LINECALLSTATE_DISCONNECTED)
            return r.p2 == LINEDISCONNECTMODE_UNKNOWN;
    return false;
}

} // namespace

// Each test builds its Rig before its Session, so the configuration file and the variable are in
// place when the telephony layer starts. Destruction runs in reverse order, so the session ends
// while the emulated modem still exists.
class TestModemProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test, so a simulator setting from one case never reaches the next session.
    void init() { qunsetenv("VORBEL_TAPI_SIM"); }

    // The sent column is the exact command sequence the emulator records. The caller-ID commands
    // are tried in the order +VCID, #CID, %CCID, and trying stops at the first one taken. The cid
    // column is the command that ends providerInfo, empty when none was taken. The voice column
    // says whether automated voice and answering are offered.
    void initialisesEachProfile_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("cid");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::newRow("+VCID") << int(Profile::Vcid) << "AT+VCID=1" << true
                               << QList<QByteArray>{"ATZ", "ATE0", "AT+GMM", "AT+FCLASS=?",
                                                    "AT+VCID=1"};
        QTest::newRow("only #CID, no GMM")
            << int(Profile::CidOnly) << "AT#CID=1" << false
            << QList<QByteArray>{"ATZ", "ATE0",      "AT+GMM",  "AT+FCLASS=?",
                                 "ATI", "AT+VCID=1", "AT#CID=1"};
        QTest::newRow("no caller ID")
            << int(Profile::NoCallerId) << "" << true
            << QList<QByteArray>{"ATZ",       "ATE0",     "AT+GMM",    "AT+FCLASS=?",
                                 "AT+VCID=1", "AT#CID=1", "AT%CCID=1", "AT+VRID=0"};
        // A modem that echoes and answers slowly gives the same sequence as a plain +VCID modem,
        // so echoed lines are not recorded as extra commands.
        QTest::newRow("echoes, slow")
            << int(Profile::EchoSlow) << "AT+VCID=1" << true
            << QList<QByteArray>{"ATZ", "ATE0", "AT+GMM", "AT+FCLASS=?", "AT+VCID=1"};
    }
    void initialisesEachProfile() {
        QFETCH(int, profile);
        QFETCH(QString, cid);
        QFETCH(bool, voice);
        QFETCH(QList<QByteArray>, sent);
        Rig rig(static_cast<Profile>(profile));
        tapitest::Session s({});
        QCOMPARE(s.result, 0);
        QCOMPARE(s.numDevs, DWORD{1});
        QCOMPARE(rig.modem->commands(), sent);

        const DeviceCaps caps = capsOf(s.app, 0);
        QCOMPARE(QString::fromStdString(caps.name),
                 QStringLiteral("VORBEL Emulated Modem (ttyEMU0)"));
        // A modem without caller ID reports "not available" at the end of providerInfo.
        QVERIFY2(QString::fromStdString(caps.providerInfo)
                     .endsWith(cid.isEmpty() ? QStringLiteral("not available") : cid),
                 caps.providerInfo.c_str());
        QVERIFY(caps.mediaModes & LINEMEDIAMODE_INTERACTIVEVOICE);
        QVERIFY(caps.mediaModes & LINEMEDIAMODE_DATAMODEM);
        QCOMPARE(bool(caps.mediaModes & LINEMEDIAMODE_AUTOMATEDVOICE), voice);
        // Without caller ID, the address capabilities report UNAVAIL alone.
        if (cid.isEmpty())
            QCOMPARE(caps.callerIdFlags, DWORD{LINECALLPARTYID_UNAVAIL});
        else
            QVERIFY(caps.callerIdFlags & LINECALLPARTYID_ADDRESS);
        // Only what a modem can do is offered.
        QCOMPARE(bool(caps.callFeatures & LINECALLFEATURE_ANSWER), voice);
        QVERIFY(caps.callFeatures & LINECALLFEATURE_DROP);
        QVERIFY(!(caps.callFeatures & (LINECALLFEATURE_HOLD | LINECALLFEATURE_REDIRECT |
                                       LINECALLFEATURE_BLINDTRANSFER | LINECALLFEATURE_PARK)));
        QVERIFY(caps.addressFeatures & LINEADDRFEATURE_MAKECALL);
        QVERIFY(!(caps.addressFeatures & LINEADDRFEATURE_FORWARD));
    }

    // With the simulator scenario loaded, its line is device 0 and the modem moves to device 1.
    void simulatorDevicesComeFirst() {
        Rig rig(Profile::Vcid);
        tapitest::Session s(tapitest::scenarioPath(QStringLiteral("load.json")));
        QCOMPARE(s.result, 0);
        QCOMPARE(s.numDevs, DWORD{2});
        QCOMPARE(capsOf(s.app, 0).name, std::string("Load Line"));
        QCOMPARE(QString::fromStdString(capsOf(s.app, 1).name),
                 QStringLiteral("VORBEL Emulated Modem (ttyEMU0)"));
    }

    void callsFromRingsAndCallerId_data() {
        QTest::addColumn<QByteArray>("before");  // before the first ring
        QTest::addColumn<QByteArray>("between"); // between the first and the second ring
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("flags");
        const int both = LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME;
        // CallerIdBlock here turns field pairs into raw bytes. The optional second and third
        // arguments set the line ending and the separator. Each row places the block before the
        // first ring or between the first and second ring.
        QTest::newRow("before the first ring, CRLF") << CallerIdBlock({{"DATE", "1212"},
                                                                       {"TIME", "1650"},
                                                                       {"NMBR", "0612345678"},
                                                                       {"NAME", "J JANSEN"}})
                                                     << QByteArray() << "0612345678"
                                                     << "J JANSEN" << both;
        QTest::newRow("between rings, LF, no blanks")
            << QByteArray()
            << CallerIdBlock({{"TIME", "1650"}, {"NAME", "ACME"}, {"NMBR", "2125551234"}}, "\n",
                             "=")
            << "2125551234"
            << "ACME" << both;
        // Junk bytes and empty lines between the fields do not break the block apart.
        QTest::newRow("CR only, odd spacing, garbage around")
            << QByteArray("\x01\xff\x80junk line\r  NMBR   =  0201234567  \r\x7f\x02\rDATE= 1212\r"
                          "\r\r\rNAME =Piet\r")
            << QByteArray() << "0201234567"
            << "Piet" << both;
        QTest::newRow("withheld") << CallerIdBlock({{"NMBR", "P"}, {"NAME", "P"}}) << QByteArray()
                                  << ""
                                  << "" << int(LINECALLPARTYID_BLOCKED);
        // A number of just "O" gives OUTOFAREA without ADDRESS and leaves the number empty.
        QTest::newRow("out of area, number only")
            << QByteArray() << CallerIdBlock({{"DATE", "1212"}, {"NMBR", "O"}}) << ""
            << "" << int(LINECALLPARTYID_OUTOFAREA);
        // The number is kept at 79 characters and the name at 39.
        QTest::newRow("name too long for TAPI")
            << CallerIdBlock({{"NMBR", QByteArray(120, '1')}, {"NAME", QByteArray(300, 'N')}})
            << QByteArray() << QString(79, '1') << QString(39, 'N') << both;
        // Rings without any caller text give UNKNOWN and no LINE_CALLINFO at all.
        QTest::newRow("rings only") << QByteArray() << QByteArray() << ""
                                    << "" << int(LINECALLPARTYID_UNKNOWN);
    }
    void callsFromRingsAndCallerId() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, between);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(int, flags);
        Rig rig(Profile::Vcid);
        tapitest::Session s({});
        const HLINE line = s.open(0);
        QVERIFY(line);
        QCOMPARE(lineSetStatusMessages(line, lineStates(), 0), 0);

        // Steps play in order, so the caller text lands exactly where the row puts it relative to
        // the rings.
        std::vector<ModemEmulator::Step> steps;
        if (!before.isEmpty())
            steps.push_back({0, [=](ModemEmulator& m) { m.send(before); }});
        steps.push_back({200, [](ModemEmulator& m) { m.ring(); }});
        if (!between.isEmpty())
            steps.push_back({200, [=](ModemEmulator& m) { m.send(between); }});
        steps.push_back({300, [](ModemEmulator& m) { m.ring(); }});
        steps.push_back({300, [](ModemEmulator& m) { m.ring(); }});
        rig.modem->play(std::move(steps));

        // Three rings make one call. Only the first ring offers it; the later ones count up.
        QVERIFY(waitUntil([] { return ringCounts().size() == 3; }, 5000));
        const HCALL call = newestCall();
        QVERIFY(call);
        QCOMPARE(messages(LINE_APPNEWCALL).size(), std::size_t{1});
        QCOMPARE(ringCounts(), (std::vector<DWORD>{1, 2, 3}));
        QCOMPARE(tapitest::statesOf(call).front(), DWORD{LINECALLSTATE_OFFERING});
        const Caller caller = callerOf(call);
        QCOMPARE(QString::fromStdString(caller.number), number);
        QCOMPARE(QString::fromStdString(caller.name), name);
        QCOMPARE(caller.flags, DWORD(flags));
        // Exactly one caller-ID notice is sent, whether the block came before or after the first
        // ring.
        QCOMPARE(callerInfoCount(), flags == LINECALLPARTYID_UNKNOWN ? 0 : 1);

        // No ring for a second (the configured time-out): the call ends.
        QVERIFY(endsUnknown(call, 5000));
        QCOMPARE(messages(LINE_APPNEWCALL).size(), std::size_t{1});
    }

    void answerDropAndDial() {
        // A ring time-out of 5 seconds keeps the offered call alive while it is being answered.
        Rig rig(Profile::Vcid, 5);
        tapitest::Session s({});
        const HLINE line = s.open(0);
        QVERIFY(line);
        rig.modem->ring();
        QVERIFY(waitUntil([] { return newestCall() != 0; }));
        const HCALL call = newestCall();

        // lineAnswer returns a request id, and its result arrives later. waitForReply turns that
        // into the final result, 0 on success.
        QVERIFY(tapitest::waitForReply(lineAnswer(call, nullptr, 0)) == 0);
        // AT+FCLASS=8 is sent before answering, and ATA is the last command.
        QVERIFY(rig.modem->commands().contains("AT+FCLASS=8"));
        QCOMPARE(rig.modem->commands().last(), QByteArray("ATA"));
        QVERIFY(
            waitUntil([&] { return tapitest::statesOf(call).back() == LINECALLSTATE_CONNECTED; }));
        // The emulator is off hook after ATA and back on hook after ATH0.
        QVERIFY(rig.modem->offHook());
        QVERIFY(tapitest::waitForReply(lineDrop(call, nullptr, 0)) == 0);
        QCOMPARE(rig.modem->commands().last(), QByteArray("ATH0"));
        QVERIFY(waitUntil([&] { return tapitest::statesOf(call).back() == LINECALLSTATE_IDLE; }));
        QVERIFY(!rig.modem->offHook());
        // The handle is released only after the call has reached IDLE.
        lineDeallocateCall(call);

        // Dialling leaves the handset to the user: ";" keeps the modem in command mode.
        HCALL out = 0;
        QVERIFY(tapitest::waitForReply(lineMakeCall(line, &out, "0201234567", 0, nullptr)) == 0);
        QVERIFY(out);
        QVERIFY(waitUntil([&] { return tapitest::statesOf(out).size() >= 2; }));
        // An outgoing call stops at PROCEEDING: exactly two states, with no CONNECTED.
        QCOMPARE(tapitest::statesOf(out),
                 (std::vector<DWORD>{LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING}));
        QCOMPARE(rig.modem->commands().last(), QByteArray("ATDT0201234567;"));
        QVERIFY(tapitest::waitForReply(lineDrop(out, nullptr, 0)) == 0);
        QVERIFY(waitUntil([&] { return tapitest::statesOf(out).back() == LINECALLSTATE_IDLE; }));

        // A dial string that would end the command is refused before anything is sent.
        const int sent = static_cast<int>(rig.modem->commands().size());
        HCALL bad = 0;
        // CR and ";" in a dial string are refused at once with LINEERR_INVALADDRESS. The pause
        // gives any late write time to show up before the command count is compared.
        QCOMPARE(lineMakeCall(line, &bad, "0201\rATZ", 0, nullptr), LINEERR_INVALADDRESS);
        QCOMPARE(lineMakeCall(line, &bad, "0201;ATH1", 0, nullptr), LINEERR_INVALADDRESS);
        tapitest::spin(100);
        QCOMPARE(rig.modem->commands().size(), sent);
    }

    void whatAModemCannotDoIsUnavailable() {
        // A ring time-out of 5 seconds keeps the offered call alive for these requests.
        Rig rig(Profile::Vcid, 5);
        tapitest::Session s({});
        const HLINE line = s.open(0);
        rig.modem->ring();
        QVERIFY(waitUntil([] { return newestCall() != 0; }));
        const HCALL call = newestCall();
        // Each operation is refused at once with OPERATIONUNAVAIL, rather than through a later
        // reply.
        QCOMPARE(lineHold(call), LINEERR_OPERATIONUNAVAIL);
        QCOMPARE(lineRedirect(call, "123", 0), LINEERR_OPERATIONUNAVAIL);
        QCOMPARE(lineBlindTransfer(call, "123", 0), LINEERR_OPERATIONUNAVAIL);
        QCOMPARE(lineMonitorDigits(call, LINEDIGITMODE_DTMF), LINEERR_OPERATIONUNAVAIL);
        HCALL picked = 0;
        QCOMPARE(linePickup(line, 0, &picked, "1", nullptr), LINEERR_OPERATIONUNAVAIL);
    }

    void dataModemCannotAnswer() {
        // The #CID-only profile is not treated as voice-capable, so answering is refused and ATA
        // is never sent.
        Rig rig(Profile::CidOnly, 5);
        tapitest::Session s({});
        QVERIFY(s.open(0));
        rig.modem->ring();
        QVERIFY(waitUntil([] { return newestCall() != 0; }));
        QCOMPARE(lineAnswer(newestCall(), nullptr, 0), LINEERR_OPERATIONUNAVAIL);
        QVERIFY(!rig.modem->commands().contains("ATA"));
    }

    void unplugAndReplug() {
        // A ring time-out of 30 seconds means the first call can end only because the modem
        // vanished, not by time-out.
        Rig rig(Profile::Vcid, 30);
        tapitest::Session s({});
        const HLINE line = s.open(0);
        QCOMPARE(lineSetStatusMessages(line, lineStates(), 0), 0);
        rig.modem->callerId({{"NMBR", "0611111111"}, {"NAME", "EERSTE"}});
        rig.modem->ring();
        QVERIFY(waitUntil([] { return ringCounts().size() == 1; }));
        const HCALL first = newestCall();

        // Pulled mid-call: the call ends, the line is out of service.
        rig.modem->vanish();
        QVERIFY(waitUntil([&] { return tapitest::statesOf(first).back() == LINECALLSTATE_IDLE; },
                          5000));
        // Exactly one OUTOFSERVICE and one DISCONNECTED device state are reported for the unplug.
        QVERIFY(waitUntil(
            [] { return countState(LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE) == 1; }));
        QCOMPARE(countState(LINE_LINEDEVSTATE, LINEDEVSTATE_DISCONNECTED), 1);
        lineDeallocateCall(first);

        // Back on another pty behind the same name: initialised again, in service again.
        tapitest::spin(500);
        // The modem comes back behind the same link name. Setup runs again, so ATZ and AT+VCID=1
        // are each seen twice, and the line reports CONNECTED and INSERVICE once.
        QVERIFY(rig.modem->reappear());
        QVERIFY(waitUntil([] { return countState(LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE) == 1; },
                          10000));
        QCOMPARE(countState(LINE_LINEDEVSTATE, LINEDEVSTATE_CONNECTED), 1);
        QCOMPARE(rig.modem->count("ATZ"), 2);
        QCOMPARE(rig.modem->count("AT+VCID=1"), 2);

        rig.modem->callerId({{"NMBR", "0622222222"}, {"NAME", "TWEEDE"}});
        rig.modem->ring();
        // The second call gets a new handle and carries its own caller, not the first one.
        QVERIFY(waitUntil([&] { return newestCall() != first && newestCall() != 0; }));
        QVERIFY(waitUntil([] { return callerInfoCount() == 2; }));
        QCOMPARE(callerOf(newestCall()).number, std::string("0622222222"));
    }

    // The line component asks whether lineInitializeExA is there before it starts its session.
    // The modem is set up once for both: a call right after the session started is offered
    // with its caller, not lost to a second reset.
    void setUpOnceWhenAskedForInitializeExFirst() {
        Rig rig(Profile::Vcid);
        // Loading the library and looking up lineInitializeExA comes before the session starts. An
        // ATZ count of 1 then shows the modem was reset only once.
        HMODULE library = LoadLibraryA("TAPI32.DLL");
        QVERIFY(library);
        QVERIFY(GetProcAddress(library, "lineInitializeExA"));
        tapitest::Session s({});
        QCOMPARE(s.result, 0);
        const HLINE line = s.open(0);
        QVERIFY(line);
        rig.modem->callerId({{"NMBR", "0611111111"}, {"NAME", "EERSTE"}});
        rig.modem->ring();
        QVERIFY(waitUntil([] { return callerInfoCount() == 1; }, 5000));
        QCOMPARE(callerOf(newestCall()).number, std::string("0611111111"));
        QCOMPARE(rig.modem->count("ATZ"), 1);
        // FreeLibrary releases the reference taken by LoadLibraryA and returns nonzero on success.
        QCOMPARE(FreeLibrary(library), BOOL{1});
    }

    void modemAwayAtStartIsListedAndComesIn() {
        // The modem is gone before the session starts, yet it is still listed. Its name falls back
        // to "Modem (ttyEMU0)". It goes out of service, then into service once it reappears, and
        // it rings.
        Rig rig(Profile::Vcid);
        rig.modem->vanish();
        tapitest::Session s({});
        QCOMPARE(s.numDevs, DWORD{1});
        QCOMPARE(QString::fromStdString(capsOf(s.app, 0).name), QStringLiteral("Modem (ttyEMU0)"));
        const HLINE line = s.open(0);
        QCOMPARE(lineSetStatusMessages(line, lineStates(), 0), 0);
        QVERIFY(waitUntil(
            [] { return countState(LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE) == 1; }));
        QVERIFY(rig.modem->reappear());
        QVERIFY(waitUntil([] { return countState(LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE) == 1; },
                          10000));
        rig.modem->ring();
        QVERIFY(waitUntil([] { return ringCounts().size() == 1; }));
    }

    void badModems_data() {
        QTest::addColumn<int>("profile");
        QTest::newRow("never answers") << int(Profile::Silent);
        QTest::newRow("ERROR to all") << int(Profile::ErrorToAll);
    }
    // Starting the session has to finish within 8 seconds even with a modem that is silent or
    // answers ERROR to everything. Such a modem gets the fallback name and no caller ID.
    void badModems() {
        QFETCH(int, profile);
        Rig rig(static_cast<Profile>(profile));
        QElapsedTimer clock;
        clock.start();
        tapitest::Session s({});
        QCOMPARE(s.result, 0);
        QCOMPARE(s.numDevs, DWORD{1});
        QVERIFY(clock.elapsed() < 8000);
        const DeviceCaps caps = capsOf(s.app, 0);
        QCOMPARE(QString::fromStdString(caps.name), QStringLiteral("Modem (ttyEMU0)"));
        QCOMPARE(caps.callerIdFlags, DWORD{LINECALLPARTYID_UNAVAIL});
        const HLINE line = s.open(0);
        QCOMPARE(lineSetStatusMessages(line, lineStates(), 0), 0);
        if (static_cast<Profile>(profile) == Profile::ErrorToAll) {
            // It still rings.
            rig.modem->ring();
            QVERIFY(waitUntil([] { return ringCounts().size() == 1; }));
        } else {
            // Not a word back: the port is opened again and again, the modem asked again.
            QVERIFY(waitUntil([&] { return rig.modem->count("ATZ") >= 2; }, 10000));
            QCOMPARE(rig.modem->count("ATE0"), 0);
        }
    }

    void floodAndLongLines_data() {
        QTest::addColumn<QByteArray>("junk");
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<QByteArray>("name");
        QByteArray flood;
        // A linear congruential generator with a fixed seed supplies the bytes, so every run sends
        // the same 1 MiB. Each step keeps the top byte of x.
        flood.reserve(1 << 20);
        quint32 x = 12345;
        while (flood.size() < (1 << 20)) {
            x = x * 1103515245u + 12345u;
            flood += static_cast<char>(x >> 24);
        }
        QTest::newRow("1 MB of junk")
            << flood << QByteArray("0612345678") << QByteArray("NA DE RUIS");
        // "NMBR = 999" sits past the line cut of this one long line. It is dropped with the excess
        // and never read as a field.
        QTest::newRow("10 KB line") << QByteArray(10 * 1024, 'X') + "NMBR = 999\r\n"
                                    << QByteArray("0612345678") << QByteArray("NA DE RUIS");
        // Its own block, cut to TAPI's limit; the next block does not make it a second caller.
        QTest::newRow("10 KB field") << "NMBR = " + QByteArray(10 * 1024, '5') + "\r\n"
                                     << QByteArray(79, '5') << QByteArray();
    }
    void floodAndLongLines() {
        QFETCH(QByteArray, junk);
        QFETCH(QByteArray, number);
        QFETCH(QByteArray, name);
        // A ring time-out of 2 seconds keeps the call alive through these checks.
        Rig rig(Profile::Vcid, 2);
        tapitest::Session s({});
        const HLINE line = s.open(0);
        QCOMPARE(lineSetStatusMessages(line, lineStates(), 0), 0);
        rig.modem->send(junk + "\r\n");
        rig.modem->callerId({{"NMBR", "0612345678"}, {"NAME", "NA DE RUIS"}});
        rig.modem->ring();
        // A generous wait gives the provider time to read through the whole flood before the ring.
        QVERIFY(waitUntil([] { return ringCounts().size() == 1; }, 20000));
        QVERIFY(waitUntil([] { return callerInfoCount() >= 1; }));
        // The pause lets any late second caller notice or second call arrive before the counts are
        // checked.
        tapitest::spin(300);
        QCOMPARE(callerInfoCount(), 1);
        QCOMPARE(messages(LINE_APPNEWCALL).size(), std::size_t{1});
        const Caller caller = callerOf(newestCall());
        QCOMPARE(QByteArray::fromStdString(caller.number), number);
        QCOMPARE(QByteArray::fromStdString(caller.name), name);
    }
};

QTEST_GUILESS_MAIN(TestModemProvider)
#include "test_modem_provider.moc"
