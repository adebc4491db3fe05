// The phone, wave and comm devices related to the open line, and the dialling-location dialog.

#include "telephony/line/related_devices.h"

#include <cstring>

#include "telephony/call/call.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_internal.h"
#include "telephony/line/line_settings.h"

namespace {
// The device class for which GetRelatedDeviceID answers with the selected call's comm handle
// instead of a line-level device ID.
const QString CommClass = QStringLiteral("comm/datamodem");

// Every related device's class may only change while the line is closed.
bool ClassRefused(TetLineInternal* owner, const QString& path, const QString& value) {
    // Logged before the check, so refused writes are logged too. It returns false to let the
    // caller store the value.
    owner->Stamped(path + QStringLiteral(".DeviceClass := \"") + value + QLatin1Char('"'));
    owner->ClearError();
    if (!owner->Device()->Active())
        return false;
    owner->Report(LINEERR_INVALLINESTATE);
    return true;
}
} // namespace

void TetRelatedPhoneDevice::setDeviceClass(const QString& value) {
    if (!ClassRefused(owner_, QStringLiteral("Phone"), value))
        deviceClass_ = value;
}

void TetRelatedWaveDevice::setDeviceClass(const QString& value) {
    if (!ClassRefused(owner_, name_, value))
        deviceClass_ = value;
}

void TetRelatedCommDevice::setDeviceClass(const QString& value) {
    if (!ClassRefused(owner_, QStringLiteral("Comm"), value))
        deviceClass_ = value;
}

// Stores the flag, then acts at once only when a call is selected: enabling looks up the comm
// handle and disabling closes a held one. With no selected call only the flag changes, and
// LookupCommHandle decides later.
void TetRelatedCommDevice::setEnabled(bool value) {
    owner_->Stamped(QStringLiteral("Comm.Enabled := ") + TetLineInternal::Bool(value));
    enabled_ = value;
    const uint32_t selected = owner_->SelectedCallHandle();
    if (selected == 0)
        return;
    if (value) {
        // LookupCommHandle also needs a data or fax media mode on the call, so enabling can still
        // leave no handle.
        owner_->LookupCommHandle(selected);
    } else {
        if (available_)
            CloseHandle(reinterpret_cast<HANDLE>(handle_));
        available_ = false;
        handle_ = 0;
    }
}

namespace {
// lineGetID into a VARSTRING; the string data (at least minimum bytes of it) goes to out.
bool QueryID(HLINE line, HCALL call, DWORD select, const QString& deviceClass, void* out,
             std::size_t minimum) {
    // Returns false on a lineGetID error, an empty string, missing bytes or fewer than minimum
    // bytes. Exactly minimum bytes are copied, so a DWORD ID needs 4 bytes and a 2-byte answer
    // fails.
    const QByteArray name = TetLineInternal::TapiText(deviceClass);
    TapiBuffer buffer;
    const LONG result = buffer.Fill(sizeof(VARSTRING), [&](std::byte* data) {
        return lineGetID(line, 0, call, select, reinterpret_cast<VARSTRING*>(data),
                         name.constData());
    });
    if (result != 0)
        return false;
    const auto* v = buffer.As<VARSTRING>();
    if (v->dwStringSize == 0)
        return false;
    const auto [bytes, size] = buffer.Bytes(v->dwStringOffset, v->dwStringSize);
    if (!bytes || size < minimum)
        return false;
    std::memcpy(out, bytes, minimum);
    return true;
}
} // namespace

// For the comm class, handle is taken as a call handle; for any other class it is a line handle
// queried at address 0. On false, id is left as it was.
bool TetLineInternal::GetRelatedDeviceID(const QString& deviceClass, uint32_t handle, int32_t& id) {
    if (deviceClass == CommClass) {
        intptr_t comm = 0;
        if (!GetRelatedCommHandle(handle, comm))
            return false;
        id = static_cast<int32_t>(comm);
        return true;
    }
    DWORD value = 0;
    if (!QueryID(handle, 0, LINECALLSELECT_LINE, deviceClass, &value, sizeof value))
        return false;
    id = static_cast<int32_t>(value);
    return true;
}

