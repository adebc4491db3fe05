#pragma once

// The telephony layer's own configuration file: which serial ports carry modems, how to talk to
// them, and whether USB modems are looked for by themselves. An INI file:
//
//   [modem.1]
//   port=/dev/ttyS0        required
//   speed=115200
//   init=AT&F              extra init string
//   cid=AT+VCID=1          caller-ID command (default: try the known ones)
//   ringtimeout=8          seconds without a ring that end a call
//   [autodetect]
//   usb=1
//   [callmonitor.1]        a router's call monitor (TCP)
//   host=192.168.178.1     required
//   port=1012
//   name=Router office     default "Router <host>"

#include <QString>
#include <QStringList>

#include <vector>

namespace tapi::modem {

struct ModemPortConfig {
    QString port;
    qint32 speed = 115200;
    QString init;
    QString cid;
    int ringTimeoutSeconds = 8;
};

struct CallMonitorConfig {
    QString host;
    quint16 port = 1012;
    QString name;
};

struct TelephonyConfig {
    std::vector<ModemPortConfig> modems;    // in the order of their section numbers
    std::vector<CallMonitorConfig> routers; // likewise
    bool autodetectUsb = true;
    QStringList problems; // sections or values that were skipped, and why
};

// VORBEL_TELEPHONY_CONF when set, else $XDG_CONFIG_HOME/vorbel/telephony.conf (XDG_CONFIG_HOME
// defaulting to ~/.config), else /etc/vorbel/telephony.conf; the first that exists, or empty.
QString telephonyConfigPath();

TelephonyConfig parseTelephonyConfig(const QByteArray& text);
// A missing file is an empty configuration (autodetect on).
TelephonyConfig loadTelephonyConfig(const QString& path);

} // namespace tapi::modem
