/*
 * A proxy model that shows the rows of a CallLogModel whose number, name or line cell contains a
 * search text, ignoring case. setFilterText converts and folds the text once. While scanning, each
 * cell's raw bytes are folded one at a time through lowerTable. With no text, every source row is
 * shown by count alone (m_shownAll). With text, m_rows lists the matching source rows in ascending
 * order, and rowOf searches that list by bisection. Rows appended to the end of the log become
 * proxy inserts, and removals are mapped onto the shown range. Other source changes reset the
 * proxy and filter again.
 */
#include "app/core/call_log_filter.h"

#include "app/core/call_log_model.h"
#include "app/core/cp1252.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Lower case of every Windows-1252 byte: A-Z, the accented capitals 0xC0-0xDE (not the
// multiplication sign 0xD7), and Š, Œ, Ž, Ÿ.
const std::array<unsigned char, 256>& lowerTable() {
    // Built once, on first use, and shared by every search.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
        for (int c = 'A'; c <= 'Z'; ++c)
            t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c + 32);
        // Each capital in this block maps to the byte 32 higher; for example, 0xC0 becomes 0xE0.
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7)
                t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c + 32);
        // The four capitals outside that block are mapped one by one.
        t[0x8A] = 0x9A;
        t[0x8C] = 0x9C;
        t[0x8E] = 0x9E;
        t[0x9F] = 0xFF;
        return t;
    }();
    return table;
}

