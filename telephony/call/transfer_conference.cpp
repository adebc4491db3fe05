// Consultation transfer: setting up and dialling the consultation call, swapping between the two
// calls, completing the transfer or joining the calls into a three-way call; and the property
// writes of the transfer and conference objects. As elsewhere in call control, records are found
// again by serial after every wait, since an event handler may end a call meanwhile.

#include "telephony/line/transfer_conference.h"

#include <QThread>

#include "telephony/call/address.h"
#include "telephony/call/call.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_internal.h"
#include "telephony/line/line_settings.h"
#include "telephony/tapi/tapi.h"

namespace {

// The error number reported when a wait for LINE_REPLY runs out of time.
constexpr LONG ReplyTimedOut = -3;
// lineCompleteTransfer is given this long before its reply is awaited.
constexpr int CompletePauseMs = 500;

QString Hex(uint32_t value) {
    return TetLineInternal::Hex8(value);
}

// True for a positive request ID that must be waited for, and for -1. A result of 0 or any other
// negative value is final at once.
bool Awaited(LONG result) {
    return result > 0 || result == -1;
}

// Gives the parameter block in the form TAPI takes, or null when Build produced none.
const LINECALLPARAMS* Block(std::optional<TetCallParamsBlock>& params) {
    return params ? reinterpret_cast<const LINECALLPARAMS*>(params->Data()) : nullptr;
}

void LogClosing(TetLineInternal* line, const char* logName, uint32_t handle, bool result) {
    line->Stamped(QStringLiteral("\t") + QString::fromLatin1(logName) + QStringLiteral(" [") +
                  Hex(handle) + QStringLiteral("] - Returned = ") + TetLineInternal::Bool(result));
}

} // namespace

// Runs one asynchronous TAPI request for call h. A result that needs no wait is final: 0 or more
// answers true, and a negative result is reported and answers false. A request ID goes into the
// given slot of h's record, found again by serial because the call may have ended, then the code
// optionally pauses for pauseMs and waits for the reply. The slot is reset to 0 afterwards. For
// example, a lineDial returning 0x10 leaves 0x10 in the slot until the wait ends. The answer is
// true only for a reply that left no error number.
bool TetCall::RequestOnCall(uint32_t h, int32_t TetCallLog::*slot,
                            const std::function<LONG()>& call, int pauseMs) {
    const TetCallLog* record = FindCall(FindKind::ByHandle, h);
    const uint64_t serial = record ? record->Serial : 0;
    const LONG tapiResult = call();
    if (!Awaited(tapiResult)) {
        if (tapiResult < 0)
            line_->Report(tapiResult);
        return tapiResult >= 0;
    }
    TetCallLog* r = FindSerial(serial);
    // The record went away before the slot could be set, so there is nothing to wait on.
    if (!r)
        return false;
    r->*slot = tapiResult;
    if (pauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(pauseMs));
    const ReplyWait wait = AwaitReply(serial, slot);
    if (TetCallLog* again = FindSerial(serial))
        again->*slot = 0;
    if (wait == ReplyWait::TimedOut)
        line_->Report(ReplyTimedOut);
    return wait == ReplyWait::Replied && line_->ErrorNumber() == 0;
}

// Selects the primary call, then calls lineSwapHold with the connected call first. That is primary
// when its record is in LINECALLSTATE_CONNECTED, and consult otherwise, including when primary has
// no record. Line and address status are read again whatever the result.
bool TetCall::SwapHoldCalls(const char* logName, uint32_t primary, uint32_t consult) {
    line_->Stamped(QString::fromLatin1(logName));
    bool result = false;
    if (primary == 0 || consult == 0) {
        line_->Report(LINEERR_INVALCALLHANDLE);
    } else {
        line_->ClearError();
        setHandle(primary);
        const TetCallLog* record = FindCall(FindKind::ByHandle, primary);
        // The first call passed is the active one.
        const bool primaryActive = record && record->State == LINECALLSTATE_CONNECTED;
        result = RequestOnCall(primary, &TetCallLog::SwapHoldRequest, [=] {
            return primaryActive ? lineSwapHold(primary, consult) : lineSwapHold(consult, primary);
        });
        line_->RefreshLineStatus();
        line_->RefreshAddressStatus();
    }
    line_->Stamped(QStringLiteral("\t") + QString::fromLatin1(logName) +
                   QStringLiteral(" - Returned = ") + TetLineInternal::Bool(result));
    return result;
}