bool TetLineInternal::GetRelatedCommHandle(uint32_t callHandle, intptr_t& handle) {
    // The handle is pointer sized; reading only its first 32 bits would lose it.
    HANDLE value = nullptr;
    if (!QueryID(0, callHandle, LINECALLSELECT_CALL, comm_->deviceClass_, &value, sizeof value))
        return false;
    handle = reinterpret_cast<intptr_t>(value);
    return true;
}

void TetLineInternal::LookupRelatedDevices() {
    // Without any privilege, every phone and wave result is cleared and nothing is queried.
    if (privilege_->None()) {
        for (TetRelatedWaveDevice* w : {wavePlay_.get(), waveRecord_.get()}) {
            w->available_ = false;
            w->id_ = 0;
        }
        phone_->available_ = false;
        phone_->id_ = 0;
        return;
    }
    // An empty class skips the query and leaves available_ and id_ from earlier.
    if (!phone_->deviceClass_.isEmpty())
        phone_->available_ = GetRelatedDeviceID(phone_->deviceClass_, line_->handle_, phone_->id_);

    // Recording needs monitor or owner privilege and playing needs owner. A refused device gets
    // id_ -2 with available_ untouched.
    auto lookup = [this](TetRelatedWaveDevice& wave, bool allowed) {
        if (!allowed)
            wave.id_ = -2;
        else if (!wave.deviceClass_.isEmpty())
            wave.available_ = GetRelatedDeviceID(wave.deviceClass_, line_->handle_, wave.id_);
    };
    lookup(*waveRecord_, privilege_->Monitor() || privilege_->Owner());
    lookup(*wavePlay_, privilege_->Owner());
}

// Besides closing a held comm handle, it clears the phone and wave results; comm's enabled_ flag
// is kept.
void TetLineInternal::ForgetRelatedDevices() {
    // A handle still held from an earlier call is closed rather than leaked.
    if (comm_->available_)
        CloseHandle(reinterpret_cast<HANDLE>(comm_->handle_));
    comm_->available_ = false;
    comm_->handle_ = 0;
    for (TetRelatedWaveDevice* w : {wavePlay_.get(), waveRecord_.get()}) {
        w->available_ = false;
        w->id_ = 0;
    }
    phone_->available_ = false;
    phone_->id_ = 0;
}

void TetLineInternal::LookupCommHandle(uint32_t callHandle) {
    constexpr uint32_t DataOrFax =
        LINEMEDIAMODE_DATAMODEM | LINEMEDIAMODE_G3FAX | LINEMEDIAMODE_G4FAX;
    // Skipped when Comm is off, when the call has none of these modes (a call whose only mode is
    // interactive voice gives 0 after the mask), or when a handle is already held. In the last
    // case no second handle is requested over the first.
    if (!comm_->enabled_ || (SelectedCallMediaMode() & DataOrFax) == 0 || comm_->available_)
        return;
    comm_->available_ = GetRelatedCommHandle(callHandle, comm_->handle_);
}

void TetLineInternal::ReleaseCommHandle() {
    // The handle is ours whenever one is held, whether or not Comm is still enabled.
    if (comm_->available_)
        CloseHandle(reinterpret_cast<HANDLE>(comm_->handle_));
    comm_->available_ = false;
    comm_->handle_ = 0;
}

// The dialog runs only while the session is open; otherwise -1 is reported and false returned. Any
// result of 0 or above counts as success.
bool TetLineInternal::SetLocation() {
    LONG result = -1;
    if (sessionOpen_) {
        Stamped(QStringLiteral("SetLocation"));
        ClearError();
        QString number = SelectedCallPhoneNumber();
        if (device_->UnformatPhoneNumber())
            number = StripPunctuationText(number);
        const QByteArray text = TapiText(number);
        result = lineTranslateDialog(line_->appHandle_, static_cast<DWORD>(device_->id_),
                                     tapi_->version_, nullptr, text.constData());
        // The dialog returns no number; the call's number changes only when stripping altered it.
        if (result == 0 && number != SelectedCallPhoneNumber())
            call_->setPhoneNumber(number);
    }
    if (result < 0)
        Report(result);
    else
        ClearError();
    const bool outcome = result >= 0;
    Stamped(QStringLiteral("\tSetLocation - Returned = ") + Bool(outcome));
    return outcome;
}
