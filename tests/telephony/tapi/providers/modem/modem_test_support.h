#pragma once

// Shared by the modem provider tests: an emulated modem behind a telephony.conf of its own, and
// a session of the telephony layer on it.

#include "modem_emulator.h"
#include "tapi_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace modemtest {

// One emulated modem named in a fresh telephony.conf (USB autodetection off, so no real modem
// of the machine joins in).
struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<ModemEmulator> modem;

    explicit Rig(Profile profile, int ringTimeoutSeconds = 1, const QByteArray& extra = {}) {
        modem = std::make_unique<ModemEmulator>(profile, dir.filePath(QStringLiteral("ttyEMU0")));
        if (!modem->start())
            qFatal("%s", qPrintable(modem->errorString()));
        writeConfig("[modem.1]\nport=" + modem->linkPath().toLocal8Bit() +
                    "\nringtimeout=" + QByteArray::number(ringTimeoutSeconds) + "\n" + extra +
                    "[autodetect]\nusb=0\n");
    }
    void writeConfig(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("telephony.conf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        qputenv("VORBEL_TELEPHONY_CONF", path.toLocal8Bit());
    }
};

struct DeviceCaps {
    std::string name;
    std::string providerInfo;
    DWORD mediaModes = 0;
    DWORD callerIdFlags = 0;
    DWORD callFeatures = 0;
    DWORD addressFeatures = 0;
};

inline DeviceCaps capsOf(HLINEAPP app, DWORD device) {
    DeviceCaps caps;
    tapitest::Buffer<LINEDEVCAPS> dev;
    if (lineGetDevCaps(app, device, TAPI_VERSION2_2, 0, dev.get()) == 0) {
        caps.name = dev.text(dev->dwLineNameSize, dev->dwLineNameOffset);
        caps.providerInfo = dev.text(dev->dwProviderInfoSize, dev->dwProviderInfoOffset);
        caps.mediaModes = dev->dwMediaModes;
    }
    tapitest::Buffer<LINEADDRESSCAPS> address;
    if (lineGetAddressCaps(app, device, 0, TAPI_VERSION2_2, 0, address.get()) == 0) {
        caps.callerIdFlags = address->dwCallerIDFlags;
        caps.callFeatures = address->dwCallFeatures;
        caps.addressFeatures = address->dwAddressFeatures;
    }
    return caps;
}

struct Caller {
    std::string number;
    std::string name;
    DWORD flags = 0;
};

inline Caller callerOf(HCALL call) {
    tapitest::Buffer<LINECALLINFO> info;
    Caller c;
    if (lineGetCallInfo(call, info.get()) == 0) {
        c.number = info.text(info->dwCallerIDSize, info->dwCallerIDOffset);
        c.name = info.text(info->dwCallerIDNameSize, info->dwCallerIDNameOffset);
        c.flags = info->dwCallerIDFlags;
    }
    return c;
}

// The messages of one kind whose first parameter is the given state.
inline int countState(DWORD message, DWORD state) {
    int n = 0;
    for (const auto& r : tapitest::messages(message))
        if (r.p1 == state)
            ++n;
    return n;
}

} // namespace modemtest
