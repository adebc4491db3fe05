// Switching TAPI's in-call detection on and off for the selected call: digit gathering, digit
// monitoring, media-mode monitoring and silence detection. Nothing reaches TAPI without a selected
// live call; each setting also goes into the selected call's record at once.

#include "telephony/call/monitoring.h"

#include "telephony/call/call.h"
#include "telephony/diagnostics/tapi_names.h"
#include "telephony/line/line_internal.h"
#include "telephony/tapi/tapi.h"

namespace {

// The tag under which the silence tone comes back in LINE_MONITORTONE.
constexpr DWORD SilenceToneTag = 0x89ABCDEF;
constexpr int32_t MaxGatherCount = static_cast<int32_t>(TetCallLog::DigitCapacity) - 1;

// A call TAPI can act on: selected and live.
bool LiveCall(TetCall& c) {
    return c.Handle() != 0 && c.Active();
}

// Tries both detection modes, then DTMF alone, then pulse alone, for a provider that lacks some.
LONG WithDigitModeFallback(const std::function<LONG(DWORD)>& call) {
    LONG result = call(LINEDIGITMODE_PULSE | LINEDIGITMODE_DTMF);
    if (result == LINEERR_INVALDIGITMODE)
        result = call(LINEDIGITMODE_DTMF);
    if (result == LINEERR_INVALDIGITMODE)
        result = call(LINEDIGITMODE_PULSE);
    return result;
}

// Media-mode monitoring and silence detection switch alike: the write is logged, reaches TAPI only
// on a live call, and a refused switch leaves the monitor off. Answers the monitor's new state.
bool SwitchMonitor(TetLineInternal* owner, const QString& path, bool value,
                   const std::function<LONG(uint32_t)>& request) {
    TetCall& c = *owner->Call();
    if (c.Handle() != 0)
        owner->Stamped(path + QStringLiteral(" := ") + TetLineInternal::Bool(value));
    bool active = value;
    if (LiveCall(c)) {
        if (const LONG result = request(c.Handle()); result < 0) {
            owner->Report(result);
            active = false;
        } else {
            owner->ClearError();
        }
    }
    return active;
}

} // namespace

// ---- Gathering

void TetGatherDigits::setActive(bool value) {
    TetCall& c = *owner_->Call();
    if (c.Handle() != 0)
        owner_->Stamped(QStringLiteral("Call.GatherDigits.Active := ") +
                        TetLineInternal::Bool(value));
    if (!LiveCall(c)) {
        active_ = value;
        if (TetCallLog* r = c.SelectedRecord())
            r->GatherActive = value;
        return;
    }
    const uint32_t h = c.Handle();
    const QByteArray terminate = TetLineInternal::TapiText(terminate_);
    const auto count = static_cast<DWORD>(count_);
    const auto timeout = static_cast<DWORD>(timeout_);
    LONG result = 0;
    if (value) {
        TetCallLog* r = c.SelectedRecord();
        std::shared_ptr<TetCallLog::DigitArea> area =
            r ? r->DigitBuffer : std::make_shared<TetCallLog::DigitArea>();
        area->fill('\0');
        result = WithDigitModeFallback([&](DWORD modes) {
            return lineGatherDigits(h, modes, area->data(), count, terminate.constData(), timeout,
                                    timeout);
        });
        // TAPI writes into the area until LINE_GATHERDIGITS: the call object keeps it alive.
        if (result >= 0)
            c.gatherAreas_[h].push_back(std::move(area));
    } else {
        result = lineGatherDigits(h, LINEDIGITMODE_DTMF, nullptr, count, terminate.constData(),
                                  timeout, timeout);
    }
    if (result < 0) {
        owner_->Report(result);
        return;
    }
    active_ = value;
    if (TetCallLog* r = c.SelectedRecord())
        r->GatherActive = value;
    owner_->ClearError();
}

namespace {

// The three gathering settings: refused while gathering runs on a live call, checked, and
// copied to the record either way.
template <typename T>
void WriteGatherSetting(TetLineInternal* line, bool gathering, T& field, const T& value,
                        const QString& logLine, bool valid) {
    TetCall& c = *line->Call();
    if (value != field) {
        line->Stamped(logLine);
        if (gathering && c.Active())
            line->Report(LINEERR_OPERATIONFAILED);
        else if (!valid)
            line->Report(LINEERR_INVALPARAM);
        else
            field = value;
    }
}

} // namespace

