// The message dispatch of the line component: every TAPI message of the open line becomes call
// list updates, refreshes and events. Pending events run after each message and at the IDLE
// state, so everything below looks call records up again after firing an event.

#include "telephony/line/dispatch.h"

#include <QCoreApplication>

#include "telephony/call/address.h"
#include "telephony/call/call.h"
#include "telephony/call/log_listened.h"
#include "telephony/call/terminal.h"
#include "telephony/diagnostics/popup.h"
#include "telephony/diagnostics/tapi_names.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_internal.h"
#include "telephony/line/tapi_buffer.h"
#include "telephony/line/transfer_conference.h"
#include "telephony/tapi/tapi.h"

namespace {

// The tag under which silence monitoring asks TAPI for its silence tone.
constexpr DWORD SilenceToneTag = 0x89ABCDEF;
// The info-state mask handed to RefreshCallInfo when a call begins, and to FirePartyEvents at
// OFFERING. Both places use this one constant, so they cover the same set of bits.
constexpr DWORD AllParties = 0xF8000;
// Both party-id flags joined into one mask. It is passed as the filter argument of FirePartyEvents
// only at OFFERING; CallInfo passes 0 there instead.
constexpr DWORD OfferingFilter = LINECALLPARTYID_UNKNOWN | LINECALLPARTYID_UNAVAIL;
// After a message, pending events run only when no message processing of ours is already under
// way further down the stack: that one delivers them as soon as this message returns, in the same
// order, without the stack growing by one level per queued message. Other points may nest deeper.
constexpr int AfterMessageNesting = 1;
// The nesting limit for the IDLE reselection in CallState. Pending events run there while fewer
// than eight of this file's processEvents calls are active.
constexpr int MaxNestedProcessing = 8;

// The text form of a handle in the conference and call lists. Entries are written and removed
// through this one helper, so contains and removeAll compare equal strings. CallIdle parses the
// same text back with base 16.
QString Hex(uint32_t value) {
    return TetLineInternal::Hex8(value);
}

// The bracketed form used for every handle, state and parameter value in the log lines below.
QString Bracketed(uint32_t value) {
    return TetLineInternal::HexBr(value);
}

// Gives the name, a space and the bracketed handle, as used by the per-call log lines.
QString HandleLine(const char* name, uint32_t handle) {
    return QString::fromLatin1(name) + QStringLiteral(" ") + Bracketed(handle);
}

// File-scope counter of this file's processEvents calls now on the stack. It is shared by every
// dispatcher and is what the nesting limits are compared against.
int nestedProcessing = 0;

// The messages that concern a single call. Dispatch drops only these once the line is inactive.
// Address, close, device-state, device-specific and reply messages still go through.
bool IsCallMessage(DWORD message) {
    switch (message) {
    case LINE_CALLINFO:
    case LINE_CALLSTATE:
    case LINE_GATHERDIGITS:
    case LINE_GENERATE:
    case LINE_MONITORDIGITS:
    case LINE_MONITORMEDIA:
    case LINE_MONITORTONE:
    case LINE_APPNEWCALL:
        return true;
    default:
        return false;
    }
}

} // namespace

// Keeps the line it serves. Every handler dereferences line_, so it must point to a live line
// whenever a message is dispatched.
TetLineDispatch::TetLineDispatch(TetLineInternal* line) : line_(line) {}

// Skips when there is no application object or when nestingLimit levels already run. The counter
// is raised around processEvents, so a message dispatched inside sees one more level. With limit 1
// it runs only at the outermost level; with limit 8 it runs until eight are nested.
void TetLineDispatch::ProcessPendingEvents(int nestingLimit) {
    if (!QCoreApplication::instance() || nestedProcessing >= nestingLimit)
        return;
    ++nestedProcessing;
    QCoreApplication::processEvents();
    --nestedProcessing;
}

// Blocks until an event arrives and processes it. Because it counts as a nesting level, a message
// handled while waiting does not run pending events after itself and leaves them to this loop.
void TetLineDispatch::ProcessEventsWhileWaiting() {
    ++nestedProcessing;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --nestedProcessing;
}

