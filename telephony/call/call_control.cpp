// Call control: placing and dialling, answering, hanging up, holding, redirecting, blind transfer,
// parking, unparking and picking up, handing off, owner privilege, digits and tones, and the
// number to dial. Asynchronous operations wait for their LINE_REPLY while events run, and any
// handler may end the call meanwhile; so no record pointer is kept across a wait: the record is
// found again by its serial (or the call by its handle) afterwards.

#include "telephony/call/call.h"

#include <cstring>

#include "telephony/call/address.h"
#include "telephony/diagnostics/popup.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_internal.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/tapi_buffer.h"
#include "telephony/tapi/tapi.h"

namespace {

// The component's code for a reply that did not come within TAPI.ReplyTimeout.
constexpr LONG ReplyTimedOut = -3;
// The size of the translation output the component asks for first.
constexpr std::size_t TranslateOutputSize = 168;

QString Hex(uint32_t value) {
    return TetLineInternal::Hex8(value);
}

// A request identifier that is awaited (-1 is taken as one, as the reply mark it is).
bool Awaited(LONG result) {
    // Positive values are request identifiers whose LINE_REPLY is still to come; 0 means the
    // request finished at once, and any other negative value is an error the callers report
    // themselves.
    return result > 0 || result == -1;
}

// For example "555" becomes " (555)", which the log lines append straight after the operation's
// name.
QString Arguments(const QString& inside) {
    return QStringLiteral(" (") + inside + QStringLiteral(")");
}

} // namespace

// ---- Log lines and helpers

void TetCall::LogOpening(const char* logName, const QString& arguments) {
    // The opening line names the selected call as it stands now; LogClosing takes the handle as an
    // argument, because the selection can move during a wait.
    line_->Stamped(QString::fromLatin1(logName) + arguments + QStringLiteral(" [") + Hex(handle_) +
                   QStringLiteral("]"));
}

void TetCall::LogClosing(const char* logName, uint32_t handle, bool result) {
    line_->Stamped(QStringLiteral("\t") + QString::fromLatin1(logName) + QStringLiteral(" [") +
                   Hex(handle) + QStringLiteral("] - Returned = ") + TetLineInternal::Bool(result));
}

QString TetCall::DialableNumber(const QString& number) const {
    // Punctuation is stripped only while the device's UnformatPhoneNumber setting is on; otherwise
    // TAPI gets the number as written.
    return line_->Device()->UnformatPhoneNumber() ? StripPunctuation(number) : number;
}

// The wait ends when an event sets the slot to -1, the reply mark, or when the record leaves the
// chain. Gone wins over a time-out, so callers never touch a record that an event handler removed.
TetCall::ReplyWait TetCall::AwaitReply(uint64_t serial, int32_t TetCallLog::*slot) {
    bool gone = false;
    const bool timedOut = line_->WaitUntil([this, serial, slot, &gone] {
        const TetCallLog* record = FindSerial(serial);
        gone = record == nullptr;
        return gone || record->*slot == -1;
    });
    // The record is looked up once more after the wait, since it may have gone after the predicate
    // last ran.
    if (gone || !FindSerial(serial))
        return ReplyWait::Gone;
    return timedOut ? ReplyWait::TimedOut : ReplyWait::Replied;
}

// The created call is taken on only if setHandle really selected it. That fails when IndexOfCall
// cannot find the handle, or when the status refresh finds the call already ended.
void TetCall::TakeOnCreatedCall(uint32_t handle) {
    setHandle(handle);
    if (handle_ != handle)
        return; // TAPI no longer knows the call: it ended while it was being selected
    owner_ = true;
    began_ = QDateTime::currentDateTimeUtc();
    // The record is saved after owner_ and began_ are set, so reselecting this call later brings
    // both back.
    SaveToRecord(handle);
    line_->Stamped(QStringLiteral("OnCallBegin [") + Hex(handle) + QStringLiteral("]"));
    line_->Detail(QStringLiteral("\tCall.Began = ") +
                  began_.toLocalTime().toString(QStringLiteral("hh:mm:ss")));
    line_->FireEvent(line_->OnCallBegin, static_cast<int32_t>(handle));
    line_->Vigil()->ShowOnEvent(line_->Popup()->OnCallBegin());
}

