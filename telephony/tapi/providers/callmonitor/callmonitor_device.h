#pragma once

// A line device on one router's call monitor. The router tells of every call on its lines; the
// device makes them calls of its own, kept apart by the router's connection id: RING an offered
// call, CALL an outgoing one, CONNECT connected, DISCONNECT the end. It only watches: no call
// control. The TCP connection is made in the background and kept: keep-alive notices a router
// that vanished silently, and a lost or refused connection is tried again with a growing pause,
// the line out of service meanwhile.

#include <QTcpSocket>
#include <QTimer>

#include <map>
#include <memory>

#include "telephony/tapi/providers/callmonitor/callmonitor_lines.h"
#include "telephony/tapi/providers/modem/telephony_config.h"
#include "telephony/tapi/service_provider.h"

namespace tapi::callmonitor {

class CallMonitorDevice final : public ProviderDevice {
public:
    static constexpr int FirstRetryMs = 2000;
    static constexpr int LastRetryMs = 60000;
    // More calls at once than an office router carries: a flood of RING lines cannot make the
    // line hold thousands.
    static constexpr DWORD MaxCalls = 32;
    // Bad lines logged per connection; a flood of junk is summed up, not logged line by line.
    static constexpr int LoggedBadLines = 20;

    explicit CallMonitorDevice(modem::CallMonitorConfig config);
    ~CallMonitorDevice() override;

    const DeviceInfo& info() const override { return info_; }
    void opened(DeviceHost& host, DWORD deviceId, QObject* clock) override;
    void closed() override;
    LONG request(const Request& request) override;

    // Starts connecting; the answer comes in the background.
    void start();
    bool isUp() const;

private:
    struct Call {
        DWORD id = 0;
        bool connected = false;
    };

    void connectNow();
    void onConnected();
    void onLost();
    void onError(QAbstractSocket::SocketError error);
    void onReadable();
    void onEvent(const CallMonitorEvent& event);
    void ring(const CallMonitorEvent& event);
    void callOut(const CallMonitorEvent& event);
    void endCall(std::uint32_t connection, DWORD disconnectMode);
    void endAllCalls();
    void badLine(std::string_view line, const char* problem);
    void reportDown();
    void reportUp();
    QString where() const;

    modem::CallMonitorConfig config_;
    DeviceInfo info_;
    std::unique_ptr<QTcpSocket> socket_;
    QTimer retryTimer_;
    int retryMs_ = FirstRetryMs;
    bool failedOnce_ = false;
    bool refusedLogged_ = false;
    LineReader reader_;
    std::string_view line_; // the line being handled, for the log
    int badLines_ = 0;
    std::map<std::uint32_t, Call> calls_;
    DeviceHost* host_ = nullptr;
    DWORD deviceId_ = 0;
    bool outOfService_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // for callbacks that outlive us
};

} // namespace tapi::callmonitor
