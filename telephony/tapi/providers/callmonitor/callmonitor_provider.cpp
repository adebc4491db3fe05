// The provider "callmonitor": one line device per router named in the telephony configuration.
// Loading never waits for a router: each device connects in the background.

#include <QtDebug>

#include "telephony/tapi/provider_registry.h"
#include "telephony/tapi/providers/callmonitor/callmonitor_device.h"

namespace tapi::callmonitor {

namespace {

class CallMonitorProvider final : public Provider {
public:
    LONG load(std::vector<std::unique_ptr<ProviderDevice>>& devices, QString&) override {
        const QString path = modem::telephonyConfigPath();
        const modem::TelephonyConfig config = modem::loadTelephonyConfig(path);
        for (const modem::CallMonitorConfig& router : config.routers) {
            auto device = std::make_unique<CallMonitorDevice>(router);
            device->start();
            devices.push_back(std::move(device));
        }
        return 0;
    }
};

} // namespace

} // namespace tapi::callmonitor

namespace tapi {
std::unique_ptr<Provider> createCallMonitorProvider() {
    return std::make_unique<callmonitor::CallMonitorProvider>();
}
} // namespace tapi