void TetGatherDigits::setCount(int32_t value) {
    WriteGatherSetting(owner_, active_, count_, value,
                       QStringLiteral("Call.GatherDigits.Count = %1").arg(value),
                       value >= 1 && value <= MaxGatherCount);
    if (TetCallLog* r = owner_->Call()->SelectedRecord())
        r->GatherCount = count_;
}

void TetGatherDigits::setTerminate(const QString& value) {
    WriteGatherSetting(
        owner_, active_, terminate_, value,
        QStringLiteral("Call.GatherDigits.Terminate = '") + value + QStringLiteral("'"), true);
    if (TetCallLog* r = owner_->Call()->SelectedRecord())
        r->GatherTerminate = terminate_;
}

void TetGatherDigits::setTimeout(int32_t value) {
    WriteGatherSetting(owner_, active_, timeout_, value,
                       QStringLiteral("Call.GatherDigits.TimeOut = %1").arg(value), value >= 0);
    if (TetCallLog* r = owner_->Call()->SelectedRecord())
        r->GatherTimeout = timeout_;
}

// ---- Digit monitoring

void TetMonitorDigits::setActive(bool value) {
    TetCall& c = *owner_->Call();
    if (c.Handle() != 0)
        owner_->Stamped(QStringLiteral("Call.MonitorDigits.Active := ") +
                        TetLineInternal::Bool(value));
    LONG result = 0;
    if (LiveCall(c)) {
        const uint32_t h = c.Handle();
        result =
            value ? WithDigitModeFallback([h](DWORD modes) { return lineMonitorDigits(h, modes); })
                  : lineMonitorDigits(h, 0);
    }
    if (result < 0) {
        owner_->Report(result);
        return;
    }
    active_ = value;
    if (TetCallLog* r = c.SelectedRecord())
        r->MonitorDigitsActive = value;
    if (LiveCall(c))
        owner_->ClearError();
}

// ---- Media-mode monitoring

void TetMonitorMediaModes::setActive(bool value) {
    active_ = SwitchMonitor(
        owner_, QStringLiteral("Call.MonitorMediaModes.Active"), value,
        [this, value](uint32_t call) { return lineMonitorMedia(call, value ? mediaModes_ : 0); });
    if (TetCallLog* r = owner_->Call()->SelectedRecord())
        r->MonitorMediaActive = active_;
}

void TetMonitorMediaModes::setMediaModes(uint32_t value) {
    TetCall& c = *owner_->Call();
    if (c.Handle() != 0) {
        owner_->Stamped(QStringLiteral("Call.MonitorMediaModes.MediaModes := [") +
                        TetLineInternal::Hex8(value) + QStringLiteral("]"));
        for (uint32_t bit = 0x02; bit <= 0x4000; bit <<= 1)
            if ((value & bit) != 0)
                owner_->Detail(QStringLiteral("\t") + MediaModeName(bit));
    }
    owner_->ClearError();
    mediaModes_ = value;
    if (TetCallLog* r = c.SelectedRecord())
        r->MonitoredMediaModes = value;
}

// ---- Silence detection

LONG TetMonitorSilence::Monitor(uint32_t call, bool on) const {
    if (!on)
        return lineMonitorTones(call, nullptr, 0);
    if (duration_ <= 0)
        return LINEERR_INVALTONE;
    LINEMONITORTONE tone{};
    tone.dwAppSpecific = SilenceToneTag;
    tone.dwDuration = static_cast<DWORD>(duration_);
    return lineMonitorTones(call, &tone, 1);
}

void TetMonitorSilence::setActive(bool value) {
    active_ = SwitchMonitor(owner_, QStringLiteral("Call.MonitorSilence.Active"), value,
                            [this, value](uint32_t call) { return Monitor(call, value); });
    if (TetCallLog* r = owner_->Call()->SelectedRecord())
        r->MonitorSilenceActive = active_;
}

void TetMonitorSilence::setDuration(int32_t value) {
    if (value < 0)
        return;
    TetCall& c = *owner_->Call();
    duration_ = value;
    if (active_ && LiveCall(c)) {
        lineMonitorTones(c.Handle(), nullptr, 0);
        if (const LONG result = Monitor(c.Handle(), true); result < 0) {
            owner_->Report(result);
            active_ = false;
        }
    }
    if (TetCallLog* r = c.SelectedRecord()) {
        r->SilenceDuration = duration_;
        r->MonitorSilenceActive = active_;
    }
}
