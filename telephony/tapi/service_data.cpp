// Structures the service fills from the devices' capabilities and the calls' data, and the
// synchronous call and line settings.

#include <QDateTime>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "telephony/tapi/call_info_parties.h"
#include "telephony/tapi/service.h"
#include "telephony/tapi/struct_writer.h"

namespace tapi::detail {

namespace {

// The low sixteen bits, reported as the call states of every address and every call. The probe
// loop in getAddressCaps steps through these same sixteen single bits.
constexpr DWORD AllCallStates = 0xFFFF;

// Inclusive range check. getDevCaps and getAddressCaps call it before the caller's buffer is
// checked, so an unsupported version fails even when the buffer is too small.
bool versionInRange(DWORD v) {
    return v >= TAPI_VERSION1_0 && v <= TAPI_VERSION2_2;
}

// Builds a list of device-class names, each followed by its own NUL. "tapi/line" always comes
// first. Each optional class is added only when its DeviceInfo field tests true, and a comm port
// adds two names. Example: a device with a phone and a comm port gives "tapi/line", "tapi/phone",
// "comm" and "comm/datamodem", each ending in NUL. The writer's extra NUL then closes the list.
// These are the same names getId answers.
std::string deviceClasses(const DeviceInfo& info) {
    std::string list("tapi/line");
    list.push_back('\0');
    if (info.phoneId) {
        list += "tapi/phone";
        list.push_back('\0');
    }
    if (info.waveInId) {
        list += "wave/in";
        list.push_back('\0');
    }
    if (info.waveOutId) {
        list += "wave/out";
        list.push_back('\0');
    }
    if (info.commPort) {
        list += "comm";
        list.push_back('\0');
        list += "comm/datamodem";
        list.push_back('\0');
    }
    return list; // the writer adds the final NUL
}

// Descriptors that getId has handed out as comm/datamodem handles. The set has its own mutex
// because closeHandedOutHandle is not a Service member and does not take mutex_.
struct HandedOutFds {
    std::mutex mutex;
    std::set<int> fds;
};

// A function-local static, built on the first call; the language ensures it is built once even
// when first callers race.
HandedOutFds& handedOut() {
    static HandedOutFds h;
    return h;
}

} // namespace

// Starts from DEVSPECIFIC, which is always reported, and adds each feature the provider does not
// lack. getDevCaps and getLineDevStatus both use it, so the two report the same value.
DWORD Service::lineFeatures(const Device& d) const {
    const DeviceInfo& info = d.provider->info();
    DWORD f = LINEFEATURE_DEVSPECIFIC;
    if (!info.lacks(Operation::MakeCall))
        f |= LINEFEATURE_MAKECALL;
    if (!info.lacks(Operation::Forward))
        f |= LINEFEATURE_FORWARD | LINEFEATURE_FORWARDFWD | LINEFEATURE_FORWARDDND;
    // Setting a terminal needs both the operation and at least one terminal to set.
    if (!info.lacks(Operation::SetTerminal) && !info.terminals.empty())
        f |= LINEFEATURE_SETTERMINAL;
    return f;
}

// Same pattern as lineFeatures but starting from zero, so a provider lacking all these operations
// yields 0. getAddressCaps and getAddressStatus share it.
DWORD Service::addressFeatures(const Device& d) const {
    const DeviceInfo& info = d.provider->info();
    DWORD f = 0;
    if (!info.lacks(Operation::MakeCall))
        f |= LINEADDRFEATURE_MAKECALL;
    if (!info.lacks(Operation::Pickup))
        f |= LINEADDRFEATURE_PICKUP | LINEADDRFEATURE_PICKUPDIRECT;
    if (!info.lacks(Operation::Unpark))
        f |= LINEADDRFEATURE_UNPARK;
    if (!info.lacks(Operation::Forward))
        f |= LINEADDRFEATURE_FORWARD | LINEADDRFEATURE_FORWARDFWD | LINEADDRFEATURE_FORWARDDND;
    if (!info.lacks(Operation::SetTerminal) && !info.terminals.empty())
        f |= LINEADDRFEATURE_SETTERMINAL;
    return f;
}

// What the owner may do with the call in its present state; monitors may only watch.
DWORD Service::callFeatures(const Call& c, const AppCall& a) const {
    // An idle call offers nothing, whatever the handle's privilege.
    if (c.state == LINECALLSTATE_IDLE)
        return 0;
    constexpr DWORD watch =
        LINECALLFEATURE_MONITORDIGITS | LINECALLFEATURE_MONITORMEDIA | LINECALLFEATURE_MONITORTONES;
    // Any privilege other than owner returns here with at most the three watch bits, and with none
    // once the call is disconnected.
    if (a.privilege != LINECALLPRIVILEGE_OWNER)
        return c.state == LINECALLSTATE_DISCONNECTED ? 0 : watch;
    constexpr DWORD media = watch | LINECALLFEATURE_GATHERDIGITS | LINECALLFEATURE_GENERATEDIGITS |
                            LINECALLFEATURE_GENERATETONE | LINECALLFEATURE_SETTERMINAL;
    // The related call may be absent. A null lookup gives state 0, which matches neither
    // pending-hold state, so the connected case then adds no completion or swap bits.
    const Call* related = call(c.data.relatedCallId);
    const DWORD relatedState = related ? related->state : 0;
    DWORD f = 0;
    // The switch lists features by state without asking the provider. The loop after it removes
    // whatever the provider lacks, so a new state only needs its full feature set here.
    switch (c.state) {
    case LINECALLSTATE_OFFERING:
        f = LINECALLFEATURE_ACCEPT | LINECALLFEATURE_ANSWER | LINECALLFEATURE_DROP |
            LINECALLFEATURE_REDIRECT | watch;
        break;
    case LINECALLSTATE_ACCEPTED:
        f = LINECALLFEATURE_ANSWER | LINECALLFEATURE_DROP | LINECALLFEATURE_REDIRECT | watch;
        break;
    case LINECALLSTATE_DIALTONE:
    case LINECALLSTATE_DIALING:
        f = LINECALLFEATURE_DIAL | LINECALLFEATURE_DROP | watch;
        break;
    case LINECALLSTATE_PROCEEDING:
    case LINECALLSTATE_RINGBACK:
    case LINECALLSTATE_BUSY:
    case LINECALLSTATE_SPECIALINFO:
        f = LINECALLFEATURE_DROP | watch;
        break;
    case LINECALLSTATE_CONNECTED:
        f = LINECALLFEATURE_DROP | LINECALLFEATURE_HOLD | LINECALLFEATURE_BLINDTRANSFER |
            LINECALLFEATURE_PARK | LINECALLFEATURE_SETUPTRANSFER | LINECALLFEATURE_SETUPCONF |
            LINECALLFEATURE_SETMEDIACONTROL | media;
        // A call that came from a conference cannot start another transfer or conference; it may
        // only prepare an add. Example: a connected conference call whose related call is
        // ONHOLDPENDCONF loses SETUPCONF and SETUPTRANSFER, and gains PREPAREADDCONF, ADDTOCONF
        // and SWAPHOLD.
        if (c.data.origin == LINECALLORIGIN_CONFERENCE)
            f = (f & ~(LINECALLFEATURE_SETUPCONF | LINECALLFEATURE_SETUPTRANSFER)) |
                LINECALLFEATURE_PREPAREADDCONF;
        if (relatedState == LINECALLSTATE_ONHOLDPENDTRANSF)
            f |= LINECALLFEATURE_COMPLETETRANSF | LINECALLFEATURE_SWAPHOLD;
        if (relatedState == LINECALLSTATE_ONHOLDPENDCONF)
            f |= LINECALLFEATURE_ADDTOCONF | LINECALLFEATURE_SWAPHOLD;
        break;
    case LINECALLSTATE_ONHOLD:
        f = LINECALLFEATURE_UNHOLD | LINECALLFEATURE_DROP | watch;
        break;
    case LINECALLSTATE_ONHOLDPENDTRANSF:
        f = LINECALLFEATURE_DROP | LINECALLFEATURE_SWAPHOLD | LINECALLFEATURE_COMPLETETRANSF;
        break;
    case LINECALLSTATE_ONHOLDPENDCONF:
        f = LINECALLFEATURE_DROP | LINECALLFEATURE_SWAPHOLD | LINECALLFEATURE_ADDTOCONF;
        break;
    case LINECALLSTATE_CONFERENCED:
        f = LINECALLFEATURE_REMOVEFROMCONF | LINECALLFEATURE_DROP;
        break;
    default:
        f = LINECALLFEATURE_DROP;
        break;
    }
    // Each pair ties one provider operation to the feature bits it enables; the Answer entry
    // covers both ANSWER and ACCEPT. Example: a connected owner call on a provider lacking Hold
    // and Park loses HOLD and PARK and keeps every other bit.
    const DeviceInfo& info = devices_[c.deviceId].provider->info();
    const std::pair<Operation, DWORD> needs[] = {
        {Operation::Answer, LINECALLFEATURE_ANSWER | LINECALLFEATURE_ACCEPT},
        {Operation::Drop, LINECALLFEATURE_DROP},
        {Operation::Redirect, LINECALLFEATURE_REDIRECT},
        {Operation::Dial, LINECALLFEATURE_DIAL},
        {Operation::Hold, LINECALLFEATURE_HOLD},
        {Operation::Unhold, LINECALLFEATURE_UNHOLD},
        {Operation::BlindTransfer, LINECALLFEATURE_BLINDTRANSFER},
        {Operation::Park, LINECALLFEATURE_PARK},
        {Operation::SetupTransfer, LINECALLFEATURE_SETUPTRANSFER},
        {Operation::CompleteTransfer, LINECALLFEATURE_COMPLETETRANSF},
        {Operation::SwapHold, LINECALLFEATURE_SWAPHOLD},
        {Operation::SetupConference, LINECALLFEATURE_SETUPCONF},
        {Operation::PrepareAddToConference, LINECALLFEATURE_PREPAREADDCONF},
        {Operation::AddToConference, LINECALLFEATURE_ADDTOCONF},
        {Operation::RemoveFromConference, LINECALLFEATURE_REMOVEFROMCONF},
        {Operation::GatherDigits, LINECALLFEATURE_GATHERDIGITS},
        {Operation::GenerateDigits, LINECALLFEATURE_GENERATEDIGITS},
        {Operation::GenerateTone, LINECALLFEATURE_GENERATETONE},
        {Operation::MonitorDigits, LINECALLFEATURE_MONITORDIGITS},
        {Operation::MonitorMedia, LINECALLFEATURE_MONITORMEDIA},
        {Operation::MonitorTones, LINECALLFEATURE_MONITORTONES},
        {Operation::SetTerminal, LINECALLFEATURE_SETTERMINAL},
        {Operation::SetMediaMode, LINECALLFEATURE_SETMEDIACONTROL},
    };
    for (const auto& [op, bits] : needs)
        if (info.lacks(op))
            f &= ~bits;
    // The state may offer SETTERMINAL, but with no terminals it is removed even when the operation
    // exists.
    if (info.terminals.empty())
        f &= ~LINECALLFEATURE_SETTERMINAL;
    return f;
}

// The order is lock, device check, version check, buffer check, then filling. The writer's check
// returns before any field is written. Variable-length data goes through add or addText, and
// finish returns the call's result.
LONG Service::getDevCaps(HLINEAPP app, DWORD deviceId, DWORD apiVersion, LPLINEDEVCAPS caps) {
    std::lock_guard lock(mutex_);
    if (const LONG rc = checkDevice(app, deviceId))
        return rc;
    if (!versionInRange(apiVersion))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    StructWriter<LINEDEVCAPS> w(caps);
    if (const LONG rc = w.check())
        return rc;
    const Device& d = devices_[deviceId];
    const DeviceInfo& info = d.provider->info();
    LINEDEVCAPS& f = w.fixed();
    w.addText(&LINEDEVCAPS::dwProviderInfoSize, &LINEDEVCAPS::dwProviderInfoOffset,
              info.providerInfo);
    w.addText(&LINEDEVCAPS::dwSwitchInfoSize, &LINEDEVCAPS::dwSwitchInfoOffset, info.switchInfo);
    f.dwPermanentLineID = info.permanentLineId;
    w.addText(&LINEDEVCAPS::dwLineNameSize, &LINEDEVCAPS::dwLineNameOffset, info.name);
    f.dwStringFormat = STRINGFORMAT_ASCII;
    f.dwAddressModes = LINEADDRESSMODE_ADDRESSID;
    f.dwNumAddresses = static_cast<DWORD>(info.addresses.size());
    f.dwBearerModes = info.bearerModes;
    // Only devices with the data-modem media mode report a rate.
    f.dwMaxRate = (info.mediaModes & LINEMEDIAMODE_DATAMODEM) ? 56000 : 0;
    // A nonzero reportedMediaModes overrides the modes the device actually uses; zero falls back
    // to mediaModes.
    f.dwMediaModes = info.reportedMediaModes ? info.reportedMediaModes : info.mediaModes;
    // When the provider lacks an operation, its tone and digit fields are not written here.
    if (!info.lacks(Operation::GenerateTone)) {
        f.dwGenerateToneModes = info.generateToneModes;
        f.dwGenerateToneMaxNumFreq = 3;
    }
    if (!info.lacks(Operation::GenerateDigits))
        f.dwGenerateDigitModes = info.generateDigitModes;
    if (!info.lacks(Operation::MonitorTones)) {
        f.dwMonitorToneMaxNumFreq = info.monitorToneMaxNumFreq;
        f.dwMonitorToneMaxNumEntries = info.monitorToneMaxNumEntries;
    }
    if (!info.lacks(Operation::MonitorDigits))
        f.dwMonitorDigitModes = info.monitorDigitModes;
    f.dwGatherDigitsMinTimeout = 10;
    f.dwGatherDigitsMaxTimeout = 3600000;
    f.dwDevCapFlags = LINEDEVCAPFLAGS_CLOSEDROP | LINEDEVCAPFLAGS_DIALBILLING |
                      LINEDEVCAPFLAGS_DIALQUIET | LINEDEVCAPFLAGS_DIALDIALTONE;
    // Only devices with more than one address set MULTIPLEADDR.
    if (info.addresses.size() > 1)
        f.dwDevCapFlags |= LINEDEVCAPFLAGS_MULTIPLEADDR;
    f.dwMaxNumActiveCalls = info.maxActiveCalls;
    f.dwAnswerMode = LINEANSWERMODE_HOLD;
    f.dwRingModes = 1;
    f.dwLineStates = info.lineStates;
    f.MinDialParams = LINEDIALPARAMS{0, 50, 50, 0};
    f.MaxDialParams = LINEDIALPARAMS{10000, 1000, 1000, 60000};
    f.DefaultDialParams = LINEDIALPARAMS{2000, 95, 95, 30000};
    f.dwNumTerminals = static_cast<DWORD>(info.terminals.size());
    // Terminal names are laid out as fixed-width entries: the width is the longest name plus one,
    // and at least 1. Example: "Handset" (7) and "Speaker phone" (13) give a width of 14 and 28
    // bytes of text. Each name is NUL-padded to 14 bytes, because the string starts zero-filled
    // and memcpy copies only the name.
    if (!info.terminals.empty()) {
        std::vector<LINETERMCAPS> termCaps;
        std::size_t entry = 1;
        for (const TerminalInfo& t : info.terminals) {
            termCaps.push_back(t.caps);
            entry = std::max(entry, t.name.size() + 1);
        }
        w.add(&LINEDEVCAPS::dwTerminalCapsSize, &LINEDEVCAPS::dwTerminalCapsOffset, termCaps.data(),
              termCaps.size() * sizeof(LINETERMCAPS));
        std::string text(entry * info.terminals.size(), '\0');
        for (std::size_t i = 0; i < info.terminals.size(); ++i)
            std::memcpy(text.data() + i * entry, info.terminals[i].name.data(),
                        info.terminals[i].name.size());
        f.dwTerminalTextEntrySize = static_cast<DWORD>(entry);
        w.add(&LINEDEVCAPS::dwTerminalTextSize, &LINEDEVCAPS::dwTerminalTextOffset, text.data(),
              text.size());
    }
    w.add(&LINEDEVCAPS::dwDevSpecificSize, &LINEDEVCAPS::dwDevSpecificOffset,
          info.devSpecific.data(), info.devSpecific.size());
    f.dwLineFeatures = lineFeatures(d);
    // Device classes exist only in version 2.0 and later structures, so older callers never get
    // that field written.
    if (apiVersion >= TAPI_VERSION2_0)
        w.addText(&LINEDEVCAPS::dwDeviceClassesSize, &LINEDEVCAPS::dwDeviceClassesOffset,
                  deviceClasses(info));
    return w.finish();
}

// The address id is checked against the provider's address list before the buffer is checked, so
// an invalid id fails even when the buffer is too small.
LONG Service::getAddressCaps(HLINEAPP app, DWORD deviceId, DWORD addressId, DWORD apiVersion,
                             LPLINEADDRESSCAPS caps) {
    std::lock_guard lock(mutex_);
    if (const LONG rc = checkDevice(app, deviceId))
        return rc;
    if (!versionInRange(apiVersion))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    const Device& d = devices_[deviceId];
    const DeviceInfo& info = d.provider->info();
    if (addressId >= info.addresses.size())
        return LINEERR_INVALADDRESSID;
    StructWriter<LINEADDRESSCAPS> w(caps);
    if (const LONG rc = w.check())
        return rc;
    LINEADDRESSCAPS& f = w.fixed();
    f.dwLineDeviceID = deviceId;
    w.addText(&LINEADDRESSCAPS::dwAddressSize, &LINEADDRESSCAPS::dwAddressOffset,
              info.addresses[addressId]);
    f.dwAddressSharing = LINEADDRESSSHARING_PRIVATE;
    f.dwAddressStates = info.addressStates;
    // Every call-info state bit below the top bit is reported except DEVSPECIFIC.
    f.dwCallInfoStates = 0x7FFFFFFF & ~LINECALLINFOSTATE_DEVSPECIFIC;
    // The five party-id kinds all share the provider's one set of caller-id flags.
    f.dwCallerIDFlags = info.callerIdFlags;
    f.dwCalledIDFlags = info.callerIdFlags;
    f.dwConnectedIDFlags = info.callerIdFlags;
    f.dwRedirectionIDFlags = info.callerIdFlags;
    f.dwRedirectingIDFlags = info.callerIdFlags;
    f.dwCallStates = AllCallStates;
    f.dwDialToneModes = LINEDIALTONEMODE_NORMAL | LINEDIALTONEMODE_UNAVAIL;
    f.dwBusyModes = LINEBUSYMODE_STATION | LINEBUSYMODE_UNAVAIL;
    f.dwSpecialInfo = LINESPECIALINFO_NOCIRCUIT | LINESPECIALINFO_REORDER | LINESPECIALINFO_UNAVAIL;
    f.dwDisconnectModes = 0xFFFFF;
    f.dwMaxNumActiveCalls = info.maxActiveCalls;
    // With Hold the on-hold limit equals the active-call limit; without it, zero.
    f.dwMaxNumOnHoldCalls = info.lacks(Operation::Hold) ? 0 : info.maxActiveCalls;
    f.dwMaxNumOnHoldPendingCalls = 1;
    f.dwMaxNumConference = info.lacks(Operation::SetupConference) ? 0 : 8;
    f.dwMaxNumTransConf = info.lacks(Operation::CompleteTransfer) ? 0 : 3;
    f.dwAddrCapFlags = LINEADDRCAPFLAGS_DIALED | LINEADDRCAPFLAGS_PARTIALDIAL |
                       LINEADDRCAPFLAGS_TRANSFERHELD | LINEADDRCAPFLAGS_CONFERENCEHELD |
                       LINEADDRCAPFLAGS_FWDSTATUSVALID;
    f.dwCallFeatures = 0xFFFFFFFF;
    {
        // Everything a call on this address may ever offer.
        Call probe;
        probe.deviceId = deviceId;
        AppCall owner;
        owner.privilege = LINECALLPRIVILEGE_OWNER;
        DWORD all = 0;
        // Tries each of the sixteen single-bit states on an owner probe and ORs the results. The
        // probe's data is default-built, so it has no related call and no conference origin.
        // PREPAREADDCONF, which callFeatures gives only to conference-origin calls, is therefore
        // added separately when the provider supports it.
        for (DWORD s = 1; s <= 0x8000; s <<= 1) {
            probe.state = s;
            all |= callFeatures(probe, owner);
        }
        f.dwCallFeatures =
            all |
            (info.lacks(Operation::PrepareAddToConference) ? 0 : LINECALLFEATURE_PREPAREADDCONF);
    }
    // Without RemoveFromConference, LINEREMOVEFROMCONF_NONE is reported; otherwise any party may
    // be removed.
    f.dwRemoveFromConfCaps = info.lacks(Operation::RemoveFromConference) ? LINEREMOVEFROMCONF_NONE
                                                                         : LINEREMOVEFROMCONF_ANY;
    f.dwRemoveFromConfState = LINECALLSTATE_IDLE;
    f.dwTransferModes = info.lacks(Operation::CompleteTransfer)
                            ? 0
                            : LINETRANSFERMODE_TRANSFER | LINETRANSFERMODE_CONFERENCE;
    f.dwParkModes =
        info.lacks(Operation::Park) ? 0 : LINEPARKMODE_DIRECTED | LINEPARKMODE_NONDIRECTED;
    // The four forward entries match the limit that forward() enforces on incoming lists.
    if (!info.lacks(Operation::Forward)) {
        f.dwForwardModes = LINEFORWARDMODE_UNCOND | LINEFORWARDMODE_BUSY | LINEFORWARDMODE_NOANSW |
                           LINEFORWARDMODE_BUSYNA;
        f.dwMaxForwardEntries = 4;
        f.dwMaxSpecificEntries = 0;
        f.dwMinFwdNumRings = 1;
        f.dwMaxFwdNumRings = 10;
    }
    f.dwAddressFeatures = addressFeatures(d);
    // Version 2.0 fields. CallFeatures2 follows the same CompleteTransfer and Park rules as the
    // version 1 transfer and park modes above.
    if (apiVersion >= TAPI_VERSION2_0) {
        w.addText(&LINEADDRESSCAPS::dwDeviceClassesSize, &LINEADDRESSCAPS::dwDeviceClassesOffset,
                  deviceClasses(info));
        f.dwCallFeatures2 = 0;
        if (!info.lacks(Operation::CompleteTransfer))
            f.dwCallFeatures2 |= LINECALLFEATURE2_TRANSFERNORM | LINECALLFEATURE2_TRANSFERCONF;
        if (!info.lacks(Operation::Park))
            f.dwCallFeatures2 |= LINECALLFEATURE2_PARKDIRECT | LINECALLFEATURE2_PARKNONDIRECT;
        f.dwMaxNoAnswerTimeout = 0;
        f.dwConnectedModes = LINECONNECTEDMODE_ACTIVE | LINECONNECTEDMODE_INACTIVE;
        f.dwOfferingModes = LINEOFFERINGMODE_ACTIVE | LINEOFFERINGMODE_INACTIVE;
        f.dwAvailableMediaModes = info.mediaModes;
    }
    return w.finish();
}

// Reports counts for the whole device, not just the caller's line: every opening of the device and
// every call on it.
LONG Service::getLineDevStatus(HLINE handle, LPLINEDEVSTATUS status) {
    std::lock_guard lock(mutex_);
    const Line* l = line(handle);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    StructWriter<LINEDEVSTATUS> w(status);
    if (const LONG rc = w.check())
        return rc;
    const Device& d = devices_[l->deviceId];
    const DeviceInfo& info = d.provider->info();
    LINEDEVSTATUS& f = w.fixed();
    // The media modes of all openings are ORed together. Handles still in d.lines but missing from
    // lines_ count as opens and add no modes.
    f.dwNumOpens = static_cast<DWORD>(d.lines.size());
    for (HLINE h : d.lines)
        if (const auto it = lines_.find(h); it != lines_.end())
            f.dwOpenMediaModes |= it->second.mediaModes;
    // Each non-idle call falls into one bucket: on hold, pending hold, or active. Conferenced
    // calls count in none.
    for (const auto& [id, c] : calls_) {
        if (c.deviceId != l->deviceId)
            continue;
        if (c.state == LINECALLSTATE_ONHOLD)
            ++f.dwNumOnHoldCalls;
        else if (c.state == LINECALLSTATE_ONHOLDPENDCONF ||
                 c.state == LINECALLSTATE_ONHOLDPENDTRANSF)
            ++f.dwNumOnHoldPendCalls;
        else if (c.state != LINECALLSTATE_IDLE && c.state != LINECALLSTATE_CONFERENCED)
            ++f.dwNumActiveCalls;
    }
    f.dwLineFeatures = lineFeatures(d);
    f.dwRingMode = d.ringMode;
    f.dwSignalLevel = 0xFFFF;
    f.dwBatteryLevel = 0xFFFF;
    f.dwRoamMode = LINEROAMMODE_UNAVAIL;
    f.dwDevStatusFlags = LINEDEVSTATUSFLAGS_INSERVICE;
    if (d.connected)
        f.dwDevStatusFlags |= LINEDEVSTATUSFLAGS_CONNECTED;
    // Terminal modes are written only when the device has any, so with none the field keeps
    // whatever the writer's fixed part holds.
    if (!d.terminalModes.empty())
        w.add(&LINEDEVSTATUS::dwTerminalModesSize, &LINEDEVSTATUS::dwTerminalModesOffset,
              d.terminalModes.data(), d.terminalModes.size() * sizeof(DWORD));
    w.add(&LINEDEVSTATUS::dwDevSpecificSize, &LINEDEVSTATUS::dwDevSpecificOffset,
          info.devSpecific.data(), info.devSpecific.size());
    f.dwAvailableMediaModes = info.mediaModes;
    return w.finish();
}

// Like getLineDevStatus, but limited to calls on one address. Also reports the forwarding that
// forward() stored for that address.
LONG Service::getAddressStatus(HLINE handle, DWORD addressId, LPLINEADDRESSSTATUS status) {
    std::lock_guard lock(mutex_);
    const Line* l = line(handle);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    const Device& d = devices_[l->deviceId];
    if (addressId >= d.provider->info().addresses.size())
        return LINEERR_INVALADDRESSID;
    StructWriter<LINEADDRESSSTATUS> w(status);
    if (const LONG rc = w.check())
        return rc;
    LINEADDRESSSTATUS& f = w.fixed();
    for (const auto& [id, c] : calls_) {
        if (c.deviceId != l->deviceId || c.data.addressId != addressId ||
            c.state == LINECALLSTATE_IDLE)
            continue;
        // Set to 1, not incremented: any non-idle call marks the address as in use, however many
        // there are.
        f.dwNumInUse = 1;
        if (c.state == LINECALLSTATE_ONHOLD)
            ++f.dwNumOnHoldCalls;
        else if (c.state == LINECALLSTATE_ONHOLDPENDCONF ||
                 c.state == LINECALLSTATE_ONHOLDPENDTRANSF)
            ++f.dwNumOnHoldPendCalls;
        else if (c.state != LINECALLSTATE_CONFERENCED)
            ++f.dwNumActiveCalls;
    }
    f.dwAddressFeatures = addressFeatures(d);
    // Entries stored by forward() keep their callers, destinations and entries vectors in step, so
    // index i is valid in all three.
    if (const auto fw = d.forwards.find(addressId); fw != d.forwards.end()) {
        f.dwNumRingsNoAnswer = fw->second.numRings;
        f.dwForwardNumEntries = static_cast<DWORD>(fw->second.entries.size());
        // Entries first, their texts after them; offsets count from the structure's start.
        std::vector<LINEFORWARD> entries = fw->second.entries;
        const DWORD entryBytes = static_cast<DWORD>(entries.size() * sizeof(LINEFORWARD));
        // Reserves room for the entries first so they sit before their texts. The bytes written
        // here are overwritten below once the offsets are known.
        const DWORD at = w.append(entries.data(), entryBytes);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string& caller = fw->second.callers[i];
            const std::string& dest = fw->second.destinations[i];
            entries[i].dwCallerAddressSize = 0;
            entries[i].dwCallerAddressOffset = 0;
            entries[i].dwDestAddressSize = 0;
            entries[i].dwDestAddressOffset = 0;
            // An empty text is written as size 0 and offset 0. So is a text the writer returns
            // offset 0 for.
            if (!caller.empty())
                if (const DWORD o = w.appendText(caller)) {
                    entries[i].dwCallerAddressSize = static_cast<DWORD>(caller.size() + 1);
                    entries[i].dwCallerAddressOffset = o;
                }
            if (!dest.empty())
                if (const DWORD o = w.appendText(dest)) {
                    entries[i].dwDestAddressSize = static_cast<DWORD>(dest.size() + 1);
                    entries[i].dwDestAddressOffset = o;
                }
        }
        // An offset of 0 from append means the entries were not placed, so the forward fields stay
        // unset. The patched entries are copied only over the space reserved for them.
        if (at != 0) {
            std::memcpy(reinterpret_cast<std::byte*>(status) + at, entries.data(), entryBytes);
            f.dwForwardSize = entryBytes;
            f.dwForwardOffset = at;
        }
    }
    if (!d.terminalModes.empty())
        w.add(&LINEADDRESSSTATUS::dwTerminalModesSize, &LINEADDRESSSTATUS::dwTerminalModesOffset,
              d.terminalModes.data(), d.terminalModes.size() * sizeof(DWORD));
    return w.finish();
}