// ---- Operations on the selected call

bool TetCall::RequestOnSelectedCall(const CallRequest& request) {
    // Every asynchronous operation on the selected call comes through here: log, call TAPI, store
    // the request ID in the record's slot, wait for the reply, reset the slot, refresh, then end
    // the call or save it.
    LogOpening(request.logName, request.arguments);
    // A copy of the handle, because handle_ can change while events run during the wait.
    const uint32_t h = handle_;
    bool result = false;
    // Hangup reports once, at the end, the first failure that applies.
    LONG failure = 0;
    // Depending on the request, a failure is either reported at once or kept until the end, where
    // only the first kept code is reported.
    const auto fail = [&request, &failure, this](LONG code) {
        if (request.reportAtEnd) {
            if (failure == 0)
                failure = code;
        } else {
            line_->Report(code);
        }
    };

    if (h == 0) {
        fail(LINEERR_INVALCALLHANDLE);
    } else {
        // The error is cleared first, so after the wait ErrorNumber holds only what the reply
        // handler reported.
        line_->ClearError();
        const TetCallLog* record = FindCall(FindKind::ByHandle, h);
        // With no record for the handle, nothing is awaited and wait stays Replied, so the result
        // rests on the error number just after the call.
        const uint64_t serial = record ? record->Serial : 0;
        const LONG tapiResult = request.call(h);
        if (Awaited(tapiResult)) {
            ReplyWait wait = ReplyWait::Replied;
            if (TetCallLog* r = FindSerial(serial)) {
                // The request ID goes into the record's slot so the reply handler can find the
                // record by request (FindCall ByRequest) and mark it -1.
                r->*request.slot = tapiResult;
                wait = AwaitReply(serial, request.slot);
            }
            if (wait == ReplyWait::TimedOut)
                fail(ReplyTimedOut);
            else if (wait == ReplyWait::Replied)
                result = line_->ErrorNumber() == 0;
            // The reply reported its error already; Hangup reports it once more.
            if (wait == ReplyWait::Replied && !result && request.reportAtEnd)
                fail(line_->ErrorNumber());
            // The slot goes back to 0, the "nothing pending" mark. The record is found by serial
            // because the one from before the wait may be gone.
            if (TetCallLog* again = FindSerial(serial))
                again->*request.slot = 0;
        } else if (tapiResult < 0) {
            // A negative result other than -1 is a synchronous failure; no reply will follow.
            fail(tapiResult);
        } else {
            // A return of 0 means TAPI completed the request at once.
            result = true;
        }
    }
    if (request.reportAtEnd && failure != 0)
        line_->Report(failure);

    // The closing line names the call acted on, even when the selection moved meanwhile.
    LogClosing(request.logName, h, result);
    line_->RefreshLineStatus();
    line_->RefreshAddressStatus();
    if (h != 0) {
        // EndCall, when not forced, ends the call only if its state is 0 or idle and no request is
        // pending. Otherwise the current selection, which may differ from h, is saved back to its
        // record.
        if (request.endsCall && EndCall(false, h))
            SelectNextCall();
        else
            SaveToRecord(handle_);
    }
    return result;
}

bool TetCall::Answer() {
    // No user-user information is sent with the answer.
    return RequestOnSelectedCall({"Call.Answer", QString(), &TetCallLog::AnswerRequest, true, false,
                                  [](uint32_t h) { return lineAnswer(h, nullptr, 0); }});
}

bool TetCall::Hangup() {
    return RequestOnSelectedCall({"Call.Hangup", QString(), &TetCallLog::HangupRequest, true, true,
                                  [](uint32_t h) { return lineDrop(h, nullptr, 0); }});
}

bool TetCall::Hold() {
    return RequestOnSelectedCall({"Call.Hold", QString(), &TetCallLog::HoldRequest, false, false,
                                  [](uint32_t h) { return lineHold(h); }});
}

bool TetCall::Unhold() {
    return RequestOnSelectedCall({"Call.Unhold", QString(), &TetCallLog::UnholdRequest, false,
                                  false, [](uint32_t h) { return lineUnhold(h); }});
}

