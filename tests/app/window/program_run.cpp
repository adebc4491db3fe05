/*
 * Runs the program as a child process for end-to-end tests and reads back its call log. The
 * constructor makes a data folder inside a temporary folder. start launches the program with an
 * environment that points at that folder and waits for the ready file. rows, lines and
 * waitForTapiRows parse log2.csv through CallLogModel at any time, and stop sends SIGTERM and
 * returns the TAPI rows of the final log or a single error text.
 */
#include "program_run.h"

#include "app/core/call_log_model.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

ProgramRun::ProgramRun() : m_data(m_tmp.filePath(QStringLiteral("data"))) {
    QDir().mkpath(m_data);
}

bool ProgramRun::writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Succeeds only if every byte was written, and truncates an existing file first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool ProgramRun::start(const QProcessEnvironment& extra) {
    const QString ready = path(QStringLiteral("ready"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VORBEL_TAPI_SIM"));
    env.insert(QStringLiteral("VORBEL_DATA_DIR"), m_data);
    env.insert(QStringLiteral("VORBEL_READY_FILE"), ready);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // extra is inserted last, so its values override those set above, and it can put back the
    // removed simulator variable.
    env.insert(extra);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VORBEL_PROGRAM), QStringList{});
    if (!m_process.waitForStarted(10'000))
        return false;
    // Waits up to 30 s for the ready file or an early exit; an exit counts as failure through the
    // final running() check.
    return QTest::qWaitFor([&] { return QFile::exists(ready) || !running(); }, 30'000) && running();
}

QStringList ProgramRun::rows(bool tapi) const {
    CallLogModel log;
    // A missing or unreadable log gives no rows rather than an error.
    if (!log.load(m_data + QStringLiteral("/log2.csv")))
        return {};
    QStringList rows;
    for (int r = 0; r < log.rowCount(); ++r) {
        // With tapi true, only rows whose line column is exactly "Tapi" are kept; with false,
        // every other row is kept.
        if ((log.cell(r, CallLogModel::ColLine) == QLatin1String("Tapi")) != tapi)
            continue;
        rows << log.cell(r, CallLogModel::ColDirection) + QLatin1Char('|') +
                    log.cell(r, CallLogModel::ColNumber) + QLatin1Char('|') +
                    log.cell(r, CallLogModel::ColName);
    }
    return rows;
}

QStringList ProgramRun::lines() const {
    CallLogModel log;
    QStringList lines;
    if (log.load(m_data + QStringLiteral("/log2.csv")))
        for (int r = 0; r < log.rowCount(); ++r)
            lines << log.cell(r, CallLogModel::ColLine);
    return lines;
}

bool ProgramRun::waitForTapiRows(int count, int timeoutMs) const {
    // Counts only TAPI rows, because rows() defaults to tapi = true, and reads the log again on
    // each poll.
    return QTest::qWaitFor([&] { return rows().size() >= count; }, timeoutMs);
}

QStringList ProgramRun::stop() {
    // SIGTERM lets the program end through its own shutdown, so the log it writes at its end can
    // be read afterwards.
    if (::kill(static_cast<pid_t>(m_process.processId()), SIGTERM) != 0)
        return {QStringLiteral("cannot signal")};
    if (!m_process.waitForFinished(15'000))
        return {QStringLiteral("did not end")};
    // A crash and a nonzero exit code are both reported as "bad exit".
    if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
        return {QStringLiteral("bad exit")};
    return rows();
}
