// vorbel-tapi-trace SCENARIO [DEVICE]: opens a line device of the scenario as owner and monitor
// and prints every message the layer delivers, one line each, until the scenario has played.
// vorbel-tapi-trace --live [DEVICE] [--seconds N]: the same for a device of the registered
// providers as configured (a modem, say), until SIGINT or SIGTERM or for N seconds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "telephony/tapi/tapi.h"
#include "telephony/tapi/tapisim.h"

namespace {

// Traces the telephony messages of one line device. main parses the arguments and, unless --live
// is given, names the scenario to the simulator through VORBEL_TAPI_SIM. It then starts a session
// with callback as the message handler, picks the device by number or name, and opens it as owner
// and monitor with its line and address state messages enabled. callback prints each message with
// its elapsed time and records the latest message time and any close in the shared Trace. A 50 ms
// Qt timer reads that state and the signal flag to decide when to quit, and main then closes the
// line and session.
constexpr const char* MessageNames[] = {
    "LINE_ADDRESSSTATE",  "LINE_CALLINFO",     "LINE_CALLSTATE",
    "LINE_CLOSE",         "LINE_DEVSPECIFIC",  "LINE_DEVSPECIFICFEATURE",
    "LINE_GATHERDIGITS",  "LINE_GENERATE",     "LINE_LINEDEVSTATE",
    "LINE_MONITORDIGITS", "LINE_MONITORMEDIA", "LINE_MONITORTONE",
    "LINE_REPLY",         "LINE_REQUEST",      "PHONE_BUTTON",
    "PHONE_CLOSE",        "PHONE_DEVSPECIFIC", "PHONE_REPLY",
    "PHONE_STATE",        "LINE_CREATE",       "PHONE_CREATE",
    "LINE_AGENTSPECIFIC", "LINE_AGENTSTATUS",  "LINE_APPNEWCALL",
    "LINE_PROXYREQUEST",  "LINE_REMOVE",       "PHONE_REMOVE"};

// Entry i names bit i as bitNames reads it; callback passes 16, the number of entries here.
constexpr const char* CallStateNames[] = {
    "IDLE",           "OFFERING",         "ACCEPTED",     "DIALTONE",   "DIALING", "RINGBACK",
    "BUSY",           "SPECIALINFO",      "CONNECTED",    "PROCEEDING", "ONHOLD",  "CONFERENCED",
    "ONHOLDPENDCONF", "ONHOLDPENDTRANSF", "DISCONNECTED", "UNKNOWN"};

// Entry i names bit i as bitNames reads it; callback passes 25, the number of entries here.
constexpr const char* DevStateNames[] = {
    "OTHER",      "RINGING",      "CONNECTED",       "DISCONNECTED", "MSGWAITON",
    "MSGWAITOFF", "INSERVICE",    "OUTOFSERVICE",    "MAINTENANCE",  "OPEN",
    "CLOSE",      "NUMCALLS",     "NUMCOMPLETIONS",  "TERMINALS",    "ROAMMODE",
    "BATTERY",    "SIGNAL",       "DEVSPECIFIC",     "REINIT",       "LOCK",
    "CAPSCHANGE", "CONFIGCHANGE", "TRANSLATECHANGE", "COMPLCANCEL",  "REMOVED"};

// Joins prefix and name for each set bit among the low count bits, in bit order, with '|' between
// them. For example, 0x5 with the call-state table gives
// "LINECALLSTATE_IDLE|LINECALLSTATE_ACCEPTED". Bits at or above count are ignored, so a value with
// none of them set gives an empty string.
std::string bitNames(DWORD value, const char* const* names, int count, const char* prefix) {
    std::string out;
    for (int i = 0; i < count; ++i)
        if (value & (DWORD{1} << i)) {
            if (!out.empty())
                out += '|';
            out += prefix;
            out += names[i];
        }
    return out;
}

// Shared by callback and the poll timer in main. lastMessage holds the elapsed milliseconds at the
// latest message, and closed records a LINE_CLOSE so that main skips lineClose.
struct Trace {
    QElapsedTimer clock;
    qint64 lastMessage = 0;
    bool closed = false;
};

Trace trace;
// Written only by the SIGINT and SIGTERM handlers and read by the poll timer; volatile
// sig_atomic_t is the type a signal handler may write.
volatile std::sig_atomic_t stopRequested = 0;

// Returns at most size bytes from offset, cut at the first NUL. A zero size, or a range that runs
// past the buffer, gives an empty string instead of a read out of bounds. The sum is computed in
// size_t.
std::string text(const std::vector<char>& buffer, DWORD size, DWORD offset) {
    if (size == 0 || static_cast<std::size_t>(offset) + size > buffer.size())
        return {};
    return std::string(buffer.data() + offset, strnlen(buffer.data() + offset, size));
}

// Starts with 4096 bytes beyond the structure. When the layer reports a dwNeededSize larger than
// dwTotalSize, it grows the buffer to that size and asks again, up to 8 times. It returns an empty
// string if the call fails or the data never fits.
std::string callerOf(HCALL call) {
    std::vector<char> buffer(sizeof(LINECALLINFO) + 4096);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Derived again on each attempt because resize may move the buffer; dwTotalSize must then
        // describe the new size.
        auto* info = reinterpret_cast<LINECALLINFO*>(buffer.data());
        info->dwTotalSize = static_cast<DWORD>(buffer.size());
        if (lineGetCallInfo(call, info) != 0)
            return {};
        if (info->dwNeededSize <= info->dwTotalSize) {
            char flags[16];
            // Eight hex digits and the terminating NUL fit in 16 bytes.
            std::snprintf(flags, sizeof flags, "%08X", info->dwCallerIDFlags);
            return std::string(" caller='") +
                   text(buffer, info->dwCallerIDSize, info->dwCallerIDOffset) + "' name='" +
                   text(buffer, info->dwCallerIDNameSize, info->dwCallerIDNameOffset) +
                   "' flags=" + flags;
        }
        buffer.resize(info->dwNeededSize);
    }
    return {};
}

