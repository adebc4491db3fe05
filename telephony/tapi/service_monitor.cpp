// Digit gathering, digit/media/tone monitoring and digit/tone generation on calls.

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "telephony/tapi/service.h"

namespace tapi::detail {

namespace {

constexpr DWORD DefaultToneDuration = 200; // ms, when the caller gives 0

// Pulse mode accepts only decimal digits, while DTMF mode also accepts A to D in either case, '*'
// and '#'; '!' and ',' pass in both modes. For example, "12,#" passes for DTMF but fails for pulse
// because of '#'. An empty string passes.
bool validDigits(const char* digits, DWORD mode) {
    const char* allowed = mode == LINEDIGITMODE_PULSE ? "0123456789" : "0123456789ABCDabcd*#";
    for (const char* p = digits; *p; ++p)
        if (!std::strchr(allowed, *p) && *p != '!' && *p != ',')
            return false;
    return true;
}

} // namespace

// Clearing the buffer marks the gather as not running, and bumping the generation makes any
// pending time-out lambda see a stale generation and do nothing. The reason is then reported to
// the application as LINE_GATHERDIGITS.
void Service::finishGather(AppCall& a, DWORD reason) {
    a.gather.buffer = nullptr;
    ++a.gather.generation;
    postToCall(a, LINE_GATHERDIGITS, reason, 0, tickCount());
}

// This is the shared prologue of the request methods. Checks run in this order: handle, owner
// privilege when asked for, then whether the device's provider lacks the operation. A bad handle
// therefore reports INVALCALLHANDLE before any privilege error. parts is written only on success,
// and the caller must already hold mutex_.
LONG Service::callFor(HCALL handle, Operation op, bool ownerOnly, CallParts& parts) {
    AppCall* a = appCall(handle);
    if (!a)
        return LINEERR_INVALCALLHANDLE;
    if (ownerOnly && a->privilege != LINECALLPRIVILEGE_OWNER)
        return LINEERR_NOTOWNER;
    Call* c = call(a->callId);
    Device& d = devices_[c->deviceId];
    if (d.provider->info().lacks(op))
        return LINEERR_OPERATIONUNAVAIL;
    parts = {a, c, &d, &d.provider->info()};
    return 0;
}

// Returns at once when nothing is running, so callers may call it unconditionally. Otherwise the
// generation bump voids the pending completion timer before CANCEL is posted.
void Service::cancelGenerating(AppCall& a) {
    if (!a.generating)
        return;
    a.generating = false;
    ++a.generateGeneration;
    postToCall(a, LINE_GENERATE, LINEGENERATETERM_CANCEL, 0, tickCount());
}

// Marks generation as running and, when the device has a clock, schedules a DONE report after
// time. Without a clock the call stays generating until cancelled. The lambda captures the handle
// rather than the AppCall and looks it up again under the lock, so a call gone before the timer
// fires is skipped.
void Service::generateFor(HCALL handle, AppCall& a, Device& d, std::chrono::milliseconds time) {
    a.generating = true;
    const unsigned generation = ++a.generateGeneration;
    if (!d.clock)
        return;
    QTimer::singleShot(time, d.clock.get(), [this, handle, generation] {
        std::lock_guard timerLock(mutex_);
        AppCall* ac = appCall(handle);
        if (ac && ac->generating && ac->generateGeneration == generation) {
            ac->generating = false;
            postToCall(*ac, LINE_GENERATE, LINEGENERATETERM_DONE, 0, tickCount());
        }
    });
}

LONG Service::gatherDigits(HCALL handle, DWORD modes, LPSTR digits, DWORD numDigits,
                           LPCSTR terminators, DWORD firstTimeout, DWORD interTimeout) {
    std::lock_guard lock(mutex_);
    CallParts p;
    if (const LONG rc = callFor(handle, Operation::GatherDigits, true, p))
        return rc;
    AppCall* a = p.app;
    const Call& c = *p.call;
    Device& d = *p.device;
    const DeviceInfo& info = *p.info;
    if (!digits) { // cancels a running gather
        if (a->gather.buffer)
            finishGather(*a, LINEGATHERTERM_CANCEL);
        return 0;
    }
    // Modes must be nonzero, hold only the pulse and DTMF bits, and be bits the device can
    // monitor. For example, PULSE|DTMF is accepted only if the device monitors both.
    if (modes == 0 || (modes & ~(LINEDIGITMODE_PULSE | LINEDIGITMODE_DTMF)) != 0 ||
        (modes & ~info.monitorDigitModes) != 0)
        return LINEERR_INVALDIGITMODE;
    if (numDigits == 0)
        return LINEERR_INVALPARAM;
    if (c.state == LINECALLSTATE_IDLE || c.state == LINECALLSTATE_DISCONNECTED)
        return LINEERR_INVALCALLSTATE;
    // A new gather replaces a running one, which first receives CANCEL.
    if (a->gather.buffer)
        finishGather(*a, LINEGATHERTERM_CANCEL);
    Gather& g = a->gather;
    g.buffer = digits;
    g.size = numDigits;
    g.filled = 0;
    g.modes = modes;
    // A null terminator list is stored as empty, so the terminator lookup in digitReceived never
    // matches.
    g.terminators = terminators ? terminators : "";
    g.firstTimeout = firstTimeout;
    g.interTimeout = interTimeout;
    // The timer keeps this generation; any digit, cancel or new gather bumps it and voids the
    // timer. A firstTimeout of 0 schedules no time-out.
    const unsigned generation = ++g.generation;
    if (firstTimeout != 0 && d.clock)
        QTimer::singleShot(std::chrono::milliseconds(firstTimeout), d.clock.get(),
                           [this, handle, generation] {
                               std::lock_guard timerLock(mutex_);
                               AppCall* ac = appCall(handle);
                               if (ac && ac->gather.buffer && ac->gather.generation == generation)
                                   finishGather(*ac, LINEGATHERTERM_FIRSTTIMEOUT);
                           });
    return 0;
}

LONG Service::monitorDigits(HCALL handle, DWORD modes) {
    std::lock_guard lock(mutex_);
    CallParts p;
    if (const LONG rc = callFor(handle, Operation::MonitorDigits, false, p))
        return rc;
    AppCall* a = p.app;
    const Call& c = *p.call;
    const DeviceInfo& info = *p.info;
    // Zero modes passes this check and turns monitoring off. Unlike gathering, no owner privilege
    // is needed and disconnected calls are allowed.
    if ((modes & ~info.monitorDigitModes) != 0)
        return LINEERR_INVALDIGITMODE;
    if (c.state == LINECALLSTATE_IDLE)
        return LINEERR_INVALCALLSTATE;
    a->monitorDigitModes = modes;
    return 0;
}

LONG Service::monitorMedia(HCALL handle, DWORD modes) {
    std::lock_guard lock(mutex_);
    CallParts p;
    if (const LONG rc = callFor(handle, Operation::MonitorMedia, false, p))
        return rc;
    AppCall* a = p.app;
    const Call& c = *p.call;
    const DeviceInfo& info = *p.info;
    // Every set bit other than LINEMEDIAMODE_UNKNOWN must be a media mode the device lists, so
    // UNKNOWN is accepted even when the device does not list it.
    if ((modes & 1) || (modes & ~LINEMEDIAMODE_UNKNOWN & ~info.mediaModes) != 0)
        return LINEERR_INVALMEDIAMODE;
    if (c.state == LINECALLSTATE_IDLE)
        return LINEERR_INVALCALLSTATE;
    a->monitorMediaModes = modes;
    return 0;
}

LONG Service::monitorTones(HCALL handle, const LINEMONITORTONE* tones, DWORD count) {
    std::lock_guard lock(mutex_);
    CallParts p;
    if (const LONG rc = callFor(handle, Operation::MonitorTones, false, p))
        return rc;
    AppCall* a = p.app;
    const Call& c = *p.call;
    const DeviceInfo& info = *p.info;
    if (c.state == LINECALLSTATE_IDLE)
        return LINEERR_INVALCALLSTATE;
    // A null or empty list clears the monitored tones; this happens only after the idle-state
    // check.
    if (!tones || count == 0) {
        a->tones.clear();
        return 0;
    }
    if (count > info.monitorToneMaxNumEntries)
        return LINEERR_INVALTONELIST;
    for (DWORD i = 0; i < count; ++i) {
        const LINEMONITORTONE& t = tones[i];
        // Counts the nonzero frequencies; a tone of {440, 480, 0} counts 2.
        const DWORD freqs =
            DWORD{t.dwFrequency1 != 0} + DWORD{t.dwFrequency2 != 0} + DWORD{t.dwFrequency3 != 0};
        if (freqs > info.monitorToneMaxNumFreq)
            return LINEERR_INVALTONE;
    }
    // Copies the entries, so the caller's array need not outlive this call.
    a->tones.assign(tones, tones + count);
    return 0;
}

LONG Service::generateDigits(HCALL handle, DWORD mode, LPCSTR digits, DWORD duration) {
    std::lock_guard lock(mutex_);
    CallParts p;
    if (const LONG rc = callFor(handle, Operation::GenerateDigits, true, p))
        return rc;
    AppCall* a = p.app;
    const Call& c = *p.call;
    Device& d = *p.device;
    const DeviceInfo& info = *p.info;
    cancelGenerating(*a); // a new request, or none, ends the running one
    if (!digits)
        return 0;
    // Mode must be exactly DTMF or PULSE, and the device must be able to generate it.
    if ((mode != LINEDIGITMODE_DTMF && mode != LINEDIGITMODE_PULSE) ||
        (mode & info.generateDigitModes) == 0)
        return LINEERR_INVALDIGITMODE;
    if (!validDigits(digits, mode))
        return LINEERR_INVALDIGITS;
    if (c.state == LINECALLSTATE_IDLE || c.state == LINECALLSTATE_DISCONNECTED)
        return LINEERR_INVALCALLSTATE;
    // Time is the digit count times duration capped at 1000 ms. For "123" with duration 5000 that
    // is 3 × 1000 = 3000 ms; a duration of 0 gives 0 ms, so DONE follows on the clock's next turn.
    generateFor(handle, *a, d,
                std::chrono::milliseconds(std::strlen(digits) * std::min<DWORD>(duration, 1000)));
    return 0;
}

LONG Service::generateTone(HCALL handle, DWORD mode, DWORD duration, DWORD numTones,
                           const LINEGENERATETONE* tones) {
    std::lock_guard lock(mutex_);
    CallParts p;
    if (const LONG rc = callFor(handle, Operation::GenerateTone, true, p))
        return rc;
    AppCall* a = p.app;
    const Call& c = *p.call;
    Device& d = *p.device;
    const DeviceInfo& info = *p.info;
    cancelGenerating(*a);
    if (mode == 0)
        return 0; // LINETONEMODE 0 only cancels
    // mode & (mode - 1) is nonzero when more than one bit is set; for example, 6 & 5 = 4, so mode
    // 6 is rejected.
    if ((mode & (mode - 1)) != 0 || (mode & info.generateToneModes) == 0)
        return LINEERR_INVALTONEMODE;
    // Custom mode needs one to three tone entries; other modes ignore tones.
    if (mode == LINETONEMODE_CUSTOM && (!tones || numTones == 0 || numTones > 3))
        return LINEERR_INVALTONE;
    if (c.state == LINECALLSTATE_IDLE || c.state == LINECALLSTATE_DISCONNECTED)
        return LINEERR_INVALCALLSTATE;
    // For example, duration 0 gives 200 ms, and 900000 is capped to 600000 ms.
    const DWORD ms = duration == 0 ? DefaultToneDuration : std::min<DWORD>(duration, 600000);
    generateFor(handle, *a, d, std::chrono::milliseconds(ms));
    return 0;
}

void Service::digitReceived(DWORD callId, char digit, DWORD digitMode) {
    std::lock_guard lock(mutex_);
    Call* c = call(callId);
    if (!c)
        return;
    Device& d = devices_[c->deviceId];
    const std::vector<HCALL> handles = c->handles;
    for (HCALL h : handles) {
        AppCall& a = appCalls_.at(h);
        // The monitor event carries the digit as an unsigned character value in the first
        // parameter and its mode in the second.
        if (a.monitorDigitModes & digitMode)
            postToCall(a, LINE_MONITORDIGITS, static_cast<unsigned char>(digit), digitMode,
                       tickCount());
        // For DTMF digits, a second message flagged DTMFEND follows the digit message when the
        // handle asked for it.
        if (digitMode == LINEDIGITMODE_DTMF && (a.monitorDigitModes & LINEDIGITMODE_DTMFEND))
            postToCall(a, LINE_MONITORDIGITS, static_cast<unsigned char>(digit),
                       LINEDIGITMODE_DTMFEND, tickCount());
        Gather& g = a.gather;
        // Only a running gather whose modes include this digit's mode collects it.
        if (!g.buffer || !(g.modes & digitMode))
            continue;
        // filled stays below size on entry, because the gather finishes as soon as filled reaches
        // size. A terminating digit is stored and counted too.
        g.buffer[g.filled++] = digit;
        // The terminator check comes first: if the last free slot receives a terminator, the
        // reason is TERMDIGIT rather than BUFFERFULL.
        if (g.terminators.find(digit) != std::string::npos) {
            finishGather(a, LINEGATHERTERM_TERMDIGIT);
        } else if (g.filled >= g.size) {
            finishGather(a, LINEGATHERTERM_BUFFERFULL);
        } else if (g.interTimeout != 0 && d.clock) {
            // Each digit restarts the inter-digit timer; bumping the generation voids both the
            // first-digit timer and the previous inter-digit timer.
            const unsigned generation = ++g.generation;
            QTimer::singleShot(
                std::chrono::milliseconds(g.interTimeout), d.clock.get(), [this, h, generation] {
                    std::lock_guard timerLock(mutex_);
                    AppCall* ac = appCall(h);
                    if (ac && ac->gather.buffer && ac->gather.generation == generation)
                        finishGather(*ac, LINEGATHERTERM_INTERTIMEOUT);
                });
        } else {
            ++g.generation; // a digit cancels the first-digit time-out
        }
    }
}

void Service::toneDetected(DWORD callId, DWORD f1, DWORD f2, DWORD f3) {
    std::lock_guard lock(mutex_);
    Call* c = call(callId);
    if (!c)
        return;
    // Heard and wanted frequencies are compared as sorted triples, so order does not matter but
    // zero slots must match. Heard {480, 440, 0} sorts to {0, 440, 480} and matches a monitored
    // {440, 480, 0}. Each matching entry posts its own dwAppSpecific, so duplicate entries post
    // more than once.
    DWORD heard[3] = {f1, f2, f3};
    std::sort(std::begin(heard), std::end(heard));
    for (HCALL h : c->handles) {
        AppCall& a = appCalls_.at(h);
        for (const LINEMONITORTONE& t : a.tones) {
            DWORD wanted[3] = {t.dwFrequency1, t.dwFrequency2, t.dwFrequency3};
            std::sort(std::begin(wanted), std::end(wanted));
            if (std::equal(std::begin(heard), std::end(heard), std::begin(wanted)))
                postToCall(a, LINE_MONITORTONE, t.dwAppSpecific, 0, tickCount());
        }
    }
}

void Service::mediaDetected(DWORD callId, DWORD mediaMode) {
    std::lock_guard lock(mutex_);
    Call* c = call(callId);
    if (!c)
        return;
    // LINE_CALLINFO goes to every handle only when the mode actually changed. The monitor event is
    // posted whenever the mode overlaps a handle's monitored modes, even if it is unchanged.
    const bool changed = c->data.mediaMode != mediaMode;
    c->data.mediaMode = mediaMode;
    for (HCALL h : c->handles) {
        AppCall& a = appCalls_.at(h);
        if (changed)
            postToCall(a, LINE_CALLINFO, LINECALLINFOSTATE_MEDIAMODE, 0, 0);
        if (a.monitorMediaModes & mediaMode)
            postToCall(a, LINE_MONITORMEDIA, mediaMode, 0, tickCount());
    }
}

} // namespace tapi::detail
