#pragma once

// Adds bytes at the end of a file that must still be as long as the caller last left it, and
// flushes them to disk. What the file held before is never touched: a failed or interrupted
// append leaves at most a cut last line after it, and a failed one is cut off again at once.

#include <QByteArrayView>
#include <QString>

enum class AppendResult {
    Appended,
    // The file is missing or not as long as expected: it has to be written whole.
    FileChanged,
    // Nothing could be added; the file is as it was (message in *error).
    Failed,
    // The append failed and the file could not be cut back: it has to be written whole.
    FailedFileChanged,
};

AppendResult appendToFile(const QString& path, qint64 expectedSize, QByteArrayView bytes,
                          QString* error = nullptr);
