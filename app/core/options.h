#pragma once

// The program's options beyond the 30 keys of "Settings": section "Opties" of config.cfg,
// written after "Settings". A file without the section reads as all defaults, and the section
// is written only when it was there already or an option differs from its default, so that a
// config.cfg of an older version stays as it was.

#include "app/core/number_forms.h"

#include <QString>

struct Options {
    bool opnieuwproberen = true; // polling goes on after a failed poll, with back-off
    bool nummersgelijk = true;   // a number in another form finds its phonebook entry
    QString landcode = QStringLiteral("31");
    QString trunkprefix = QStringLiteral("0");
    bool lijnnaam = true; // the line's own caller name when the phonebook has none
    QString telefoongebruiker;
    QString telefoonwachtwoord;

    static inline const QString SectionName = QStringLiteral("Opties");

    bool operator==(const Options&) const = default;

    // Reads the section; missing keys and values that are no country code or trunk prefix give
    // the defaults. Returns false only when the file exists but cannot be read.
    bool load(const QString& path, QString* error = nullptr);
    // Writes the section into the file, keeping everything else in it (see above for when).
    bool save(const QString& path, QString* error = nullptr) const;

    DiallingPlan diallingPlan() const { return {landcode, trunkprefix}; }
};