void callback(DWORD hDevice, DWORD message, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3) {
    trace.lastMessage = trace.clock.elapsed();
    const char* name = message < std::size(MessageNames) ? MessageNames[message] : "???";
    std::string decoded;
    if (message == LINE_CALLSTATE)
        decoded = bitNames(static_cast<DWORD>(p1), CallStateNames, 16, "LINECALLSTATE_");
    else if (message == LINE_LINEDEVSTATE)
        decoded = bitNames(static_cast<DWORD>(p1), DevStateNames, 25, "LINEDEVSTATE_");
    else if (message == LINE_CALLINFO && (p1 & LINECALLINFOSTATE_CALLERID))
        decoded = callerOf(hDevice);
    else if (message == LINE_APPNEWCALL)
        decoded = callerOf(static_cast<HCALL>(p2));
    else if (message == LINE_MONITORDIGITS)
        decoded = std::string("digit '") + static_cast<char>(p1) + "'";
    // Columns: milliseconds since start, message name, device handle, the three parameters in hex,
    // then the decoded text.
    std::printf("%6lld %-20s %08X %08X %08X %08X %s\n", static_cast<long long>(trace.lastMessage),
                name, hDevice, static_cast<DWORD>(p1), static_cast<DWORD>(p2),
                static_cast<DWORD>(p3), decoded.c_str());
    // Flushed per message so that piped output appears as the messages arrive.
    std::fflush(stdout);
    // Only a state of exactly IDLE deallocates the call, releasing the handle the owner privilege
    // gave this program.
    if (message == LINE_CALLSTATE && p1 == LINECALLSTATE_IDLE)
        lineDeallocateCall(hDevice);
    // The layer has closed the line, so the poll timer quits and main skips lineClose.
    if (message == LINE_CLOSE)
        trace.closed = true;
}

// Adds the code in hex only when it is nonzero; the result becomes exit status 1.
int fail(const char* what, LONG code = 0) {
    if (code != 0)
        std::fprintf(stderr, "vorbel-tapi-trace: %s (error %08X)\n", what,
                     static_cast<DWORD>(code));
    else
        std::fprintf(stderr, "vorbel-tapi-trace: %s\n", what);
    return 1;
}

