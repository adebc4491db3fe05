/*
 * Builds, writes and removes a desktop entry in the user's autostart folder. path() takes the
 * folder from XDG_CONFIG_HOME, falling back to ~/.config. enable() creates that folder and then
 * writes contents() through a QSaveFile, so the entry on disk changes only when commit() succeeds.
 * disable() deletes the file and reports success when there is nothing to delete.
 */
#include "app/core/autostart_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString AutostartEntry::path() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is treated like an unset one.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/vorbel.desktop");
}

bool AutostartEntry::exists() {
    return QFileInfo::exists(path());
}

QByteArray AutostartEntry::contents(const QString& program) {
    // Exec quoting of the desktop entry format: the path in double quotes with \, ", ` and $
    // escaped; a "%" would start a field code and is doubled.
    QString quoted = program;
    // The backslash comes first in this list, so the backslashes added for the other three
    // characters are not escaped again in this loop. For example, a"b becomes a\"b here, and then
    // a\\"b after the doubling below.
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
        quoted.replace(c, QStringLiteral("\\") + c);
    // For example, 50% becomes 50%%.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // A backslash itself is escaped once more by the string value rules.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    QByteArray text = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=VORBEL\n"
                      "Comment=Nummerweergave van binnenkomende oproepen\n"
                      "Icon=vorbel\n";
    text += "Exec=\"" + quoted.toUtf8() + "\"\n";
    text += "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool AutostartEntry::enable(const QString& program, QString* error) {
    const QString target = path();
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(QFileInfo(target).absolutePath());
        return false;
    }
    QSaveFile file(target);
    // If any of the three steps fails, the old entry stays, and the message comes from the
    // QSaveFile.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents(program)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool AutostartEntry::disable(QString* error) {
    QFile file(path());
    // A missing file is checked first and counts as success, so remove() is only called on a file
    // that exists.
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