// Narrows the three parameters to DWORD and reports the raw message before anything else. It then
// hands the message to one handler by type. Finally it runs pending events at the outermost level
// only.
void TetLineDispatch::Dispatch(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwParam1,
                               DWORD_PTR dwParam2, DWORD_PTR dwParam3) {
    const auto p1 = static_cast<DWORD>(dwParam1);
    const auto p2 = static_cast<DWORD>(dwParam2);
    const auto p3 = static_cast<DWORD>(dwParam3);
    // A REINIT device state is dropped before anything, OnTAPIMessage included, sees it.
    if (dwMessage == LINE_LINEDEVSTATE && p1 == LINEDEVSTATE_REINIT)
        return;

    TetLineInternal& l = *line_;
    // Fired regardless of the event switch and before any call list change, so the application
    // sees each message as TAPI sent it.
    l.FireEventAlways(l.OnTAPIMessage, static_cast<int32_t>(hDevice), dwMessage, p1, p2, p3);
    if (l.Popup()->OnTAPIMessage())
        LogTapiMessage(QStringLiteral("OnTAPIMessage"), hDevice, dwMessage, p1, p2, p3);
    l.Vigil()->ShowOnEvent(l.Popup()->OnTAPIMessage());

    // Once the line is closed on our side (after LINE_CLOSE or LINEDEVSTATE_DISCONNECTED TAPI may
    // still report the calls that were on it), call messages would bring ended calls back.
    if (!l.Device()->Active() && IsCallMessage(dwMessage)) {
        // A dropped call message still lets pending events run, just as a handled one does.
        ProcessPendingEvents(AfterMessageNesting);
        return;
    }

    switch (dwMessage) {
    case LINE_ADDRESSSTATE:
        AddressState(hDevice, p1, p2);
        break;
    case LINE_CALLINFO:
        CallInfo(hDevice, p1);
        break;
    case LINE_CALLSTATE:
        CallState(hDevice, p1, p2, p3);
        break;
    case LINE_CLOSE:
        LineClose(hDevice);
        break;
    case LINE_DEVSPECIFIC:
        DevSpecific(false, hDevice, p1, p2, p3);
        break;
    case LINE_DEVSPECIFICFEATURE:
        DevSpecific(true, hDevice, p1, p2, p3);
        break;
    case LINE_GATHERDIGITS:
        DigitsGathered(hDevice, p1);
        break;
    case LINE_GENERATE:
        GenerationDone(hDevice);
        break;
    case LINE_LINEDEVSTATE:
        LineDevState(hDevice, p1, p2, p3);
        break;
    case LINE_MONITORDIGITS:
        DigitReceived(hDevice, p1);
        break;
    case LINE_MONITORMEDIA:
        MediaModeChange(hDevice, p1);
        break;
    case LINE_MONITORTONE:
        ToneDetected(hDevice, p1);
        break;
    case LINE_REPLY:
        Reply(hDevice, p1, p2, p3);
        break;
    case LINE_APPNEWCALL:
        // For LINE_APPNEWCALL the new call's handle comes in parameter 2, not in hDevice.
        NewCall(p2);
        break;
    default:
        break;
    }
    ProcessPendingEvents(AfterMessageNesting);
}

// Writes one stamped title and five detail lines. The parameter names come from functions chosen
// by message, and the one for parameter 2 may also depend on parameter 1. Where no function
// exists, only the bracketed value is written.
void TetLineDispatch::LogTapiMessage(const QString& text, DWORD device, DWORD message, DWORD p1,
                                     DWORD p2, DWORD p3) {
    TetLineInternal& l = *line_;
    const TetNameFunction name1 = MessageParam1NameFunction(message);
    const TetNameFunction name2 = MessageParam2NameFunction(message, p1);
    l.Stamped(text);
    l.Detail(QStringLiteral("\t") + HandleName(message) + QStringLiteral(" = ") +
             Bracketed(device));
    l.Detail(QStringLiteral("\tMessage = ") + MessageName(message) + QStringLiteral(" ") +
             Bracketed(message));
    l.Detail(QStringLiteral("\tParameter 1 = ") + (name1 ? name1(p1) : QString()) + Bracketed(p1));
    l.Detail(QStringLiteral("\tParameter 2 = ") + (name2 ? name2(p2) : QString()) + Bracketed(p2));
    l.Detail(QStringLiteral("\tParameter 3 = ") + Bracketed(p3));
}

// Unlike the fire lambda in StateEvents, this writes its stamped line every time, whether or not
// LogListened holds.
void TetLineDispatch::FireCallEvent(const QString& name, bool popupFlag, uint32_t handle,
                                    const TET_CallNotifyEvent& handler) {
    line_->Stamped(name + QStringLiteral(" ") + Bracketed(handle));
    line_->FireEvent(handler, static_cast<int32_t>(handle));
    line_->Vigil()->ShowOnEvent(popupFlag);
}

// Refreshes the address status before logging, so the OnAddressState handler reads the new status.
// A FORWARD bit in the states also fires OnAddressForward afterwards.
void TetLineDispatch::AddressState(DWORD, DWORD addressID, DWORD states) {
    TetLineInternal& l = *line_;
    l.RefreshAddressStatus();
    if (l.Popup()->OnAddressState())
        l.Stamped(QStringLiteral("OnAddressState (%1 ").arg(addressID) + Bracketed(states) +
                  QStringLiteral(")"));
    l.FireEvent(l.OnAddressState, addressID, states);
    l.Vigil()->ShowOnEvent(l.Popup()->OnAddressState());
    if (states & LINEADDRESSSTATE_FORWARD) {
        l.Stamped(QStringLiteral("OnAddressForward (%1)").arg(addressID));
        l.FireEvent(l.OnAddressForward, addressID);
        l.Vigil()->ShowOnEvent(l.Popup()->OnAddressForward());
    }
}

