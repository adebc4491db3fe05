// The call object: construction, the call information and status refreshes, and the copies
// between the call object and a call's record.

#include "telephony/call/call.h"
#include "telephony/tapi/call_info_parties.h"

#include "telephony/call/log_listened.h"

#include <cstddef>

#include "telephony/diagnostics/popup.h"
#include "telephony/diagnostics/tapi_names.h"
#include "telephony/line/line_internal.h"
#include "telephony/line/tapi_buffer.h"
#include "telephony/tapi/tapi.h"

namespace {

// Keeps only the low 16 bits, so 0x00012345 becomes 0x2345; used on the LINECALLINFO and
// LINECALLSTATUS values copied into records and into this object.
constexpr uint32_t Low16(DWORD value) {
    return value & 0xFFFFu;
}

// The loops below test party i with LINECALLINFOSTATE_CALLERID << i, which relies on these five
// flags being consecutive bits in this order, caller first, as TAPI defines them.
constexpr uint32_t AllPartyStates =
    LINECALLINFOSTATE_CALLERID | LINECALLINFOSTATE_CALLEDID | LINECALLINFOSTATE_CONNECTEDID |
    LINECALLINFOSTATE_REDIRECTIONID | LINECALLINFOSTATE_REDIRECTINGID;

} // namespace

// The five party objects follow the order caller, called, connected, redirection, redirecting, the
// same index used by Party(i), tapi::CallInfoParties and the event table in FirePartyEvents.
TetCall::TetCall(TetLineInternal* owner)
    : line_(owner),
      parameters_(owner, QStringLiteral("Call")), parties_{TetCallerID(owner), TetCallerID(owner),
                                                           TetCallerID(owner), TetCallerID(owner),
                                                           TetCallerID(owner)},
      gatherDigits_(owner), monitorDigits_(owner), monitorMediaModes_(owner),
      monitorSilence_(owner) {}

TetCall::~TetCall() = default;

void TetCall::ClearParties() {
    for (TetCallerID& party : parties_)
        party.Clear();
}

// The handle, Active, tag, phone number and feature fields are left as they are; only the per-call
// information fields and the four times go back to zero or null.
void TetCall::ClearCallFields() {
    mediaMode_ = 0;
    bearerMode_ = 0;
    id_ = 0;
    originatingApp_.clear();
    owners_ = 0;
    monitors_ = 0;
    state_ = 0;
    stateMode_ = 0;
    owner_ = false;
    origin_ = 0;
    reason_ = 0;
    address_ = 0;
    disconnectMode_ = 0;
    specialInfo_ = 0;
    dialtoneMode_ = 0;
    busyMode_ = 0;
    began_ = QDateTime();
    connected_ = QDateTime();
    disconnected_ = QDateTime();
    ended_ = QDateTime();
}

// Only the running marks are cleared; each object's settings (count, terminate, timeout, media
// modes, duration) stay as they were.
void TetCall::ResetMonitoringMarks() {
    gatherDigits_.active_ = false;
    monitorDigits_.active_ = false;
    monitorSilence_.active_ = false;
    monitorMediaModes_.active_ = false;
}

LONG TetCall::RefreshCallInfo(uint32_t h, uint32_t mask) {
    return ReadCallInfo(h, mask, true);
}

// The party bits alone are the mask and callFields is false, so ID, modes, counts and the
// originating application stay as the record has them.
LONG TetCall::RefreshPartyInfo(uint32_t h) {
    return ReadCallInfo(h, AllPartyStates, false);
}

