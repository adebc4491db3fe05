/*
 * Maps the Settings record to and from one section of an INI file. load() reads every key with a
 * fallback and clamps the ranged ones. save() builds the values in the same order as keyNames(),
 * pairs them by position, rewrites the section and saves the file. fromFile() combines the
 * defaults, the caller's TAPI defaults and the file.
 */
#include "app/core/settings.h"

#include "app/core/config_file.h"
#include "app/core/ini_file.h"

#include <algorithm>

// Built once, on first use. The order is the 6 plain keys, lijn1 to lijn8, lijn1omschr to
// lijn8omschr, then the 4 TAPI and 4 window keys, and save() fills its values in that same order,
// so changing one means changing the other.
const QStringList& Settings::keyNames() {
    static const QStringList names = [] {
        QStringList n{QStringLiteral("URL"),       QStringLiteral("INTERVAL"),
                      QStringLiteral("Phonebook"), QStringLiteral("Active"),
                      QStringLiteral("TypeTel"),   QStringLiteral("Lijnen")};
        for (int i = 1; i <= LineCount; ++i)
            n.append(QStringLiteral("lijn%1").arg(i));
        for (int i = 1; i <= LineCount; ++i)
            n.append(QStringLiteral("lijn%1omschr").arg(i));
        n << QStringLiteral("tapiconnect") << QStringLiteral("tapidevice")
          << QStringLiteral("tapideviceid") << QStringLiteral("tapioffering")
          << QStringLiteral("posleft") << QStringLiteral("postop") << QStringLiteral("poswidth")
          << QStringLiteral("posheight");
        return n;
    }();
    return names;
}

bool Settings::load(const QString& path, QString* error) {
    IniFile ini;
    // The result is only returned at the end; the reads below run either way, each with its
    // fallback.
    const bool ok = ini.load(path, error);
    const QString& s = SectionName;
    const Settings d; // the defaults of a fresh machine

    URL = ini.readString(s, u"URL", d.URL);
    // Example: INTERVAL=0 is read as 1, and 250 as 100.
    INTERVAL = std::clamp(ini.readInteger(s, u"INTERVAL", d.INTERVAL), IntervalMin, IntervalMax);
    Phonebook = ini.readString(s, u"Phonebook", d.Phonebook);
    Active = ini.readBool(s, u"Active", d.Active);
    TypeTel = ini.readInteger(s, u"TypeTel", d.TypeTel);
    Lijnen = ini.readInteger(s, u"Lijnen", d.Lijnen);
    for (std::size_t i = 0; i < lijn.size(); ++i)
        lijn[i] = ini.readBool(s, QStringLiteral("lijn%1").arg(i + 1), d.lijn[i]);
    for (std::size_t i = 0; i < lijnomschr.size(); ++i)
        lijnomschr[i] = ini.readString(s, QStringLiteral("lijn%1omschr").arg(i + 1), {});
    // The TAPI keys fall back to the current tapi values, not to d, so the defaults that fromFile
    // puts there survive a missing key.
    tapi.Connect = ini.readBool(s, u"tapiconnect", tapi.Connect);
    tapi.DeviceName = ini.readString(s, u"tapidevice", tapi.DeviceName);
    tapi.DeviceIndex = ini.readInteger(s, u"tapideviceid", tapi.DeviceIndex);
    tapi.Offering = ini.readBool(s, u"tapioffering", tapi.Offering);
    const auto position = [&](QStringView key, int def) {
        return std::clamp(ini.readInteger(s, key, def), PositionMin, PositionMax);
    };
    const auto size = [&](QStringView key, int def) {
        return std::clamp(ini.readInteger(s, key, def), SizeMin, SizeMax);
    };
    // Example: posleft=-40000 becomes -32768, and poswidth=0 becomes 1.
    posleft = position(u"posleft", d.posleft);
    postop = position(u"postop", d.postop);
    poswidth = size(u"poswidth", d.poswidth);
    posheight = size(u"posheight", d.posheight);
    return ok;
}

bool Settings::save(const QString& path, QString* error) const {
    IniFile ini;
    // Other sections and keys of the file stay; an unreadable file is replaced.
    ini.load(path);
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    const auto n = [](int v) { return QString::number(v); };
    std::vector<std::pair<QString, QString>> keys;
    const QStringList& names = keyNames();
    QStringList values{URL, n(INTERVAL), Phonebook, b(Active), n(TypeTel), n(Lijnen)};
    for (bool on : lijn)
        values.append(b(on));
    for (const QString& d : lijnomschr)
        values.append(d);
    values << b(tapi.Connect) << tapi.DeviceName << n(tapi.DeviceIndex) << b(tapi.Offering)
           << n(posleft) << n(postop) << n(poswidth) << n(posheight);
    // Pairs by index: values must hold as many entries as names, in the same order.
    for (qsizetype i = 0; i < names.size(); ++i)
        keys.emplace_back(names[i], values[i]);
    ini.rewriteSection(SectionName, keys);
    return SaveConfigFile(ini, path, error);
}

Settings Settings::fromFile(const QString& path, const TTApi& tapiDefaults) {
    Settings s;
    s.tapi = tapiDefaults;
    // The result of load() is not used: a missing or unreadable file yields the defaults together
    // with tapiDefaults.
    s.load(path);
    return s;
}
