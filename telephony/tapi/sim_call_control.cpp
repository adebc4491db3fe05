// The simulator's call control: one handler per operation, each checking the call states and
// then playing the exchange's sequence of states on the device's clock.

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "telephony/tapi/sim_device_state.h"
#include "telephony/tapi/struct_writer.h"

namespace tapi::sim {

namespace {

// The states of a dialled call: dialling, proceeding, ringback, then the scenario's outcome.
std::vector<Step> dialSteps(DWORD callId, std::string number) {
    // Each step runs later on the device's clock, so the call ID and number are captured by value.
    // Nothing from the caller's request has to survive until then.
    std::vector<Step> steps;
    steps.push_back([callId, number](SimDevice::State& s) {
        // The called party is filled in before the DIALING state, so a line that reads call info
        // on that state already sees the number.
        s.host->updateCall(callId, LINECALLINFOSTATE_CALLEDID,
                           [&](CallData& d) { d.parties[Called] = numberParty(number); });
        s.host->setCallState(callId, LINECALLSTATE_DIALING, 0);
    });
    steps.push_back([callId](SimDevice::State& s) {
        s.host->setCallState(callId, LINECALLSTATE_PROCEEDING, 0);
    });
    steps.push_back(
        [callId](SimDevice::State& s) { s.host->setCallState(callId, LINECALLSTATE_RINGBACK, 0); });
    // The scenario's outcome is read when this fourth step runs, not when dialling began. A
    // scenario changed in between therefore decides the result.
    steps.push_back([callId, number](SimDevice::State& s) {
        switch (s.def.outgoing) {
        case OutgoingResult::Connected:
            s.host->updateCall(callId, LINECALLINFOSTATE_CONNECTEDID,
                               [&](CallData& d) { d.parties[Connected] = numberParty(number); });
            s.host->setCallState(callId, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
            break;
        case OutgoingResult::Busy:
            s.host->setCallState(callId, LINECALLSTATE_BUSY, LINEBUSYMODE_STATION);
            break;
        case OutgoingResult::NoAnswer:
            break; // keeps ringing
        }
    });
    return steps;
}

// Builds only the data of an outbound call; no call exists until newCall is given it.
CallData outgoingCall(const SimDevice::State& s, DWORD addressId, const LINECALLPARAMS* params) {
    CallData d;
    d.addressId = addressId;
    d.origin = LINECALLORIGIN_OUTBOUND;
    d.reason = LINECALLREASON_DIRECT;
    d.mediaMode = defaultMediaMode(s.def.info);
    // A requested media mode is taken only when every bit of it is among the device's modes. For
    // example, a device with interactive voice and data modem accepts a data-modem request, but a
    // fax request falls back to the default mode. A zero mode also keeps the default.
    if (params && params->dwMediaMode != 0 &&
        (params->dwMediaMode & s.def.info.mediaModes) == params->dwMediaMode)
        d.mediaMode = params->dwMediaMode;
    // With no parameters or a zero bearer mode, the call gets voice bearer.
    d.bearerMode = params && params->dwBearerMode ? params->dwBearerMode : LINEBEARERMODE_VOICE;
    d.callParamFlags = params ? params->dwCallParamFlags : 0;
    // The caller party is this device's own address number. An address ID past the end of the list
    // leaves the caller party at its defaults.
    if (!s.def.info.addresses.empty() && addressId < s.def.info.addresses.size())
        d.parties[Caller] = numberParty(s.def.info.addresses[addressId]);
    return d;
}

// What a call-control handler works with: the request and the states of the calls it names.
struct Ask {
    // These fields refer to the request being handled, so any step that runs later must copy what
    // it needs from them, as done() copies the request ID.
    const StatePtr& s;
    DeviceHost& h;
    const Request& r;
    // Zero when the request names no call; handlers compare it against the states they accept.
    DWORD state = 0;      // of r.callId
    DWORD otherState = 0; // of r.otherCallId

    // The step that replies success to the request.
    Step done() const {
        return
            [req = r.requestId](SimDevice::State& st) { st.host->completeRequest(req, 0, 0, 0); };
    }
};

// A step that moves one call to a state; mode stays 0 for states that take no mode.
Step to(DWORD id, DWORD state, DWORD mode = 0) {
    return [id, state, mode](SimDevice::State& st) { st.host->setCallState(id, state, mode); };
}

struct NewCalls {
    DWORD call = 0;
    DWORD consultation = 0;
};

// Makes the call a request creates (and a consultation call related to it) and replies with
// their handles. When a call cannot be made or the reply finds no requester any more, the calls
// made go idle again and nothing is answered.
std::optional<NewCalls> replyWithNewCalls(SimDevice::State& st, DWORD req, const CallData& data,
                                          const CallData* consultation = nullptr) {
    NewCalls made;
    // Both calls are made under the request ID, so their handles reach the requester with the
    // reply rather than as LINE_APPNEWCALL.
    made.call = st.host->newCall(st.deviceId, data, req);
    if (made.call != 0 && consultation) {
        CallData c = *consultation;
        // The consultation call points at the call just made, which is how transfer and conference
        // code later finds the pair.
        c.relatedCallId = made.call;
        made.consultation = st.host->newCall(st.deviceId, c, req);
    }
    const bool allMade = made.call != 0 && (!consultation || made.consultation != 0);
    // When completeRequest answers false, the requester's line has closed. The calls made for it
    // are then idled below instead of being left without an owner.
    if (allMade && st.host->completeRequest(req, 0, made.call, made.consultation))
        return made;
    // A zero entry was never made and is skipped.
    for (DWORD id : {made.call, made.consultation})
        if (id != 0)
            st.host->setCallState(id, Idle, 0);
    return std::nullopt;
}

// The address of a non-directed park goes into the caller's VARSTRING, which must hold it.
LONG writeParkAddress(VARSTRING* out, const std::string& where) {
    detail::StructWriter<VARSTRING> w(out);
    // Any nonzero code from check or finish is handed back and refuses the park.
    if (const LONG rc = w.check())
        return rc;
    w.fixed().dwStringFormat = STRINGFORMAT_ASCII;
    w.addText(&VARSTRING::dwStringSize, &VARSTRING::dwStringOffset, where);
    if (const LONG rc = w.finish())
        return rc;
    // Even when finish succeeds, a needed size above the total size refuses the park. A call is
    // therefore parked only when the caller can read where it went.
    return out->dwNeededSize > out->dwTotalSize ? LINEERR_STRUCTURETOOSMALL : 0;
}

// A call set up for dialling gets dial tone, unless the device's exchange never gives it: then
// the call stays without a state and nothing is dialled on it.
bool giveDialTone(SimDevice::State& st, DWORD call) {
    if (!st.def.dialTone)
        return false;
    st.host->setCallState(call, LINECALLSTATE_DIALTONE, LINEDIALTONEMODE_NORMAL);
    return true;
}

LONG makeCall(const Ask& a) {
    // The call data is built now from the request's parameters, because the deferred step keeps
    // only copies.
    const CallData data = outgoingCall(*a.s, a.r.addressId, a.r.callParams);
    later(a.s, 0, [req = a.r.requestId, data, number = a.r.address](SimDevice::State& st) {
        const auto made = replyWithNewCalls(st, req, data);
        if (!made)
            return;
        // Dialling starts only once dial tone was given and an address was supplied. An empty
        // address leaves the call at dial tone for a later Dial request.
        if (giveDialTone(st, made->call) && !number.empty())
            sequence(st.self.lock(), dialSteps(made->call, number), st.def.callStepMs);
    });
    return 0;
}

LONG dial(const Ask& a) {
    // Dial is accepted at dial tone or while already dialling, so an address can be sent over
    // several requests.
    if (!oneOf(a.state, {LINECALLSTATE_DIALTONE, LINECALLSTATE_DIALING}))
        return LINEERR_INVALCALLSTATE;
    if (a.r.address.empty())
        return LINEERR_INVALADDRESS;
    // The reply is scheduled first, then the dialling states follow with a step time of 0.
    later(a.s, 0, a.done());
    sequence(a.s, dialSteps(a.r.callId, a.r.address), 0);
    return 0;
}

LONG answer(const Ask& a) {
    if (!oneOf(a.state, {LINECALLSTATE_OFFERING, LINECALLSTATE_ACCEPTED}))
        return LINEERR_INVALCALLSTATE;
    // The reply step comes first in the sequence, so the requester has its LINE_REPLY before the
    // state change it asked for.
    sequence(a.s, {a.done(), to(a.r.callId, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)});
    return 0;
}

LONG drop(const Ask& a) {
    if (a.state == Idle)
        return LINEERR_INVALCALLSTATE;
    const DWORD call = a.r.callId;
    std::vector<Step> steps{a.done()};
    // Dropping a conference ends its parties as well.
    for (DWORD id : a.h.deviceCalls(a.s->deviceId)) {
        const CallData* d = a.h.callData(id);
        if (id != call && d && d->relatedCallId == call &&
            a.h.callState(id) == LINECALLSTATE_CONFERENCED)
            steps.push_back(to(id, Idle));
    }
    steps.push_back(to(call, Idle));
    sequence(a.s, std::move(steps));
    return 0;
}

LONG hold(const Ask& a) {
    if (a.state != LINECALLSTATE_CONNECTED)
        return LINEERR_INVALCALLSTATE;
    sequence(a.s, {a.done(), to(a.r.callId, LINECALLSTATE_ONHOLD)});
    return 0;
}

LONG unhold(const Ask& a) {
    if (a.state != LINECALLSTATE_ONHOLD)
        return LINEERR_INVALCALLSTATE;
    sequence(a.s, {a.done(), to(a.r.callId, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)});
    return 0;
}

LONG redirect(const Ask& a) {
    if (!oneOf(a.state, {LINECALLSTATE_OFFERING, LINECALLSTATE_ACCEPTED}))
        return LINEERR_INVALCALLSTATE;
    if (a.r.address.empty())
        return LINEERR_INVALADDRESS;
    // The redirection party is recorded before the call goes idle, so the last call info shows
    // where it went.
    sequence(a.s, {a.done(), [call = a.r.callId, where = a.r.address](SimDevice::State& st) {
                       st.host->updateCall(call, LINECALLINFOSTATE_REDIRECTIONID, [&](CallData& d) {
                           d.parties[Redirection] = numberParty(where);
                       });
                       st.host->setCallState(call, Idle, 0);
                   }});
    return 0;
}

LONG blindTransfer(const Ask& a) {
    if (!oneOf(a.state, {LINECALLSTATE_CONNECTED, LINECALLSTATE_ONHOLD}))
        return LINEERR_INVALCALLSTATE;
    if (a.r.address.empty())
        return LINEERR_INVALADDRESS;
    // The address only has to be nonempty; the transferred call simply goes idle.
    sequence(a.s, {a.done(), to(a.r.callId, Idle)});
    return 0;
}

LONG park(const Ask& a) {
    if (!oneOf(a.state, {LINECALLSTATE_CONNECTED, LINECALLSTATE_ONHOLD}))
        return LINEERR_INVALCALLSTATE;
    std::string where = a.r.address;
    // A directed park needs an address that holds no parked call yet. Parking a second call at the
    // same address answers LINEERR_INUSE.
    if (a.r.mode == LINEPARKMODE_DIRECTED) {
        if (where.empty())
            return LINEERR_INVALADDRESS;
        if (a.s->parked.count(where))
            return LINEERR_INUSE;
    } else {
        where = std::to_string(a.s->nextPark++);
        if (const LONG rc = writeParkAddress(a.r.nonDirAddress, where))
            return rc;
    }
    // The call's data is kept under its park address so an unpark can recreate it, while the
    // parked call itself goes idle.
    if (const CallData* d = a.h.callData(a.r.callId))
        a.s->parked[where] = *d;
    sequence(a.s, {a.done(), to(a.r.callId, Idle)});
    return 0;
}

LONG unpark(const Ask& a) {
    // Unpark needs the exact address string. The entry is erased at once, so a second unpark of
    // the same address answers LINEERR_INVALADDRESS.
    const auto it = a.s->parked.find(a.r.address);
    if (it == a.s->parked.end())
        return LINEERR_INVALADDRESS;
    CallData data = it->second;
    a.s->parked.erase(it);
    data.reason = LINECALLREASON_UNPARK;
    // The recreated call lands on the requesting address with reason UNPARK and is connected
    // directly, without offering.
    data.addressId = a.r.addressId;
    later(a.s, 0, [req = a.r.requestId, data](SimDevice::State& st) {
        if (const auto made = replyWithNewCalls(st, req, data))
            st.host->setCallState(made->call, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
    });
    return 0;
}

LONG pickup(const Ask& a) {
    DWORD ringing = 0;
    // Calls come oldest first and the loop keeps overwriting, so when several calls ring, the
    // newest offering call is picked up.
    for (DWORD id : a.h.deviceCalls(a.s->deviceId))
        if (a.h.callState(id) == LINECALLSTATE_OFFERING)
            ringing = id;
    // With no ringing call, the address names the party to pick up from, and a fresh internal call
    // is made for it.
    if (ringing == 0 && a.r.address.empty())
        return LINEERR_INVALADDRESS; // nothing to pick up
    CallData data;
    if (ringing != 0) {
        data = *a.h.callData(ringing);
    } else {
        data.parties[Caller] = numberParty(a.r.address);
        data.mediaMode = defaultMediaMode(a.s->def.info);
        data.origin = LINECALLORIGIN_INTERNAL;
    }
    data.reason = LINECALLREASON_PICKUP;
    data.addressId = a.r.addressId;
    later(a.s, 0, [req = a.r.requestId, data, ringing](SimDevice::State& st) {
        // The ringing call is first disconnected with pickup mode, then the new call connects, and
        // only then does the old call go idle. The old call goes idle even when the reply fails.
        if (ringing != 0)
            st.host->setCallState(ringing, LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_PICKUP);
        if (const auto made = replyWithNewCalls(st, req, data))
            st.host->setCallState(made->call, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
        if (ringing != 0)
            st.host->setCallState(ringing, Idle, 0);
    });
    return 0;
}

LONG setupTransfer(const Ask& a) {
    if (a.state != LINECALLSTATE_CONNECTED)
        return LINEERR_INVALCALLSTATE;
    CallData data = outgoingCall(*a.s, a.r.addressId, a.r.callParams);
    // The consultation call points at the call being transferred. After the reply, the transferred
    // call points back at it and waits on hold pending transfer.
    data.relatedCallId = a.r.callId;
    later(a.s, 0, [req = a.r.requestId, call = a.r.callId, data](SimDevice::State& st) {
        const auto made = replyWithNewCalls(st, req, data);
        if (!made)
            return;
        st.host->updateCall(call, LINECALLINFOSTATE_RELATEDCALLID,
                            [&](CallData& d) { d.relatedCallId = made->call; });
        st.host->setCallState(call, LINECALLSTATE_ONHOLDPENDTRANSF, 0);
        // Without dial tone the consultation call stays without a state; the reply has already
        // been sent.
        giveDialTone(st, made->call);
    });
    return 0;
}

LONG completeTransfer(const Ask& a) {
    // A swap hold trades the two calls' states but not their parts: the call to transfer may be
    // the connected one and the consultation call the one held pending the transfer.
    if (!oneOf(a.state,
               {LINECALLSTATE_ONHOLDPENDTRANSF, LINECALLSTATE_ONHOLD, LINECALLSTATE_CONNECTED}) ||
        !oneOf(a.otherState,
               {LINECALLSTATE_CONNECTED, LINECALLSTATE_RINGBACK, LINECALLSTATE_PROCEEDING,
                LINECALLSTATE_ONHOLD, LINECALLSTATE_BUSY, LINECALLSTATE_ONHOLDPENDTRANSF}))
        return LINEERR_INVALCALLSTATE;
    const DWORD call = a.r.callId;
    const DWORD other = a.r.otherCallId;
    // A plain transfer ends both calls, the consultation call first. Any other mode turns the pair
    // into a conference.
    if (a.r.mode == LINETRANSFERMODE_TRANSFER) {
        sequence(a.s, {a.done(), to(other, Idle), to(call, Idle)});
        return 0;
    }
    // The conference call copies the transferred call's data but is new, of conference origin and
    // with no related call. Both former calls become its conferenced parties.
    CallData conf = *a.h.callData(call);
    conf.origin = LINECALLORIGIN_CONFERENCE;
    conf.relatedCallId = 0;
    later(a.s, 0, [req = a.r.requestId, call, other, conf](SimDevice::State& st) {
        const auto made = replyWithNewCalls(st, req, conf);
        if (!made)
            return;
        st.host->setCallState(made->call, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE);
        for (DWORD party : {call, other}) {
            st.host->updateCall(party, LINECALLINFOSTATE_RELATEDCALLID,
                                [&](CallData& d) { d.relatedCallId = made->call; });
            st.host->setCallState(party, LINECALLSTATE_CONFERENCED, 0);
        }
    });
    return 0;
}

LONG swapHold(const Ask& a) {
    const bool held = oneOf(a.otherState, {LINECALLSTATE_ONHOLD, LINECALLSTATE_ONHOLDPENDTRANSF,
                                           LINECALLSTATE_ONHOLDPENDCONF});
    if (a.state != LINECALLSTATE_CONNECTED || !held)
        return LINEERR_INVALCALLSTATE;
    // The connected call takes over exactly the held state of the other. For example,
    // ONHOLDPENDTRANSF moves to whichever call is now held, which is why CompleteTransfer accepts
    // either call in either state.
    sequence(a.s, {a.done(), to(a.r.callId, a.otherState),
                   to(a.r.otherCallId, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)});
    return 0;
}

LONG setupConference(const Ask& a) {
    const DWORD call = a.r.callId;
    // Without a call (call 0) the conference starts empty on the line.
    if (call != 0 && a.state != LINECALLSTATE_CONNECTED)
        return LINEERR_INVALCALLSTATE;
    // count is the number of parties; a conference of fewer than two is refused.
    if (a.r.count < 2)
        return LINEERR_INVALPARAM;
    CallData conf =
        call != 0 ? *a.h.callData(call) : outgoingCall(*a.s, a.r.addressId, a.r.callParams);
    conf.origin = LINECALLORIGIN_CONFERENCE;
    conf.relatedCallId = 0;
    const CallData consultation = outgoingCall(*a.s, a.r.addressId, a.r.callParams);
    later(a.s, 0, [req = a.r.requestId, call, conf, consultation](SimDevice::State& st) {
        const auto made = replyWithNewCalls(st, req, conf, &consultation);
        if (!made)
            return;
        // The conference call waits on hold pending conference while the consultation call gets
        // dial tone. An existing call joins as the conference's first conferenced party.
        st.host->setCallState(made->call, LINECALLSTATE_ONHOLDPENDCONF, 0);
        if (call != 0) {
            st.host->updateCall(call, LINECALLINFOSTATE_RELATEDCALLID,
                                [&](CallData& d) { d.relatedCallId = made->call; });
            st.host->setCallState(call, LINECALLSTATE_CONFERENCED, 0);
        }
        giveDialTone(st, made->consultation);
    });
    return 0;
}

LONG prepareAddToConference(const Ask& a) {
    const DWORD call = a.r.callId;
    const CallData* d = a.h.callData(call);
    // Only calls of conference origin count as conference calls; any other call answers
    // LINEERR_INVALCONFCALLHANDLE before its state is checked.
    if (!d || d->origin != LINECALLORIGIN_CONFERENCE)
        return LINEERR_INVALCONFCALLHANDLE;
    if (a.state != LINECALLSTATE_CONNECTED)
        return LINEERR_INVALCALLSTATE;
    CallData consultation = outgoingCall(*a.s, a.r.addressId, a.r.callParams);
    consultation.relatedCallId = call;
    later(a.s, 0, [req = a.r.requestId, call, consultation](SimDevice::State& st) {
        const auto made = replyWithNewCalls(st, req, consultation);
        if (!made)
            return;
        // The conference goes on hold pending conference only after the consultation call exists
        // and its handle has been replied.
        st.host->setCallState(call, LINECALLSTATE_ONHOLDPENDCONF, 0);
        giveDialTone(st, made->call);
    });
    return 0;
}

LONG addToConference(const Ask& a) {
    const DWORD call = a.r.callId;
    const CallData* d = a.h.callData(call);
    if (!d || d->origin != LINECALLORIGIN_CONFERENCE)
        return LINEERR_INVALCONFCALLHANDLE;
    if (a.state != LINECALLSTATE_ONHOLDPENDCONF ||
        !oneOf(a.otherState, {LINECALLSTATE_CONNECTED, LINECALLSTATE_RINGBACK,
                              LINECALLSTATE_PROCEEDING, LINECALLSTATE_ONHOLD}))
        return LINEERR_INVALCALLSTATE;
    // The added call joins the conference first, then the conference returns to connected, undoing
    // the hold set by prepareAddToConference.
    sequence(a.s, {a.done(),
                   [call, other = a.r.otherCallId](SimDevice::State& st) {
                       st.host->updateCall(other, LINECALLINFOSTATE_RELATEDCALLID,
                                           [&](CallData& cd) { cd.relatedCallId = call; });
                       st.host->setCallState(other, LINECALLSTATE_CONFERENCED, 0);
                   },
                   to(call, LINECALLSTATE_CONNECTED, LINECONNECTEDMODE_ACTIVE)});
    return 0;
}

LONG removeFromConference(const Ask& a) {
    if (a.state != LINECALLSTATE_CONFERENCED)
        return LINEERR_INVALCALLSTATE;
    // Only this party goes idle; the conference call and the other parties keep their states.
    sequence(a.s, {a.done(), to(a.r.callId, Idle)});
    return 0;
}

LONG forward(const Ask& a) {
    // With flag set, every address gets the forward message; otherwise only addressId does. An
    // addressId not below the count gets no message.
    const auto count = static_cast<DWORD>(a.s->def.info.addresses.size());
    sequence(a.s,
             {a.done(), [all = a.r.flag, address = a.r.addressId, count](SimDevice::State& st) {
                  for (DWORD id = 0; id < count; ++id)
                      if (all || id == address)
                          st.host->addressState(st.deviceId, id, LINEADDRESSSTATE_FORWARD);
              }});
    return 0;
}

LONG setTerminal(const Ask& a) {
    sequence(a.s, {a.done(), [select = a.r.mode, address = a.r.addressId,
                              call = a.r.callId](SimDevice::State& st) {
                       // mode picks whether the line, an address or the call is announced as
                       // changed. Any other value updates the call, passing no change and only the
                       // TERMINAL info bit.
                       if (select == LINECALLSELECT_LINE)
                           st.host->lineDevState(st.deviceId, LINEDEVSTATE_TERMINALS, 0, 0);
                       else if (select == LINECALLSELECT_ADDRESS)
                           st.host->addressState(st.deviceId, address, LINEADDRESSSTATE_TERMINALS);
                       else
                           st.host->updateCall(call, LINECALLINFOSTATE_TERMINAL, nullptr);
                   }});
    return 0;
}

// The operations the simulator carries out itself; the service answers the others.
using Handler = LONG (*)(const Ask&);
constexpr std::pair<Operation, Handler> Handlers[] = {
    {Operation::MakeCall, makeCall},
    {Operation::Dial, dial},
    {Operation::Answer, answer},
    {Operation::Drop, drop},
    {Operation::Hold, hold},
    {Operation::Unhold, unhold},
    {Operation::Redirect, redirect},
    {Operation::BlindTransfer, blindTransfer},
    {Operation::Park, park},
    {Operation::Unpark, unpark},
    {Operation::Pickup, pickup},
    {Operation::SetupTransfer, setupTransfer},
    {Operation::CompleteTransfer, completeTransfer},
    {Operation::SwapHold, swapHold},
    {Operation::SetupConference, setupConference},
    {Operation::PrepareAddToConference, prepareAddToConference},
    {Operation::AddToConference, addToConference},
    {Operation::RemoveFromConference, removeFromConference},
    {Operation::Forward, forward},
    {Operation::SetTerminal, setTerminal},
};

} // namespace

LONG SimDevice::request(const Request& r) {
    // A device with no open line refuses every request before the table is consulted.
    if (!state_->open)
        return LINEERR_OPERATIONFAILED;
    // A linear search over the 20 entries. Count and the digit, tone, media-mode, privilege and
    // handoff operations are not in the table, so they answer LINEERR_OPERATIONUNAVAIL here.
    const auto* handler = std::ranges::find(Handlers, r.op, &std::pair<Operation, Handler>::first);
    if (handler == std::end(Handlers))
        return LINEERR_OPERATIONUNAVAIL;
    DeviceHost& h = *state_->host;
    // Both call states are read once, before the handler runs. A call ID of 0 gives state 0
    // without asking the host.
    const Ask ask{state_, h, r, r.callId ? h.callState(r.callId) : 0,
                  r.otherCallId ? h.callState(r.otherCallId) : 0};
    return handler->second(ask);
}

} // namespace tapi::sim