// True when needle (already folded) occurs in hay, ignoring case.
bool containsFolded(QByteArrayView hay, const QByteArray& needle) {
    // The needle must not be empty, because s[0] is read. Every caller reaches matches() only
    // after checking that m_needle is not empty.
    const qsizetype n = needle.size();
    if (hay.size() < n)
        return false;
    const auto& lower = lowerTable();
    const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
    const auto* s = reinterpret_cast<const unsigned char*>(needle.constData());
    const unsigned char first = s[0];
    // The last start position where the whole needle still fits. With 10 bytes of hay and a 3-byte
    // needle, the starts are 0 to 7.
    const qsizetype last = hay.size() - n;
    for (qsizetype i = 0; i <= last; ++i) {
        if (lower[h[i]] != first)
            continue;
        qsizetype k = 1;
        // Only the hay side is folded here; the needle is already lower case.
        while (k < n && lower[h[i + k]] == s[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace

CallLogFilter::CallLogFilter(QObject* parent) : QAbstractProxyModel(parent) {}

void CallLogFilter::setSourceModel(QAbstractItemModel* model) {
    // The whole proxy resets across the switch, so views drop every index into the old source.
    beginResetModel();
    // Cuts every connection from the previous log to this proxy, so its signals no longer arrive
    // here.
    if (m_log)
        disconnect(m_log, nullptr, this, nullptr);
    // A model that is not a CallLogModel becomes null here. The base class is then given null too,
    // and the proxy shows nothing.
    m_log = qobject_cast<CallLogModel*>(model);
    QAbstractProxyModel::setSourceModel(m_log);
    if (m_log) {
        connect(
            m_log, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsInserted(first, last); });
        connect(m_log, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    sourceRowsAboutToBeRemoved(first, last);
                });
        connect(
            m_log, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceRowsRemoved(first, last); });
        connect(m_log, &QAbstractItemModel::dataChanged, this, &CallLogFilter::sourceDataChanged);
        // Changes that are shown anew: begun before the source changes, ended after.
        const auto begin = [this] { beginResetModel(); };
        const auto end = [this] {
            refilter(false);
            endResetModel();
        };
        connect(m_log, &QAbstractItemModel::modelAboutToBeReset, this, begin);
        connect(m_log, &QAbstractItemModel::modelReset, this, end);
        connect(m_log, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
        connect(m_log, &QAbstractItemModel::layoutChanged, this, end);
        connect(m_log, &QAbstractItemModel::columnsAboutToBeInserted, this, begin);
        connect(m_log, &QAbstractItemModel::columnsInserted, this, end);
        connect(m_log, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin);
        connect(m_log, &QAbstractItemModel::columnsRemoved, this, end);
        connect(m_log, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
    }
    // With no log, refilter() returns at once, so these two lines are what leave the proxy empty.
    m_rows.clear();
    m_shownAll = 0;
    refilter(false);
    endResetModel();
}

void CallLogFilter::setFilterText(const QString& text) {
    if (text == m_text)
        return;
    // The needle is folded with the same table as the cells, so the two compare byte for byte.
    QByteArray needle = toCp1252(text);
    const auto& lower = lowerTable();
    for (char& c : needle)
        c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
    // A longer text finds a part of what the shorter one found.
    const bool narrowing = !m_needle.isEmpty() && needle.startsWith(m_needle);
    beginResetModel();
    m_text = text;
    m_needle = std::move(needle);
    // The rows are rebuilt inside the reset, so views never see a half-built m_rows.
    refilter(narrowing);
    endResetModel();
}

bool CallLogFilter::matches(int sourceRow) const {
    const TextTable& table = m_log->table();
    const int row = sourceRow + 1; // the table's row 0 is the header
    // Only these three columns are searched; direction, time and date never are.
    for (int column : {CallLogModel::ColNumber, CallLogModel::ColName, CallLogModel::ColLine})
        if (containsFolded(table.cellBytes(row, column), m_needle))
            return true;
    return false;
}

void CallLogFilter::refilter(bool narrowing) {
    if (!m_log)
        return;
    // Without a search text, the list's memory is freed and every log row is counted as shown.
    if (m_needle.isEmpty()) {
        m_rows.clear();
        m_rows.shrink_to_fit();
        m_shownAll = m_log->rowCount();
        return;
    }
    m_shownAll = 0;
    if (narrowing) {
        // Only the rows found before are checked again. erase_if keeps them in ascending order.
        std::erase_if(m_rows, [this](int r) { return !matches(r); });
        return;
    }
    m_rows.clear();
    const int rows = m_log->rowCount();
    for (int r = 0; r < rows; ++r)
        if (matches(r))
            m_rows.push_back(r);
}

QModelIndex CallLogFilter::index(int row, int column, const QModelIndex& parent) const {
    // Bounds are checked against the shown row count, not the log's.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex CallLogFilter::parent(const QModelIndex&) const {
    return {};
}

int CallLogFilter::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_log)
        return 0;
    return m_needle.isEmpty() ? m_shownAll : static_cast<int>(m_rows.size());
}

int CallLogFilter::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_log)
        return 0;
    return m_log->columnCount();
}

bool CallLogFilter::hasChildren(const QModelIndex& parent) const {
    // The shown rows, not the log's: a search that finds nothing has none.
    return !parent.isValid() && rowCount() > 0;
}

int CallLogFilter::sourceRow(int row) const {
    if (row < 0 || row >= rowCount())
        return -1;
    return m_needle.isEmpty() ? row : m_rows[static_cast<std::size_t>(row)];
}

int CallLogFilter::rowOf(int sourceRow) const {
    if (sourceRow < 0)
        return -1;
    if (m_needle.isEmpty())
        return sourceRow < m_shownAll ? sourceRow : -1;
    // Bisection needs m_rows to be ascending. With m_rows {2,5,9}, source row 5 gives 1, and
    // source row 6 lands on 9 and gives -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), sourceRow);
    return it != m_rows.end() && *it == sourceRow ? static_cast<int>(it - m_rows.begin()) : -1;
}

