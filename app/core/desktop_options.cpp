#include "app/core/desktop_options.h"

#include "app/core/config_file.h"
#include "app/core/ini_file.h"

const QStringList& DesktopOptions::keyNames() {
    static const QStringList names{QStringLiteral("melding"), QStringLiteral("geluid"),
                                   QStringLiteral("systeemvak"), QStringLiteral("autostart")};
    return names;
}

bool DesktopOptions::load(const QString& path, QString* error) {
    IniFile ini;
    if (!ini.load(path, error))
        return false;
    melding = ini.readBool(SectionName, u"melding", melding);
    geluid = ini.readBool(SectionName, u"geluid", geluid);
    systeemvak = ini.readBool(SectionName, u"systeemvak", systeemvak);
    autostart = ini.readBool(SectionName, u"autostart", autostart);
    return true;
}

bool DesktopOptions::save(const QString& path, QString* error) const {
    IniFile ini;
    if (!ini.load(path, error))
        return false; // an unreadable file is not replaced by four keys
    // Key by key, so the other keys of the section keep their places and values.
    ini.writeBool(SectionName, u"melding", melding);
    ini.writeBool(SectionName, u"geluid", geluid);
    ini.writeBool(SectionName, u"systeemvak", systeemvak);
    ini.writeBool(SectionName, u"autostart", autostart);
    return SaveConfigFile(ini, path, error);
}