bool TetCall::Redirect(const QString& number) {
    // text must outlive the lambda, which captures it by reference; the lambda is only called
    // within RequestOnSelectedCall.
    const QByteArray text = TetLineInternal::TapiText(DialableNumber(number));
    return RequestOnSelectedCall(
        {"Call.Redirect", Arguments(number), &TetCallLog::RedirectRequest, true, false,
         [&text](uint32_t h) { return lineRedirect(h, text.constData(), 0); }});
}

bool TetCall::Transfer() {
    // A blind transfer takes the PhoneNumber property rather than an argument.
    const QByteArray text = TetLineInternal::TapiText(DialableNumber(phoneNumber_));
    return RequestOnSelectedCall(
        {"Call.Transfer", QString(), &TetCallLog::BlindTransferRequest, true, false,
         [&text](uint32_t h) { return lineBlindTransfer(h, text.constData(), 0); }});
}

bool TetCall::Park(const QString& number) {
    const QByteArray text = TetLineInternal::TapiText(DialableNumber(number));
    return RequestOnSelectedCall({"Call.Park", Arguments(number), &TetCallLog::ParkRequest, true,
                                  false, [&text](uint32_t h) {
                                      // A directed park to the given number, so no buffer for a
                                      // non-directed park address is passed.
                                      return linePark(h, LINEPARKMODE_DIRECTED, text.constData(),
                                                      nullptr);
                                  }});
}

// ---- Placing a call and dialling

bool TetCall::Dial() {
    // With a call selected, the digits are dialled on it; with none, a new call is made to the
    // number.
    line_->Stamped(QStringLiteral("Call.Dial [") + Hex(handle_) + QStringLiteral("]"));
    line_->Detail(QStringLiteral("\tCall.PhoneNumber = ") + phoneNumber_);
    // Nothing is attempted on an inactive device; the error is reported and the closing log line
    // is skipped.
    if (!line_->Device()->Active()) {
        line_->Report(LINEERR_UNINITIALIZED);
        return false;
    }
    line_->ClearError();
    const QByteArray number = TetLineInternal::TapiText(DialableNumber(phoneNumber_));
    LONG tapiResult = 0;
    // The call went away while Dial waited (the line closed or the session ended).
    bool lost = false;

    if (handle_ != 0) {
        // Digits on the selected call.
        const uint32_t h = handle_;
        const TetCallLog* record = FindCall(FindKind::ByHandle, h);
        const uint64_t serial = record ? record->Serial : 0;
        tapiResult = lineDial(h, number.constData(), 0);
        if (Awaited(tapiResult)) {
            // Without a record for the call, its reply is not awaited and lost stays false.
            if (TetCallLog* r = FindSerial(serial)) {
                r->DialRequest = tapiResult;
                const ReplyWait wait = AwaitReply(serial, &TetCallLog::DialRequest);
                if (wait == ReplyWait::TimedOut)
                    line_->Report(ReplyTimedOut);
                lost = wait == ReplyWait::Gone;
            }
            if (TetCallLog* again = FindSerial(serial))
                again->DialRequest = 0;
        }
    } else {
        // A new call: its record waits outside the list until TAPI names the call.
        ClearCallFields();
        ClearParties();
        // With handle 0, AddCallRecord puts the record into the chain at position 1 but adds no
        // entry to list_ and leaves count_ as it was.
        TetCallLog* record = AddCallRecord(AddMode::Append, 0);
        record->PhoneNumber = phoneNumber_;
        const uint64_t serial = record->Serial;
        std::optional<TetCallParamsBlock> params;
        try {
            // If building the call parameters runs out of memory, the new record is removed before
            // anything reaches TAPI.
            params = parameters_.Build();
        } catch (const std::bad_alloc&) {
            DisposeCallRecord(record);
            line_->Report(LINEERR_NOMEM);
            LogClosing("Call.Dial", handle_, false);
            return false;
        }
        // The HCALL lives on the heap: TAPI writes the new handle into it when the request
        // completes, and moving the unique_ptr into createdHandles_ keeps that address unchanged.
        auto place = std::make_unique<HCALL>(0);
        tapiResult = lineMakeCall(line_->Line()->Handle(), place.get(), number.constData(), 0,
                                  params ? reinterpret_cast<const LINECALLPARAMS*>(params->Data())
                                         : nullptr);
        record->MakeCallRequest = tapiResult;
        if (Awaited(tapiResult)) {
            // Only positive request IDs get an entry, which TakeCreatedHandle later finds by the
            // ID in the reply.
            if (tapiResult > 0)
                createdHandles_[static_cast<uint32_t>(tapiResult)] = std::move(place);
            // Active is set during the wait so the call counts as under way while events run.
            active_ = true;
            const ReplyWait wait = AwaitReply(serial, &TetCallLog::MakeCallRequest);
            if (wait == ReplyWait::TimedOut) {
                line_->Report(ReplyTimedOut);
                if (TetCallLog* again = FindSerial(serial))
                    DisposeCallRecord(again);
                // Active is reset only if no other call was selected while events ran.
                if (handle_ == 0)
                    active_ = false;
                LogClosing("Call.Dial", handle_, false);
                return false;
            }
            lost = wait == ReplyWait::Gone;
            TetCallLog* again = FindSerial(serial);
            if (again)
                again->MakeCallRequest = 0;
            // TAPI wrote the handle only when the request succeeded; without it (a failed reply,
            // or no wait at all) the record goes, and a call that still comes joins as any
            // other call does.
            const uint32_t created = again ? again->Handle : 0;
            // The record's Handle is the one source of the new handle; it stays 0 unless the reply
            // gave one.
            if (created != 0) {
                TakeOnCreatedCall(created);
            } else {
                if (again)
                    DisposeCallRecord(again);
                if (handle_ == 0)
                    active_ = false;
            }
        } else {
            DisposeCallRecord(record);
            if (handle_ == 0)
                active_ = false;
        }
    }

    bool result = true;
    // Errors reported during the wait, or a lost call, make Dial fail even when lineDial or
    // lineMakeCall itself returned a request ID.
    if (line_->ErrorNumber() != 0 || lost) {
        result = false;
    } else if (tapiResult < 0 && tapiResult != -1) {
        line_->Report(tapiResult);
        result = false;
    } else {
        line_->RefreshLineStatus();
        line_->RefreshAddressStatus();
    }
    LogClosing("Call.Dial", handle_, result);
    return result;
}