QModelIndex CallLogFilter::mapToSource(const QModelIndex& proxyIndex) const {
    // The index must belong to this proxy; an index from another model maps to nothing.
    if (!m_log || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    return m_log->index(sourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex CallLogFilter::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!m_log || !sourceIndex.isValid() || sourceIndex.model() != m_log)
        return {};
    const int row = rowOf(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant CallLogFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    // Column captions come from the log. Row headers come from the base class, so rows are
    // numbered by their shown position.
    if (orientation == Qt::Horizontal && m_log)
        return m_log->headerData(section, orientation, role);
    // Rows are numbered as shown.
    return QAbstractProxyModel::headerData(section, orientation, role);
}

void CallLogFilter::sourceRowsInserted(int first, int last) {
    // For example, with m_shownAll 10, an insert at row 10 is at the end. When filtering with
    // m_rows {3,8}, an insert at row 12 is at the end, but one at row 5 would shift row 8.
    const bool atEnd =
        m_needle.isEmpty() ? first == m_shownAll : (m_rows.empty() || m_rows.back() < first);
    if (!atEnd) {
        sourceReset(); // the log only grows at its end; anything else is shown anew
        return;
    }
    if (m_needle.isEmpty()) {
        // For example, first 10 and last 12 insert rows 10 to 12, and m_shownAll becomes 13.
        beginInsertRows({}, m_shownAll, m_shownAll + (last - first));
        m_shownAll += last - first + 1;
        endInsertRows();
        return;
    }
    std::vector<int> found;
    for (int r = first; r <= last; ++r)
        if (matches(r))
            found.push_back(r);
    // When none of the new rows match, views get no signal.
    if (found.empty())
        return;
    const int at = static_cast<int>(m_rows.size());
    beginInsertRows({}, at, at + static_cast<int>(found.size()) - 1);
    m_rows.insert(m_rows.end(), found.begin(), found.end());
    endInsertRows();
}

void CallLogFilter::sourceRowsAboutToBeRemoved(int first, int last) {
    // Starts as an empty range, from 0 to -1.
    int from = 0;
    int to = -1;
    if (m_needle.isEmpty()) {
        from = first;
        // Clamped to the rows that views know about.
        to = std::min(last, m_shownAll - 1);
    } else {
        // For example, with m_rows {2,5,9} and source rows 4 to 9 being removed, from is 1 (the
        // first entry not below 4) and to is 2 (the last entry not above 9).
        from = static_cast<int>(std::lower_bound(m_rows.begin(), m_rows.end(), first) -
                                m_rows.begin());
        to = static_cast<int>(std::upper_bound(m_rows.begin(), m_rows.end(), last) -
                              m_rows.begin()) -
             1;
    }
    // Remembers whether beginRemoveRows was called, so that endRemoveRows is paired with it only
    // then.
    m_removing = from <= to;
    if (m_removing)
        beginRemoveRows({}, from, to);
}

void CallLogFilter::sourceRowsRemoved(int first, int last) {
    const int count = last - first + 1;
    if (m_needle.isEmpty()) {
        // The count is read again from the log after the removal.
        m_shownAll = m_log->rowCount();
    } else {
        // Removed rows are dropped and later rows move down by count. For example, {2,5,9,12} with
        // rows 4 to 9 removed (count 6) becomes {2,6}.
        std::erase_if(m_rows, [&](int r) { return r >= first && r <= last; });
        for (int& r : m_rows)
            if (r > last)
                r -= count;
    }
    if (m_removing)
        endRemoveRows();
    m_removing = false;
}

void CallLogFilter::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (m_needle.isEmpty()) {
        Q_EMIT dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight));
        return;
    }
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const int shown = rowOf(r);
        // When a change makes a row match or stop matching, the set of shown rows changes, so the
        // proxy is reset rather than sent a dataChanged.
        if ((shown >= 0) != matches(r)) {
            sourceReset(); // a row came into or went out of the search
            return;
        }
        if (shown >= 0)
            Q_EMIT dataChanged(index(shown, topLeft.column()), index(shown, bottomRight.column()));
    }
}

void CallLogFilter::sourceReset() {
    beginResetModel();
    refilter(false);
    endResetModel();
}
