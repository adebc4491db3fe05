/*
 * Turns user text into topic-safe prefix and station names, and reads and writes the MQTT section
 * of the settings file. load starts from a fresh default object and overwrites each field from the
 * file, falling back to that field's default for an out-of-range port or a prefix or station that
 * cleans to empty. save loads the whole file first and replaces only this section.
 */
#include "app/mqtt/mqtt_settings.h"

#include "app/core/config_file.h"
#include "app/core/config_text.h"
#include "app/core/ini_file.h"

#include <QSysInfo>

namespace {

// Rejects the level separator, both wildcards, control characters below 0x20 and DEL.
bool usableInTopic(QChar c) {
    return c != u'/' && c != u'+' && c != u'#' && c.unicode() >= 0x20 && c.unicode() != 0x7f;
}

} // namespace

QString MqttSettings::defaultStation() {
    const QString name = cleanStation(QSysInfo::machineHostName());
    return name.isEmpty() ? QStringLiteral("vorbel") : name;
}

// Replaces rather than drops, so "a/b" becomes "a_b"; only surrounding spaces are removed, and the
// result is empty only for blank input.
QString MqttSettings::cleanStation(const QString& station) {
    QString clean;
    for (QChar c : station.trimmed())
        clean += usableInTopic(c) ? c : QChar(u'_');
    return clean;
}

// Example: " /home/+x//y/ " splits into " ", "home", "+x", "y", " "; the blanks vanish and "+x"
// becomes "x", giving "home/x/y".
QString MqttSettings::cleanPrefix(const QString& prefix) {
    QStringList levels;
    for (const QString& level : prefix.split(u'/', Qt::SkipEmptyParts)) {
        QString clean;
        for (QChar c : level.trimmed())
            if (usableInTopic(c))
                clean += c;
        if (!clean.isEmpty())
            levels.append(clean);
    }
    return levels.join(u'/');
}

bool MqttSettings::load(const QString& path, QString* error) {
    *this = MqttSettings{};
    IniFile ini;
    if (!ini.load(path, error))
        return false;
    const MqttSettings d;
    host = readConfigText(ini.readString(SectionName, u"host", d.host).trimmed());
    const int p = ini.readInteger(SectionName, u"port", d.port);
    // A port of 0 or 70000 gives the default 1883.
    port = p >= 1 && p <= 65535 ? p : d.port;
    user = readConfigText(ini.readString(SectionName, u"user", d.user));
    password = readConfigText(ini.readString(SectionName, u"password", d.password));
    tls = ini.readBool(SectionName, u"tls", d.tls);
    cafile = readConfigText(ini.readString(SectionName, u"cafile", d.cafile));
    const QString pre = cleanPrefix(ini.readString(SectionName, u"prefix", d.prefix));
    // A prefix such as "//" cleans to empty and keeps the default.
    prefix = pre.isEmpty() ? d.prefix : pre;
    const QString st = cleanStation(ini.readString(SectionName, u"station", d.station));
    station = st.isEmpty() ? d.station : st;
    publish = ini.readBool(SectionName, u"publish", d.publish);
    receive = ini.readBool(SectionName, u"receive", d.receive);
    discovery = ini.readBool(SectionName, u"discovery", d.discovery);
    return true;
}

bool MqttSettings::save(const QString& path, QString* error) const {
    IniFile ini;
    if (!ini.load(path, error))
        return false; // an unreadable file is not replaced by one section
    // The comparison covers every field, so a station differing from the host name counts as a
    // change.
    if (!ini.hasSection(SectionName) && *this == MqttSettings{})
        return true;
    // Booleans are stored as "1" and "0".
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    ini.rewriteSection(SectionName, {{QStringLiteral("host"), storedConfigText(host)},
                                     {QStringLiteral("port"), QString::number(port)},
                                     {QStringLiteral("user"), storedConfigText(user)},
                                     {QStringLiteral("password"), storedConfigText(password)},
                                     {QStringLiteral("tls"), b(tls)},
                                     {QStringLiteral("cafile"), storedConfigText(cafile)},
                                     {QStringLiteral("prefix"), prefix},
                                     {QStringLiteral("station"), station},
                                     {QStringLiteral("publish"), b(publish)},
                                     {QStringLiteral("receive"), b(receive)},
                                     {QStringLiteral("discovery"), b(discovery)}});
    return SaveConfigFile(ini, path, error);
}
