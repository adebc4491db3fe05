/*
 * Directly controls simulated devices. Each inject uses withDevice to find the open SimDevice
 * under the service's exclusive lock, checks the address or call against that device, and then
 * calls the device host as a timeline event would. A line disconnect goes through the device's
 * runEvent, so its calls end exactly as they would in a timeline. drain pumps the calling thread's
 * event loop until neither service messages nor scheduled simulator steps are waiting.
 */
#include "telephony/tapi/tapisim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "telephony/tapi/service.h"
#include "telephony/tapi/sim_device_state.h"
#include "telephony/tapi/sim_provider.h"

namespace tapisim {

namespace {

using tapi::sim::EventKind;
using tapi::sim::SimDevice;
using tapi::sim::TimelineEvent;

tapi::PartyData party(const Party& p) {
    tapi::PartyData d;
    d.number = p.number.toStdString();
    d.name = p.name.toStdString();
    d.flags = p.flags;
    // Nonzero flags are used as given. When flags are 0 they are derived: a number alone gives
    // ADDRESS, a number and a name give ADDRESS | NAME, and neither gives UNKNOWN.
    if (d.flags == 0) {
        if (!d.number.empty())
            d.flags |= LINECALLPARTYID_ADDRESS;
        if (!d.name.empty())
            d.flags |= LINECALLPARTYID_NAME;
        if (d.flags == 0)
            d.flags = LINECALLPARTYID_UNKNOWN;
    }
    return d;
}

// Runs f with the open simulated device under the service's lock; false when there is none.
template <class F> bool withDevice(DWORD deviceId, F&& f) {
    auto& service = tapi::detail::Service::instance();
    return service.exclusive([&] {
        // A device that is not open, or is open but not simulated, fails the cast, so the inject
        // answers false without touching it.
        auto* device = dynamic_cast<SimDevice*>(service.openDevice(deviceId));
        if (!device)
            return false;
        return f(*device, *device->host());
    });
}

bool knownCall(tapi::DeviceHost&, DWORD deviceId, DWORD callId) {
    // A call counts only when the service places it on this device, so an id belonging to another
    // device, or to no device, is refused.
    return tapi::detail::Service::instance().deviceOfCall(callId) == deviceId;
}

} // namespace

DWORD injectIncomingCall(DWORD deviceId, const CallSetup& call) {
    DWORD id = 0;
    withDevice(deviceId, [&](SimDevice& d, tapi::DeviceHost&) {
        // Valid address ids run from 0 to the number of addresses minus one. Anything beyond that
        // is refused, and the result stays 0.
        if (call.addressId >= d.info().addresses.size())
            return false;
        tapi::CallData data;
        data.addressId = call.addressId;
        data.origin = call.origin;
        data.reason = call.reason;
        data.mediaMode = call.mediaMode;
        data.bearerMode = call.bearerMode;
        data.parties[tapi::Caller] = party(call.caller);
        data.parties[tapi::Called] = party(call.called);
        data.parties[tapi::Connected] = party(call.connected);
        data.parties[tapi::Redirection] = party(call.redirection);
        data.parties[tapi::Redirecting] = party(call.redirecting);
        // id stays 0 when the host makes no call, and the lambda's false then reports the same
        // failure.
        id = d.injectCall(data, call.state, call.stateMode);
        return id != 0;
    });
    return id;
}

bool injectCallState(DWORD deviceId, DWORD callId, DWORD state, DWORD mode) {
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        return knownCall(h, deviceId, callId) && h.setCallState(callId, state, mode);
    });
}

bool injectPartyInfo(DWORD deviceId, DWORD callId, PartyKind kind, const Party& p) {
    // In the same order as PartyKind, so one index picks both the info state and the party slot.
    static constexpr DWORD infoState[] = {
        LINECALLINFOSTATE_CALLERID, LINECALLINFOSTATE_CALLEDID, LINECALLINFOSTATE_CONNECTEDID,
        LINECALLINFOSTATE_REDIRECTIONID, LINECALLINFOSTATE_REDIRECTINGID};
    const auto index = static_cast<std::size_t>(kind);
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        if (!knownCall(h, deviceId, callId))
            return false;
        const tapi::PartyData data = party(p);
        return h.updateCall(callId, infoState[index],
                            [&](tapi::CallData& d) { d.parties[index] = data; });
    });
}

