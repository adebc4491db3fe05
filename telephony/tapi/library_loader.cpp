// The run-time look-up that stands for loading the telephony library and finding its
// functions by name.

#include <QByteArray>

#include <atomic>
#include <cstring>
#include <mutex>

#include "telephony/tapi/service.h"
#include "telephony/tapi/tapi_functions.h"

namespace tapi::detail {
// Declared here so the table below can point lineInitializeExA at it.
LONG initializeExA(LPHLINEAPP app, HINSTANCE instance, LINECALLBACK callback, LPCSTR appName,
                   LPDWORD numDevs, LPDWORD apiVersion, LPLINEINITIALIZEEXPARAMS params);
}

namespace {

// A module handle is the address of this marker; the load count keeps FreeLibrary honest.
char telephonyModule;
// Successful loads minus successful frees; GetProcAddress answers only while it is positive.
std::atomic<int> loadCount{0};

struct Symbol {
    const char* name;
    FARPROC address;
};

// Turns any function pointer into a FARPROC. The caller must cast it back to the right type before
// calling, as InitializeSession does with PFN_lineInitializeExA.
template <class F> FARPROC symbol(F f) {
    return reinterpret_cast<FARPROC>(f);
}

// Searched linearly by exact, case-sensitive name; an unknown name finds nothing.
const Symbol Symbols[] = {
    {"lineInitializeExA", symbol(&tapi::detail::initializeExA)},
    {"lineInitialize", symbol(&lineInitialize)},
    {"lineShutdown", symbol(&lineShutdown)},
    {"lineNegotiateAPIVersion", symbol(&lineNegotiateAPIVersion)},
    {"lineNegotiateExtVersion", symbol(&lineNegotiateExtVersion)},
    {"lineGetDevCaps", symbol(&lineGetDevCaps)},
    {"lineGetAddressCaps", symbol(&lineGetAddressCaps)},
    {"lineGetLineDevStatus", symbol(&lineGetLineDevStatus)},
    {"lineGetAddressStatus", symbol(&lineGetAddressStatus)},
    {"lineGetID", symbol(&lineGetID)},
    {"lineOpen", symbol(&lineOpen)},
    {"lineClose", symbol(&lineClose)},
    {"lineSetStatusMessages", symbol(&lineSetStatusMessages)},
    {"lineGetNewCalls", symbol(&lineGetNewCalls)},
    {"lineDeallocateCall", symbol(&lineDeallocateCall)},
    {"lineConfigDialog", symbol(&lineConfigDialog)},
    {"lineTranslateDialog", symbol(&lineTranslateDialog)},
    {"lineTranslateAddress", symbol(&lineTranslateAddress)},
    {"lineGetCallInfo", symbol(&lineGetCallInfo)},
    {"lineGetCallStatus", symbol(&lineGetCallStatus)},
    {"lineSetCallPrivilege", symbol(&lineSetCallPrivilege)},
    {"lineSetMediaMode", symbol(&lineSetMediaMode)},
    {"lineHandoff", symbol(&lineHandoff)},
    {"lineMakeCall", symbol(&lineMakeCall)},
    {"lineDial", symbol(&lineDial)},
    {"lineAnswer", symbol(&lineAnswer)},
    {"lineDrop", symbol(&lineDrop)},
    {"lineHold", symbol(&lineHold)},
    {"lineUnhold", symbol(&lineUnhold)},
    {"lineRedirect", symbol(&lineRedirect)},
    {"lineBlindTransfer", symbol(&lineBlindTransfer)},
    {"linePark", symbol(&linePark)},
    {"lineUnpark", symbol(&lineUnpark)},
    {"linePickup", symbol(&linePickup)},
    {"lineSetupTransfer", symbol(&lineSetupTransfer)},
    {"lineCompleteTransfer", symbol(&lineCompleteTransfer)},
    {"lineSwapHold", symbol(&lineSwapHold)},
    {"lineSetupConference", symbol(&lineSetupConference)},
    {"linePrepareAddToConference", symbol(&linePrepareAddToConference)},
    {"lineAddToConference", symbol(&lineAddToConference)},
    {"lineRemoveFromConference", symbol(&lineRemoveFromConference)},
    {"lineForward", symbol(&lineForward)},
    {"lineSetTerminal", symbol(&lineSetTerminal)},
    {"lineGatherDigits", symbol(&lineGatherDigits)},
    {"lineMonitorDigits", symbol(&lineMonitorDigits)},
    {"lineMonitorMedia", symbol(&lineMonitorMedia)},
    {"lineMonitorTones", symbol(&lineMonitorTones)},
    {"lineGenerateDigits", symbol(&lineGenerateDigits)},
    {"lineGenerateTone", symbol(&lineGenerateTone)},
};

} // namespace

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName)
        return nullptr;
    // Spaces are trimmed and case is ignored, so " tapi32.dll " matches, while a name with a path
    // does not.
    const QByteArray name = QByteArray(lpLibFileName).trimmed().toUpper();
    if (name != "TAPI32.DLL" && name != "TAPI32")
        return nullptr;
    // Each successful load returns the same marker and adds one to the count.
    ++loadCount;
    return &telephonyModule;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    // Once there have been as many FreeLibrary calls as loads, every lookup fails, even with the
    // right handle.
    if (hModule != &telephonyModule || loadCount.load() <= 0 || !lpProcName)
        return nullptr;
    if (std::strcmp(lpProcName, "lineInitializeExA") == 0) {
        // Hidden when the service does not offer it, which sends InitializeSession to
        // lineInitialize.
        if (!tapi::detail::Service::instance().offersInitializeEx())
            return nullptr;
    }
    for (const Symbol& s : Symbols)
        if (std::strcmp(s.name, lpProcName) == 0)
            return s.address;
    return nullptr;
}

BOOL FreeLibrary(HMODULE hLibModule) {
    // Any handle other than the marker fails without changing the count.
    if (hLibModule != &telephonyModule)
        return 0;
    int count = loadCount.load();
    // compare_exchange_weak reloads count when it fails, so the loop retries until it takes one
    // off or sees 0, and the count never drops below zero. From a count of 1 the call returns 1; a
    // further call finds 0 and returns 0.
    while (count > 0 && !loadCount.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? 1 : 0;
}