// Resolves the device from whichever of line, address or call the select names. It then answers
// one device class, trimmed and case-folded, as either a binary DWORD or a text.
LONG Service::getId(HLINE lineHandle, DWORD addressId, HCALL callHandle, DWORD select,
                    LPVARSTRING id, LPCSTR deviceClass) {
    std::lock_guard lock(mutex_);
    DWORD deviceId = 0;
    if (select == LINECALLSELECT_LINE || select == LINECALLSELECT_ADDRESS) {
        const Line* l = line(lineHandle);
        if (!l)
            return LINEERR_INVALLINEHANDLE;
        deviceId = l->deviceId;
        if (select == LINECALLSELECT_ADDRESS &&
            addressId >= devices_[deviceId].provider->info().addresses.size())
            return LINEERR_INVALADDRESSID;
    } else if (select == LINECALLSELECT_CALL) {
        const AppCall* a = appCall(callHandle);
        if (!a)
            return LINEERR_INVALCALLHANDLE;
        // The call behind a valid app-call handle is dereferenced without a null check.
        deviceId = call(a->callId)->deviceId;
    } else {
        return LINEERR_INVALCALLSELECT;
    }
    // The pointer is checked only after the handles, so an invalid handle is reported first.
    if (!deviceClass)
        return LINEERR_INVALPOINTER;
    StructWriter<VARSTRING> w(id);
    if (const LONG rc = w.check())
        return rc;
    const DeviceInfo& info = devices_[deviceId].provider->info();
    // Example: " TAPI/Line " becomes "tapi/line" and matches the first class.
    const QString cls = QString::fromLatin1(deviceClass).trimmed().toLower();
    VARSTRING& f = w.fixed();
    // An empty optional means the device has no id in that class. Otherwise the 4-byte value is
    // written in binary form.
    const auto number = [&](std::optional<DWORD> value) -> LONG {
        if (!value)
            return LINEERR_INVALDEVICECLASS;
        f.dwStringFormat = STRINGFORMAT_BINARY;
        const DWORD v = *value;
        w.add(&VARSTRING::dwStringSize, &VARSTRING::dwStringOffset, &v, sizeof v);
        return w.finish();
    };
    if (cls == QLatin1String("tapi/line"))
        return number(deviceId);
    if (cls == QLatin1String("tapi/phone"))
        return number(info.phoneId);
    if (cls == QLatin1String("wave/in"))
        return number(info.waveInId);
    if (cls == QLatin1String("wave/out"))
        return number(info.waveOutId);
    // Plain comm answers with the device name as text, and only when a comm port is present.
    if (cls == QLatin1String("comm")) {
        if (!info.commPort)
            return LINEERR_INVALDEVICECLASS;
        f.dwStringFormat = STRINGFORMAT_ASCII;
        w.addText(&VARSTRING::dwStringSize, &VARSTRING::dwStringOffset, info.name);
        return w.finish();
    }
    if (cls == QLatin1String("comm/datamodem")) {
        if (!info.commPort)
            return LINEERR_INVALDEVICECLASS;
        // The handle is opened only when it fits, so a too-small buffer leaks nothing.
        const std::size_t size = sizeof(HANDLE) + info.name.size() + 1;
        // A buffer too small for the handle and name only reports the size it needs. Example: with
        // an 8-byte HANDLE and the name "Modem", size is 8 + 5 + 1 = 14.
        if (id->dwTotalSize < sizeof(VARSTRING) + size) {
            w.count(size);
            return w.finish();
        }
        // The handle is a descriptor on /dev/null, recorded in the handed-out set before it is
        // returned. The data holds the handle, then the name and a NUL.
        const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return LINEERR_RESOURCEUNAVAIL;
        {
            std::lock_guard handlesLock(handedOut().mutex);
            handedOut().fds.insert(fd);
        }
        std::string data(size, '\0');
        // The descriptor travels in the HANDLE by way of intptr_t; closeHandedOutHandle reverses
        // the same cast.
        const auto handle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
        std::memcpy(data.data(), &handle, sizeof handle);
        std::memcpy(data.data() + sizeof handle, info.name.data(), info.name.size());
        f.dwStringFormat = STRINGFORMAT_BINARY;
        w.add(&VARSTRING::dwStringSize, &VARSTRING::dwStringOffset, data.data(), data.size());
        return w.finish();
    }
    return LINEERR_INVALDEVICECLASS;
}

