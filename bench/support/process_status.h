#pragma once

// Memory figures of this process from /proc/self/status, for the benchmarks' RSS counters.

#include <QByteArray>
#include <QFile>
#include <QString>

// The value of a field such as "VmRSS:" or "VmHWM:" in kB; 0 when unknown.
inline double ProcessStatusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field)))
                .trimmed()
                .split(' ')
                .value(0)
                .toDouble();
    return 0;
}
