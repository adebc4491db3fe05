// Conference calls: setting one up from the primary call (or preparing to add to the existing
// one) and dialling the party, swapping, adding and removing parties. Records are found again by
// serial after every wait, since an event handler may end a call meanwhile.

#include <QThread>

#include "telephony/call/call.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_internal.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/transfer_conference.h"
#include "telephony/tapi/tapi.h"

namespace {

// The error number reported when a wait for LINE_REPLY runs out of time.
constexpr LONG ReplyTimedOut = -3;
// The number of parties a new conference is set up for.
constexpr DWORD InitialParties = 3;

// The eight-digit hex text serves both for log lines and as the text of call list entries, so list
// lookups below must build their keys with it too.
QString Hex(uint32_t value) {
    return TetLineInternal::Hex8(value);
}

// True for a positive request ID, which is an asynchronous request to wait for, and for -1. A
// result of 0 or any other negative value is final at once and gets no wait.
bool Awaited(LONG result) {
    return result > 0 || result == -1;
}

void LogClosing(TetLineInternal* line, const char* logName, uint32_t handle, bool result) {
    line->Stamped(QStringLiteral("\t") + QString::fromLatin1(logName) + QStringLiteral(" [") +
                  Hex(handle) + QStringLiteral("] - Returned = ") + TetLineInternal::Bool(result));
}

} // namespace

// Sets up a new conference with lineSetupConference when handle_ is 0, or else prepares an add to
// the existing one with linePrepareAddToConference. It then waits for the reply, takes on the
// conference and consultation handles and dials the number as a separate request on the
// consultation call. Every failure path logs the closing line and runs cleanup, which disposes of
// records that never got a handle and selects the consultation call, or 0 when TAPI never named
// one.
bool TetConference::Dial() {
    TetLineInternal* line = owner_;
    TetCall& c = *line->Call();
    const uint32_t primary = primaryCall_;
    line->Stamped(QStringLiteral("Conference.Dial [") + Hex(primary) + QStringLiteral("]"));
    line->Detail(QStringLiteral("\tConference.PhoneNumber = ") + phoneNumber_);
    const QString stripped = c.DialableNumber(phoneNumber_);
    const QByteArray number = TetLineInternal::TapiText(stripped);
    if (primary == 0) {
        line->Report(LINEERR_CALLUNAVAIL);
        LogClosing(line, "Conference.Dial", primary, false);
        return false;
    }

    // A nonzero handle_ means a conference already exists, so only a consultation call is
    // prepared. The conference's record is looked up just for its serial, which is 0 when no
    // record matches.
    const bool existing = handle_ != 0;
    uint64_t conferenceSerial = 0;
    if (existing) {
        const TetCallLog* r = c.FindCall(TetCall::FindKind::ByHandle, handle_);
        conferenceSerial = r ? r->Serial : 0;
    } else {
        // A placeholder for the conference about to be created. It gets its handle only after the
        // reply arrives.
        conferenceSerial = c.AddCallRecord(TetCall::AddMode::Append, 0)->Serial;
    }
    consultCall_ = 0;
    // The consultation call's record keeps handle 0 until TAPI names the call. It carries the
    // setup request slot that LINE_REPLY looks for.
    TetCallLog* consultRecord = c.AddCallRecord(TetCall::AddMode::Append, 0);
    consultRecord->PhoneNumber = stripped;
    const uint64_t consultSerial = consultRecord->Serial;

    // Without a conference made, its record goes and the object is reset; the consultation
    // call (if TAPI named it) is selected, and its record goes when it was never named.
    const auto cleanup = [&] {
        // A handle_ that is still 0 means no conference was taken on, so the conference
        // placeholder is disposed of and the object is reset.
        if (handle_ == 0) {
            if (TetCallLog* r = c.FindSerial(conferenceSerial))
                c.DisposeCallRecord(r);
            Reset();
        }
        TetCallLog* r = c.FindSerial(consultSerial);
        const uint32_t consult = r ? r->Handle : 0;
        if (r && consult == 0)
            c.DisposeCallRecord(r);
        c.SelectKeepingError(consult);
    };
    const auto fail = [&] {
        LogClosing(line, "Conference.Dial", primary, false);
        cleanup();
        return false;
    };

    std::optional<TetCallParamsBlock> params;
    try {
        params = parameters_.Build();
    } catch (const std::bad_alloc&) {
        line->Report(LINEERR_NOMEM);
        return fail();
    }
    // Build may leave the optional empty, and TAPI is then given a null parameter block.
    const LINECALLPARAMS* block =
        params ? reinterpret_cast<const LINECALLPARAMS*>(params->Data()) : nullptr;
    // These heap slots receive the handles TAPI fills in when the request completes. They are
    // moved into the call object, keyed by request ID, so they outlive this frame.
    auto consultPlace = std::make_unique<HCALL>(0);
    auto conferencePlace = std::make_unique<HCALL>(0);
    const LONG setup =
        existing ? linePrepareAddToConference(handle_, consultPlace.get(), block)
                 : lineSetupConference(primary, line->Line()->Handle(), conferencePlace.get(),
                                       consultPlace.get(), InitialParties, block);
    // The request ID goes into the slot before any wait, so that LINE_REPLY can find this record
    // by it.
    consultRecord->ConferenceSetupRequest = setup;
    if (!Awaited(setup)) {
        // A result of 0 also ends in fail, but without a reported error.
        if (setup < 0)
            line->Report(setup);
        return fail();
    }
    if (setup > 0) {
        // Ownership of the places passes to the call object. TakeAnsweredHandle later reads the
        // conference handle from the place stored under this request ID.
        c.createdHandles_[static_cast<uint32_t>(setup)] = std::move(consultPlace);
        if (!existing)
            c.conferencePlaces_[static_cast<uint32_t>(setup)] = std::move(conferencePlace);
    }
    const TetCall::ReplyWait wait =
        c.AwaitReply(consultSerial, &TetCallLog::ConferenceSetupRequest);
    // The slot is cleared whatever the outcome, so RequestPending stops counting it.
    if (TetCallLog* r = c.FindSerial(consultSerial))
        r->ConferenceSetupRequest = 0;
    if (wait == TetCall::ReplyWait::TimedOut)
        line->Report(ReplyTimedOut);
    const TetCallLog* consultAfter = c.FindSerial(consultSerial);
    // Success needs a reply, no error number and a consultation record that survived the wait and
    // was given a handle.
    if (wait != TetCall::ReplyWait::Replied || line->ErrorNumber() != 0 || !consultAfter ||
        consultAfter->Handle == 0)
        return fail();
    const uint32_t consult = consultAfter->Handle;

    if (!existing) {
        // A 0 here means TAPI handed back no conference handle.
        const uint32_t conference =
            setup > 0 ? c.TakeAnsweredHandle(static_cast<uint32_t>(setup)) : 0;
        if (conference == 0)
            return fail();
        handle_ = conference;
        // The call's own messages may have listed it already, with its OnCallBegin.
        const bool listed = c.IndexOfCall(conference) >= 0;
        if (TetCallLog* r = c.FindSerial(conferenceSerial)) {
            // If the conference is already listed, the placeholder is redundant and goes, and the
            // listed call is only selected. Otherwise the placeholder takes the handle and joins
            // the list, and the count goes up with it.
            if (listed) {
                c.DisposeCallRecord(r);
            } else {
                r->Handle = conference;
                c.list_.append(Hex(conference));
                ++c.count_;
            }
        }
        if (listed)
            c.setHandle(conference);
        else
            c.TakeOnCreatedCall(conference);
    }
    consultCall_ = consult;
    c.TakeOnCreatedCall(consult);
    // The dial is its own asynchronous request on the consultation call, waited for through
    // ConferenceDialRequest.
    if (!c.RequestOnCall(consult, &TetCallLog::ConferenceDialRequest,
                         [consult, &number] { return lineDial(consult, number.constData(), 0); }))
        return fail();

    // Only a fully successful path clears the error and reads the line and address status again.
    line->ClearError();
    line->RefreshLineStatus();
    line->RefreshAddressStatus();
    LogClosing(line, "Conference.Dial", primary, true);
    return true;
}