// Fills a TapiBuffer with LINECALLINFO, copies it into the newest record with handle h, and when h
// is the selected call loads that record back into this object. The session check comes first, so
// without a session the result is -1 even for handle 0.
LONG TetCall::ReadCallInfo(uint32_t h, uint32_t mask, bool callFields) {
    if (!line_->SessionOpen())
        return -1;
    // Handle 0 is no call: the object is marked inactive and 0 returned without asking TAPI.
    if (h == 0) {
        active_ = false;
        return 0;
    }
    TapiBuffer buffer;
    const LONG result = buffer.Fill(sizeof(LINECALLINFO), [h](std::byte* data) {
        return lineGetCallInfo(h, reinterpret_cast<LINECALLINFO*>(data));
    });
    if (result != 0)
        return result;

    // A handle without a record is not an error: 0 is returned and the information dropped.
    TetCallLog* record = FindCall(FindKind::ByHandle, h);
    if (!record)
        return 0; // nothing of ours to update
    const auto* info = buffer.As<LINECALLINFO>();
    // With callFields false, only the party loop below writes to the record.
    if (callFields) {
        record->ID = info->dwCallID;
        record->Address = Low16(info->dwAddressID);
        record->MediaMode = Low16(info->dwMediaMode);
        record->BearerMode = Low16(info->dwBearerMode);
        record->Origin = Low16(info->dwOrigin);
        record->Reason = Low16(info->dwReason);
        record->Owners = Low16(info->dwNumOwners);
        record->Monitors = Low16(info->dwNumMonitors);
        // The application name is kept only for the selected call and only when the size, read as
        // signed, is positive; a DWORD with the top bit set reads negative and is skipped.
        // Otherwise the previous name stays.
        if (h == handle_ && static_cast<int32_t>(info->dwAppNameSize) > 0)
            originatingApp_ = TapiString(buffer.Data(), buffer.Size(), info->dwAppNameOffset,
                                         static_cast<int32_t>(info->dwAppNameSize));
    }

    for (std::size_t i = 0; i < TetCallLog::PartyCount; ++i) {
        // With mask AllPartyStates all five parties are read; with LINECALLINFOSTATE_CALLEDID
        // alone only i = 1, the called party.
        if ((mask & (LINECALLINFOSTATE_CALLERID << i)) == 0)
            continue;
        const tapi::CallInfoPartyFields& f = tapi::CallInfoParties[i];
        // Flags, number and name are picked out of LINECALLINFO by the member pointers of the
        // party's CallInfoParties entry; the strings are read from the buffer by offset and size.
        ReadPartyID(record->Party(i), info->*f.flags, info->*f.numberSize, info->*f.numberOffset,
                    info->*f.nameSize, info->*f.nameOffset, buffer.Data(), buffer.Size());
    }
    buffer.Release();
    // For any call other than the selected one, only the record changes.
    if (h == handle_)
        LoadFromRecord(h);
    return 0;
}

// Returns true without a session or without a selected call, neither being a failure here. The
// state and feature fields are zeroed first, so they read 0 in those cases and after a failed
// read.
bool TetCall::RefreshCallStatus(bool keepState) {
    line_->ClearError();
    if (!line_->SessionOpen())
        return true;
    state_ = 0;
    stateMode_ = 0;
    features_ = 0;
    features2_ = 0;
    if (handle_ == 0) {
        active_ = false;
        return true;
    }
    const uint32_t h = handle_;
    TapiBuffer buffer;
    const LONG result = buffer.Fill(sizeof(LINECALLSTATUS), [h](std::byte* data) {
        return lineGetCallStatus(h, reinterpret_cast<LINECALLSTATUS*>(data));
    });
    if (result != 0) {
        // Only LINEERR_INVALCALLHANDLE turns Active off; any other error leaves it as it was.
        // Either way the error is reported and false returned.
        if (result == LINEERR_INVALCALLHANDLE)
            active_ = false;
        line_->Report(result);
        return false;
    }
    const auto* status = buffer.As<LINECALLSTATUS>();
    active_ = true;
    if (!keepState) {
        state_ = Low16(status->dwCallState);
        stateMode_ = Low16(status->dwCallStateMode);
        features_ = status->dwCallFeatures;
        features2_ = status->dwCallFeatures2;
    }
    // Owner follows the privilege bits on every successful read.
    owner_ = (status->dwCallPrivilege & LINECALLPRIVILEGE_OWNER) != 0;
    SaveToRecord(handle_);
    return true;
}

