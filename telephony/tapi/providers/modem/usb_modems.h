#pragma once

// USB modems found by their USB interface in sysfs: only CDC-ACM interfaces that declare the AT
// command set (class 02, subclass 02, protocol 01). Nothing is opened or sent: a serial port of
// any other kind (a microcontroller board, a GPS, a UPS) is never touched.

#include <QString>

#include <vector>

namespace tapi::modem {

struct UsbModem {
    QString port;    // /dev/ttyACM0
    QString product; // the USB device's product string, may be empty
};

// sysRoot is "/sys" on a running system; tests point it at a tree of their own.
std::vector<UsbModem> findUsbModems(const QString& sysRoot = QStringLiteral("/sys"));

} // namespace tapi::modem