// A call not yet listed is begun first, unless the message only reports a change in the number of
// monitors. The call is looked up again because its begin events may end it.
void TetLineDispatch::CallInfo(DWORD call, DWORD infoState) {
    TetLineInternal& l = *line_;
    TetCall& c = *l.Call();
    if (!c.FindCall(TetCall::FindKind::ByHandle, call)) {
        if (infoState == LINECALLINFOSTATE_NUMMONITORS)
            return;
        CallBegin(call);
        // The begin events may have ended the call already.
        if (!c.FindCall(TetCall::FindKind::ByHandle, call))
            return;
    }
    // The refresh runs before the event. A handle TAPI no longer knows (LINEERR_INVALCALLHANDLE)
    // still gets OnCallInfo and is ended only after it.
    const bool gone = c.RefreshCallInfo(call, infoState) == LINEERR_INVALCALLHANDLE;

    if (l.Popup()->OnCallInfo())
        l.Stamped(QStringLiteral("OnCallInfo (") + Bracketed(call) + QStringLiteral(" ") +
                  Bracketed(infoState) + QStringLiteral(")"));
    l.FireEvent(l.OnCallInfo, static_cast<int32_t>(call), infoState);
    l.Vigil()->ShowOnEvent(l.Popup()->OnCallInfo());

    // The party events get filter 0 here, unlike the offering filter used at OFFERING.
    if (gone)
        c.EndCall(true, call);
    else
        c.FirePartyEvents(call, infoState, 0);
}

// Gives a call a record in one of three cases: the first call, which becomes the selected one; a
// new call, added beside the selection; or a listed handle that lacks a record. All three then
// refresh statuses. It returns the record looked up again, which may be null.
TetCallLog* TetLineDispatch::CallBegin(uint32_t handle) {
    TetLineInternal& l = *line_;
    TetCall& c = *l.Call();
    const auto logBegin = [&](const QDateTime& began) {
        if (LogListened(l)) {
            l.Stamped(HandleLine("OnCallBegin", handle));
            l.Detail(QStringLiteral("\tCall.Began = ") +
                     began.toLocalTime().toString(QStringLiteral("hh:mm:ss")));
        }
        l.FireEvent(l.OnCallBegin, static_cast<int32_t>(handle));
        l.Vigil()->ShowOnEvent(l.Popup()->OnCallBegin());
    };

    // No calls listed: the call object's fields and monitoring marks are cleared, and the new
    // handle becomes the selected, active call. Its start time goes into both the object and the
    // record.
    if (c.Count() == 0) {
        c.ClearParties();
        c.ClearCallFields();
        c.handle_ = handle;
        c.ResetMonitoringMarks();
        c.active_ = true;
        c.AddCallRecord(TetCall::AddMode::LookupOrAdd, handle);
        c.began_ = QDateTime::currentDateTimeUtc();
        c.SaveToRecord(handle);
        c.RefreshCallInfo(handle, AllParties);
        const TetCallLog* record = c.FindCall(TetCall::FindKind::ByHandle, handle);
        // Logs the record's Began when a record exists. Otherwise it logs the time kept on the
        // call object.
        logBegin(record ? record->Began : c.began_);
    } else if (c.IndexOfCall(handle) < 0) {
        // A further call starts with every monitoring mark off. The marks of the selected call
        // stay as they are.
        TetCallLog* record = c.AddCallRecord(TetCall::AddMode::LookupOrAdd, handle);
        record->Began = QDateTime::currentDateTimeUtc();
        record->GatherActive = false;
        record->MonitorDigitsActive = false;
        record->MonitorMediaActive = false;
        record->MonitorSilenceActive = false;
        const QDateTime began = record->Began;
        // The parties go into the record, the selection stays: without them the offering's
        // filter would see no flags and announce an unknown caller, who is then announced
        // again when the number comes.
        c.RefreshPartyInfo(handle);
        if (c.Active())
            c.LoadFromRecord(handle);
        logBegin(began);
    } else {
        // Listed without a record: give it one (without a second entry) so the message's work
        // has a place.
        c.AddCallRecord(TetCall::AddMode::Append, 0)->Handle = handle;
        // Only when this is the selected call is its full info refreshed and saved into the new
        // record. Otherwise the record holds just the handle.
        if (handle == c.Handle()) {
            c.RefreshCallInfo(handle, AllParties);
            c.SaveToRecord(handle);
        }
    }

    // The begin event may have let other messages run: look the record up again.
    TetCallLog* record = c.FindCall(TetCall::FindKind::ByHandle, handle);
    // A call of conference origin becomes the conference handle only when none is known yet.
    if (record && record->Origin == LINECALLORIGIN_CONFERENCE && l.Conference()->Handle() == 0)
        l.Conference()->setHandle(handle);

    // The statuses are refreshed only after the begin event, so they include anything the handler
    // did.
    c.RefreshCallStatus(false);
    l.RefreshLineStatus();
    l.RefreshAddressStatus();
    c.LoadFromRecord(handle);
    return c.FindCall(TetCall::FindKind::ByHandle, handle);
}

