#pragma once

// The program itself as the end-to-end tests run it: a process of build/vorbel on a data folder
// of its own in a temporary folder, offscreen, told where to say that it is ready, and ended with
// SIGTERM. What it logged is read back from log2.csv: while it runs (the log is saved shortly
// after each new row) and once it has ended.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

class ProgramRun {
public:
    ProgramRun();

    // A path in the run's temporary folder (beside the data folder).
    QString path(const QString& name) const { return m_tmp.filePath(name); }
    QString dataDir() const { return m_data; }
    static bool writeFile(const QString& path, const QByteArray& bytes);

    // Starts the program with these variables added to the environment (VORBEL_TAPI_SIM is
    // removed unless given) and waits until its event loop runs. By then the window has opened
    // the saved line device, or tried to.
    bool start(const QProcessEnvironment& extra = {});
    bool running() const { return m_process.state() == QProcess::Running; }

    // The rows of the given line ("Tapi") or of every other line, as "direction|number|name",
    // in the log file as last saved.
    QStringList rows(bool tapi = true) const;
    // The line column of every row.
    QStringList lines() const;
    // Waits until the saved log holds at least this many rows of the TAPI line.
    bool waitForTapiRows(int count, int timeoutMs = 30'000) const;

    // SIGTERM, then the rows of the TAPI line in the log file the program wrote at its end; a
    // single line naming what went wrong when it did not end cleanly.
    QStringList stop();

private:
    QTemporaryDir m_tmp;
    QString m_data;
    QProcess m_process;
};