// Unpark and Pickup create a call this way. Unlike Dial, the selected call's fields are left
// alone, and success also requires the created call to end up selected.
bool TetCall::RequestNewCall(const char* logName, const QString& arguments,
                             int32_t TetCallLog::*slot, const std::function<LONG(HCALL*)>& call) {
    LogOpening(logName, arguments);
    line_->ClearError();
    bool result = false;
    ClearParties();
    TetCallLog* record = AddCallRecord(AddMode::Append, 0);
    const uint64_t serial = record->Serial;
    auto place = std::make_unique<HCALL>(0);
    const LONG tapiResult = call(place.get());
    // The request ID is stored before any wait, so a reply that arrives early already finds its
    // record.
    record->*slot = tapiResult;
    // Failures leave the selected call alone: only with no call selected is Active reset.
    const auto dropRecord = [this, serial] {
        if (TetCallLog* r = FindSerial(serial))
            DisposeCallRecord(r);
        if (handle_ == 0)
            active_ = false;
    };
    if (Awaited(tapiResult)) {
        if (tapiResult > 0)
            createdHandles_[static_cast<uint32_t>(tapiResult)] = std::move(place);
        const ReplyWait wait = AwaitReply(serial, slot);
        if (wait == ReplyWait::TimedOut) {
            line_->Report(ReplyTimedOut);
            dropRecord();
        } else {
            TetCallLog* again = FindSerial(serial);
            if (again)
                again->*slot = 0;
            const uint32_t created = again ? again->Handle : 0;
            if (created != 0) {
                TakeOnCreatedCall(created);
                // If setHandle refused the created handle, the operation counts as failed even
                // though TAPI made the call.
                result = handle_ == created;
            } else {
                dropRecord();
            }
        }
    } else {
        dropRecord();
        // A result of 0 gives neither a request to wait on nor a handle, so the record is dropped
        // and the result stays false without a report.
        if (tapiResult < 0)
            line_->Report(tapiResult);
    }
    line_->RefreshLineStatus();
    line_->RefreshAddressStatus();
    LogClosing(logName, handle_, result);
    return result;
}