// Closes a handle only if getId handed it out. The lock covers only the set, and close runs after
// it is released. Closing the same handle twice returns false the second time, because the first
// call already erased it.
bool closeHandedOutHandle(HANDLE handle) {
    const auto fd = static_cast<int>(reinterpret_cast<intptr_t>(handle));
    {
        std::lock_guard lock(handedOut().mutex);
        if (!handedOut().fds.erase(fd))
            return false; // never close what the layer did not hand out
    }
    // False also when close itself fails; the handle has already left the set by then.
    return ::close(fd) == 0;
}

// Gives the caller's line monitor handles for non-idle calls it has no handle to yet. The calls
// can be limited to one address.
LONG Service::getNewCalls(HLINE handle, DWORD addressId, DWORD select, LPLINECALLLIST list) {
    std::lock_guard lock(mutex_);
    Line* l = line(handle);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    if (select != LINECALLSELECT_LINE && select != LINECALLSELECT_ADDRESS)
        return LINEERR_INVALCALLSELECT;
    if (select == LINECALLSELECT_ADDRESS &&
        addressId >= devices_[l->deviceId].provider->info().addresses.size())
        return LINEERR_INVALADDRESSID;
    StructWriter<LINECALLLIST> w(list);
    if (const LONG rc = w.check())
        return rc;
    std::vector<DWORD> fresh;
    // A call counts as new when none of its handles belongs to this line; handles held by other
    // lines do not matter.
    for (DWORD id : deviceCalls(l->deviceId)) {
        const Call& c = calls_.at(id);
        if (c.state == LINECALLSTATE_IDLE ||
            (select == LINECALLSELECT_ADDRESS && c.data.addressId != addressId))
            continue;
        const bool known = std::any_of(c.handles.begin(), c.handles.end(),
                                       [&](HCALL h) { return appCalls_.at(h).line == handle; });
        if (!known)
            fresh.push_back(id);
    }
    // Handles are made only when the list can carry them all: a too-small buffer must not
    // leave the caller with handles it never learns of.
    if (list->dwTotalSize < sizeof(LINECALLLIST) + fresh.size() * sizeof(HCALL)) {
        w.count(fresh.size() * sizeof(HCALL));
        return w.finish();
    }
    std::vector<HCALL> handles;
    // Reached only when the buffer fits every handle. Each new handle has monitor privilege and is
    // marked announced.
    for (DWORD id : fresh) {
        Call& c = calls_.at(id);
        const HCALL h = addHandle(c, *l, LINECALLPRIVILEGE_MONITOR);
        appCalls_.at(h).announced = true;
        handles.push_back(h);
    }
    w.fixed().dwCallsNumEntries = static_cast<DWORD>(handles.size());
    w.add(&LINECALLLIST::dwCallsSize, &LINECALLLIST::dwCallsOffset, handles.data(),
          handles.size() * sizeof(HCALL));
    return w.finish();
}

