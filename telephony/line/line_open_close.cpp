// Opening and closing the line, the status refreshes and the wait for asynchronous replies.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "telephony/call/address.h"
#include "telephony/call/call.h"
#include "telephony/call/terminal.h"
#include "telephony/line/dispatch.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_internal.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/related_devices.h"
#include "telephony/line/transfer_conference.h"

// Falls back from the requested media modes to Device.MediaModes.Active, and from there to the
// available modes. After the line opens, it lists the calls already on each address, selects one
// and refreshes the line and address status, the device-specific capabilities and the related
// devices. It returns False when there is no session or lineOpen gives a negative result. A failed
// call list for one address only makes the result False; the line stays open.
bool TetLineInternal::OpenLine(uint32_t mediaModes) {
    if (mediaModes == 0)
        mediaModes = device_->mediaModes_.active_;
    bool outcome = true;
    ClearError();

    // Without a session nothing is opened: the device count is cleared, -1 is reported and the
    // device is marked inactive.
    if (!sessionOpen_) {
        device_->count_ = 0;
        Report(-1);
        device_->active_ = false;
        return false;
    }

    ForgetRelatedDevices();
    if (mediaModes == 0)
        mediaModes = device_->mediaModes_.available_;

    // The component itself is the callback instance, so each message of this line comes back to
    // LineCallback with this pointer as dwCallbackInstance.
    const auto instance = reinterpret_cast<DWORD_PTR>(this);
    const LONG opened = lineOpen(line_->appHandle_, static_cast<DWORD>(device_->id_),
                                 &line_->handle_, tapi_->version_, tapi_->extensionVersion_,
                                 instance, privilege_->Bits(), mediaModes, nullptr);
    if (opened != 0) {
        Stamped(QStringLiteral("\tlineOpen returned ") + ErrorTextOf(opened));
    } else {
        Stamped(QStringLiteral("\tCallBackInstance = ") + Hex8(static_cast<uint32_t>(instance)));
        // Closed only now, so the device stays held from the outage to the new line. What TAPI
        // still queues for the old line is dropped with it.
        if (lineLeftOpen_ != 0 && lineLeftOpen_ != line_->handle_)
            lineClose(lineLeftOpen_);
        // Cleared even when the leftover handle equals the new one, so a later open never closes
        // the line in use.
        lineLeftOpen_ = 0;
        lineSetStatusMessages(line_->handle_, device_->capabilities_.States(),
                              address_->capabilities_.States());
    }
    // Only a negative result ends the open; a positive one was logged above and the open goes on.
    if (opened < 0) {
        Report(opened);
        device_->active_ = false;
        return false;
    }

    address_->setID(address_->id_);
    terminal_->setID(terminal_->id_);
    device_->active_ = true;
    StartCallList();

    // A failed list for one address does not stop the loop; the remaining addresses are still
    // read.
    for (int32_t a = 0; a < address_->count_; ++a) {
        TapiBuffer calls;
        const LONG result = calls.Fill(sizeof(LINECALLLIST), [&](std::byte* data) {
            return lineGetNewCalls(line_->handle_, static_cast<DWORD>(a), LINECALLSELECT_ADDRESS,
                                   reinterpret_cast<LINECALLLIST*>(data));
        });
        if (result != 0) {
            Report(result); // LINEERR_NOMEM as well when the list cannot be had
            outcome = false;
            continue;
        }
        const auto* list = calls.As<LINECALLLIST>();
        if (list->dwCallsNumEntries == 0)
            continue;
        ClearCallData();
        transfer_->Reset();
        conference_->Reset();
        const auto [bytes, size] = calls.Bytes(list->dwCallsOffset, list->dwCallsSize);
        // The count is capped by the bytes actually present: a list that claims 5 entries but has
        // room for 3 handles yields 3.
        const std::size_t entries =
            std::min<std::size_t>(list->dwCallsNumEntries, size / sizeof(HCALL));
        for (std::size_t i = 0; i < entries; ++i) {
            HCALL handle = 0;
            // Copied byte by byte because the offset inside the TAPI buffer need not be aligned
            // for HCALL.
            std::memcpy(&handle, bytes + i * sizeof(HCALL), sizeof handle);
            AppendExistingCall(handle);
        }
    }

    SelectNextCall();
    RefreshLineStatus();
    RefreshAddressStatus();
    TapiBuffer caps;
    if (GetDevCaps(static_cast<DWORD>(device_->id_), caps) == 0)
        device_->capabilities_.AssignDevSpecific(caps);

    LookupRelatedDevices();
    return outcome;
}