// ---- Property writes

void TetTransfer::setPhoneNumber(const QString& value) {
    // The number is stored only when TranslatedNumber yields one; otherwise phoneNumber_ keeps its
    // value.
    if (const std::optional<QString> number = owner_->Call()->TranslatedNumber(value))
        phoneNumber_ = *number;
}

void TetConference::setPhoneNumber(const QString& value) {
    if (const std::optional<QString> number = owner_->Call()->TranslatedNumber(value))
        phoneNumber_ = *number;
}

// Only a call in the conference's list can become the consultation call. The check compares hex
// text, since the list holds entries in that form.
void TetConference::setConsultCall(uint32_t h) {
    if (!list_.contains(Hex(h))) {
        owner_->Report(LINEERR_INVALCALLHANDLE);
        return;
    }
    consultCall_ = h;
}

// ---- Transfer

bool TetTransfer::Dial() {
    // Sets up a consultation call from the primary with lineSetupTransfer and waits for its reply.
    // It then waits until that call shows dial tone or dialling, and dials the number on it.
    // Errors that occur before anything is awaited go into outcome and are reported at the end.
    // Later failures have already been reported, or they mark the call lost, and then the primary
    // call is selected again and the object reset.
    TetLineInternal* line = owner_;
    TetCall& c = *line->Call();
    const uint32_t primary = primaryCall_;
    line->Stamped(QStringLiteral("Transfer.Dial [") + Hex(primary) + QStringLiteral("]"));
    line->Detail(QStringLiteral("\tTransfer.PhoneNumber = ") + phoneNumber_);
    const QString stripped = c.DialableNumber(phoneNumber_);
    const QByteArray number = TetLineInternal::TapiText(stripped);
    LONG outcome = 0;
    // The consultation call went away during a wait.
    bool lost = false;

    if (primary == 0) {
        outcome = LINEERR_CALLUNAVAIL;
    } else {
        // Cleared first, so a failed attempt leaves no earlier consultation call behind.
        consultCall_ = 0;
        TetCallLog* record = c.AddCallRecord(TetCall::AddMode::Append, 0);
        record->PhoneNumber = stripped;
        const uint64_t serial = record->Serial;
        // Disposes of the consultation record only if it still exists, so it can safely run after
        // any wait.
        const auto dropRecord = [&c, serial] {
            if (TetCallLog* r = c.FindSerial(serial))
                c.DisposeCallRecord(r);
        };
        std::optional<TetCallParamsBlock> params;
        try {
            params = parameters_.Build();
        } catch (const std::bad_alloc&) {
            outcome = LINEERR_NOMEM;
        }
        if (outcome == 0) {
            auto place = std::make_unique<HCALL>(0);
            const LONG setup = lineSetupTransfer(primary, place.get(), Block(params));
            // Written through record directly, because no wait has passed since the record was
            // added.
            record->TransferSetupRequest = setup;
            if (!Awaited(setup)) {
                if (setup < 0)
                    outcome = setup;
            } else {
                // The place moves to the call object under the request ID, so TAPI's later write
                // lands in memory that is still alive.
                if (setup > 0)
                    c.createdHandles_[static_cast<uint32_t>(setup)] = std::move(place);
                const TetCall::ReplyWait wait =
                    c.AwaitReply(serial, &TetCallLog::TransferSetupRequest);
                TetCallLog* again = c.FindSerial(serial);
                if (again)
                    again->TransferSetupRequest = 0;
                if (wait == TetCall::ReplyWait::TimedOut) {
                    line->Report(ReplyTimedOut);
                } else if (wait == TetCall::ReplyWait::Gone) {
                    lost = true;
                } else if (line->ErrorNumber() == 0 && again && again->Handle != 0) {
                    const uint32_t consult = again->Handle;
                    consultCall_ = consult;
                    c.TakeOnCreatedCall(consult);
                    bool gone = false;
                    // Waits until the consultation call reaches dial tone or dialling. The loss of
                    // its record ends the wait early and is recorded in gone.
                    const bool timedOut = line->WaitUntil([&c, serial, &gone] {
                        const TetCallLog* r = c.FindSerial(serial);
                        gone = r == nullptr;
                        // gone is tested first, so a null record is never dereferenced.
                        return gone ||
                               (r->State & (LINECALLSTATE_DIALTONE | LINECALLSTATE_DIALING)) != 0;
                    });
                    if (gone) {
                        lost = true;
                    } else if (timedOut) {
                        line->Report(ReplyTimedOut);
                    } else {
                        // 0 when the dial request succeeded, otherwise the error number it left
                        // behind.
                        const LONG dialled =
                            c.RequestOnCall(consult, &TetCallLog::TransferDialRequest,
                                            [consult, &number] {
                                                return lineDial(consult, number.constData(), 0);
                                            })
                                ? 0
                                : line->ErrorNumber();
                        // A failed dial, or a record that vanished during the dial's wait, drops
                        // the record, selects the primary call again and resets. lost is set only
                        // when the dial itself succeeded, because a failed one already has an
                        // error number, which the check at the end also catches.
                        if (dialled != 0 || !c.FindSerial(serial)) {
                            dropRecord();
                            c.SelectKeepingError(primary);
                            Reset();
                            lost = dialled == 0;
                        }
                    }
                }
            }
        }
        // A consultation call TAPI never named does not stay behind.
        if (const TetCallLog* r = c.FindSerial(serial); r && r->Handle == 0)
            dropRecord();
        // Errors recorded in outcome reset the object here and are reported below.
        if (outcome != 0)
            Reset();
    }

    // Errors reported during the waits, or a lost consultation call, end here with the primary
    // call selected again and the error kept.
    if (outcome == 0 && (line->ErrorNumber() != 0 || lost)) {
        LogClosing(line, "Transfer.Dial", primary, false);
        c.SelectKeepingError(primary);
        Reset();
        return false;
    }
    bool result = true;
    if (outcome != 0) {
        line->Report(outcome);
        result = false;
    } else {
        line->ClearError();
        line->RefreshLineStatus();
        line->RefreshAddressStatus();
    }
    LogClosing(line, "Transfer.Dial", primary, result);
    return result;
}

