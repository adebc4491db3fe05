/*
 * Moves a non-empty regular file aside to "<path>.unreadable-<stamp>", trying "-2", "-3" and
 * onward while that name exists, and returns the new path, or empty text when nothing was moved.
 */
#include "app/core/unreadable_file.h"

#include <QDir>
#include <QFileInfo>

QString setAsideUnreadableFile(const QString& path, const QDateTime& when) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() == 0)
        return {};
    const QString base =
        path + QStringLiteral(".unreadable-") + when.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    return QDir().rename(path, target) ? target : QString();
}
