#pragma once

// The call's digit, media and silence monitoring objects: their settings and whether each is
// running for the selected call. The call object copies them to and from each call's record.

#include <cstdint>

#include <QString>

#include "telephony/tapi/tapi_types.h"

class TetLineInternal;
class TetCall;

class TetGatherDigits {
public:
    explicit TetGatherDigits(TetLineInternal* owner) : owner_(owner) {}
    bool Active() const { return active_; }
    // Starts (true) or cancels (false) gathering on the selected call.
    void setActive(bool value);
    int32_t Count() const { return count_; }
    // 1 to 31; refused while gathering runs on a live call.
    void setCount(int32_t value);
    const QString& Terminate() const { return terminate_; }
    void setTerminate(const QString& value);
    int32_t Timeout() const { return timeout_; }
    // Milliseconds, 0 or more.
    void setTimeout(int32_t value);

private:
    friend class TetCall;
    friend class TetLineDispatch;
    TetLineInternal* owner_;
    bool active_ = false;
    int32_t count_ = 5;
    QString terminate_ = QStringLiteral("#*");
    int32_t timeout_ = 5000;
};

class TetMonitorDigits {
public:
    explicit TetMonitorDigits(TetLineInternal* owner) : owner_(owner) {}
    bool Active() const { return active_; }
    void setActive(bool value);

private:
    friend class TetCall;
    friend class TetLineDispatch;
    TetLineInternal* owner_;
    bool active_ = false;
};

class TetMonitorMediaModes {
public:
    explicit TetMonitorMediaModes(TetLineInternal* owner) : owner_(owner) {}
    bool Active() const { return active_; }
    void setActive(bool value);
    uint32_t MediaModes() const { return mediaModes_; }
    // Takes effect at the next write of Active.
    void setMediaModes(uint32_t value);

private:
    friend class TetCall;
    friend class TetLineDispatch;
    TetLineInternal* owner_;
    bool active_ = false;
    uint32_t mediaModes_ = 0;
};

class TetMonitorSilence {
    // Asks TAPI for the silence tone of the current duration (or to stop with false); the
    // TAPI result or LINEERR_INVALTONE without a positive duration.
    LONG Monitor(uint32_t call, bool on) const;

public:
    explicit TetMonitorSilence(TetLineInternal* owner) : owner_(owner) {}
    bool Active() const { return active_; }
    void setActive(bool value);
    int32_t Duration() const { return duration_; }
    // A negative value is ignored; a running monitor restarts with the new duration.
    void setDuration(int32_t value);

private:
    friend class TetCall;
    friend class TetLineDispatch;
    TetLineInternal* owner_;
    bool active_ = false;
    int32_t duration_ = 0;
};
