/*
 * A Qt table model over a TextTable, whose cells are held as encoded bytes. Files go through
 * CsvForm into a separate table, which replaces the rows only when reading succeeds. Sorting
 * compares the number column with compareNumbers, which orders decimals exactly. Lookups try an
 * exact match of the trimmed number first, then the international form from NumberForms when a
 * dialling plan is given.
 */
#include "app/core/phonebook_model.h"

#include "app/core/csv_form.h"
#include "app/core/handig.h"

#include <algorithm>
#include <cstring>

namespace {

// Strips bytes up to 0x20, that is spaces and control bytes, from both ends: "\t0612\r\n" gives
// "0612".
QByteArrayView trimmedBytes(QByteArrayView b) {
    qsizetype begin = 0;
    qsizetype end = b.size();
    while (begin < end && static_cast<unsigned char>(b[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(b[end - 1]) <= 0x20)
        --end;
    return b.sliced(begin, end - begin);
}

// A decimal number: optional sign, digits, optional "." with digits. Compared exactly, so long
// phone numbers do not collapse into one floating-point value.
struct Decimal {
    bool negative = false;
    QByteArrayView whole;    // without leading zeros
    QByteArrayView fraction; // without trailing zeros
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Parses without converting to a number. For example "+007.50" gives whole "7" and fraction "5",
// so "0612345678" and "612345678" compare as equal values. "5." and a lone "-" give nullopt, while
// ".5" is accepted.
std::optional<Decimal> asDecimal(QByteArrayView text) {
    QByteArrayView t = trimmedBytes(text);
    Decimal d;
    if (!t.isEmpty() && (t.front() == '-' || t.front() == '+')) {
        d.negative = t.front() == '-';
        t = t.sliced(1);
    }
    const qsizetype dot = t.indexOf('.');
    QByteArrayView whole = dot < 0 ? t : t.first(dot);
    QByteArrayView fraction = dot < 0 ? QByteArrayView() : t.sliced(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (dot >= 0 && fraction.isEmpty())
        return std::nullopt;
    for (char c : whole) {
        if (!isDigit(c))
            return std::nullopt;
    }
    for (char c : fraction) {
        if (!isDigit(c))
            return std::nullopt;
    }
    while (!whole.isEmpty() && whole.front() == '0')
        whole = whole.sliced(1);
    while (!fraction.isEmpty() && fraction.back() == '0')
        fraction.chop(1);
    d.whole = whole;
    d.fraction = fraction;
    if (whole.isEmpty() && fraction.isEmpty())
        d.negative = false; // -0 equals 0
    return d;
}

// memcmp orders bytes as unsigned values. When one view is a prefix of the other, the shorter one
// comes first.
int compareBytes(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareMagnitude(const Decimal& a, const Decimal& b) {
    if (a.whole.size() != b.whole.size())
        return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int c = compareBytes(a.whole, b.whole))
        return c;
    return compareBytes(a.fraction, b.fraction);
}

} // namespace

// The grid starts with two columns and ten empty rows, so it can be edited before any file is
// loaded.
PhonebookModel::PhonebookModel(QObject* parent) : QAbstractTableModel(parent) {
    m_table.clear(BaseColumnCount);
    m_table.insertEmptyRows(0, InitialRowCount);
}

int PhonebookModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.rowCount();
}

int PhonebookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant PhonebookModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_table.cell(index.row(), index.column());
    return {};
}

// Only columns 0 and 1 have names. Columns added by wider files fall back to the default header.
QVariant PhonebookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == ColNumber)
            return QStringLiteral("Nummer");
        if (section == ColName)
            return QStringLiteral("Naam");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PhonebookModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool PhonebookModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // The index has already passed checkIndex, so the column exists and, unlike setCell, no
    // widening is needed.
    m_table.setCell(index.row(), index.column(), value.toString());
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool PhonebookModel::insertRows(int row, int count, const QModelIndex& parent) {
    // row may equal rowCount(), which appends at the end.
    if (parent.isValid() || row < 0 || row > rowCount() || count <= 0)
        return false;
    beginInsertRows({}, row, row + count - 1);
    m_table.insertEmptyRows(row, count);
    endInsertRows();
    return true;
}

bool PhonebookModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_table.removeRows(row, count);
    endRemoveRows();
    return true;
}

QString PhonebookModel::cell(int row, int column) const {
    return m_table.cell(row, column);
}

