#include "app/mqtt/mqtt_settings.h"

#include "app/core/config_file.h"
#include "app/core/cp1252.h"
#include "app/core/ini_file.h"

#include <QSysInfo>

namespace {

bool usableInTopic(QChar c) {
    return c != u'/' && c != u'+' && c != u'#' && c.unicode() >= 0x20 && c.unicode() != 0x7f;
}

// The file's reader strips blanks around a value and one pair of quotes around it; a value that
// would lose something that way is written inside quotes, so it reads back as it was.
QString keptAsIs(const QString& value) {
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == u'"' || value.front() == u'\'');
    if (value != value.trimmed() || quoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// config.cfg is Windows-1252. A text the code page cannot hold (a password with "ł", a
// certificate path in Cyrillic) is written as "utf8:" and its UTF-8 in base64 — and so is a text
// that itself begins with "utf8:" — so that every text reads back as it was.
constexpr QStringView Utf8Marker = u"utf8:";

bool fitsCodePage(const QString& value) {
    for (QChar c : value)
        if (c != u'?' && cp1252Byte(c.unicode()) == '?')
            return false;
    return true;
}

QString stored(const QString& value) {
    if (fitsCodePage(value) && !value.startsWith(Utf8Marker))
        return keptAsIs(value);
    return Utf8Marker.toString() + QString::fromLatin1(value.toUtf8().toBase64());
}

QString readBack(const QString& value) {
    if (!value.startsWith(Utf8Marker))
        return value;
    const auto decoded = QByteArray::fromBase64Encoding(
        value.mid(Utf8Marker.size()).trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString::fromUtf8(*decoded) : value;
}

} // namespace

QString MqttSettings::defaultStation() {
    const QString name = cleanStation(QSysInfo::machineHostName());
    return name.isEmpty() ? QStringLiteral("vorbel") : name;
}

QString MqttSettings::cleanStation(const QString& station) {
    QString clean;
    for (QChar c : station.trimmed())
        clean += usableInTopic(c) ? c : QChar(u'_');
    return clean;
}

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
    host = readBack(ini.readString(SectionName, u"host", d.host).trimmed());
    const int p = ini.readInteger(SectionName, u"port", d.port);
    port = p >= 1 && p <= 65535 ? p : d.port;
    user = readBack(ini.readString(SectionName, u"user", d.user));
    password = readBack(ini.readString(SectionName, u"password", d.password));
    tls = ini.readBool(SectionName, u"tls", d.tls);
    cafile = readBack(ini.readString(SectionName, u"cafile", d.cafile));
    const QString pre = cleanPrefix(ini.readString(SectionName, u"prefix", d.prefix));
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
    if (!ini.hasSection(SectionName) && *this == MqttSettings{})
        return true;
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    ini.rewriteSection(SectionName, {{QStringLiteral("host"), stored(host)},
                                     {QStringLiteral("port"), QString::number(port)},
                                     {QStringLiteral("user"), stored(user)},
                                     {QStringLiteral("password"), stored(password)},
                                     {QStringLiteral("tls"), b(tls)},
                                     {QStringLiteral("cafile"), stored(cafile)},
                                     {QStringLiteral("prefix"), prefix},
                                     {QStringLiteral("station"), station},
                                     {QStringLiteral("publish"), b(publish)},
                                     {QStringLiteral("receive"), b(receive)},
                                     {QStringLiteral("discovery"), b(discovery)}});
    return SaveConfigFile(ini, path, error);
}
