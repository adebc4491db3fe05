#pragma once

// The desk options of config.cfg's section "Opties": notification on a call, its sound,
// minimising to the tray and starting at log-in. Other keys of that section belong to other
// parts of the program and are written back untouched.

#include <QString>
#include <QStringList>

struct DesktopOptions {
    bool melding = true;     // "Melding bij oproep"
    bool geluid = true;      // "Geluid"
    bool systeemvak = false; // minimise to the tray instead of the task bar
    bool autostart = false;  // "Starten bij aanmelden"

    static inline const QString SectionName = QStringLiteral("Opties");
    static const QStringList& keyNames();

    // Missing keys and a missing file give the defaults. False only when the file exists but
    // cannot be read (the fields then keep their defaults).
    bool load(const QString& path, QString* error = nullptr);
    // Writes the four keys into "Opties" (created after the other sections when missing),
    // keeping every other section and key as it is. Atomic.
    bool save(const QString& path, QString* error = nullptr) const;
};