// Writes this object's fields into the newest record with handle h, or does nothing when there is
// none. h is not checked against the selection, so callers pass the selected handle, as
// RefreshCallStatus does.
void TetCall::SaveToRecord(uint32_t h) {
    TetCallLog* r = FindCall(FindKind::ByHandle, h);
    if (!r)
        return;
    r->Tag = tag_;
    r->State = state_;
    r->StateMode = stateMode_;
    r->Features = features_;
    r->Features2 = features2_;
    r->ID = id_;
    r->MediaMode = mediaMode_;
    r->BearerMode = bearerMode_;
    r->Owners = owners_;
    r->Monitors = monitors_;
    r->Origin = origin_;
    r->Reason = reason_;
    r->Address = address_;
    r->DisconnectMode = disconnectMode_;
    r->SpecialInfo = specialInfo_;
    r->DialtoneMode = dialtoneMode_;
    r->BusyMode = busyMode_;
    r->Began = began_;
    r->Connected = connected_;
    r->Disconnected = disconnected_;
    r->Ended = ended_;
    r->Owner = owner_;
    r->PhoneNumber = phoneNumber_;
    for (std::size_t i = 0; i < TetCallLog::PartyCount; ++i)
        parties_[i].SaveTo(r->Party(i));
    // The monitoring settings travel with the record, so LoadFromRecord gives each selected call
    // back its own gathering and monitoring.
    r->GatherActive = gatherDigits_.active_;
    r->GatherCount = gatherDigits_.count_;
    r->GatherTerminate = gatherDigits_.terminate_;
    r->GatherTimeout = gatherDigits_.timeout_;
    r->MonitorDigitsActive = monitorDigits_.active_;
    r->MonitorMediaActive = monitorMediaModes_.active_;
    r->MonitoredMediaModes = monitorMediaModes_.mediaModes_;
    r->MonitorSilenceActive = monitorSilence_.active_;
    r->SilenceDuration = monitorSilence_.duration_;
}

// A handle other than the selected one is ignored, so the object never shows another call's
// record. State, state mode, features and the originating application are not loaded here.
void TetCall::LoadFromRecord(uint32_t h) {
    if (h != handle_)
        return;
    const TetCallLog* r = FindCall(FindKind::ByHandle, h);
    if (!r)
        return;
    // With handle 0 the phone number and monitoring settings are not taken from the record, so the
    // ones set with no call selected stay; the fields below are still loaded.
    if (handle_ != 0) {
        phoneNumber_ = r->PhoneNumber;
        gatherDigits_.active_ = r->GatherActive;
        gatherDigits_.count_ = r->GatherCount;
        gatherDigits_.terminate_ = r->GatherTerminate;
        gatherDigits_.timeout_ = r->GatherTimeout;
        monitorDigits_.active_ = r->MonitorDigitsActive;
        monitorMediaModes_.active_ = r->MonitorMediaActive;
        monitorMediaModes_.mediaModes_ = r->MonitoredMediaModes;
        monitorSilence_.active_ = r->MonitorSilenceActive;
        monitorSilence_.duration_ = r->SilenceDuration;
    }
    tag_ = r->Tag;
    began_ = r->Began;
    connected_ = r->Connected;
    disconnected_ = r->Disconnected;
    ended_ = r->Ended;
    owner_ = r->Owner;
    for (std::size_t i = 0; i < TetCallLog::PartyCount; ++i)
        parties_[i].LoadFrom(r->Party(i));
    id_ = r->ID;
    mediaMode_ = r->MediaMode;
    bearerMode_ = r->BearerMode;
    owners_ = r->Owners;
    monitors_ = r->Monitors;
    origin_ = r->Origin;
    reason_ = r->Reason;
    address_ = r->Address;
    disconnectMode_ = r->DisconnectMode;
    specialInfo_ = r->SpecialInfo;
    dialtoneMode_ = r->DialtoneMode;
    busyMode_ = r->BusyMode;
}

void TetCall::setMediaMode(uint32_t value) {
    // With no call selected the value is only stored, without logging or TAPI.
    if (handle_ == 0) {
        mediaMode_ = value;
        return;
    }
    line_->Stamped(QStringLiteral("Call.MediaMode := ") + TetLineInternal::Hex8(value) +
                   QStringLiteral(" [") + TetLineInternal::Hex8(handle_) + QStringLiteral("]"));
    // Names each set bit from 0x02 to 0x4000; 0x0006, for example, logs the names of 0x02 and
    // 0x04, and bit 0x01 is never named.
    for (uint32_t bit = 0x02; bit <= 0x4000; bit <<= 1)
        if (value & bit)
            line_->Detail(QStringLiteral("\t") + MediaModeName(bit));
    const LONG result = lineSetMediaMode(handle_, value);
    // A negative result is reported and the previous media mode kept; the error is cleared only on
    // success.
    if (result < 0) {
        line_->Report(result);
        return;
    }
    mediaMode_ = value;
    line_->ClearError();
}