// Sets the selected call's state first, so the log lines and OnCallState see it. A call unknown so
// far is begun after OnCallState, so that event comes before OnCallBegin.
void TetLineDispatch::CallState(DWORD call, DWORD state, DWORD mode, DWORD privilege) {
    TetLineInternal& l = *line_;
    TetCall& c = *l.Call();
    // Only the low 16 bits of the mode are kept for the dial tone, busy, special info and
    // disconnect modes. For example, 0x00010004 gives 0x0004, while StateMode keeps the full
    // value.
    const uint32_t mode16 = mode & 0xFFFFu;
    // A lambda rather than a saved bool: handlers fired below may change which call is selected,
    // so each use checks again.
    const auto selected = [&c, call] { return c.Handle() == call; };

    if (selected()) {
        c.state_ = state;
        c.stateMode_ = mode;
    }
    if (l.Popup()->OnCallState()) {
        l.Stamped(QStringLiteral("OnCallState (") + Bracketed(call) + QStringLiteral(" ") +
                  Bracketed(state) + QStringLiteral(" ") + Bracketed(mode) + QStringLiteral(" ") +
                  Bracketed(privilege) + QStringLiteral(")"));
        l.Detail(QStringLiteral("\tCall.State = ") + CallStateName(c.State()) +
                 QStringLiteral(" ") + Bracketed(c.State()));
        l.Detail(QStringLiteral("\tCall.StateMode = ") + StateModeName(c.State(), c.StateMode()) +
                 QStringLiteral(" ") + Bracketed(c.StateMode()));
    }
    l.FireEvent(l.OnCallState, static_cast<int32_t>(call), state, mode, privilege);
    l.Vigil()->ShowOnEvent(l.Popup()->OnCallState());

    if (!c.FindCall(TetCall::FindKind::ByHandle, call))
        CallBegin(call);

    if (TetCallLog* record = c.FindCall(TetCall::FindKind::ByHandle, call)) {
        // Owner is read before the refresh and compared after it. OnCallOwnerChange fires only
        // when the refresh changed it.
        const bool ownerBefore = record->Owner;
        record->State = state;
        record->StateMode = mode;
        if (selected()) {
            c.RefreshCallStatus(false);
            c.RefreshCallInfo(call, 0);
        }
        // Looked up again, since the refresh may have changed the call list.
        record = c.FindCall(TetCall::FindKind::ByHandle, call);
        if (record && record->Owner != ownerBefore) {
            l.Stamped(HandleLine("OnCallOwnerChange", call));
            l.FireEvent(l.OnCallOwnerChange, static_cast<int32_t>(call));
            l.Vigil()->ShowOnEvent(l.Popup()->OnCallOwnerChange());
        }
        StateEvents(call, state, mode16);
        if (selected())
            c.LoadFromRecord(call);
    }

    // Only IDLE goes further. A call that still has a record is torn down. If it was selected,
    // pending work runs before the next call is chosen.
    if (state != LINECALLSTATE_IDLE)
        return;
    if (c.FindCall(TetCall::FindKind::ByHandle, call))
        CallIdle(call);
    if (selected()) {
        // Kept (a request is pending) or never recorded: choose again once pending work ran.
        ProcessPendingEvents(MaxNestedProcessing);
        c.SelectNextCall();
    }
}

