// The call log and the phonebook: tracking, the shared row steps, "Wis Log...", the phonebook
// buttons and the loading and saving of both files.

#include "app/window/main_window.h"

#include "app/window/dialog_service.h"

#include "app/core/call_log_model.h"
#include "app/core/data_folder.h"
#include "app/core/log_autosave.h"
#include "app/core/phonebook_model.h"
#include "app/core/unreadable_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTime>
#include <QTimer>

void TForm1::TrackCalls() {
    std::array<QString, 8> descriptions;
    for (std::size_t i = 0; i < descriptions.size(); ++i)
        descriptions.at(i) = m_lineEdits.at(i)->text();
    const std::vector<LogRow> rows = CallTracker::TrackCalls(
        m_state, phoneType(), enabledLines(), descriptions, QDateTime::currentDateTime(),
        [this](const QString& number) { return LookupName(number); });
    for (const LogRow& row : rows)
        addLogRow(row, QStringLiteral("phone"));
}

int TForm1::addLogRow(const LogRow& row, const QString& source) {
    LogRow filled = row;
    if (filled.name.isEmpty()) {
        if (std::optional<QString> name = LookupName(filled.number))
            filled.name = *name;
        else if (currentOptions().lijnnaam)
            filled.name = filled.lineName;
    }
    const int at = m_log->appendRow(filled);
    // While a search hides the new row it is current again once the search is cleared.
    m_searchKeptRow = at;
    selectLogRow(at);
    bringToFront();
    if (!source.isEmpty())
        publishLoggedCall(filled, source);
    Q_EMIT logRowAdded(at);
    return at;
}

void TForm1::UpdateLineColumn() {
    DGrid->setColumnWidth(CallLogModel::ColLine, RzCheckBox1->isChecked() ? 100 : 0);
}

bool TForm1::LoadLog(QString* error) {
    const QString path = logFilePath();
    if (!QFileInfo::exists(path))
        return true;
    if (m_log->load(path, error))
        return true;
    // The autosave would overwrite it with this run's rows only.
    setAsideUnreadableFile(path);
    return false;
}

bool TForm1::SaveLog(QString* error) {
    return m_log->save(logFilePath(), error);
}

void TForm1::startLogAutosave() {
    m_autosave = new LogAutosave(m_log, logFilePath(), this);
    connect(m_autosave, &LogAutosave::saveFailed, this, &TForm1::showLogSaveFailure);
    connect(m_autosave, &LogAutosave::saved, this, &TForm1::showLogSavedAgain);
}

void TForm1::showLogSaveFailure(const QString& error) {
    const QString text = QStringLiteral("Log not saved: ") + error;
    // Standard error once per failure, not at every retry.
    if (FileStatusPane->text() != text)
        qWarning("VORBEL: call log not saved (%s): %s, trying again", qUtf8Printable(logFilePath()),
                 qUtf8Printable(error));
    FileStatusPane->setText(text);
    FileStatusPane->setToolTip(logFilePath() + QLatin1Char('\n') + error);
    FileStatusPane->setVisible(true);
}

void TForm1::showLogSavedAgain() {
    if (FileStatusPane->text().isEmpty())
        return;
    qInfo("VORBEL: call log saved again (%s)", qUtf8Printable(logFilePath()));
    FileStatusPane->clear();
    FileStatusPane->setToolTip({});
    FileStatusPane->setVisible(false);
}

void TForm1::reportUnsavedFiles(const QStringList& failures) {
    if (failures.isEmpty())
        return;
    for (const QString& failure : failures)
        qWarning("VORBEL: %s", qUtf8Printable(failure));
    m_dialogs->error(this, QStringLiteral("Error"),
                     QStringLiteral("These files could not be saved:\n") +
                         failures.join(QLatin1Char('\n')));
}

void TForm1::BtnDeleteClick() {
    Timer1->stop();
    if (m_log->rowCount() > 0 && DGrid->currentIndex().isValid() &&
        m_dialogs->question(this, QStringLiteral("Confirm"),
                            QStringLiteral("Delete log entries to selected?"))) {
        // The current row as it is after the answer: rows may have been added meanwhile.
        const int current = currentLogRow();
        if (current >= 0) {
            m_log->deleteThrough(current);
        }
    }
    resumePolling();
}