// For each party bit in stateMask, logs the party's identification when the log is heard, marks it
// reported, fires its line event and offers its popup; parties already reported or filtered out
// are skipped.
void TetCall::FirePartyEvents(uint32_t handle, uint32_t stateMask, uint32_t filterMask) {
    struct PartyEvent {
        const char* word;
        TET_CallNotifyEvent TetLineInternal::*handler;
        TetPopup::Flag popup;
    };
    // One row per party in the order of parties_ and of the CALLERID << i bits: the word used in
    // the log lines, the line's event as a member pointer, and the popup flag looked up for
    // ShowOnEvent.
    static const std::array<PartyEvent, TetCallLog::PartyCount> events = {{
        {"Caller", &TetLineInternal::OnCallerID, TetPopup::Flag::OnCallerID},
        {"Called", &TetLineInternal::OnCalledID, TetPopup::Flag::OnCalledID},
        {"Connected", &TetLineInternal::OnConnectedID, TetPopup::Flag::OnConnectedID},
        {"Redirection", &TetLineInternal::OnRedirectionID, TetPopup::Flag::OnRedirectionID},
        {"Redirecting", &TetLineInternal::OnRedirectingID, TetPopup::Flag::OnRedirectingID},
    }};
    for (std::size_t i = 0; i < TetCallLog::PartyCount; ++i) {
        if ((stateMask & (LINECALLINFOSTATE_CALLERID << i)) == 0)
            continue;
        // Looked up for every party: a handler may have let the call end meanwhile.
        TetCallLog* record = FindCall(FindKind::ByHandle, handle);
        // Once the call's record is gone, no remaining party is fired.
        if (!record)
            return;
        TetCallLogCallerID& slot = record->Party(i);
        if (slot.Reported)
            continue;
        // A skipped party stays unreported, so a later call with another filterMask can still fire
        // it: Flags 0x04 with filterMask 0x06 is skipped, with filterMask 0x01 it fires.
        if (slot.EventFilter && (slot.Flags & filterMask) != 0)
            continue;

        if (LogListened(*line_)) {
            const QString word = QString::fromLatin1(events[i].word);
            const QString path = QStringLiteral("\tCall.") + word + QStringLiteral("ID.");
            line_->Stamped(QStringLiteral("On") + word + QStringLiteral("ID [") +
                           TetLineInternal::Hex8(handle) + QStringLiteral("]"));
            line_->Detail(path + QStringLiteral("Blocked = ") +
                          TetLineInternal::Bool(slot.Blocked));
            line_->Detail(path + QStringLiteral("Name = '") + slot.Name + QStringLiteral("'"));
            line_->Detail(path + QStringLiteral("Number = '") + slot.Number + QStringLiteral("'"));
            line_->Detail(path + QStringLiteral("OutOfArea = ") +
                          TetLineInternal::Bool(slot.OutOfArea));
            line_->Detail(path + QStringLiteral("Flags = ") + TetLineInternal::HexBr(slot.Flags));
            // Names each set flag bit from 0x01 to 0x40; higher bits show only in the hexadecimal
            // Flags line.
            for (uint32_t bit = 0x01; bit <= 0x40; bit <<= 1)
                if (slot.Flags & bit)
                    line_->Detail(QStringLiteral("\t\t") + PartyIDFlagName(bit));
        }
        // Marked before the handler runs: a message the handler lets in must not announce the
        // same identification a second time.
        slot.Reported = true;
        // The handle reaches the handler as a signed 32-bit value, so a handle above 0x7FFFFFFF
        // arrives negative.
        line_->FireEvent(line_->*events[i].handler, static_cast<int32_t>(handle));
        line_->Vigil()->ShowOnEvent(line_->Popup()->Get(events[i].popup));
    }
}
