#pragma once

// The log-in start entry: $XDG_CONFIG_HOME/autostart/vorbel.desktop (~/.config when the
// variable is unset or not absolute), written when "Starten bij aanmelden" is switched on and
// removed when it is switched off.

#include <QString>

class AutostartEntry {
public:
    static QString path();
    static bool exists();
    // Writes the entry that starts program (an absolute path); atomic.
    static bool enable(const QString& program, QString* error = nullptr);
    // Removes the entry; no entry is no error.
    static bool disable(QString* error = nullptr);
    // The entry's text for program.
    static QByteArray contents(const QString& program);
};