bool TForm1::LoadPhonebook(QString* error) {
    const QString path = RzButtonEdit1->text();
    if (m_phonebook->load(path, PhonebookModel::Sorting::ByNumber, error))
        return true;
    // Saving at the end would overwrite it with the empty grid.
    setAsideUnreadableFile(path);
    return false;
}

bool TForm1::SavePhonebook(QString* error) {
    return m_phonebook->save(RzButtonEdit1->text(), error);
}

std::optional<QString> TForm1::LookupName(const QString& number) const {
    const Options options = currentOptions();
    if (options.nummersgelijk)
        return m_phonebook->LookupName(number, options.diallingPlan());
    return m_phonebook->LookupName(number);
}

void TForm1::BtnInsertRecordClick() {
    // The selected log row, or the last call when none is selected.
    const int current = currentLogRow();
    const int logRow = current >= 0 ? current : m_log->rowCount() - 1;
    const QString number = logRow >= 0 ? m_log->cell(logRow, CallLogModel::ColNumber) : QString();
    const QString name = logRow >= 0 ? m_log->cell(logRow, CallLogModel::ColName) : QString();

    const Options options = currentOptions();
    const DiallingPlan plan = options.diallingPlan();
    const int existing =
        number.trimmed().isEmpty()
            ? -1
            : m_phonebook->rowOfNumber(number, options.nummersgelijk ? &plan : nullptr);
    int row = existing;
    if (existing >= 0) {
        const QString known = m_phonebook->cell(existing, PhonebookModel::ColName);
        if (!m_dialogs->question(
                this, QStringLiteral("Confirm"),
                QStringLiteral("%1 is already in the phonebook as \"%2\". Change the name?")
                    .arg(number, known)))
            return;
    } else {
        row = m_phonebook->appendEntry(number);
        m_phonebook->setCell(row, PhonebookModel::ColName, name);
    }
    const QModelIndex nameCell = m_phonebook->index(row, PhonebookModel::ColName);
    PGrid->setCurrentIndex(nameCell);
    PGrid->scrollTo(nameCell);
    PGrid->setFocus();
    if (existing >= 0)
        PGrid->edit(nameCell);
}

void TForm1::BtnDeleteRecordClick() {
    if (!PGrid->currentIndex().isValid())
        return;
    if (!m_dialogs->question(this, QStringLiteral("Confirm"), QStringLiteral("Delete entry?")))
        return;
    const QModelIndex current = PGrid->currentIndex();
    if (current.isValid())
        m_phonebook->removeRows(current.row(), 1);
}

void TForm1::RzButtonEdit1ButtonClick() {
    const QString start = RzButtonEdit1->text().isEmpty()
                              ? QString()
                              : QFileInfo(RzButtonEdit1->text()).absolutePath();
    // An existing file is read; a new name keeps the entries, which are written there.
    const QString path = m_dialogs->getSaveFileName(
        this, QStringLiteral("Open"), start, QStringLiteral("csv-files (*.csv);;any file (*.*)"),
        QStringLiteral("CSV"));
    if (path.isEmpty())
        return;
    RzButtonEdit1->setText(path);
    if (QFileInfo::exists(path))
        readChosenPhonebook(path);
    else
        m_phonebookPath = path;
}

void TForm1::RzButtonEdit1Exit() {
    const QString path = RzButtonEdit1->text();
    if (path == m_phonebookPath)
        return;
    // A name of a file that is not there yet keeps the entries: they are written there at the
    // end, as at start-up.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        m_phonebookPath = path;
        return;
    }
    readChosenPhonebook(path);
}

void TForm1::readChosenPhonebook(const QString& path) {
    m_phonebookPath = path;
    QString error;
    if (!m_phonebook->load(path, PhonebookModel::Sorting::None, &error)) {
        setAsideUnreadableFile(path); // the save at the end would overwrite it
        m_dialogs->error(this, QStringLiteral("Error"), QStringLiteral("Error:\n\r") + error);
    }
}
