/*
 * A table model over a TextTable whose row 0 is the header row, so model row r reads table row r +
 * 1. The constructor and reset() start out with the default headers. load() reads a CSV file into
 * a separate TextTable and swaps it in, inside a model reset, only when the read succeeds. save()
 * writes the whole table, header included. appendRow and setCell first widen the model, with
 * column-insert signals, when a row needs more columns than are shown.
 */
#include "app/core/call_log_model.h"

#include "app/core/call_tracker.h"
#include "app/core/csv_form.h"

#include <algorithm>

const QStringList& CallLogModel::defaultHeaders() {
    static const QStringList headers{QStringLiteral("In/Out"), QStringLiteral("Inkomend"),
                                     QStringLiteral("Tijd"),   QStringLiteral("Nummer"),
                                     QStringLiteral("Naam"),   dateCaption()};
    return headers;
}

const QString& CallLogModel::dateCaption() {
    static const QString caption = QStringLiteral("Datum");
    return caption;
}

CallLogModel::CallLogModel(QObject* parent) : QAbstractTableModel(parent) {
    // The same setting load() gives a loaded table, so new and loaded logs are stored alike.
    m_table.setOwnRowWidths(BaseColumnCount);
    m_table.clear(ShownColumnCount);
    m_table.appendRow(defaultHeaders());
}

int CallLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.rowCount() - 1;
}

int CallLogModel::columnCount(const QModelIndex& parent) const {
    // At least six columns are shown even when the header row is shorter, so an older five-field
    // log still gets a date column.
    return parent.isValid() ? 0 : std::max(m_table.columnCount(), int{ShownColumnCount});
}

QVariant CallLogModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The + 1 skips the header row.
        return m_table.cell(index.row() + 1, index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == ColDirection || index.column() == ColTime)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant CallLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount() &&
        (role == Qt::DisplayRole || role == Qt::EditRole)) {
        // An older log's header row ends at "Naam"; its new column is still named.
        const QString text = headerText(section);
        // For example, an older header row has five cells, so section 5 is empty and gets the date
        // caption.
        if (text.isEmpty() && section == ColDate)
            return dateCaption();
        return text;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CallLogModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsEditable flag, so views cannot edit cells.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString CallLogModel::cell(int row, int column) const {
    return m_table.cell(row + 1, column);
}

QString CallLogModel::headerText(int column) const {
    return m_table.cell(0, column);
}

int CallLogModel::appendRow(const QStringList& cells) {
    const int row = rowCount();
    const int shown = columnCount();
    // The columns are added before the row, so views know the new width first. For example, with 6
    // shown and 7 cells, column 6 is inserted.
    if (cells.size() > shown) {
        beginInsertColumns({}, shown, static_cast<int>(cells.size()) - 1);
        m_table.ensureColumns(static_cast<int>(cells.size()));
        endInsertColumns();
    }
    beginInsertRows({}, row, row);
    m_table.appendRow(cells);
    endInsertRows();
    return row;
}

int CallLogModel::appendRow(const LogRow& row) {
    return appendRow(row.cells());
}

void CallLogModel::setCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    // For example, writing column 8 while 6 are shown inserts columns 6 to 8.
    if (column >= columnCount()) {
        beginInsertColumns({}, columnCount(), column);
        m_table.ensureColumns(column + 1);
        endInsertColumns();
    }
    m_table.setCell(row + 1, column, text);
    const QModelIndex at = index(row, column);
    Q_EMIT dataChanged(at, at);
}

void CallLogModel::deleteThrough(int lastRow) {
    if (rowCount() == 0 || lastRow < 0)
        return;
    // For example, lastRow 100 over 10 rows is clamped to 9. Table rows 1 to lastRow + 1 are model
    // rows 0 to lastRow.
    lastRow = std::min(lastRow, rowCount() - 1);
    beginRemoveRows({}, 0, lastRow);
    m_table.removeRows(1, lastRow + 1);
    endRemoveRows();
}

QString CallLogModel::lastNumber() const {
    if (m_table.rowCount() <= 1)
        return {}; // no call logged: the header row holds a caption, not a number
    return m_table.cell(m_table.rowCount() - 1, ColNumber);
}

void CallLogModel::reset() {
    beginResetModel();
    m_table.clear(ShownColumnCount);
    m_table.appendRow(defaultHeaders());
    endResetModel();
}

bool CallLogModel::load(const QString& path, QString* error) {
    TextTable loaded;
    // The file is read into a local table, so a failed read leaves m_table as it was.
    if (!CsvForm::read(path, BaseColumnCount, loaded, error))
        return false;
    loaded.setOwnRowWidths(BaseColumnCount);
    beginResetModel();
    m_table = std::move(loaded);
    endResetModel();
    return true;
}

bool CallLogModel::save(const QString& path, QString* error) const {
    return CsvForm::write(path, m_table, error);
}
