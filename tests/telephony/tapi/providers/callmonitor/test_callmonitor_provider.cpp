// The provider "callmonitor" through the real telephony layer, against a fake router on
// 127.0.0.1: the configuration, calls from the router's events, bad input, and the connection
// lost, refused and made again.

#include "callmonitor_test_support.h"

#include "telephony/tapi/providers/modem/telephony_config.h"

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace routertest;
using tapitest::messages;
using tapitest::statesOf;
using tapitest::waitUntil;

namespace {

// These are the line device states the tests count; the set is handed to lineSetStatusMessages.
DWORD lineStates() {
    return LINEDEVSTATE_RINGING | LINEDEVSTATE_CONNECTED | LINEDEVSTATE_DISCONNECTED |
           LINEDEVSTATE_INSERVICE | LINEDEVSTATE_OUTOFSERVICE;
}

// For each received message of the given type, p1 holds the state bit, and matches are counted.
int countState(DWORD message, DWORD state) {
    int n = 0;
    for (const auto& r : messages(message))
        if (r.p1 == state)
            ++n;
    return n;
}

// p2 of LINE_APPNEWCALL is the new call's handle. The handles keep the order of receipt, so index
// 0 is the first call offered.
std::vector<HCALL> newCalls() {
    std::vector<HCALL> calls;
    for (const auto& r : messages(LINE_APPNEWCALL))
        calls.push_back(static_cast<HCALL>(r.p2));
    return calls;
}

// Returns the disconnect mode from p2 of the first DISCONNECTED state seen for the call, or 0 if
// none has been seen.
DWORD disconnectModeOf(HCALL call) {
    for (const auto& r : messages(LINE_CALLSTATE))
        if (r.device == call && r.p1 == LINECALLSTATE_DISCONNECTED)
            return static_cast<DWORD>(r.p2);
    return 0;
}

// A call with no recorded states counts as not idle.
bool idle(HCALL call) {
    const auto states = statesOf(call);
    return !states.empty() && states.back() == LINECALLSTATE_IDLE;
}

struct Parties {
    std::string caller, called;
    DWORD callerFlags = 0, calledFlags = 0, origin = 0;
};

// If lineGetCallInfo fails, the Parties come back empty and zero, so the comparisons that follow
// fail instead of reading a bad buffer.
Parties partiesOf(HCALL call) {
    tapitest::Buffer<LINECALLINFO> info;
    Parties p;
    if (lineGetCallInfo(call, info.get()) == 0) {
        p.caller = info.text(info->dwCallerIDSize, info->dwCallerIDOffset);
        p.called = info.text(info->dwCalledIDSize, info->dwCalledIDOffset);
        p.callerFlags = info->dwCallerIDFlags;
        p.calledFlags = info->dwCalledIDFlags;
        p.origin = info->dwOrigin;
    }
    return p;
}

// A session with the router's line open and its state messages on, connected to the router.
struct Open {
    tapitest::Session session{{}};
    HLINE line = 0;
    // Device 0 is the only device a Rig's configuration lists. Status messages are only switched
    // on if the open succeeded.
    explicit Open(Rig& rig) {
        line = session.open(0);
        if (line)
            lineSetStatusMessages(line, lineStates(), 0);
        waitUntil([&] { return rig.router->clients() == 1; }, 5000);
    }
};

struct KeepAlive {
    // -1 marks an option that was not read.
    int on = -1, idle = -1, interval = -1, count = -1;
};

// The keep-alive options of this process's connection to the router on that port, read from the
// socket itself: the descriptor whose peer is 127.0.0.1:port. Empty when there is none.
std::optional<KeepAlive> keepAliveTowards(quint16 port) {
    // getpeername fails on descriptors that are closed, are not sockets or are unconnected, so
    // those are skipped. The first IPv4 peer on the router's port is taken.
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            peer.sin_family != AF_INET || ntohs(peer.sin_port) != port)
            continue;
        KeepAlive k;
        // All four options are ints, so one length serves every getsockopt call.
        socklen_t n = sizeof(int);
        ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &k.on, &n);
        ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &k.idle, &n);
        ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &k.interval, &n);
        ::getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &k.count, &n);
        return k;
    }
    return std::nullopt;
}

} // namespace

class TestCallMonitorProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function: it removes VORBEL_TAPI_SIM from the environment and empties
    // the received messages, so every count starts from zero.
    void init() {
        qunsetenv("VORBEL_TAPI_SIM");
        tapitest::clearReceived();
    }

    // Each router is written as host|port|name. Missing keys default to port 1012 and the name
    // "Router <host>".
    void readsRouterSections_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("routers"); // host|port|name
        QTest::addColumn<int>("problems");
        QTest::newRow("defaults") << QByteArray("[callmonitor.1]\nhost=192.168.178.1\n")
                                  << QStringList{"192.168.178.1|1012|Router 192.168.178.1"} << 0;
        // Routers come out in section-number order, not file order: section 2 is written first but
        // listed second.
        QTest::newRow("all keys, in section order")
            << QByteArray(
                   "[callmonitor.2]\nhost=b\n[callmonitor.1]\nhost=a\nport=2012\nname=Kantoor\n")
            << QStringList{"a|2012|Kantoor", "b|1012|Router b"} << 0;
        QTest::newRow("no host") << QByteArray("[callmonitor.1]\nport=1012\n") << QStringList{}
                                 << 1;
        // 70,000 is over 65,535 and "x" is no number: one problem each, and neither router is
        // kept.
        QTest::newRow("bad port")
            << QByteArray("[callmonitor.1]\nhost=a\nport=70000\n[callmonitor.2]\nhost=b\nport=x\n")
            << QStringList{} << 2;
        QTest::newRow("bad section")
            << QByteArray("[callmonitor.x]\nhost=a\n") << QStringList{} << 1;
        QTest::newRow("beside a modem")
            << QByteArray("[modem.1]\nport=ttyS0\n[callmonitor.1]\nhost=router.lan\n")
            << QStringList{"router.lan|1012|Router router.lan"} << 0;
    }
    void readsRouterSections() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, routers);
        QFETCH(int, problems);
        // The configuration is parsed straight from text, without the file or the environment
        // variable.
        const auto config = tapi::modem::parseTelephonyConfig(text);
        QStringList got;
        for (const auto& r : config.routers)
            got << QStringLiteral("%1|%2|%3").arg(r.host).arg(r.port).arg(r.name);
        QCOMPARE(got, routers);
        QCOMPARE(config.problems.size(), problems);
    }

    void oneLineDeviceThatOnlyWatches() {
        Rig rig("name=Kantoor\n");
        tapitest::Session s({});
        // With USB autodetection off, the router is the only device.
        QCOMPARE(s.numDevs, DWORD{1});
        tapitest::Buffer<LINEDEVCAPS> dev;
        QCOMPARE(lineGetDevCaps(s.app, 0, TAPI_VERSION2_2, 0, dev.get()), 0);
        QCOMPARE(dev.text(dev->dwLineNameSize, dev->dwLineNameOffset), std::string("Kantoor"));
        QCOMPARE(dev->dwMediaModes, DWORD{LINEMEDIAMODE_INTERACTIVEVOICE});
        QCOMPARE(dev->dwNumAddresses, DWORD{1});
        tapitest::Buffer<LINEADDRESSCAPS> address;
        QCOMPARE(lineGetAddressCaps(s.app, 0, 0, TAPI_VERSION2_2, 0, address.get()), 0);
        // Neither answering nor dropping is offered, and the address cannot make calls.
        QCOMPARE(address->dwCallFeatures & (LINECALLFEATURE_ANSWER | LINECALLFEATURE_DROP),
                 DWORD{0});
        QCOMPARE(address->dwAddressFeatures & LINEADDRFEATURE_MAKECALL, DWORD{0});

        const HLINE line = s.open(0);
        QVERIFY(line);
        QVERIFY(waitUntil([&] { return rig.router->clients() == 1; }, 5000));
        HCALL out = 0;
        // Actions are refused with LINEERR_OPERATIONUNAVAIL, yet the router's calls still appear
        // on the line.
        QCOMPARE(lineMakeCall(line, &out, "0201234567", 0, nullptr), LINEERR_OPERATIONUNAVAIL);
        rig.router->send(RingLine(0, "0301234567"));
        QVERIFY(waitUntil([] { return newCalls().size() == 1; }));
        const HCALL call = newCalls().back();
        QCOMPARE(lineAnswer(call, nullptr, 0), LINEERR_OPERATIONUNAVAIL);
        QCOMPARE(lineDrop(call, nullptr, 0), LINEERR_OPERATIONUNAVAIL);
        QCOMPARE(lineHold(call), LINEERR_OPERATIONUNAVAIL);
    }

    // Incoming answered and missed, withheld, and outgoing, all at once on one line, kept apart
    // by connection id.
    void callsFromEvents() {
        Rig rig;
        Open open(rig);
        QVERIFY(open.line);
        // Connection ids 0, 1 and 2 arrive in one send. The own number expected below is the one
        // RingLine puts into its line.
        rig.router->send(RingLine(0, "0301234567") + RingLine(1, "") + CallLine(2, "0612345678"));
        QVERIFY(waitUntil([] { return newCalls().size() == 3; }));
        const auto calls = newCalls();
        const HCALL answered = calls[0], withheld = calls[1], outgoing = calls[2];

        Parties p = partiesOf(answered);
        QCOMPARE(p.caller, std::string("0301234567"));
        QCOMPARE(p.callerFlags, DWORD{LINECALLPARTYID_ADDRESS});
        QCOMPARE(p.called, std::string("0201110000"));
        QCOMPARE(statesOf(answered), (std::vector<DWORD>{LINECALLSTATE_OFFERING}));
        p = partiesOf(withheld);
        QCOMPARE(p.caller, std::string());
        QCOMPARE(p.callerFlags, DWORD{LINECALLPARTYID_BLOCKED});
        p = partiesOf(outgoing);
        QCOMPARE(p.origin, DWORD{LINECALLORIGIN_OUTBOUND});
        QCOMPARE(p.called, std::string("0612345678"));
        QCOMPARE(p.calledFlags, DWORD{LINECALLPARTYID_ADDRESS});
        // A CALL event gives an outgoing call that goes to DIALING and then PROCEEDING.
        QCOMPARE(statesOf(outgoing),
                 (std::vector<DWORD>{LINECALLSTATE_DIALING, LINECALLSTATE_PROCEEDING}));
        // RINGING is reported once per incoming RING and not for the outgoing CALL: two.
        QCOMPARE(countState(LINE_LINEDEVSTATE, LINEDEVSTATE_RINGING), 2);

        // The withheld call ends with no CONNECT and is judged unanswered (NOANSWER); the
        // connected calls end normally.
        rig.router->send(ConnectLine(0, "0301234567") + ConnectLine(2, "0612345678") +
                         DisconnectLine(1, 0) + DisconnectLine(0, 91) + DisconnectLine(2, 30));
        QVERIFY(waitUntil([&] { return idle(answered) && idle(withheld) && idle(outgoing); }));
        QCOMPARE(statesOf(answered),
                 (std::vector<DWORD>{LINECALLSTATE_OFFERING, LINECALLSTATE_CONNECTED,
                                     LINECALLSTATE_DISCONNECTED, LINECALLSTATE_IDLE}));
        QCOMPARE(disconnectModeOf(answered), DWORD{LINEDISCONNECTMODE_NORMAL});
        QCOMPARE(statesOf(withheld),
                 (std::vector<DWORD>{LINECALLSTATE_OFFERING, LINECALLSTATE_DISCONNECTED,
                                     LINECALLSTATE_IDLE}));
        QCOMPARE(disconnectModeOf(withheld), DWORD{LINEDISCONNECTMODE_NOANSWER});
        QCOMPARE(disconnectModeOf(outgoing), DWORD{LINEDISCONNECTMODE_NORMAL});
    }

    // Junk around the events changes nothing about the calls, and the line keeps working.
    void badInput_data() {
        QTest::addColumn<QByteArray>("junk");
        QTest::newRow("missing and extra fields")
            << QByteArray("d;RING;5;030;\nd;RING;5;030;020;SIP0;x;y;\nd;CALL;6;1;\n");
        QTest::newRow("unknown events and ids")
            << QByteArray("d;HANGUP;0;\nd;CONNECT;77;1;030;\nd;DISCONNECT;78;1;\n");
        QTest::newRow("64 KB line") << QByteArray(100'000, '7') + "\n";
        // The explicit length 16 keeps the leading NUL in the junk.
        QTest::newRow("binary") << QByteArray("\x00\xff\x01;RING;\x02\n\r\r\n\x7f\n", 16);
        // Every line has a non-numeric id, so each one is refused.
        QTest::newRow("flood of 10,000 bad lines") << QByteArray("d;RING;x;;;\n").repeated(10'000);
    }
    void badInput() {
        QFETCH(QByteArray, junk);
        Rig rig;
        Open open(rig);
        QVERIFY(open.line);
        // The junk goes before both the RING and the DISCONNECT, so a junk line that made or ended
        // a call would change the count or the idle state. The longer waits allow for the flood
        // row.
        rig.router->send(junk + RingLine(0, "0301234567"));
        QVERIFY(waitUntil([] { return newCalls().size() == 1; }, 10000));
        rig.router->send(junk + DisconnectLine(0, 0));
        QVERIFY(waitUntil([] { return idle(newCalls().back()); }, 10000));
        QCOMPARE(newCalls().size(), std::size_t{1});
    }

    // A flood of RINGs that never end holds no more calls than the line carries, and they all
    // end when the connection drops.
    void floodOfCallsEndsWithTheConnection() {
        Rig rig;
        Open open(rig);
        QVERIFY(open.line);
        QByteArray flood;
        // Ids 0 to 9,999 are all distinct, so each RING asks for a new call.
        for (int i = 0; i < 10'000; ++i)
            flood += RingLine(i, "030");
        rig.router->send(flood);
        // The waits stop at 32 calls. The 300 ms spin then checks that no more arrive.
        QVERIFY(waitUntil([] { return newCalls().size() == 32; }, 20000));
        tapitest::spin(300);
        QCOMPARE(newCalls().size(), std::size_t{32});
        // Dropping the connection must bring every open call to IDLE.
        rig.router->drop();
        QVERIFY(waitUntil(
            [] {
                for (HCALL c : newCalls())
                    if (!idle(c))
                        return false;
                return true;
            },
            10000));
    }

    // Dropped mid-call: the call goes idle, the line out of service; the router back: in service,
    // and the next call comes in.
    void dropAndReturn() {
        Rig rig;
        Open open(rig);
        QVERIFY(open.line);
        rig.router->send(RingLine(0, "0301234567"));
        QVERIFY(waitUntil([] { return newCalls().size() == 1; }));
        const HCALL first = newCalls().back();

        // After refuse() the open call must go idle, and the line must report out of service and
        // disconnected, once each.
        rig.router->refuse();
        QVERIFY(waitUntil([&] { return idle(first); }, 5000));
        QVERIFY(waitUntil(
            [] { return countState(LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE) == 1; }));
        QCOMPARE(countState(LINE_LINEDEVSTATE, LINEDEVSTATE_DISCONNECTED), 1);
        // The late DISCONNECT of a call already ended does nothing.
        tapitest::spin(2500); // at least one refused try
        QVERIFY(rig.router->accept());
        // The 15 s wait leaves room for the provider's retry interval.
        QVERIFY(waitUntil([] { return countState(LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE) == 1; },
                          15000));
        QCOMPARE(countState(LINE_LINEDEVSTATE, LINEDEVSTATE_CONNECTED), 1);
        QVERIFY(waitUntil([&] { return rig.router->clients() == 1; }));
        // Id 0 is used again after reconnecting, and it makes a new call rather than matching the
        // call already ended.
        rig.router->send(DisconnectLine(0, 5) + RingLine(0, "0622222222"));
        QVERIFY(waitUntil([] { return newCalls().size() == 2; }));
        QCOMPARE(partiesOf(newCalls().back()).caller, std::string("0622222222"));
        // The first call stays idle; the late DISCONNECT gave it no new state.
        QCOMPARE(statesOf(first).back(), DWORD{LINECALLSTATE_IDLE});
    }

    // A router that vanishes without closing the connection says nothing, as a router without
    // calls does, so only TCP can tell: the connection probes after 20 s of quiet, every 10 s,
    // and gives up after three unanswered probes: 50 s, within the minute. Waiting that long has
    // no place in a test; the options are read back from the socket, also after a reconnection.
    void keepAliveNoticesAVanishedRouter() {
        Rig rig;
        Open open(rig);
        QVERIFY(open.line);
        // The options are checked twice, on the first connection and on the one made after drop(),
        // so they must be set on each new socket.
        for (int connection = 1; connection <= 2; ++connection) {
            QVERIFY(waitUntil([&] { return keepAliveTowards(rig.router->port()).has_value(); }));
            const KeepAlive k = *keepAliveTowards(rig.router->port());
            QCOMPARE(k.on, 1);
            QCOMPARE(k.idle, 20);
            QCOMPARE(k.interval, 10);
            QCOMPARE(k.count, 3);
            // 20 + 10 * 3 = 50 s.
            QVERIFY(k.idle + k.interval * k.count < 60);
            if (connection == 1) {
                rig.router->drop();
                // A second accepted connection shows the provider has reconnected before the
                // options are read again.
                QVERIFY(waitUntil([&] { return rig.router->connectionsAccepted() == 2; }, 10000));
            }
        }
    }

    // A router that is there but says nothing for a while keeps its connection.
    void stallKeepsTheLine() {
        Rig rig;
        Open open(rig);
        QVERIFY(open.line);
        // While the router is stalled, 1.5 s pass with no call. Afterwards, one new call, still
        // one accepted connection and no out-of-service report show that the quiet did not end the
        // connection.
        rig.router->stall(true);
        rig.router->send(RingLine(0, "0301234567"));
        tapitest::spin(1500);
        QVERIFY(newCalls().empty());
        rig.router->stall(false);
        rig.router->send(RingLine(1, "0301234567"));
        QVERIFY(waitUntil([] { return newCalls().size() == 1; }));
        QCOMPARE(rig.router->connectionsAccepted(), 1);
        QCOMPARE(countState(LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE), 0);
    }

    // Switched off from the start: the line is listed, out of service, with the hint in the log;
    // switched on, it comes in.
    void refusedAtStartSaysWhy() {
        Rig rig;
        rig.router->refuse();
        // The expected warning is registered before the session starts, as it is logged when the
        // first connection is refused.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("call monitor switched off\\? dial #96\\*5\\*"));
        tapitest::Session s({});
        QCOMPARE(s.numDevs, DWORD{1});
        // Gives the first refused attempt time to happen before the line is opened.
        tapitest::spin(500);
        const HLINE line = s.open(0);
        QVERIFY(line);
        QCOMPARE(lineSetStatusMessages(line, lineStates(), 0), 0);
        QVERIFY(waitUntil(
            [] { return countState(LINE_LINEDEVSTATE, LINEDEVSTATE_OUTOFSERVICE) == 1; }));
        tapitest::Buffer<LINEDEVCAPS> dev;
        QCOMPARE(lineGetDevCaps(s.app, 0, TAPI_VERSION2_2, 0, dev.get()), 0);
        // The same hint is carried in the provider info of the device caps.
        QVERIFY(dev.text(dev->dwProviderInfoSize, dev->dwProviderInfoOffset).find("#96*5*") !=
                std::string::npos);
        QVERIFY(rig.router->accept());
        QVERIFY(waitUntil([] { return countState(LINE_LINEDEVSTATE, LINEDEVSTATE_INSERVICE) == 1; },
                          15000));
        QVERIFY(waitUntil([&] { return rig.router->clients() == 1; }));
        rig.router->send(RingLine(3, "0301234567"));
        QVERIFY(waitUntil([] { return newCalls().size() == 1; }));
    }
};

// A QCoreApplication provides the event loop that the provider's socket and the fake router run
// on.
QTEST_GUILESS_MAIN(TestCallMonitorProvider)
#include "test_callmonitor_provider.moc"
