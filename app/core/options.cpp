/*
 * Reads and writes the "Opties" section of the config file through IniFile. Values are cleaned
 * through NumberForms before they replace a default, and the two phone credentials pass through
 * readConfigText and storedConfigText. Saving rewrites only this section, so the rest of the file
 * stays as it was.
 */
#include "app/core/options.h"

#include "app/core/config_file.h"
#include "app/core/config_text.h"
#include "app/core/ini_file.h"

#include <QFileInfo>

bool Options::load(const QString& path, QString* error) {
    *this = Options{};
    IniFile ini;
    if (!ini.load(path, error))
        return false;
    const Options defaults;
    opnieuwproberen = ini.readBool(SectionName, u"opnieuwproberen", defaults.opnieuwproberen);
    nummersgelijk = ini.readBool(SectionName, u"nummersgelijk", defaults.nummersgelijk);
    lijnnaam = ini.readBool(SectionName, u"lijnnaam", defaults.lijnnaam);
    if (const auto code = ini.value(SectionName, u"landcode")) {
        const QString clean = NumberForms::cleanCountryCode(*code);
        if (!clean.isEmpty())
            landcode = clean;
    }
    if (const auto prefix = ini.value(SectionName, u"trunkprefix")) {
        // An empty value is a country without trunk prefix; anything else not digits is ignored.
        const QString clean = NumberForms::cleanTrunkPrefix(*prefix);
        // A blank value is taken as "no trunk prefix". A value that cleaning rejects, such as
        // "abc" or "123", keeps the default "0".
        if (!clean.isEmpty() || prefix->trimmed().isEmpty())
            trunkprefix = clean;
    }
    telefoongebruiker = readConfigText(ini.readString(SectionName, u"telefoongebruiker", {}));
    telefoonwachtwoord = readConfigText(ini.readString(SectionName, u"telefoonwachtwoord", {}));
    return true;
}

bool Options::save(const QString& path, QString* error) const {
    IniFile ini;
    // The load result is ignored: a missing or unreadable file gives an empty IniFile, and the
    // section is written into it.
    ini.load(path);
    // A file that never had the section and options all at their defaults (empty credentials
    // included) is not touched at all.
    if (!ini.hasSection(SectionName) && *this == Options{})
        return true;
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    ini.rewriteSection(
        SectionName,
        {{QStringLiteral("opnieuwproberen"), b(opnieuwproberen)},
         {QStringLiteral("nummersgelijk"), b(nummersgelijk)},
         {QStringLiteral("landcode"), landcode},
         {QStringLiteral("trunkprefix"), trunkprefix},
         {QStringLiteral("lijnnaam"), b(lijnnaam)},
         {QStringLiteral("telefoongebruiker"), storedConfigText(telefoongebruiker)},
         {QStringLiteral("telefoonwachtwoord"), storedConfigText(telefoonwachtwoord)}});
    return SaveConfigFile(ini, path, error);
}
