// The provider "modem": one line device per modem named in the telephony configuration, plus
// the USB modems found by their interface when autodetection is on.

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QtDebug>

#include <map>

#include "telephony/tapi/provider_registry.h"
#include "telephony/tapi/providers/modem/modem_device.h"
#include "telephony/tapi/providers/modem/usb_modems.h"

namespace tapi::modem {

namespace {

// The longest a session start waits for modems to tell who they are; a modem that does not
// answer at all is given up on after its first command's time-out already.
constexpr int IdentifyBudgetMs = 8000;

// What earlier sessions of this process learnt of each port: a later session names its devices
// at once and alike, even while the modem is away.
std::map<QString, ModemIdentity>& knownModems() {
    static std::map<QString, ModemIdentity> known;
    return known;
}

QString canonical(const QString& port) {
    const QString c = QFileInfo(port).canonicalFilePath();
    return c.isEmpty() ? port : c;
}

class ModemProvider final : public Provider {
public:
    LONG load(std::vector<std::unique_ptr<ProviderDevice>>& devices, QString&) override {
        const QString path = telephonyConfigPath();
        const TelephonyConfig config = loadTelephonyConfig(path);
        for (const QString& problem : config.problems)
            qWarning("telephony: %s: %s", qPrintable(path), qPrintable(problem));

        std::vector<std::pair<ModemPortConfig, QString>> ports;
        QStringList taken;
        for (const ModemPortConfig& m : config.modems) {
            if (taken.contains(canonical(m.port)))
                continue;
            taken << canonical(m.port);
            ports.emplace_back(m, QString());
        }
        if (config.autodetectUsb) {
            for (const UsbModem& usb : findUsbModems()) {
                if (taken.contains(canonical(usb.port)))
                    continue;
                taken << canonical(usb.port);
                ModemPortConfig m;
                m.port = usb.port;
                ports.emplace_back(m, usb.product);
            }
        }
        if (ports.empty())
            return 0;

        std::vector<std::unique_ptr<ModemDevice>> found;
        for (auto& [m, product] : ports)
            found.push_back(std::make_unique<ModemDevice>(m, product));

        // Wait, with the event loop running, until the modems not met before have answered
        // their identification or given up.
        QEventLoop loop;
        const auto unsettled = [&] {
            int n = 0;
            for (const auto& d : found)
                if (!d->port().settled() && !knownModems().count(d->port().config().port))
                    ++n;
            return n;
        };
        for (auto& d : found) {
            d->port().onSettled = [&] {
                if (unsettled() == 0)
                    loop.quit();
            };
            d->port().start();
        }
        if (unsettled() > 0) {
            QTimer::singleShot(IdentifyBudgetMs, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        for (auto& d : found) {
            d->port().onSettled = nullptr;
            const QString port = d->port().config().port;
            if (d->port().identity().answered && d->port().isUp())
                knownModems()[port] = d->port().identity();
            const auto known = knownModems().find(port);
            d->describe(known != knownModems().end() ? known->second : d->port().identity());
            devices.push_back(std::move(d));
        }
        return 0;
    }
};

} // namespace

} // namespace tapi::modem

namespace tapi {
std::unique_ptr<Provider> createModemProvider() {
    return std::make_unique<modem::ModemProvider>();
}
} // namespace tapi