bool TetCall::Unpark(const QString& number) {
    const QByteArray text = TetLineInternal::TapiText(DialableNumber(number));
    // The call is unparked on the address currently selected on the line.
    const auto address = static_cast<DWORD>(line_->Address()->ID());
    const HLINE hLine = line_->Line()->Handle();
    return RequestNewCall(
        "Call.Unpark", Arguments(number), &TetCallLog::UnparkRequest,
        [&](HCALL* place) { return lineUnpark(hLine, address, place, text.constData()); });
}

bool TetCall::Pickup(const QString& number, const QString& groupID) {
    // Pickup is refused while a call is selected, and the usual log and refresh steps still run.
    if (handle_ != 0) {
        LogOpening("Call.Pickup", Arguments(number + QStringLiteral(", ") + groupID));
        line_->Report(LINEERR_INVALCALLHANDLE);
        line_->RefreshLineStatus();
        line_->RefreshAddressStatus();
        LogClosing("Call.Pickup", handle_, false);
        return false;
    }
    const QByteArray text = TetLineInternal::TapiText(DialableNumber(number));
    const QByteArray group = TetLineInternal::TapiText(groupID);
    const auto address = static_cast<DWORD>(line_->Address()->ID());
    const HLINE hLine = line_->Line()->Handle();
    return RequestNewCall("Call.Pickup", Arguments(number + QStringLiteral(", ") + groupID),
                          &TetCallLog::PickupRequest, [&](HCALL* place) {
                              return linePickup(hLine, address, place, text.constData(),
                                                group.constData());
                          });
}

// ---- Synchronous operations

bool TetCall::Handoff(const QString& mediaApplication) {
    LogOpening("Call.Handoff", QString());
    // Ownership is noted first so that a change seen by the refreshes below raises
    // OnCallOwnerChange.
    const bool ownerBefore = owner_;
    const uint32_t h = handle_;
    const QByteArray name = TetLineInternal::TapiText(mediaApplication);
    const LONG tapiResult = lineHandoff(h, name.constData(), 0);
    bool result = false;
    if (tapiResult < 0) {
        line_->Report(tapiResult);
    } else {
        line_->ClearError();
        result = true;
        // After the handoff this application keeps monitor privilege on the call; the return value
        // of this call is not checked.
        lineSetCallPrivilege(h, LINECALLPRIVILEGE_MONITOR);
        // These refreshes reread the call from TAPI and can change owner_, which the comparison
        // below detects.
        RefreshCallStatus(true);
        RefreshCallInfo(handle_, 0);
        if (owner_ != ownerBefore) {
            line_->Stamped(QStringLiteral("OnCallOwnerChange [") + Hex(h) + QStringLiteral("]"));
            line_->Detail(QStringLiteral("\tCall.Owner = ") + TetLineInternal::Bool(owner_));
            line_->FireEvent(line_->OnCallOwnerChange, static_cast<int32_t>(h));
            line_->Vigil()->ShowOnEvent(line_->Popup()->OnCallOwnerChange());
        }
    }
    LogClosing("Call.Handoff", handle_, result);
    line_->RefreshLineStatus();
    line_->RefreshAddressStatus();
    return result;
}

bool TetCall::SendDigits(const QString& digits, int32_t duration) {
    line_->ClearError();
    LogOpening("Call.SendDigits", Arguments(digits));
    line_->setDigitsGenerating(true);
    const QByteArray text = TetLineInternal::TapiText(digits);
    // Only a return of exactly 0 counts as success here, whereas SendTone accepts any value from 0
    // up.
    const LONG tapiResult = lineGenerateDigits(handle_, LINEDIGITMODE_DTMF, text.constData(),
                                               static_cast<DWORD>(duration));
    if (tapiResult != 0)
        line_->Report(tapiResult);
    LogClosing("Call.SendDigits", handle_, tapiResult == 0);
    return tapiResult == 0;
}