bool TetTransfer::SwapHold() {
    return owner_->Call()->SwapHoldCalls("Transfer.SwapHold", primaryCall_, consultCall_);
}

// Transfers the primary call to the consultation call through lineCompleteTransfer in transfer
// mode. The request is tracked on the primary call's record, with a pause of CompletePauseMs
// before the wait. EndCall runs on the primary call whatever the result, and the next call is
// selected only when the primary call was the selected one and EndCall succeeded.
bool TetTransfer::Complete() {
    TetLineInternal* line = owner_;
    TetCall& c = *line->Call();
    const uint32_t primary = primaryCall_;
    const uint32_t consult = consultCall_;
    line->Stamped(QStringLiteral("Transfer.Complete [") + Hex(primary) + QStringLiteral("]"));
    bool result = false;
    if (primary == 0 || consult == 0) {
        line->Report(LINEERR_INVALCALLHANDLE);
    } else {
        line->ClearError();
        result = c.RequestOnCall(
            primary, &TetCallLog::TransferCompleteRequest,
            [=] {
                return lineCompleteTransfer(primary, consult, nullptr, LINETRANSFERMODE_TRANSFER);
            },
            CompletePauseMs);
        // Read before EndCall runs, so the test sees the selection from before the primary call
        // ends.
        const bool wasSelected = c.Handle() == primary;
        if (c.EndCall(false, primary) && wasSelected)
            c.SelectNextCall();
    }
    LogClosing(line, "Transfer.Complete", primary, result);
    return result;
}