// Copies the call's data and party texts into the caller's LINECALLINFO. Texts that do not fit are
// left to the writer's size accounting.
LONG Service::getCallInfo(HCALL handle, LPLINECALLINFO info) {
    std::lock_guard lock(mutex_);
    const AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    StructWriter<LINECALLINFO> w(info);
    if (const LONG rc = w.check())
        return rc;
    const Call& c = *call(a->callId);
    const Line* l = line(a->line);
    LINECALLINFO& f = w.fixed();
    f.hLine = a->line;
    f.dwLineDeviceID = c.deviceId;
    f.dwAddressID = c.data.addressId;
    f.dwBearerMode = c.data.bearerMode;
    f.dwMediaMode = c.data.mediaMode;
    f.dwCallID = c.callId;
    f.dwRelatedCallID = c.data.relatedCallId;
    f.dwCallParamFlags = c.data.callParamFlags;
    f.dwCallStates = AllCallStates;
    f.dwMonitorDigitModes = a->monitorDigitModes;
    f.dwMonitorMediaModes = a->monitorMediaModes;
    f.DialParams = LINEDIALPARAMS{2000, 95, 95, 30000};
    f.dwOrigin = c.data.origin;
    f.dwReason = c.data.reason;
    // Every handle on the call is either an owner or counted as a monitor.
    for (HCALL h : c.handles) {
        if (appCalls_.at(h).privilege == LINECALLPRIVILEGE_OWNER)
            ++f.dwNumOwners;
        else
            ++f.dwNumMonitors;
    }
    f.dwTrunk = 0xFFFFFFFF;
    // The static_assert makes the party table and PartyCount agree at compile time. Each index p
    // therefore maps one party's flags, number and name to their LINECALLINFO fields.
    static_assert(CallInfoParties.size() == PartyCount);
    for (std::size_t p = 0; p < PartyCount; ++p) {
        const PartyData& party = c.data.parties[p];
        const CallInfoPartyFields& at = CallInfoParties[p];
        f.*at.flags = party.flags;
        w.addText(at.numberSize, at.numberOffset, party.number);
        w.addText(at.nameSize, at.nameOffset, party.name);
    }
    // The app name is written only when the handle's line and its session both still exist.
    if (l) {
        const auto s = sessions_.find(l->session);
        if (s != sessions_.end())
            w.addText(&LINECALLINFO::dwAppNameSize, &LINECALLINFO::dwAppNameOffset,
                      s->second.appName);
    }
    w.addText(&LINECALLINFO::dwDisplayableAddressSize, &LINECALLINFO::dwDisplayableAddressOffset,
              c.data.displayableAddress);
    w.addText(&LINECALLINFO::dwCalledPartySize, &LINECALLINFO::dwCalledPartyOffset,
              c.data.calledParty);
    w.addText(&LINECALLINFO::dwCommentSize, &LINECALLINFO::dwCommentOffset, c.data.comment);
    const Device& d = devices_[c.deviceId];
    if (!d.terminalModes.empty())
        w.add(&LINECALLINFO::dwTerminalModesSize, &LINECALLINFO::dwTerminalModesOffset,
              d.terminalModes.data(), d.terminalModes.size() * sizeof(DWORD));
    return w.finish();
}

