/*
 * Keeps a FileImage of what the log file is known to hold and turns model signals into a pending
 * save. Rows added past the file's end only mark a change, while other changes also force a
 * rewrite. The delay timer runs saveNow once per burst of changes. saveNow appends while the image
 * still matches the model, rewrites the whole file otherwise, and arms the retry timer on failure.
 * A model reset takes the file's state afresh, and a destroyed model stops both timers.
 */
#include "app/core/log_autosave.h"

#include "app/core/call_log_model.h"
#include "app/core/csv_form.h"
#include "app/core/file_append.h"

#include <QDir>
#include <QFileInfo>

LogAutosave::LogAutosave(CallLogModel* model, QString path, QObject* parent, int delayMs,
                         int retryMs)
    : QObject(parent), m_model(model), m_path(std::move(path)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { saveNow(); });
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // When the delay timer runs, a newer change will save anyway, so the retry leaves it to
        // that timer.
        if (m_pending && !m_timer.isActive())
            saveNow();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) {
                // If the file holds the header and 3 rows (rows 4), inserting at model row 3 gives
                // 3+1 < 4, which is false, so the row is appended; inserting at row 2 forces a
                // rewrite.
                if (rowIsInFile(first))
                    m_rewrite = true; // not at the end
                markChanged();
            });
    connect(model, &QAbstractItemModel::rowsRemoved, this, &LogAutosave::markRewrite);
    connect(model, &QAbstractItemModel::columnsInserted, this, &LogAutosave::markRewrite);
    connect(model, &QAbstractItemModel::columnsRemoved, this, &LogAutosave::markRewrite);
    connect(model, &QAbstractItemModel::rowsMoved, this, &LogAutosave::markRewrite);
    connect(model, &QAbstractItemModel::layoutChanged, this, &LogAutosave::markRewrite);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        // A row that has not reached the file yet is written as it is then.
        if (rowIsInFile(topLeft.row()))
            m_rewrite = true;
        markChanged();
    });
    // A model (re)loaded from the file is no change; it may be the file's exact image.
    connect(model, &QAbstractItemModel::modelReset, this, &LogAutosave::takeFileAsRead);
    connect(model, &QObject::destroyed, this, [this] {
        m_model = nullptr;
        m_timer.stop();
        m_retry.stop();
    });
    takeFileAsRead();
}

void LogAutosave::takeFileAsRead() {
    m_file.reset();
    if (!m_model)
        return;
    const TextTable& table = m_model->table();
    const QFileInfo info(m_path);
    // Appending is allowed only when the file has exactly the byte size of the table's text and
    // the table is in written form. Otherwise no image is kept, and the first save rewrites the
    // file.
    if (info.isFile() && static_cast<std::size_t>(info.size()) == table.textSize() &&
        CsvForm::isWrittenForm(table))
        m_file = FileImage{table.rowCount(), table.uniformWidth(), info.size()};
}

bool LogAutosave::rowIsInFile(int modelRow) const {
    return m_file && modelRow + 1 < m_file->rows; // table row 0 is the header
}

void LogAutosave::markRewrite() {
    m_rewrite = true;
    markChanged();
}

void LogAutosave::markChanged() {
    m_pending = true;
    // The first change of a burst starts the wait; later ones ride along with it.
    if (!m_timer.isActive())
        m_timer.start();
}

bool LogAutosave::flush() {
    // Stopped first, so a pending delay does not save a second time just after this save.
    m_timer.stop();
    if (!m_pending)
        return true;
    return saveNow();
}

bool LogAutosave::append(QString* error, bool* rewrite) {
    const TextTable& table = m_model->table();
    // Bytes are taken from table row m_file->rows onward. saveNow calls this only while an image
    // exists.
    const QByteArray bytes = CsvForm::toBytes(table, m_file->rows);
    switch (appendToFile(m_path, m_file->size, bytes, error)) {
    case AppendResult::Appended:
        m_file->rows = table.rowCount();
        m_file->size += bytes.size();
        return true;
    case AppendResult::Failed:
        // The image stays, so the next try appends the same rows again.
        return false;
    case AppendResult::FailedFileChanged:
        // No rewrite is tried in this save, but the dropped image makes the next try a rewrite.
        m_file.reset();
        return false;
    case AppendResult::FileChanged:
        break;
    }
    m_file.reset();
    *rewrite = true;
    return false;
}

bool LogAutosave::rewrite(QString* error) {
    const TextTable& table = m_model->table();
    qint64 size = 0;
    if (!CsvForm::write(m_path, table, error, &size))
        return false;
    m_file = FileImage{table.rowCount(), table.uniformWidth(), size};
    m_rewrite = false;
    return true;
}

bool LogAutosave::saveNow() {
    if (!m_model)
        return false;
    m_retry.stop();
    // The result is not checked; a folder that cannot be made shows up as a failed write below.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const TextTable& table = m_model->table();
    QString error;
    bool ok = false;
    // A changed uniform width, or fewer rows than the file holds, cannot be reached by appending.
    bool needsRewrite = m_rewrite || !m_file || m_file->columns != table.uniformWidth() ||
                        m_file->rows > table.rowCount();
    if (!needsRewrite) {
        ok = append(&error, &needsRewrite);
        if (ok)
            m_lastKind = SaveKind::Append;
    }
    if (needsRewrite) {
        ok = rewrite(&error);
        if (ok)
            m_lastKind = SaveKind::Rewrite;
    }
    if (!ok) {
        // Still pending: tried again after a while, or at the next change or flush().
        m_failing = true;
        m_retry.start();
        Q_EMIT saveFailed(error);
        return false;
    }
    m_pending = false;
    m_failing = false;
    Q_EMIT saved();
    return true;
}