// Ends every call before closing, so the calls are already ended even when lineClose then fails.
// Without a session it only marks the device inactive and returns True.
bool TetLineInternal::CloseLine(bool lineGone) {
    ClearError();
    if (!sessionOpen_) {
        device_->active_ = false;
        return true;
    }

    EndAllCalls(lineGone);

    bool outcome = true;
    if (!lineGone) {
        const LONG result = lineClose(line_->handle_);
        if (result < 0) {
            Report(result);
            return false; // the line stays open
        }
    }
    device_->active_ = false;
    // TAPI answers no request of the closed line any more, so it writes no created handle.
    call_->ForgetCreatedHandles();
    ClearCallData();
    transfer_->Reset();
    conference_->Reset();
    ReleaseCommHandle();
    for (TetRelatedWaveDevice* w : {wavePlay_.get(), waveRecord_.get()}) {
        w->available_ = false;
        w->id_ = 0;
    }
    phone_->available_ = false;
    phone_->id_ = 0;
    return outcome;
}

// On a failed status query every field keeps its earlier value.
void TetLineInternal::RefreshLineStatus() {
    TapiBuffer status;
    const LONG result = status.Fill(sizeof(LINEDEVSTATUS), [&](std::byte* data) {
        return lineGetLineDevStatus(line_->handle_, reinterpret_cast<LINEDEVSTATUS*>(data));
    });
    if (result != 0)
        return;
    const auto* s = status.As<LINEDEVSTATUS>();
    device_->openCount_ = s->dwNumOpens;
    device_->mediaModes_.open_ = s->dwOpenMediaModes;
    device_->activeCalls_ = s->dwNumActiveCalls;
    device_->onHoldCalls_ = s->dwNumOnHoldCalls;
    device_->onHoldPendCalls_ = s->dwNumOnHoldPendCalls;
    device_->ringMode_ = s->dwRingMode;

    uint32_t modes = 0;
    // The terminal-mode array holds one 4-byte entry per terminal: terminal 2 is read at
    // dwTerminalModesOffset + 8. A missing entry, or a negative terminal ID, leaves the active
    // modes at 0.
    if (s->dwTerminalModesSize > 0 && terminal_->id_ >= 0) {
        const auto [bytes, size] =
            status.Bytes(s->dwTerminalModesOffset + static_cast<uint32_t>(terminal_->id_) * 4, 4);
        if (bytes) {
            DWORD entry = 0;
            std::memcpy(&entry, bytes, sizeof entry);
            // Only the low byte is kept, and only the modes this terminal offers.
            modes = (entry & 0xFF) & terminal_->availableModes_;
        }
    }
    terminal_->activeModes_ = modes;
}

void TetLineInternal::RefreshAddressStatus() {
    TapiBuffer status;
    const LONG result = status.Fill(sizeof(LINEADDRESSSTATUS), [&](std::byte* data) {
        return lineGetAddressStatus(line_->handle_, static_cast<DWORD>(address_->id_),
                                    reinterpret_cast<LINEADDRESSSTATUS*>(data));
    });
    if (result == 0)
        address_->SetStatus(status);
}

// Returns -1 without a session and 0 for handle 0 without calling TAPI. Either way the line and
// address status are read again.
LONG TetLineInternal::DeallocateCall(uint32_t callHandle) {
    LONG result = 0;
    if (!sessionOpen_)
        result = -1;
    else if (callHandle != 0)
        result = lineDeallocateCall(callHandle);
    RefreshLineStatus();
    RefreshAddressStatus();
    return result;
}

// The slot is captured by reference, so it must stay alive until the wait returns.
bool TetLineInternal::WaitForReply(int32_t& slot) {
    return WaitUntil([&slot] { return slot == -1; });
}

// Returns True only on a time-out, measured in milliseconds against TAPI.ReplyTimeout. When done()
// is already true on entry, no events are processed at all.
bool TetLineInternal::WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the event wait below regularly, so the time-out is noticed without spinning.
    QTimer wake;
    wake.start(10);
    // done() is checked again after each round of events, so a reply that arrives just as the time
    // runs out still counts as done.
    while (tapi_->replyTimeout_ != 0 && !done()) {
        if (clock.elapsed() >= tapi_->replyTimeout_)
            return true;
        // Delivers TAPI messages, LINE_REPLY among them.
        TetLineDispatch::ProcessEventsWhileWaiting();
    }
    return false;
}