// Joins the two calls into a three-way call with lineCompleteTransfer in conference mode, which
// creates a new call. A placeholder record is added first, the request is tracked on the primary
// call's record, and the new handle comes from the place stored under the request ID. On success
// the new call is selected and may also seed the conference object.
bool TetTransfer::ThreeWay() {
    TetLineInternal* line = owner_;
    TetCall& c = *line->Call();
    const uint32_t primary = primaryCall_;
    const uint32_t consult = consultCall_;
    line->Stamped(QStringLiteral("Transfer.ThreeWay [") + Hex(primary) + QStringLiteral("]"));
    bool result = false;
    if (primary == 0 || consult == 0) {
        line->Report(LINEERR_INVALCALLHANDLE);
        LogClosing(line, "Transfer.ThreeWay", primary, false);
        return false;
    }
    line->ClearError();
    // The placeholder for the call the request creates, found again by this serial after the wait.
    const uint64_t serial = c.AddCallRecord(TetCall::AddMode::Append, 0)->Serial;
    const TetCallLog* primaryRecord = c.FindCall(TetCall::FindKind::ByHandle, primary);
    const uint64_t primarySerial = primaryRecord ? primaryRecord->Serial : 0;
    auto place = std::make_unique<HCALL>(0);
    const LONG request =
        lineCompleteTransfer(primary, consult, place.get(), LINETRANSFERMODE_CONFERENCE);
    uint32_t created = 0;
    if (Awaited(request)) {
        if (request > 0)
            c.createdHandles_[static_cast<uint32_t>(request)] = std::move(place);
        // Gone remains when the primary call's record vanished before the slot could be set.
        // Nothing is reported then, and created stays 0.
        TetCall::ReplyWait wait = TetCall::ReplyWait::Gone;
        if (TetCallLog* p = c.FindSerial(primarySerial)) {
            p->ThreeWayRequest = request;
            QThread::msleep(CompletePauseMs);
            wait = c.AwaitReply(primarySerial, &TetCallLog::ThreeWayRequest);
        }
        if (TetCallLog* p = c.FindSerial(primarySerial))
            p->ThreeWayRequest = 0;
        if (wait == TetCall::ReplyWait::TimedOut)
            line->Report(ReplyTimedOut);
        else if (wait == TetCall::ReplyWait::Replied && line->ErrorNumber() == 0)
            created = request > 0 ? c.TakeAnsweredHandle(static_cast<uint32_t>(request)) : 0;
    } else if (request < 0) {
        line->Report(request);
    }

    TetCallLog* record = c.FindSerial(serial);
    if (created == 0 || c.IndexOfCall(created) >= 0) {
        // Failed, or the call's own messages listed it already.
        if (record)
            c.DisposeCallRecord(record);
    } else if (record) {
        // The placeholder takes the new handle and joins the list, and the count goes up with it.
        record->Handle = created;
        c.list_.append(Hex(created));
        ++c.count_;
    }
    if (created != 0) {
        threeWayCall_ = created;
        c.setHandle(created);
        result = true;
        // When the address can add to a conference and none exists yet, the conference object
        // takes this transfer's number and calls, with the new call as its handle_. Its AddCall
        // and RemoveCall can then act on the three-way call.
        TetConference& conference = *line->Conference();
        if ((line->Address()->Capabilities()->CallFeatures() & LINECALLFEATURE_ADDTOCONF) != 0 &&
            conference.Handle() == 0) {
            conference.phoneNumber_ = phoneNumber_;
            conference.primaryCall_ = primaryCall_;
            conference.consultCall_ = consultCall_;
            // The check keeps the consultation call in the conference's list only once.
            if (!conference.list_.contains(Hex(consultCall_)))
                conference.list_.append(Hex(consultCall_));
            conference.handle_ = created;
        }
    }
    LogClosing(line, "Transfer.ThreeWay", primary, result);
    return result;
}