bool TetCall::SendTone(uint32_t toneMode, int32_t duration) {
    LogOpening("Call.SendTone",
               Arguments(Hex(toneMode) + QStringLiteral(", ") + QString::number(duration)));
    // The flag is set to false before generating, marking tone generation rather than digits.
    line_->setDigitsGenerating(false);
    const LONG tapiResult =
        lineGenerateTone(handle_, toneMode, static_cast<DWORD>(duration), 0, nullptr);
    if (tapiResult < 0)
        line_->Report(tapiResult);
    else
        line_->ClearError();
    LogClosing("Call.SendTone", handle_, tapiResult >= 0);
    return tapiResult >= 0;
}

// ---- Property writes

void TetCall::setOwner(bool value) {
    line_->ClearError();
    line_->Stamped(QStringLiteral("Call.Owner := ") + TetLineInternal::Bool(value));
    if (!line_->Device()->Active()) {
        line_->Report(LINEERR_INVALLINESTATE);
        return;
    }
    if (handle_ == 0) {
        line_->Report(LINEERR_INVALCALLSTATE);
        return;
    }
    // Asking for the privilege already held does nothing and leaves the error cleared.
    if (value == owner_)
        return;
    const LONG tapiResult =
        lineSetCallPrivilege(handle_, value ? LINECALLPRIVILEGE_OWNER : LINECALLPRIVILEGE_MONITOR);
    if (tapiResult != 0) {
        // Nothing changed; the refreshes below would clear the error just reported.
        line_->Report(tapiResult);
        return;
    }
    // owner_ is set before the refreshes, and the record is saved last, so it holds the new
    // privilege.
    owner_ = value;
    RefreshCallInfo(handle_, 0);
    RefreshCallStatus(false);
    SaveToRecord(handle_);
}

void TetCall::setActive(bool value) {
    // Writes are ignored when nothing would change or the device is inactive. True dials
    // PhoneNumber; false hangs up the selected call.
    if (value == active_ || !line_->Device()->Active())
        return;
    if (value)
        Dial();
    else
        Hangup();
}

std::optional<QString> TetCall::TranslatedNumber(const QString& text) {
    // Without an open session or with translation switched off, the text is used as it is.
    if (!line_->SessionOpen() || !line_->Device()->TranslatePhoneNumber())
        return text;
    const QByteArray address = TetLineInternal::TapiText(text);
    TapiBuffer output;
    // Fill starts with a buffer of TranslateOutputSize bytes; the callback writes the
    // LINETRANSLATEOUTPUT into whatever buffer Fill hands it.
    const LONG tapiResult = output.Fill(TranslateOutputSize, [&](std::byte* data) {
        return lineTranslateAddress(
            line_->Line()->AppHandle(), static_cast<DWORD>(line_->Device()->ID()),
            line_->TAPI()->Version(), address.constData(), 0, LINETRANSLATEOPTION_CANCELCALLWAITING,
            reinterpret_cast<LINETRANSLATEOUTPUT*>(data));
    });
    // On failure the error is reported and nullopt is returned, so setPhoneNumber keeps the old
    // number.
    if (tapiResult < 0) {
        line_->Report(tapiResult);
        return std::nullopt;
    }
    line_->ClearError();
    const auto* out = output.As<LINETRANSLATEOUTPUT>();
    // An empty dialable string is also treated as no result, leaving the number unchanged.
    if (out->dwDialableStringSize == 0)
        return std::nullopt;
    return TetLineInternal::StructText(output, out->dwDialableStringOffset,
                                       out->dwDialableStringSize);
}

void TetCall::setPhoneNumber(const QString& text) {
    // The translation runs first, and phoneNumber_ is written only if it yields a number.
    const std::optional<QString> number = TranslatedNumber(text);
    if (!number)
        return; // the number stays as it was
    phoneNumber_ = *number;
    // The selected call's record keeps the number too; otherwise the call's next state message
    // would bring the old one back.
    if (TetCallLog* record = SelectedRecord())
        record->PhoneNumber = phoneNumber_;
}
