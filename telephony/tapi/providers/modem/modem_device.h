#pragma once

// A line device on one modem. Rings and caller-ID blocks become an offered call; no ring for
// the ring time-out ends it. The call control a modem can do: answer (voice), drop and dial
// with the handset left to the user. A port that goes away ends the calls and puts the line out
// of service until the modem is back.

#include <QTimer>

#include <memory>

#include "telephony/tapi/providers/modem/modem_port.h"
#include "telephony/tapi/service_provider.h"

namespace tapi::modem {

class ModemDevice final : public ProviderDevice {
public:
    // The time a caller-ID block with a number but no name waits for more fields.
    static constexpr int BlockQuietMs = 100;

    // fallbackModel names the device while the modem has not told its own name (a USB
    // product string, for example).
    ModemDevice(ModemPortConfig config, QString fallbackModel);
    ~ModemDevice() override;

    const DeviceInfo& info() const override { return info_; }
    void opened(DeviceHost& host, DWORD deviceId, QObject* clock) override;
    void closed() override;
    LONG request(const Request& request) override;

    ModemPort& port() { return *port_; }
    // Fills the capabilities from what the modem told about itself (or what an earlier session
    // learnt of it).
    void describe(const ModemIdentity& identity);

private:
    void onLine(const ModemLine& line);
    void onUp();
    void onDown();
    void ring();
    void flushCallerId();
    DWORD startCall();
    void endCall(bool disconnectedFirst);
    LONG answer(const Request& r);
    LONG drop(const Request& r);
    LONG makeCall(const Request& r);

    ModemPortConfig config_;
    QString fallbackModel_;
    std::unique_ptr<ModemPort> port_;
    DeviceInfo info_;
    DeviceHost* host_ = nullptr;
    DWORD deviceId_ = 0;
    DWORD callId_ = 0;
    DWORD rings_ = 0;
    bool outgoing_ = false;
    bool answered_ = false;
    bool callerSent_ = false;
    bool outOfService_ = false;
    CallerIdBlock block_;
    QTimer ringTimer_;
    QTimer blockTimer_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // for callbacks that outlive us
};

} // namespace tapi::modem