// Exchanges which of the primary and consultation calls is on hold; the work is done by
// SwapHoldCalls.
bool TetConference::SwapHold() {
    return owner_->Call()->SwapHoldCalls("Conference.SwapHold", primaryCall_, consultCall_);
}

// Joins the consultation call to the conference in handle_. The request is tracked in the primary
// call's record, so a primary call is required even though TAPI receives only the conference and
// consultation handles.
bool TetConference::AddCall() {
    TetLineInternal* line = owner_;
    TetCall& c = *line->Call();
    const uint32_t primary = primaryCall_;
    const uint32_t consult = consultCall_;
    const uint32_t conference = handle_;
    line->Stamped(QStringLiteral("Conference.AddCall [") + Hex(consult) + QStringLiteral("]"));
    bool result = false;
    if (primary == 0 || consult == 0) {
        line->Report(LINEERR_INVALCALLHANDLE);
    } else {
        line->ClearError();
        result = c.RequestOnCall(primary, &TetCallLog::ConferenceAddRequest,
                                 [=] { return lineAddToConference(conference, consult); });
    }
    LogClosing(line, "Conference.AddCall", consult, result);
    return result;
}

// Removes the consultation call from the conference as a request tracked on the primary call's
// record.
bool TetConference::RemoveCall() {
    TetLineInternal* line = owner_;
    TetCall& c = *line->Call();
    const uint32_t primary = primaryCall_;
    const uint32_t consult = consultCall_;
    line->Stamped(QStringLiteral("Conference.RemoveCall [") + Hex(consult) + QStringLiteral("]"));
    bool result = false;
    if (primary == 0 || consult == 0) {
        line->Report(LINEERR_INVALCALLHANDLE);
    } else {
        line->ClearError();
        result = c.RequestOnCall(primary, &TetCallLog::ConferenceRemoveRequest,
                                 [consult] { return lineRemoveFromConference(consult); });
        if (result) {
            // On success the removed call leaves the list. The first remaining entry, parsed back
            // from hex, becomes the consultation call, or 0 when none is left.
            list_.removeAll(Hex(consult));
            consultCall_ = list_.isEmpty() ? 0 : list_.first().toUInt(nullptr, 16);
        }
        // EndCall runs on the primary call whether or not the removal succeeded.
        c.EndCall(false, primary);
    }
    LogClosing(line, "Conference.RemoveCall", consult, result);
    return result;
}
