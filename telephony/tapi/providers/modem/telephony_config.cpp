/*
 * Finds and parses the telephony configuration, an INI-like text with [modem.N], [callmonitor.N]
 * and [autodetect] sections. parseTelephonyConfig first gathers the key/value pairs of each
 * numbered section, then builds a ModemPortConfig or CallMonitorConfig from each one. Any fault in
 * a line, a section or a value becomes a message in problems; the section or value is skipped and
 * parsing goes on. loadTelephonyConfig reads the file at the given path, and an empty path yields
 * the default configuration.
 */
#include "telephony/tapi/providers/modem/telephony_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace tapi::modem {

QString telephonyConfigPath() {
    // The environment variable wins even when it names a file that does not exist.
    const QString explicitPath = qEnvironmentVariable("VORBEL_TELEPHONY_CONF");
    if (!explicitPath.isEmpty())
        return explicitPath;
    // With XDG_CONFIG_HOME unset, the user file is looked for under ~/.config.
    QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.config");
    const QString user = xdg + QStringLiteral("/vorbel/telephony.conf");
    if (QFileInfo::exists(user))
        return user;
    const QString system = QStringLiteral("/etc/vorbel/telephony.conf");
    // Empty when neither file exists, which loadTelephonyConfig turns into a default
    // configuration.
    return QFileInfo::exists(system) ? system : QString();
}

namespace {

bool parseBool(const QString& value, bool fallback) {
    // Case-insensitive; any other word, e.g. "maybe", leaves the fallback.
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("true") ||
        v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("no") || v == QLatin1String("false") ||
        v == QLatin1String("off"))
        return false;
    return fallback;
}

} // namespace

TelephonyConfig parseTelephonyConfig(const QByteArray& text) {
    TelephonyConfig config;
    // std::map orders sections by number, so modems come out in numeric order whatever the file
    // order; a repeated section merges its keys, and a later value replaces an earlier one.
    std::map<int, std::map<QString, QString>> modems; // by section number
    std::map<int, std::map<QString, QString>> routers;
    QString section;
    int modemNumber = -1;
    int routerNumber = -1;
    int lineNo = 0;
    for (const QByteArray& raw : text.split('\n')) {
        ++lineNo;
        // Trimmed first, so indented comments and blank lines are skipped as well.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // "[Modem.1]" becomes "modem.1"; a header without ']' gives an empty name, which is
            // reported as unknown.
            section = line.endsWith(QLatin1Char(']'))
                          ? line.mid(1, line.size() - 2).trimmed().toLower()
                          : QString();
            // Reset so that keys after a bad header are not filed under the previous section.
            modemNumber = -1;
            routerNumber = -1;
            if (section.startsWith(QLatin1String("callmonitor."))) {
                bool ok = false;
                // "callmonitor.2" gives 2, while "callmonitor.x" or a negative number is reported.
                const int n = section.mid(12).toInt(&ok);
                if (ok && n >= 0) {
                    routerNumber = n;
                    // Creates the entry, so a section with no keys is still reported for lacking
                    // its host.
                    routers[n];
                } else {
                    config.problems << QStringLiteral("line %1: bad section name [%2]")
                                           .arg(lineNo)
                                           .arg(section);
                }
            } else if (section.startsWith(QLatin1String("modem."))) {
                bool ok = false;
                const int n = section.mid(6).toInt(&ok);
                if (ok && n >= 0) {
                    modemNumber = n;
                    modems[n];
                } else {
                    config.problems << QStringLiteral("line %1: bad section name [%2]")
                                           .arg(lineNo)
                                           .arg(section);
                }
            } else if (section != QLatin1String("autodetect")) {
                config.problems
                    << QStringLiteral("line %1: unknown section [%2]").arg(lineNo).arg(section);
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Catches both a missing '=' (-1) and an empty key (0).
        if (eq <= 0) {
            config.problems << QStringLiteral("line %1: not a key=value line").arg(lineNo);
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        // Split at the first '=', so the value may contain more '=' signs.
        const QString value = line.mid(eq + 1).trimmed();
        // Keys before any section, in a bad section, or in [autodetect] other than usb are ignored
        // without a problem.
        if (modemNumber >= 0)
            modems[modemNumber][key] = value;
        else if (routerNumber >= 0)
            routers[routerNumber][key] = value;
        else if (section == QLatin1String("autodetect") && key == QLatin1String("usb"))
            config.autodetectUsb = parseBool(value, true);
    }
    for (auto& [number, keys] : modems) {
        ModemPortConfig m;
        m.port = keys[QStringLiteral("port")];
        if (m.port.isEmpty()) {
            config.problems << QStringLiteral("[modem.%1] has no port").arg(number);
            continue;
        }
        // A bare name such as "ttyACM0" becomes "/dev/ttyACM0".
        if (!m.port.startsWith(QLatin1Char('/')))
            m.port = QStringLiteral("/dev/") + m.port;
        bool ok = true;
        if (const QString s = keys[QStringLiteral("speed")]; !s.isEmpty()) {
            const int speed = s.toInt(&ok);
            if (ok && speed > 0)
                m.speed = speed;
            else
                config.problems << QStringLiteral("[modem.%1] bad speed '%2'").arg(number).arg(s);
        }
        if (const QString s = keys[QStringLiteral("ringtimeout")]; !s.isEmpty()) {
            const int seconds = s.toInt(&ok);
            // Accepted only from 1 to 600 seconds; otherwise the default stays and a problem is
            // recorded.
            if (ok && seconds > 0 && seconds <= 600)
                m.ringTimeoutSeconds = seconds;
            else
                config.problems
                    << QStringLiteral("[modem.%1] bad ringtimeout '%2'").arg(number).arg(s);
        }
        m.init = keys[QStringLiteral("init")];
        m.cid = keys[QStringLiteral("cid")];
        config.modems.push_back(m);
    }
    for (auto& [number, keys] : routers) {
        CallMonitorConfig r;
        r.host = keys[QStringLiteral("host")];
        if (r.host.isEmpty()) {
            config.problems << QStringLiteral("[callmonitor.%1] has no host").arg(number);
            continue;
        }
        // A bad port drops the whole router, whereas a bad speed or ringtimeout keeps the modem
        // with its default.
        if (const QString s = keys[QStringLiteral("port")]; !s.isEmpty()) {
            bool ok = false;
            const int port = s.toInt(&ok);
            if (!ok || port <= 0 || port > 65535) {
                config.problems
                    << QStringLiteral("[callmonitor.%1] bad port '%2'").arg(number).arg(s);
                continue;
            }
            r.port = static_cast<quint16>(port);
        }
        r.name = keys[QStringLiteral("name")];
        if (r.name.isEmpty())
            r.name = QStringLiteral("Router ") + r.host;
        config.routers.push_back(r);
    }
    return config;
}

TelephonyConfig loadTelephonyConfig(const QString& path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TelephonyConfig config;
        // A missing file stays silent; only a file that exists but cannot be opened is reported.
        if (file.exists())
            config.problems << QStringLiteral("%1: %2").arg(path, file.errorString());
        return config;
    }
    return parseTelephonyConfig(file.readAll());
}

} // namespace tapi::modem
