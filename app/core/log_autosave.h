#pragma once

// Saves the call log a short while after each change (a new row, "Wis Log..."), several changes
// in that while giving one save, so that a crash or power cut loses at most a few seconds of
// calls.
//
// Rows added at the end are appended to the file and flushed to disk: a save then costs the
// new rows, not the whole log. Any other change (an edited or removed row, a wider row) and a
// file that is not exactly what a save would write (another separator, a cut last line, changed
// by someone else) give an atomic rewrite of the whole file instead.
//
// A save that fails (folder or disk not writable) stays pending and is tried again every
// retry interval, so the calls reach the file as soon as it can be written again.

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class CallLogModel;

class LogAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultDelayMs = 1500;
    static constexpr int DefaultRetryMs = 5000;

    // Watches model; path is the log file (its folder is created before each save). When the
    // file holds exactly the model's rows as read, later rows are appended to it.
    LogAutosave(CallLogModel* model, QString path, QObject* parent = nullptr,
                int delayMs = DefaultDelayMs, int retryMs = DefaultRetryMs);

    bool isPending() const { return m_pending; }
    // True from a failed save to the next good one.
    bool isFailing() const { return m_failing; }
    // Saves now when a change is waiting; true when nothing waits or the save succeeded.
    bool flush();

    enum class SaveKind { Append, Rewrite };
    // How the last good save reached the file.
    std::optional<SaveKind> lastSaveKind() const { return m_lastKind; }

Q_SIGNALS:
    void saved();
    void saveFailed(const QString& message);

public Q_SLOTS:
    // Notes a change; the save follows after the delay.
    void markChanged();

private:
    // What the file holds: the first rows of the model's table (header included) in written
    // form, with the table's column count at the time.
    struct FileImage {
        int rows = 0;
        int columns = 0; // the table's uniform width then; 0 for rows of their own widths
        qint64 size = 0;
    };

    bool saveNow();
    bool append(QString* error, bool* rewrite);
    bool rewrite(QString* error);
    void takeFileAsRead();
    // A change that only a rewrite of the whole file can show.
    void markRewrite();
    bool rowIsInFile(int modelRow) const;

    CallLogModel* m_model;
    QString m_path;
    QTimer m_timer;
    QTimer m_retry;
    bool m_pending = false;
    bool m_failing = false;
    bool m_rewrite = false;
    std::optional<FileImage> m_file;
    std::optional<SaveKind> m_lastKind;
};
