// Which ports the modem provider talks to: the telephony configuration file, where it is looked
// for, and USB modems found by their interface in sysfs (and nothing else).

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "telephony/tapi/providers/modem/telephony_config.h"
#include "telephony/tapi/providers/modem/usb_modems.h"

using namespace tapi::modem;

namespace {

// Parent folders are made first, so one call can write a file deep in a fake sysfs or XDG tree. A
// failed QVERIFY returns only from this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A tty in a fake sysfs: class/tty/NAME/device -> the interface folder of a USB device.
void addTty(const QString& root, const QString& name, const QByteArray& cls, const QByteArray& sub,
            const QByteArray& protocol, const QByteArray& product) {
    // Each tty gets its own device folder named after it, so several ttys in one root never share
    // attribute files. The interface folder sits one level below the device.
    const QString device = root + QStringLiteral("/devices/usb1/1-") + name;
    const QString iface = device + QStringLiteral("/1-1:1.0");
    // Values end in a newline, the way sysfs attribute files do. An empty value, like the empty
    // product, writes just the newline.
    writeFile(iface + QStringLiteral("/bInterfaceClass"), cls + "\n");
    writeFile(iface + QStringLiteral("/bInterfaceSubClass"), sub + "\n");
    writeFile(iface + QStringLiteral("/bInterfaceProtocol"), protocol + "\n");
    // The product file belongs to the device and not to the interface. To find it, the lookup has
    // to go one level up from the interface.
    writeFile(device + QStringLiteral("/product"), product + "\n");
    const QString tty = root + QStringLiteral("/class/tty/") + name;
    QDir().mkpath(tty);
    // The device link points at the interface folder, not at the device. QFile::link makes a
    // symbolic link here.
    QVERIFY(QFile::link(iface, tty + QStringLiteral("/device")));
}

} // namespace

class TestModemConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sections come out of order and with mixed CRLF and LF endings. Modems still come out sorted
    // by section number, so modem.1 is first. A bare "ttyS1" gains "/dev/", and blanks around "="
    // are trimmed. An unset speed falls back to 115200 and an unset ring time-out to 8. A "#" line
    // raises no problem.
    void readsSectionsAndDefaults() {
        const TelephonyConfig c = parseTelephonyConfig("# office modems\n"
                                                       "[modem.2]\r\n"
                                                       "port = ttyS1\r\n"
                                                       "speed=9600\n"
                                                       "init=AT&F1 S0=0\n"
                                                       "cid=AT#CID=1\n"
                                                       "ringtimeout=12\n"
                                                       "[modem.1]\n"
                                                       "port=/dev/ttyACM0\n"
                                                       "[autodetect]\n"
                                                       "usb=0\n");
        QCOMPARE(c.modems.size(), std::size_t{2});
        QCOMPARE(c.modems[0].port, QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(c.modems[0].speed, 115200);
        QCOMPARE(c.modems[0].ringTimeoutSeconds, 8);
        QVERIFY(c.modems[0].cid.isEmpty());
        QCOMPARE(c.modems[1].port, QStringLiteral("/dev/ttyS1"));
        QCOMPARE(c.modems[1].speed, 9600);
        // The values keep their inner blanks and their own "=" ("AT#CID=1"). So a line splits at
        // its first "=" only.
        QCOMPARE(c.modems[1].init, QStringLiteral("AT&F1 S0=0"));
        QCOMPARE(c.modems[1].cid, QStringLiteral("AT#CID=1"));
        QCOMPARE(c.modems[1].ringTimeoutSeconds, 12);
        QVERIFY(!c.autodetectUsb);
        QVERIFY(c.problems.isEmpty());
    }

    // modem.1 has no port and is dropped. "modem.x" is no number. The bad speed and the zero
    // time-out are refused, but modem.3 is kept with the defaults in their place. "garbage" has no
    // "=". Without an [autodetect] section, USB autodetection stays on.
    void badValuesAreReportedAndSkipped() {
        const TelephonyConfig c = parseTelephonyConfig("[modem.1]\nspeed=fast\n"
                                                       "[modem.x]\nport=/dev/ttyS0\n"
                                                       "[modem.3]\nport=/dev/ttyS3\nspeed=-5\n"
                                                       "ringtimeout=0\n"
                                                       "garbage\n");
        QCOMPARE(c.modems.size(), std::size_t{1});
        QCOMPARE(c.modems[0].port, QStringLiteral("/dev/ttyS3"));
        QCOMPARE(c.modems[0].speed, 115200);
        QCOMPARE(c.modems[0].ringTimeoutSeconds, 8);
        QVERIFY(c.autodetectUsb);
        QCOMPARE(c.problems.size(), 5); // no port, bad section, bad speed, bad time-out, garbage
    }

    // VORBEL_TELEPHONY_CONF wins over XDG_CONFIG_HOME/vorbel/telephony.conf. The empty result is
    // checked only on a machine without a system-wide file, because that file would be found
    // otherwise.
    void fileIsLookedForInOrder() {
        QTemporaryDir dir;
        const QString xdg = dir.filePath(QStringLiteral("xdg"));
        qputenv("XDG_CONFIG_HOME", xdg.toLocal8Bit());
        qunsetenv("VORBEL_TELEPHONY_CONF");
        if (!QFileInfo::exists(QStringLiteral("/etc/vorbel/telephony.conf")))
            QVERIFY(telephonyConfigPath().isEmpty());
        writeFile(xdg + QStringLiteral("/vorbel/telephony.conf"), "[autodetect]\nusb=0\n");
        QCOMPARE(telephonyConfigPath(), xdg + QStringLiteral("/vorbel/telephony.conf"));
        qputenv("VORBEL_TELEPHONY_CONF", dir.filePath(QStringLiteral("own.conf")).toLocal8Bit());
        // The variable's path is returned even though own.conf does not exist. Loading a missing
        // file counts as no problem.
        QCOMPARE(telephonyConfigPath(), dir.filePath(QStringLiteral("own.conf")));
        // Missing: nothing configured, USB autodetection on.
        const TelephonyConfig c = loadTelephonyConfig(telephonyConfigPath());
        QVERIFY(c.modems.empty());
        QVERIFY(c.autodetectUsb);
        QVERIFY(c.problems.isEmpty());
        // Environment changes last for the whole test process, so they are undone for the cases
        // that follow.
        qunsetenv("VORBEL_TELEPHONY_CONF");
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Only interfaces with class 02, subclass 02 and protocol 01 count. Results are sorted by the
    // number in the name, so ttyACM2 comes before ttyACM10. An empty product stays empty. A tty
    // folder without a device link is skipped, and a root that does not exist gives an empty list.
    void onlyAtCommandSetAcmInterfacesAreModems() {
        QTemporaryDir dir;
        const QString root = dir.path();
        addTty(root, QStringLiteral("ttyACM10"), "02", "02", "01", "USB Modem");
        addTty(root, QStringLiteral("ttyACM2"), "02", "02", "01", "");
        addTty(root, QStringLiteral("ttyACM0"), "02", "02", "00", "Arduino Uno"); // no AT commands
        addTty(root, QStringLiteral("ttyACM1"), "0a", "00", "00", "GPS");         // data interface
        addTty(root, QStringLiteral("ttyUSB0"), "ff", "ff", "ff", "UPS");         // not CDC-ACM
        QDir().mkpath(root + QStringLiteral("/class/tty/ttyACM3")); // no device link at all
        const std::vector<UsbModem> found = findUsbModems(root);
        QCOMPARE(found.size(), std::size_t{2});
        QCOMPARE(found[0].port, QStringLiteral("/dev/ttyACM2"));
        QVERIFY(found[0].product.isEmpty());
        QCOMPARE(found[1].port, QStringLiteral("/dev/ttyACM10"));
        QCOMPARE(found[1].product, QStringLiteral("USB Modem"));
        QVERIFY(findUsbModems(dir.filePath(QStringLiteral("nothing"))).empty());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestModemConfig)
#include "test_modem_config.moc"