// Exit status 2 marks bad arguments.
int usage() {
    std::fprintf(stderr, "usage: vorbel-tapi-trace SCENARIO [DEVICE]\n"
                         "       vorbel-tapi-trace --live [DEVICE] [--seconds N]\n"
                         "  SCENARIO  a simulator scenario (JSON)\n"
                         "  --live    the devices of the registered providers as configured\n"
                         "            (the simulator only when VORBEL_TAPI_SIM is set)\n"
                         "  DEVICE    device number or name (default 0)\n"
                         "  --seconds stop after N seconds (default: at SIGINT or SIGTERM)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool live = false;
    long seconds = 0;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help")
            return usage();
        if (a == "--live") {
            live = true;
        } else if (a == "--seconds") {
            char* end = nullptr;
            // A trailing --seconds with no value yields 0 and is rejected. end points at the first
            // unparsed character, so "5s" is rejected too.
            seconds = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : 0;
            if (seconds <= 0 || !end || *end != '\0')
                return usage();
        } else {
            args.push_back(a);
        }
    }
    // Live mode takes at most a device. Scenario mode needs the scenario plus an optional device
    // and rejects --seconds. For example, "--live 3 --seconds 10" leaves args as {"3"}.
    if (live ? args.size() > 1 : (args.empty() || args.size() > 2 || seconds != 0))
        return usage();
    if (!live)
        qputenv("VORBEL_TAPI_SIM", args[0].c_str());
    QCoreApplication app(argc, argv);
    trace.clock.start();

    // lineInitializeExA is looked up at run time; if it is absent, the older lineInitialize is
    // used without the hidden-window option.
    HMODULE module = LoadLibraryA("TAPI32.DLL");
    auto initializeEx = reinterpret_cast<PFN_lineInitializeExA>(
        module ? GetProcAddress(module, "lineInitializeExA") : nullptr);
    HLINEAPP session = 0;
    DWORD numDevs = 0;
    LONG rc = 0;
    if (initializeEx) {
        DWORD version = TAPI_VERSION2_2;
        LINEINITIALIZEEXPARAMS params{};
        params.dwTotalSize = sizeof params;
        params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
        rc = initializeEx(&session, nullptr, &callback, "vorbel-tapi-trace", &numDevs, &version,
                          &params);
    } else {
        std::printf("# lineInitializeExA not offered; using lineInitialize\n");
        rc = lineInitialize(&session, nullptr, &callback, "vorbel-tapi-trace", &numDevs);
    }
    if (rc != 0) {
        const std::string why = tapiLastErrorText();
        return fail(why.empty() ? "cannot initialise the telephony session" : why.c_str(), rc);
    }

    // The device: a number, or the name of a device.
    DWORD device = 0;
    // In live mode the device is args[0]; with a scenario it is args[1]. Either way it defaults to
    // "0".
    const std::size_t deviceArg = live ? 0 : 1;
    const std::string wanted = args.size() > deviceArg ? args[deviceArg] : "0";
    // A string of digits only selects by number; anything else is compared with the line name.
    bool numeric = !wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos;
    std::vector<char> caps(sizeof(LINEDEVCAPS) + 4096);
    DWORD version = 0;
    bool found = false;
    for (DWORD i = 0; i < numDevs && !found; ++i) {
        LINEEXTENSIONID ext{};
        // Devices whose version negotiation fails are skipped, so naming one ends in "no such
        // device".
        if (lineNegotiateAPIVersion(session, i, TAPI_VERSION1_4, TAPI_VERSION2_2, &version, &ext))
            continue;
        auto* dc = reinterpret_cast<LINEDEVCAPS*>(caps.data());
        dc->dwTotalSize = static_cast<DWORD>(caps.size());
        if (lineGetDevCaps(session, i, version, 0, dc) != 0)
            continue;
        const std::string name = text(caps, dc->dwLineNameSize, dc->dwLineNameOffset);
        if (numeric ? std::to_string(i) == wanted : name == wanted) {
            device = i;
            found = true;
        }
    }
    if (!found) {
        lineShutdown(session);
        return fail(numDevs == 0 ? (live ? "no line devices (no modem configured or found)"
                                         : "the scenario has no line devices")
                                 : "no such device (or its version negotiation fails)");
    }
    // The loop stops at the match, so caps still holds the chosen device's capabilities.
    const auto* dc = reinterpret_cast<LINEDEVCAPS*>(caps.data());
    std::printf("# device %u '%s', %u address(es), media modes %08X\n", device,
                text(caps, dc->dwLineNameSize, dc->dwLineNameOffset).c_str(), dc->dwNumAddresses,
                dc->dwMediaModes);
    std::fflush(stdout); // a live trace may run for long: its header shows at once
    const DWORD lineStates = dc->dwLineStates;
    HLINE line = 0;
    rc = lineOpen(session, device, &line, version, 0, 0,
                  LINECALLPRIVILEGE_OWNER | LINECALLPRIVILEGE_MONITOR, dc->dwMediaModes, nullptr);
    if (rc != 0) {
        lineShutdown(session);
        return fail("cannot open the device", rc);
    }
    // Enables every line state the device reports. The second call repeats those states and adds
    // the states of address 0, if that address's caps can be read.
    lineSetStatusMessages(line, lineStates, 0);
    std::vector<char> acaps(sizeof(LINEADDRESSCAPS) + 4096);
    auto* ac = reinterpret_cast<LINEADDRESSCAPS*>(acaps.data());
    ac->dwTotalSize = static_cast<DWORD>(acaps.size());
    if (lineGetAddressCaps(session, device, 0, version, 0, ac) == 0)
        lineSetStatusMessages(line, lineStates, ac->dwAddressStates);

    // A scenario is done once its timeline has played and the messages have stopped for a
    // moment; a live trace when it is told to stop or its time is up.
    for (int sig : {SIGINT, SIGTERM})
        std::signal(sig, [](int) { stopRequested = 1; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // Milliseconds since the last message arrived.
        const qint64 quiet = trace.clock.elapsed() - trace.lastMessage;
        if (trace.closed || stopRequested)
            app.quit();
        else if (live && seconds > 0 && trace.clock.elapsed() >= seconds * 1000)
            app.quit();
        else if (!live && tapisim::timelineFinished(device) && quiet > 300)
            app.quit();
    });
    poll.start(50);
    app.exec();
    // Skipped when LINE_CLOSE already arrived, because the layer has closed the line.
    if (!trace.closed)
        lineClose(line);
    lineShutdown(session);
    if (module)
        FreeLibrary(module);
    return 0;
}