// The features reported are callFeatures for this handle's privilege, so owners and monitors of
// one call see different values.
LONG Service::getCallStatus(HCALL handle, LPLINECALLSTATUS status) {
    std::lock_guard lock(mutex_);
    const AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    StructWriter<LINECALLSTATUS> w(status);
    if (const LONG rc = w.check())
        return rc;
    const Call& c = *call(a->callId);
    LINECALLSTATUS& f = w.fixed();
    f.dwCallState = c.state;
    f.dwCallStateMode = c.stateMode;
    f.dwCallPrivilege = a->privilege;
    f.dwCallFeatures = callFeatures(c, *a);
    f.dwCallFeatures2 = 0;
    // The version 2.0 bits follow the version 1 features already computed. Transfer modes come
    // with COMPLETETRANSF and park modes with PARK.
    if (f.dwCallFeatures & LINECALLFEATURE_COMPLETETRANSF)
        f.dwCallFeatures2 |= LINECALLFEATURE2_TRANSFERNORM | LINECALLFEATURE2_TRANSFERCONF;
    if (f.dwCallFeatures & LINECALLFEATURE_PARK)
        f.dwCallFeatures2 |= LINECALLFEATURE2_PARKDIRECT | LINECALLFEATURE2_PARKNONDIRECT;
    // stateTime is milliseconds since the epoch; Qt converts it to local time by default.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(c.stateTime);
    f.tStateEntryTime.wYear = static_cast<WORD>(t.date().year());
    f.tStateEntryTime.wMonth = static_cast<WORD>(t.date().month());
    // Qt numbers days 1 for Monday to 7 for Sunday. The % 7 maps Sunday to 0 and leaves Monday to
    // Saturday as 1 to 6.
    f.tStateEntryTime.wDayOfWeek = static_cast<WORD>(t.date().dayOfWeek() % 7);
    f.tStateEntryTime.wDay = static_cast<WORD>(t.date().day());
    f.tStateEntryTime.wHour = static_cast<WORD>(t.time().hour());
    f.tStateEntryTime.wMinute = static_cast<WORD>(t.time().minute());
    f.tStateEntryTime.wSecond = static_cast<WORD>(t.time().second());
    f.tStateEntryTime.wMilliseconds = static_cast<WORD>(t.time().msec());
    return w.finish();
}

