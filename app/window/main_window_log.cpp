// The call log and the phonebook as the window shows them: the added row made current, "Wis
// Log...", the phonebook buttons and choosing the phonebook's file; the station keeps both and
// their files.

#include "app/window/main_window.h"

#include "app/window/dialog_service.h"

#include "app/station/call_station.h"
#include "app/station/phone_poller.h"

#include "app/core/call_log_model.h"
#include "app/core/phonebook_model.h"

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
    m_station->poller()->TrackCalls();
}

int TForm1::addLogRow(const LogRow& row) {
    return m_station->addLogRow(row, row.line == QLatin1String("Tapi") ? QStringLiteral("tapi")
                                                                       : QStringLiteral("phone"));
}

void TForm1::showAddedRow(int at) {
    // While a search hides the new row it is current again once the search is cleared.
    m_searchKeptRow = at;
    selectLogRow(at);
    Q_EMIT logRowAdded(at);
}

void TForm1::UpdateLineColumn() {
    DGrid->setColumnWidth(CallLogModel::ColLine, RzCheckBox1->isChecked() ? 100 : 0);
}

bool TForm1::LoadLog(QString* error) {
    return m_station->LoadLog(error);
}

bool TForm1::SaveLog(QString* error) {
    return m_station->SaveLog(error);
}

LogAutosave* TForm1::logAutosave() const {
    return m_station->logAutosave();
}

void TForm1::showLogSaveFailure(const QString& error) {
    // Standard error has it from the station, once per failure.
    FileStatusPane->setText(QStringLiteral("Log not saved: ") + error);
    FileStatusPane->setToolTip(m_station->logFile() + QLatin1Char('\n') + error);
    FileStatusPane->setVisible(true);
}

void TForm1::showLogSavedAgain() {
    if (FileStatusPane->text().isEmpty())
        return;
    FileStatusPane->clear();
    FileStatusPane->setToolTip({});
    FileStatusPane->setVisible(false);
}

void TForm1::reportUnsavedFiles(const QStringList& failures) {
    // Standard error has them from the station.
    if (failures.isEmpty())
        return;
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
    return m_station->LoadPhonebook(error);
}

bool TForm1::SavePhonebook(QString* error) {
    return m_station->SavePhonebook(error);
}

std::optional<QString> TForm1::LookupName(const QString& number) const {
    return m_station->LookupName(number);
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
    if (!m_station->ReadChosenPhonebook(path, &error)) {
        m_dialogs->error(this, QStringLiteral("Error"), QStringLiteral("Error:\n\r") + error);
    }
}
