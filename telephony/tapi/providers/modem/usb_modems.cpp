/*
 * Lists USB modems by scanning sysfs for ttyACM entries whose USB interface declares CDC-ACM with
 * the AT command set, returning each one's /dev path and the product string of the USB device it
 * belongs to. readAttribute reads one sysfs attribute and hexIs tests it as a hexadecimal number.
 * Only files are read; no tty is opened.
 */
#include "telephony/tapi/providers/modem/usb_modems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tapi::modem {

namespace {

// A missing or unreadable attribute gives empty text, which hexIs then rejects.
QString readAttribute(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 256 bytes are read, and trimming drops the newline that ends a sysfs value.
    return QString::fromUtf8(file.read(256)).trimmed();
}

bool hexIs(const QString& text, int expected) {
    bool ok = false;
    // toInt gives 0 on failure, so checking ok is what keeps an empty or non-hex text from
    // matching an expected 0. For example "02" matches 0x02.
    return text.toInt(&ok, 16) == expected && ok;
}

} // namespace

std::vector<UsbModem> findUsbModems(const QString& sysRoot) {
    std::vector<UsbModem> found;
    const QDir ttys(sysRoot + QStringLiteral("/class/tty"));
    QStringList names = ttys.entryList({QStringLiteral("ttyACM*")}, QDir::Dirs | QDir::System);
    // Names are ordered by length and then by text, which gives numeric order for names with the
    // same prefix.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b; // ttyACM2 before ttyACM10
    });
    for (const QString& name : names) {
        // device/ is the USB interface the tty belongs to; its parent is the USB device.
        const QString iface = ttys.filePath(name) + QStringLiteral("/device");
        if (!hexIs(readAttribute(iface + QStringLiteral("/bInterfaceClass")), 0x02) ||
            !hexIs(readAttribute(iface + QStringLiteral("/bInterfaceSubClass")), 0x02) ||
            !hexIs(readAttribute(iface + QStringLiteral("/bInterfaceProtocol")), 0x01))
            continue;
        UsbModem modem;
        modem.port = QStringLiteral("/dev/") + name;
        // The device link is resolved to the real interface directory, and path() then yields its
        // parent, the USB device, where the product attribute lives.
        const QString device = QFileInfo(QFileInfo(iface).canonicalFilePath()).path();
        modem.product = readAttribute(device + QStringLiteral("/product"));
        found.push_back(modem);
    }
    return found;
}

} // namespace tapi::modem