// Checks run in order: handle, privilege value, provider support. Asking for the privilege already
// held returns 0 and sends no notice.
LONG Service::setCallPrivilege(HCALL handle, DWORD privilege) {
    std::lock_guard lock(mutex_);
    AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    if (privilege != LINECALLPRIVILEGE_MONITOR && privilege != LINECALLPRIVILEGE_OWNER)
        return LINEERR_INVALCALLPRIVILEGE;
    Call& c = *call(a->callId);
    if (devices_[c.deviceId].provider->info().lacks(Operation::SetCallPrivilege))
        return LINEERR_OPERATIONUNAVAIL;
    if (a->privilege == privilege)
        return 0;
    // Becoming owner raises the owner count and changes the monitors; becoming monitor lowers it.
    // updateCall is passed no data change, so it only sends these flags.
    const DWORD change = privilege == LINECALLPRIVILEGE_OWNER
                             ? LINECALLINFOSTATE_NUMOWNERINCR | LINECALLINFOSTATE_NUMMONITORS
                             : LINECALLINFOSTATE_NUMOWNERDECR | LINECALLINFOSTATE_NUMMONITORS;
    a->privilege = privilege;
    updateCall(c.callId, change, nullptr);
    return 0;
}

LONG Service::setMediaMode(HCALL handle, DWORD mediaModes) {
    std::lock_guard lock(mutex_);
    AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    Call& c = *call(a->callId);
    const DeviceInfo& info = devices_[c.deviceId].provider->info();
    if (info.lacks(Operation::SetMediaMode))
        return LINEERR_OPERATIONUNAVAIL;
    // Rejects zero, any value with the lowest bit set, and any bit the device lacks other than
    // UNKNOWN, which is always allowed.
    if (mediaModes == 0 || (mediaModes & 1) ||
        (mediaModes & ~LINEMEDIAMODE_UNKNOWN & ~info.mediaModes) != 0)
        return LINEERR_INVALMEDIAMODE;
    // An unchanged mode returns success and sends no notice.
    if (c.data.mediaMode == mediaModes)
        return 0;
    updateCall(c.callId, LINECALLINFOSTATE_MEDIAMODE,
               [mediaModes](CallData& d) { d.mediaMode = mediaModes; });
    return 0;
}