// Stores the mode carried by some states into the record and, for the selected call, into the call
// object. It then fires the one event that matches the state; unknown states fire nothing.
void TetLineDispatch::StateEvents(uint32_t call, DWORD state, uint32_t mode16) {
    TetLineInternal& l = *line_;
    TetCall& c = *l.Call();
    TetPopup& popup = *l.Popup();
    // Captured once, before any event fires. The selected-call fields below follow the call that
    // was selected when the state arrived.
    const bool isSelected = c.Handle() == call;
    // Looked up on each use, since an event fired earlier in the same case may have changed the
    // list.
    const auto record = [&c, call] { return c.FindCall(TetCall::FindKind::ByHandle, call); };
    // Logs only while LogListened holds. It still fires the handler and lets the monitor react
    // either way.
    const auto fire = [&](const char* logName, const TET_CallNotifyEvent& handler, bool flag) {
        if (LogListened(l))
            l.Stamped(HandleLine(logName, call));
        l.FireEvent(handler, static_cast<int32_t>(call));
        l.Vigil()->ShowOnEvent(flag);
    };

    switch (state) {
    case LINECALLSTATE_OFFERING:
        fire("OnOffering", l.OnOffering, popup.OnOffering());
        // The party events come after OnOffering, so the application hears of the call before its
        // caller.
        c.FirePartyEvents(call, AllParties, OfferingFilter);
        break;
    case LINECALLSTATE_DIALTONE:
        if (TetCallLog* r = record())
            r->DialtoneMode = mode16;
        if (isSelected)
            c.dialtoneMode_ = mode16;
        fire("OnDialTone", l.OnDialtone, popup.OnDialtone());
        break;
    case LINECALLSTATE_DIALING:
        fire("OnDialing", l.OnDialing, popup.OnDialing());
        break;
    case LINECALLSTATE_RINGBACK:
        fire("OnRingBack", l.OnRingBack, popup.OnRingBack());
        break;
    case LINECALLSTATE_BUSY:
        if (TetCallLog* r = record())
            r->BusyMode = mode16;
        if (isSelected)
            c.busyMode_ = mode16;
        fire("OnBusy", l.OnBusy, popup.OnBusy());
        break;
    case LINECALLSTATE_SPECIALINFO:
        if (TetCallLog* r = record())
            r->SpecialInfo = mode16;
        if (isSelected)
            c.specialInfo_ = mode16;
        fire("OnSpecialInfo", l.OnSpecialInfo, popup.OnSpecialInfo());
        break;
    case LINECALLSTATE_CONNECTED: {
        if (LogListened(l))
            l.Stamped(HandleLine("OnConnected", call));
        // The comm handle is looked up at connection. DISCONNECTED and IDLE release it again.
        l.LookupCommHandle(call);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (TetCallLog* r = record())
            r->Connected = now;
        if (isSelected)
            c.connected_ = now;
        // Monitoring switched on before the call connected starts again on the live call.
        if (const TetCallLog* r = record(); r && r->Owner) {
            // Media-mode monitoring restarts here only for calls that are not outbound. Outbound
            // calls restart it at PROCEEDING.
            const bool outbound = r->Origin == LINECALLORIGIN_OUTBOUND;
            if (c.gatherDigits_.active_)
                c.gatherDigits_.setActive(true);
            if (c.monitorDigits_.active_)
                c.monitorDigits_.setActive(true);
            if (c.monitorSilence_.active_)
                c.monitorSilence_.setActive(true);
            if (c.monitorMediaModes_.active_ && !outbound)
                c.monitorMediaModes_.setActive(true);
        }
        l.FireEvent(l.OnConnected, static_cast<int32_t>(call));
        l.Vigil()->ShowOnEvent(popup.OnConnected());
        break;
    }
    case LINECALLSTATE_PROCEEDING:
        fire("OnProceeding", l.OnProceeding, popup.OnProceeding());
        // A call we placed is watched for media modes from here on.
        if (const TetCallLog* r = record();
            r && r->Owner && r->Origin == LINECALLORIGIN_OUTBOUND && c.monitorMediaModes_.active_)
            c.monitorMediaModes_.setActive(true);
        break;
    case LINECALLSTATE_ONHOLD:
        FireCallEvent(QStringLiteral("OnHold"), popup.OnHold(), call, l.OnHold);
        break;
    case LINECALLSTATE_CONFERENCED:
        // Conference bookkeeping needs the call's origin, so it is skipped for a call without a
        // record.
        if (const TetCallLog* r = record())
            ConferencedBookkeeping(call, r->Origin, mode16);
        fire("OnConferenced", l.OnConferenced, popup.OnConferenced());
        break;
    case LINECALLSTATE_ONHOLDPENDCONF:
        FireCallEvent(QStringLiteral("OnHoldPendingConference"), popup.OnHoldPendingConference(),
                      call, l.OnHoldPendingConference);
        break;
    case LINECALLSTATE_ONHOLDPENDTRANSF:
        FireCallEvent(QStringLiteral("OnHoldPendingTransfer"), popup.OnHoldPendingTransfer(), call,
                      l.OnHoldPendingTransfer);
        break;
    case LINECALLSTATE_DISCONNECTED: {
        l.ReleaseCommHandle();
        // A disconnect for busy also marks the record's BusyMode as unavailable. It fires OnBusy
        // before OnDisconnected.
        const bool busy = mode16 == LINEDISCONNECTMODE_BUSY;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (TetCallLog* r = record()) {
            r->DisconnectMode = mode16;
            if (busy)
                r->BusyMode = LINEBUSYMODE_UNAVAIL;
            r->Disconnected = now;
        }
        if (isSelected) {
            c.disconnectMode_ = mode16;
            c.disconnected_ = now;
        }
        if (busy)
            fire("OnBusy", l.OnBusy, popup.OnBusy());
        // OnDisconnected is logged every time, unlike the states that go through the fire lambda.
        l.Stamped(HandleLine("OnDisconnected", call));
        l.Detail(QStringLiteral("\tCall.DisconnectMode = ") +
                 DisconnectModeName(c.DisconnectMode()) + QStringLiteral(" ") +
                 Bracketed(c.DisconnectMode()));
        l.FireEvent(l.OnDisconnected, static_cast<int32_t>(call));
        l.Vigil()->ShowOnEvent(popup.OnDisconnected());
        break;
    }
    default:
        break;
    }
}

