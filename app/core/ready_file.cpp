/*
 * Writes "ready" to the file named by VORBEL_READY_FILE in the first event-loop round after the
 * first call that finds the variable set.
 */
#include "app/core/ready_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

void announceReadyWhenRunning() {
    static bool announced = false;
    const QString path = qEnvironmentVariable("VORBEL_READY_FILE");
    // An unset variable leaves announced false, so a later call looks again.
    if (announced || path.isEmpty())
        return;
    announced = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [path] {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("ready\n");
        else
            qWarning("VORBEL: cannot write %s", qUtf8Printable(path));
    });
}
