// The search field above the log grid: rows whose line, number or name hold the typed text, as
// one types. The log itself and its file are never changed by a search; clearing the field
// shows the whole log again with the row that was current before.

#include "app/window/main_window.h"

#include "app/core/call_log_filter.h"
#include "app/core/call_log_model.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

QWidget* TForm1::buildLogSearch(QWidget* parent) {
    m_logFilter = new CallLogFilter(this);
    m_logFilter->setSourceModel(m_log);
    LogSearch = new QLineEdit(parent);
    LogSearch->setObjectName(QStringLiteral("LogSearch"));
    LogSearch->setPlaceholderText(QStringLiteral("Zoeken op nummer, naam of lijn"));
    LogSearch->setAccessibleName(QStringLiteral("Zoeken in de log"));
    LogSearch->setClearButtonEnabled(true);
    connect(LogSearch, &QLineEdit::textChanged, this, &TForm1::LogSearchChanged);
    return LogSearch;
}

void TForm1::LogSearchChanged(const QString& text) {
    // The grid picks a row of its own while the rows change; that is not the user's row.
    m_searching = true;
    m_logFilter->setFilterText(text);
    m_searching = false;
    selectLogRow(m_searchKeptRow);
}

void TForm1::keepLogRow(const QModelIndex& current) {
    if (!m_searching && current.isValid())
        m_searchKeptRow = m_logFilter->sourceRow(current.row());
}

int TForm1::currentLogRow() const {
    const QModelIndex current = DGrid->currentIndex();
    return current.isValid() ? m_logFilter->sourceRow(current.row()) : -1;
}

void TForm1::selectLogRow(int logRow) {
    const int shown = m_logFilter->rowOf(logRow);
    if (shown < 0)
        return;
    const QModelIndex index = m_logFilter->index(shown, 0);
    DGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    DGrid->scrollTo(index);
}