// A conferenced call not of conference origin becomes the primary call if there is none. For
// example, with primary 0x100, call 0x200 is added to the list once as Hex text and becomes the
// consult call if none is set. A conference-origin call with a non-zero mode becomes the
// conference handle when none is known.
void TetLineDispatch::ConferencedBookkeeping(uint32_t call, uint32_t origin, uint32_t mode16) {
    TetConference& conference = *line_->Conference();
    if (origin != LINECALLORIGIN_CONFERENCE) {
        if (conference.PrimaryCall() == 0) {
            conference.setPrimaryCall(call);
        } else if (call != conference.PrimaryCall()) {
            // The primary call is no party of its own conference.
            const QString text = Hex(call);
            if (!conference.List().contains(text))
                conference.MutableList().append(text);
            if (conference.ConsultCall() == 0)
                conference.consultCall_ = call;
        }
    } else if (mode16 != 0 && conference.Handle() == 0) {
        conference.setHandle(call);
    }
}

// Transfer and conference bookkeeping is cleared only when DeallocateCall returns 0. For example,
// with list [A, B], B going idle leaves [A] and makes A the consult call, parsed from its hex
// text; an emptied list gives 0.
void TetLineDispatch::CallIdle(uint32_t call) {
    TetLineInternal& l = *line_;
    TetCall& c = *l.Call();
    l.ReleaseCommHandle();
    if (l.DeallocateCall(call) == 0) {
        TetTransfer& transfer = *l.Transfer();
        if (call == transfer.PrimaryCall())
            transfer.Reset();
        else if (call == transfer.ConsultCall())
            transfer.setConsultCall(0);
        TetConference& conference = *l.Conference();
        if (conference.PrimaryCall() != 0) {
            if (call == conference.PrimaryCall()) {
                conference.Reset();
            } else if (conference.MutableList().removeAll(Hex(call)) > 0) {
                const QStringList& list = conference.List();
                conference.consultCall_ = list.isEmpty() ? 0 : list.first().toUInt(nullptr, 16);
            }
        }
    }
    // Only the selected call's active mark is cleared. The idle timer and refreshes run for any
    // call.
    if (call == c.Handle())
        c.active_ = false;
    if (LogListened(l))
        l.Stamped(HandleLine("OnCallIdle", call));

    // A delay of 0 fires OnIdle at once. Any other delay starts the idle timer instead, and only a
    // positive one is logged.
    const int32_t delay = l.Device()->IdleDelay();
    if (delay == 0) {
        l.FireEvent(l.OnIdle, static_cast<int32_t>(call));
    } else {
        l.StartIdleTimer(delay);
        if (delay > 0) {
            l.Stamped(QStringLiteral("\tDelaying"));
            l.Detail(QStringLiteral("\t\tetLine.Device.IdleDelay = %1 //milliseconds").arg(delay));
        }
    }
    // The statuses are refreshed before EndCall removes the call.
    l.RefreshLineStatus();
    l.RefreshAddressStatus();
    c.EndCall(false, call);
}

// Whether the line was active is read before CloseLine. OnLineClosed fires only for a line that
// was open, so a repeated close fires nothing.
void TetLineDispatch::LineClose(DWORD line) {
    TetLineInternal& l = *line_;
    const bool wasOpen = l.Device()->Active();
    l.Stamped(QStringLiteral("TAPI LINE_CLOSE message received"));
    l.CloseLine(true);
    // TAPI has let go of this handle; nothing is left to close later.
    if (l.lineLeftOpen_ == line)
        l.lineLeftOpen_ = 0;
    if (wasOpen)
        l.FireEvent(l.OnLineClosed);
}

// Each bit of states is handled on its own and in a fixed order: ringing, message on, message off,
// device-specific caps, status refresh, then disconnection last.
void TetLineDispatch::LineDevState(DWORD line, DWORD states, DWORD p2, DWORD p3) {
    TetLineInternal& l = *line_;
    TetPopup& popup = *l.Popup();
    if (popup.OnLineState())
        l.Stamped(QStringLiteral("OnLineState (") + Bracketed(states) + QStringLiteral(" ") +
                  Bracketed(p2) + QStringLiteral(" ") + Bracketed(p3) + QStringLiteral(")"));
    l.FireEvent(l.OnLineState, states, p2, p3);
    l.Vigil()->ShowOnEvent(popup.OnLineState());

    if (states & LINEDEVSTATE_RINGING) {
        // Parameter 3 comes before parameter 2, both in the log line and in OnRing.
        if (LogListened(l))
            l.Stamped(QStringLiteral("OnRing (%1, %2)").arg(p3).arg(p2));
        l.FireEvent(l.OnRing, p3, p2);
        l.Vigil()->ShowOnEvent(popup.OnRing());
    }
    if (states & LINEDEVSTATE_MSGWAITON) {
        l.Stamped(QStringLiteral("OnMessageOn"));
        l.FireEvent(l.OnMessageOn);
        l.Vigil()->ShowOnEvent(popup.OnMessageOn());
    }
    if (states & LINEDEVSTATE_MSGWAITOFF) {
        l.Stamped(QStringLiteral("OnMessageOff"));
        l.FireEvent(l.OnMessageOff);
        l.Vigil()->ShowOnEvent(popup.OnMessageOff());
    }
    if (states & LINEDEVSTATE_DEVSPECIFIC) {
        // Device capabilities are read again. If GetDevCaps fails, the old device-specific part
        // stays.
        TapiBuffer caps;
        if (l.GetDevCaps(static_cast<uint32_t>(l.Device()->ID()), caps) == 0)
            l.Device()->Capabilities()->AssignDevSpecific(caps);
    }
    if (states &
        (LINEDEVSTATE_NUMCALLS | LINEDEVSTATE_OPEN | LINEDEVSTATE_CLOSE | LINEDEVSTATE_TERMINALS)) {
        l.RefreshLineStatus();
        l.RefreshAddressStatus();
    }
    // Handled like LINE_CLOSE, except that the handle is kept in lineLeftOpen_ instead of cleared.
    if (states & LINEDEVSTATE_DISCONNECTED) {
        const bool wasOpen = l.Device()->Active();
        l.Stamped(QStringLiteral("TAPI LINEDEVSTATE_DISCONNECTED message received"));
        l.CloseLine(true);
        if (wasOpen) {
            // TAPI still holds this line open; it is closed when the line is opened again.
            l.lineLeftOpen_ = line;
            l.FireEvent(l.OnLineClosed);
        }
    }
}