// Gives owner privilege on the call to another application's line. The caller's own handle and
// privilege are left as they are.
LONG Service::handoff(HCALL handle, LPCSTR fileName, DWORD mediaMode) {
    std::lock_guard lock(mutex_);
    AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    if (a->privilege != LINECALLPRIVILEGE_OWNER)
        return LINEERR_NOTOWNER;
    Call& c = *call(a->callId);
    const Device& d = devices_[c.deviceId];
    if (d.provider->info().lacks(Operation::Handoff))
        return LINEERR_OPERATIONUNAVAIL;
    // A non-empty file name selects the line by application name. Otherwise mediaMode must be
    // exactly one bit the device supports. Example: 6 & 5 = 4, so 6 is rejected; 4 & 3 = 0, so 4
    // is accepted.
    const bool byName = fileName && *fileName;
    if (!byName && (mediaMode == 0 || (mediaMode & (mediaMode - 1)) != 0 ||
                    (mediaMode & ~d.provider->info().mediaModes) != 0))
        return LINEERR_INVALMEDIAMODE;
    // The most recently opened line that fits takes the call.
    Line* target = nullptr;
    for (auto it = d.lines.rbegin(); it != d.lines.rend(); ++it) {
        Line* l = line(*it);
        // Lines without owner privilege can never be a target.
        if (!l || !(l->privileges & LINECALLPRIVILEGE_OWNER))
            continue;
        // Name matching is an exact, case-sensitive compare with the session's appName.
        const bool fits = byName ? sessions_.at(l->session).appName == fileName
                                 : (l->mediaModes & mediaMode) != 0;
        if (fits) {
            target = l;
            break;
        }
    }
    if (!target)
        return LINEERR_TARGETNOTFOUND;
    // The first fitting line in the search is taken. If it belongs to the caller's own session,
    // the handoff fails instead of trying the next line.
    if (target->session == a->session)
        return LINEERR_TARGETSELF;
    // A handle the target line already has is reused and raised to owner, so a line never holds
    // two handles for one call.
    HCALL existing = 0;
    for (HCALL h : c.handles)
        if (appCalls_.at(h).line == target->handle)
            existing = h;
    if (existing == 0) {
        existing = addHandle(c, *target, LINECALLPRIVILEGE_OWNER);
        // Only version 2.0 lines and later are told of a new handle through LINE_APPNEWCALL.
        if (target->apiVersion >= TAPI_VERSION2_0)
            postToLine(*target, LINE_APPNEWCALL, c.data.addressId, existing,
                       LINECALLPRIVILEGE_OWNER);
    } else {
        appCalls_.at(existing).privilege = LINECALLPRIVILEGE_OWNER;
    }
    AppCall& t = appCalls_.at(existing);
    // Every target, new or existing, gets the current state with owner privilege, and is then
    // marked announced.
    postToCall(t, LINE_CALLSTATE, c.state, c.stateMode, LINECALLPRIVILEGE_OWNER);
    t.announced = true;
    return 0;
}

