/*
 * Chooses the access of config.cfg from whether any listed password key has a value, then saves
 * through IniFile with that access.
 */
#include "app/core/config_file.h"

namespace {

struct SecretKey {
    const char16_t* section;
    const char16_t* key;
};

// Section and key of every password config.cfg can hold.
constexpr SecretKey SecretKeys[] = {
    {u"Opties", u"telefoonwachtwoord"},
    {u"MQTT", u"password"},
};

} // namespace

bool ConfigHoldsPassword(const IniFile& ini) {
    for (const SecretKey& s : SecretKeys) {
        const auto value = ini.value(s.section, s.key);
        // A key that is present but empty counts as no password, so the file keeps default access.
        if (value && !value->isEmpty())
            return true;
    }
    return false;
}

bool SaveConfigFile(const IniFile& ini, const QString& path, QString* error) {
    return ini.save(path, error,
                    ConfigHoldsPassword(ini) ? FileAccess::OwnerOnly : FileAccess::Default);
}