bool injectRing(DWORD deviceId, DWORD ringCount, DWORD ringMode) {
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        // No call is involved, so the only requirement is that the device is open.
        h.lineDevState(deviceId, LINEDEVSTATE_RINGING, ringMode, ringCount);
        return true;
    });
}

bool injectDigits(DWORD deviceId, DWORD callId, const QString& digits, DWORD digitMode) {
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        if (!knownCall(h, deviceId, callId))
            return false;
        for (QChar c : digits)
            h.digitReceived(callId, c.toLatin1(), digitMode);
        return true;
    });
}

bool injectTone(DWORD deviceId, DWORD callId, DWORD f1, DWORD f2, DWORD f3) {
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        if (!knownCall(h, deviceId, callId))
            return false;
        h.toneDetected(callId, f1, f2, f3);
        return true;
    });
}

bool injectMediaMode(DWORD deviceId, DWORD callId, DWORD mediaMode) {
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        if (!knownCall(h, deviceId, callId))
            return false;
        h.mediaDetected(callId, mediaMode);
        return true;
    });
}

bool injectLineClose(DWORD deviceId) {
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        h.closeDevice(deviceId);
        return true;
    });
}

bool injectLineDisconnected(DWORD deviceId) {
    return withDevice(deviceId, [&](SimDevice& d, tapi::DeviceHost&) {
        TimelineEvent e;
        e.kind = EventKind::LineDisconnected;
        // Goes through runEvent rather than straight to the host, so the device's calls end the
        // same way a timeline's disconnect ends them.
        d.runEvent(e);
        return true;
    });
}

bool injectLineDevState(DWORD deviceId, DWORD state, DWORD param2, DWORD param3) {
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        h.lineDevState(deviceId, state, param2, param3);
        return true;
    });
}

bool injectAddressState(DWORD deviceId, DWORD addressId, DWORD state) {
    return withDevice(deviceId, [&](SimDevice& d, tapi::DeviceHost& h) {
        // Refuses an address beyond the device's list, the same range check that
        // injectIncomingCall applies.
        if (addressId >= d.info().addresses.size())
            return false;
        h.addressState(deviceId, addressId, state);
        return true;
    });
}

bool injectDevSpecific(DWORD deviceId, DWORD param1, DWORD param2, DWORD param3) {
    return withDevice(deviceId, [&](SimDevice&, tapi::DeviceHost& h) {
        h.devSpecific(deviceId, param1, param2, param3);
        return true;
    });
}

bool timelineFinished(DWORD deviceId) {
    return withDevice(deviceId,
                      [&](SimDevice& d, tapi::DeviceHost&) { return d.timelineFinished(); });
}

ServiceHandles serviceHandles() {
    return tapi::detail::Service::instance().handleCounts();
}

bool drain(int timeoutMs) {
    auto& service = tapi::detail::Service::instance();
    const QDeadlineTimer deadline(timeoutMs);
    // Two quiet passes in a row: the second runs what the deliveries of the first posted.
    int quiet = 0;
    while (quiet < 2) {
        // Posted events are sent first and the rest of the loop runs after them, so messages the
        // service queued are delivered within this pass.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = service.messagesWaiting() || tapi::sim::stepsPending() ? 0 : quiet + 1;
        if (quiet == 0) {
            // The deadline is checked only while work remains, so a pass that turns quiet still
            // ends with true, however late it is.
            if (deadline.hasExpired())
                return false;
            // A call-control step may be due in a few milliseconds: wait for it in the loop.
            QEventLoop pause;
            // processEvents returns at once when no timer is due yet. This one-millisecond nested
            // loop gives a step's timer the time to come due and fire instead of spinning.
            QTimer::singleShot(1, &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
    return true;
}

} // namespace tapisim