// Handles both device-specific messages. The feature flag picks the popup flag and the handler,
// and the event fires regardless of the event switch.
void TetLineDispatch::DevSpecific(bool feature, DWORD device, DWORD p1, DWORD p2, DWORD p3) {
    TetLineInternal& l = *line_;
    const bool flag = feature ? l.Popup()->OnDevSpecificFeature() : l.Popup()->OnDevSpecific();
    if (flag)
        l.Stamped((feature ? QStringLiteral("OnDevSpecificFeature (")
                           : QStringLiteral("OnDevSpecific (")) +
                  Bracketed(device) + QStringLiteral(" ") + Bracketed(p1) + QStringLiteral(" ") +
                  Bracketed(p2) + QStringLiteral(" ") + Bracketed(p3) + QStringLiteral(")"));
    l.FireEventAlways(feature ? l.OnDevSpecificFeature : l.OnDevSpecific, device, p1, p2, p3);
    l.Vigil()->ShowOnEvent(flag);
}

// Gathering areas are queued per call. A cancel while several are queued drops the oldest and
// returns without a log line or event. Otherwise the newest area is used and the entry is removed.
// Without a queued area, the record's buffer is read.
void TetLineDispatch::DigitsGathered(DWORD call, DWORD termination) {
    TetLineInternal& l = *line_;
    TetCall& c = *l.Call();
    QString digits;
    int32_t tag = 0;
    // The area TAPI gathered into; kept by the call object while the gathering ran.
    std::shared_ptr<TetCallLog::DigitArea> area;
    if (const auto it = c.gatherAreas_.find(call); it != c.gatherAreas_.end()) {
        // A gathering replaced by a newer one on the same call ends cancelled: the newer one
        // still runs, so this is no result and changes nothing.
        if (termination == LINEGATHERTERM_CANCEL && it->second.size() > 1) {
            it->second.pop_front();
            return;
        }
        area = it->second.back();
        c.gatherAreas_.erase(it);
    }
    TetCallLog* r = c.FindCall(TetCall::FindKind::ByHandle, call);
    if (!area && r)
        area = r->DigitBuffer;
    // The digits run up to the first NUL or DigitCapacity, whichever comes first. For example,
    // "123" followed by a NUL gives "123".
    if (area) {
        std::size_t n = 0;
        while (n < TetCallLog::DigitCapacity && (*area)[n] != '\0')
            ++n;
        digits = QString::fromLatin1(area->data(), static_cast<qsizetype>(n));
    }
    if (r) {
        r->GatherActive = false;
        r->Digits = digits;
        tag = r->Tag;
    }
    l.Stamped(QStringLiteral("OnDigitsGathered (") + Bracketed(call) + QStringLiteral(" '") +
              digits + QStringLiteral("' ") + Bracketed(termination) + QStringLiteral(")"));
    // The gathering mark of the call object is cleared only when this is the selected call. The
    // record's mark was cleared above.
    if (call == c.Handle())
        c.gatherDigits_.active_ = false;
    l.FireEvent(l.OnDigitsGathered, static_cast<int32_t>(call), digits, termination, tag);
    l.Vigil()->ShowOnEvent(l.Popup()->OnDigitsGathered());
}

// One message ends both digit and tone generation. DigitsGenerating tells which event fires.
void TetLineDispatch::GenerationDone(DWORD call) {
    TetLineInternal& l = *line_;
    if (l.DigitsGenerating()) {
        l.Stamped(QStringLiteral("OnDigitsSent (") + Bracketed(call) + QStringLiteral(")"));
        l.FireEvent(l.OnDigitsSent, static_cast<int32_t>(call));
        l.Vigil()->ShowOnEvent(l.Popup()->OnDigitsSent());
    } else {
        l.Stamped(QStringLiteral("OnToneSent (") + Bracketed(call) + QStringLiteral(")"));
        l.FireEvent(l.OnToneSent, static_cast<int32_t>(call));
        l.Vigil()->ShowOnEvent(l.Popup()->OnToneSent());
    }
}