// A row out of range or a negative column is ignored without notice. A column past the end widens
// the table first: column 4 of a two-column table inserts columns 2 to 4.
void PhonebookModel::setCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    if (column >= columnCount()) {
        beginInsertColumns({}, columnCount(), column);
        m_table.ensureColumns(column + 1);
        endInsertColumns();
    }
    m_table.setCell(row, column, text);
    const QModelIndex at = index(row, column);
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

bool PhonebookModel::load(const QString& path, Sorting sorting, QString* error) {
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("No file name");
        return false;
    }
    TextTable loaded;
    // The grid keeps its width: columns it had stay, wider files widen it.
    if (!CsvForm::read(path, m_table.columnCount(), loaded, error))
        return false;
    // The reset comes only after a successful read, so a failed load leaves the views and rows
    // untouched.
    beginResetModel();
    m_table = std::move(loaded);
    if (sorting == Sorting::ByNumber && m_table.rowCount() > 1)
        m_table.sortRows([this](int a, int b) {
            return compareNumbers(m_table.cellBytes(a, ColNumber),
                                  m_table.cellBytes(b, ColNumber)) < 0;
        });
    endResetModel();
    return true;
}

bool PhonebookModel::save(const QString& path, QString* error) const {
    return CsvForm::write(path, m_table, error);
}

void PhonebookModel::sortByNumber() {
    if (m_table.rowCount() < 2)
        return;
    // The permutation is computed separately so that views' persistent indexes, such as the
    // current cell, can be moved to the new rows.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> order(static_cast<std::size_t>(m_table.rowCount()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return compareNumbers(m_table.cellBytes(a, ColNumber), m_table.cellBytes(b, ColNumber)) < 0;
    });
    // Inverts the permutation. For numbers "30", "abc", "4" the order is [2,0,1], giving newRowOf
    // = [1,2,0].
    std::vector<int> newRowOf(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        newRowOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    m_table.sortRows([this](int a, int b) {
        return compareNumbers(m_table.cellBytes(a, ColNumber), m_table.cellBytes(b, ColNumber)) < 0;
    });
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after.append(index(newRowOf[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The returned row is where the new number sits, for the caller to select or edit.
int PhonebookModel::appendEntry(const QString& number) {
    const int row = rowCount();
    insertRows(row, 1);
    setCell(row, ColNumber, number);
    return row;
}

int PhonebookModel::rowOfNumber(const QString& number, const DiallingPlan* plan) const {
    const QByteArray wanted = TextTable::encodeCell(TrimBlanksView(number));
    for (int r = 0; r < m_table.rowCount(); ++r) {
        // The first pass compares the stored bytes trimmed against the encoded, trimmed number,
        // with no decoding per row.
        if (trimmedBytes(m_table.cellBytes(r, ColNumber)) == QByteArrayView(wanted))
            return r;
    }
    if (!plan)
        return -1;
    // Service and internal numbers have no international form. They are matched only as written,
    // and the second pass is skipped.
    const QString international = NumberForms::international(number, *plan);
    if (international.isEmpty())
        return -1;
    // This pass computes the international form of every non-empty entry again on each lookup.
    for (int r = 0; r < m_table.rowCount(); ++r) {
        const QByteArrayView entry = m_table.cellBytes(r, ColNumber);
        if (!entry.isEmpty() &&
            NumberForms::international(TextTable::decodeCell(entry), *plan) == international)
            return r;
    }
    return -1;
}

std::optional<QString> PhonebookModel::LookupName(const QString& number) const {
    const int row = rowOfNumber(number);
    return row < 0 ? std::nullopt : std::optional(m_table.cell(row, ColName));
}

std::optional<QString> PhonebookModel::LookupName(const QString& number,
                                                  const DiallingPlan& plan) const {
    const int row = rowOfNumber(number, &plan);
    return row < 0 ? std::nullopt : std::optional(m_table.cell(row, ColName));
}

// Decimals come before texts. Among decimals, negatives come first with their magnitude order
// reversed: "-5" is before "-3", because the magnitude comparison gives 1 and negating it gives
// -1.
int PhonebookModel::compareNumbers(QByteArrayView a, QByteArrayView b) {
    const auto da = asDecimal(a);
    const auto db = asDecimal(b);
    if (da && db) {
        if (da->negative != db->negative)
            return da->negative ? -1 : 1;
        const int c = compareMagnitude(*da, *db);
        return da->negative ? -c : c;
    }
    if (da || db)
        return da ? -1 : 1; // numbers before other texts
    // Plain texts by their character codes.
    return compareBytes(a, b);
}