// Validates and copies the forward list, submits a Forward request, then records the entries per
// address. An empty or null list clears forwarding.
LONG Service::forward(HLINE handle, DWORD allAddresses, DWORD addressId,
                      const LINEFORWARDLIST* list, DWORD numRings, LPHCALL consultCall) {
    std::lock_guard lock(mutex_);
    Line* l = line(handle);
    if (!l)
        return LINEERR_INVALLINEHANDLE;
    Device& d = devices_[l->deviceId];
    const DeviceInfo& info = d.provider->info();
    if (!allAddresses && addressId >= info.addresses.size())
        return LINEERR_INVALADDRESSID;
    if (!consultCall)
        return LINEERR_INVALPOINTER;
    AddressForward fw;
    fw.numRings = numRings;
    if (list) {
        // The header needs 8 bytes, dwTotalSize plus dwNumEntries, and room for every entry. The
        // 64-bit product cannot overflow for any dwNumEntries.
        if (list->dwTotalSize < 8 ||
            (list->dwNumEntries > 0 &&
             list->dwTotalSize <
                 8 + static_cast<uint64_t>(list->dwNumEntries) * sizeof(LINEFORWARD)))
            return LINEERR_INVALPARAM;
        // Four entries at most, matching dwMaxForwardEntries in getAddressCaps.
        if (list->dwNumEntries > 4)
            return LINEERR_INVALPARAM;
        const auto* base = reinterpret_cast<const char*>(list);
        // A zero size is an empty text. Otherwise the text must lie past the header and inside
        // dwTotalSize, and it ends at the first NUL within size. Example: size 6 at offset 56
        // holding "1234" and two NULs gives "1234".
        const auto text = [&](DWORD size, DWORD offset, std::string& out) {
            if (size == 0)
                return true;
            if (static_cast<uint64_t>(offset) + size > list->dwTotalSize || offset < 8)
                return false;
            out.assign(base + offset, strnlen(base + offset, size));
            return true;
        };
        for (DWORD i = 0; i < list->dwNumEntries; ++i) {
            const LINEFORWARD& e = list->ForwardList[i];
            // Each entry names exactly one forward mode, by the same single-bit test as handoff.
            if (e.dwForwardMode == 0 || (e.dwForwardMode & (e.dwForwardMode - 1)) != 0)
                return LINEERR_INVALPARAM;
            std::string caller, dest;
            if (!text(e.dwCallerAddressSize, e.dwCallerAddressOffset, caller) ||
                !text(e.dwDestAddressSize, e.dwDestAddressOffset, dest))
                return LINEERR_INVALPARAM;
            // A destination is required; a caller address may be empty.
            if (dest.empty())
                return LINEERR_INVALADDRESS;
            fw.entries.push_back(e);
            fw.callers.push_back(caller);
            fw.destinations.push_back(dest);
        }
    }
    Request r;
    r.op = Operation::Forward;
    r.addressId = allAddresses ? 0 : addressId;
    r.flag = allAddresses != 0;
    const LONG rc = submit(l->deviceId, r, l->session, handle, nullptr, nullptr);
    // The stored forwarding changes only when submit returns a positive value. For all addresses,
    // every address of the device gets the same copy.
    if (rc > 0) {
        *consultCall = 0; // no consultation call is needed to forward here
        for (DWORD a = 0; a < info.addresses.size(); ++a) {
            if (!allAddresses && a != addressId)
                continue;
            if (fw.entries.empty())
                d.forwards.erase(a);
            else
                d.forwards[a] = fw;
        }
    }
    return rc;
}

// Selects a call, line or address, checks the terminal and modes, submits the request, and then
// records the enabled modes per terminal on the device.
LONG Service::setTerminal(HLINE lineHandle, DWORD addressId, HCALL callHandle, DWORD select,
                          DWORD modes, DWORD terminalId, DWORD enable) {
    std::lock_guard lock(mutex_);
    Request r;
    r.op = Operation::SetTerminal;
    r.mode = select;
    r.count = modes;
    r.flag = enable != 0;
    DWORD deviceId = 0;
    HLINEAPP s = 0;
    HLINE l = 0;
    if (select == LINECALLSELECT_CALL) {
        AppCall* a = appCall(callHandle);
        if (!a)
            return LINEERR_INVALCALLHANDLE;
        r.callId = a->callId;
        deviceId = call(a->callId)->deviceId;
        s = a->session;
        l = a->line;
    } else if (select == LINECALLSELECT_LINE || select == LINECALLSELECT_ADDRESS) {
        Line* ln = line(lineHandle);
        if (!ln)
            return LINEERR_INVALLINEHANDLE;
        deviceId = ln->deviceId;
        s = ln->session;
        l = lineHandle;
        if (select == LINECALLSELECT_ADDRESS &&
            addressId >= devices_[deviceId].provider->info().addresses.size())
            return LINEERR_INVALADDRESSID;
        r.addressId = addressId;
    } else {
        return LINEERR_INVALCALLSELECT;
    }
    Device& d = devices_[deviceId];
    const DeviceInfo& info = d.provider->info();
    // The terminal is checked only after the selection resolves a device, so a bad handle is
    // reported before a bad terminal id.
    if (terminalId >= info.terminals.size())
        return LINEERR_INVALTERMINALID;
    // Every requested mode must be one the terminal's caps allow.
    if (modes == 0 || (modes & ~info.terminals[terminalId].caps.dwTermModes) != 0)
        return LINEERR_INVALTERMINALMODE;
    const LONG rc = submit(deviceId, r, s, l, nullptr, nullptr);
    // After a positive submit, enable ORs the modes in and disable clears them. Example: 4 enabled
    // with 3 becomes 7; 7 disabled with 1 becomes 6.
    if (rc > 0) {
        if (enable)
            d.terminalModes[terminalId] |= modes;
        else
            d.terminalModes[terminalId] &= ~modes;
    }
    return rc;
}

} // namespace tapi::detail