void TetLineDispatch::DigitReceived(DWORD call, DWORD digit) {
    TetLineInternal& l = *line_;
    // Only the low byte of the parameter is kept, read as a Latin-1 character.
    const char ch = static_cast<char>(digit & 0xFFu);
    const TetCallLog* r = l.Call()->FindCall(TetCall::FindKind::ByHandle, call);
    const int32_t tag = r ? r->Tag : 0;
    l.Stamped(QStringLiteral("OnDigitReceived (") + Bracketed(call) + QStringLiteral(" '") +
              QString(QChar::fromLatin1(ch)) + QStringLiteral("')"));
    l.FireEvent(l.OnDigitReceived, static_cast<int32_t>(call), ch, tag);
    l.Vigil()->ShowOnEvent(l.Popup()->OnDigitReceived());
}

// The media mode goes into the record when there is one, and into the call object in every case.
// The comm handle is looked up for the selected call.
void TetLineDispatch::MediaModeChange(DWORD call, DWORD mediaMode) {
    TetLineInternal& l = *line_;
    TetCall& c = *l.Call();
    if (TetCallLog* r = c.FindCall(TetCall::FindKind::ByHandle, call))
        r->MediaMode = mediaMode;
    c.mediaMode_ = mediaMode;
    l.Stamped(QStringLiteral("OnCallMediaModeChange (") + Bracketed(call) + QStringLiteral(")"));
    l.LookupCommHandle(c.Handle());
    l.FireEvent(l.OnCallMediaModeChange, static_cast<int32_t>(call));
    l.Vigil()->ShowOnEvent(l.Popup()->OnCallMediaModeChange());
}

void TetLineDispatch::ToneDetected(DWORD call, DWORD appSpecific) {
    // Tones with any other tag are ignored. Only the silence tone fires OnSilence.
    if (appSpecific != SilenceToneTag)
        return;
    TetLineInternal& l = *line_;
    l.Stamped(QStringLiteral("OnSilence (") + Bracketed(call) + QStringLiteral(")"));
    l.FireEvent(l.OnSilence, static_cast<int32_t>(call));
    l.Vigil()->ShowOnEvent(l.Popup()->OnSilence());
}

// Matches the reply to a pending request by its id: either a call record's request slot or the
// terminal's pending request. It takes any handle the request created. Success clears the error
// before OnTAPIReply fires. A failure is always logged and reported after the event; a success is
// logged only when its popup flag is set.
void TetLineDispatch::Reply(DWORD device, DWORD requestID, DWORD result, DWORD p3) {
    TetLineInternal& l = *line_;
    TetCall& c = *l.Call();
    QString label;
    // The handle of a call the request created; TAPI wrote it only when the request succeeded.
    const uint32_t created = c.TakeCreatedHandle(requestID);
    if (TetCallLog* r = c.FindCall(TetCall::FindKind::ByRequest, requestID)) {
        const TetCallLog::RequestSlot* slot = r->SlotOfRequest(static_cast<int32_t>(requestID));
        label = QString::fromLatin1(slot->label);
        // -1 marks the slot as having no pending request, so a later reply with the same id finds
        // nothing.
        r->*(slot->slot) = -1;
        if (result == 0 && slot->joinsList && created != 0 && r->Handle == 0)
            r->Handle = created;
        else if (result == 0 && !slot->joinsList && created != 0)
            c.answeredHandles_[requestID] = created;
        // A call made by the request joins the list once it succeeded (and TAPI named it).
        if (result == 0 && slot->joinsList && r->Handle != 0 && c.IndexOfCall(r->Handle) < 0) {
            // The list and its count grow together. A conference setup request also adds the call
            // to the conference list.
            c.list_.append(Hex(r->Handle));
            ++c.count_;
            if (slot->slot == &TetCallLog::ConferenceSetupRequest)
                l.Conference()->MutableList().append(Hex(r->Handle));
        }
    } else if (requestID != 0 &&
               l.Terminal()->PendingRequest() == static_cast<int32_t>(requestID)) {
        label = QStringLiteral(" - Terminal.ActiveModes");
        l.Terminal()->PendingRequest() = -1;
    }
    // Cleared before OnTAPIReply fires, so the handler sees no stale error after a success.
    if (result == 0)
        l.ClearError();
    l.FireEventAlways(l.OnTAPIReply, requestID, result, p3);
    const bool flag = l.Popup()->OnTAPIReply();
    if (result != 0 || flag) {
        LogTapiMessage(QStringLiteral("OnTAPIReply") + label, device, LINE_REPLY, requestID, result,
                       p3);
        if (result != 0)
            l.Report(static_cast<LONG>(result));
    }
    l.Vigil()->ShowOnEvent(flag);
}

// Begins a call only when it has no record yet. CallState and CallInfo also begin unknown calls,
// so whichever arrives first does it.
void TetLineDispatch::NewCall(DWORD call) {
    if (!line_->Call()->FindCall(TetCall::FindKind::ByHandle, call))
        CallBegin(call);
}
