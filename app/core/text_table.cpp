/*
 * Stores the table in three layers. m_text holds all cell bytes, m_cells holds a start and size
 * into m_text for each cell, and m_rows holds each row's first index and count into m_cells plus
 * an optional verbatim line. Edits never rewrite in place: new bytes and, when a row widens, new
 * cell slots are appended, and the old ones are only counted as dead until compactIfWasteful
 * rebuilds both arrays. File readers call adoptBuffer, then reserve and appendSlicedRow, with
 * slices pointing straight into the adopted buffer.
 */
#include "app/core/text_table.h"

#include "app/core/cp1252.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {
constexpr char LineBreakByte = 0x0B;
// Starts and sizes are 32-bit, so the text buffer may hold at most this many bytes.
constexpr std::size_t SliceLimit = std::numeric_limits<std::uint32_t>::max();
} // namespace

void TextTable::ensureColumns(int columns) {
    m_columns = std::max(m_columns, columns);
}

// A row may hold fewer cells than columnCount(); any cell past the row's own count reads as empty.
QByteArrayView TextTable::cellBytes(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    if (static_cast<std::uint32_t>(column) >= r.count)
        return {};
    const Slice& s = m_cells[r.first + static_cast<std::uint32_t>(column)];
    return QByteArrayView(m_text.constData() + s.start, s.size);
}

QString TextTable::cell(int row, int column) const {
    return decodeCell(cellBytes(row, column));
}

// Always gives columnCount() entries, padding a narrower row with empty strings.
QStringList TextTable::rowTexts(int row) const {
    QStringList result;
    for (int c = 0; c < m_columns; ++c)
        result.append(cell(row, c));
    return result;
}

// Example: "a\r\nb\nc" becomes a, 0x0B, b, 0x0B, c; a \r\n pair yields one 0x0B by skipping the
// \n. Text without breaks is returned just as encoded.
QByteArray TextTable::encodeCell(QStringView text) {
    QByteArray bytes = toCp1252(text);
    if (!bytes.contains('\r') && !bytes.contains('\n'))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out.append(LineBreakByte);
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out.append(LineBreakByte);
        } else {
            out.append(c);
        }
    }
    return out;
}

// Every 0x0B becomes "\r\n", so after a round trip all of a cell's breaks are \r\n.
QString TextTable::decodeCell(QByteArrayView bytes) {
    if (!bytes.contains(LineBreakByte))
        return fromCp1252(bytes);
    QString text = fromCp1252(bytes);
    text.replace(QChar(LineBreakByte), QStringLiteral("\r\n"));
    return text;
}

TextTable::Slice TextTable::appendText(QByteArrayView bytes) {
    // Empty bytes take no room; the slice {0, 0} is valid whatever the buffer holds.
    if (bytes.isEmpty())
        return {0, 0};
    // Checked in size_t before the narrowing casts below; going over the limit throws
    // std::length_error before anything is appended.
    if (static_cast<std::size_t>(m_text.size()) + static_cast<std::size_t>(bytes.size()) >
        SliceLimit)
        throw std::length_error("text table is full");
    const Slice s{static_cast<std::uint32_t>(m_text.size()),
                  static_cast<std::uint32_t>(bytes.size())};
    m_text.append(bytes);
    return s;
}

TextTable::Row& TextTable::widenRow(int row, int columns) {
    Row& r = m_rows[static_cast<std::size_t>(row)];
    if (r.count >= static_cast<std::uint32_t>(columns))
        return r;
    // The row's cells move to the end of the cell array with room for the new ones.
    const std::uint32_t first = static_cast<std::uint32_t>(m_cells.size());
    for (std::uint32_t i = 0; i < r.count; ++i)
        m_cells.push_back(m_cells[r.first + i]);
    // Example: a row of 3 cells at slots 10..12, widened to 5 while 100 slots are in use, is
    // copied to 100..102 with empty slots 103 and 104, and 3 dead cells are counted.
    m_cells.resize(first + static_cast<std::uint32_t>(columns), Slice{0, 0});
    m_deadCells += r.count;
    r = Row{first, static_cast<std::uint32_t>(columns), 0, NoLine};
    return r;
}

void TextTable::setCellBytes(int row, int column, QByteArrayView bytes) {
    if (row < 0 || row >= rowCount() || column < 0)
        return;
    // Widening comes first because it may move the row's cells; the slot is looked up only after
    // it.
    ensureColumns(column + 1);
    Row& r = widenRow(row, column + 1);
    r.lineSize = NoLine; // the line as read no longer shows the row
    Slice& s = m_cells[r.first + static_cast<std::uint32_t>(column)];
    // The old bytes stay in m_text and count as dead until the next compaction.
    m_deadBytes += s.size;
    const Slice fresh = appendText(bytes);
    m_cells[r.first + static_cast<std::uint32_t>(column)] = fresh;
    // This may rebuild m_text and m_cells, so slices taken before the call do not hold after it.
    compactIfWasteful();
}

void TextTable::setCell(int row, int column, QStringView text) {
    setCellBytes(row, column, encodeCell(text));
}

void TextTable::appendRow(const QStringList& cells) {
    ensureColumns(static_cast<int>(cells.size()));
    const std::uint32_t first = static_cast<std::uint32_t>(m_cells.size());
    for (const QString& c : cells)
        m_cells.push_back(appendText(encodeCell(c)));
    // Rows added here have no verbatim line, so they are written from their cells.
    m_rows.push_back(Row{first, static_cast<std::uint32_t>(cells.size())});
}

void TextTable::insertEmptyRows(int row, int count) {
    if (count <= 0)
        return;
    // The position is clamped: -3 inserts at the front and a position past the end appends. New
    // rows have no cells and read as empty until set.
    row = std::clamp(row, 0, rowCount());
    m_rows.insert(static_cast<std::size_t>(row), static_cast<std::size_t>(count),
                  Row{0, 0, 0, NoLine});
}

void TextTable::removeRows(int row, int count) {
    if (row < 0 || count <= 0 || row >= rowCount())
        return;
    // Example: with 10 rows, removeRows(8, 5) removes rows 8 and 9.
    count = std::min(count, rowCount() - row);
    const auto begin = static_cast<std::size_t>(row);
    const auto end = begin + static_cast<std::size_t>(count);
    for (std::size_t k = begin; k < end; ++k) {
        const Row& r = m_rows[k];
        m_deadCells += r.count;
        for (std::uint32_t i = 0; i < r.count; ++i)
            m_deadBytes += m_cells[r.first + i].size;
    }
    m_rows.erase(begin, end);
    compactIfWasteful();
}

void TextTable::clear(int columns) {
    m_text.clear();
    m_cells.clear();
    m_rows.clear();
    m_columns = columns;
    m_deadBytes = 0;
    m_deadCells = 0;
}

// less receives the row indexes from before the sort. Only the Row records are reordered; cells
// and text stay in place, so verbatim lines keep pointing at the right bytes.
void TextTable::sortRows(const std::function<bool(int, int)>& less) {
    std::vector<int> order(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), less);
    PodArray<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int i : order)
        sorted.push_back(m_rows[static_cast<std::size_t>(i)]);
    m_rows = std::move(sorted);
}

// Counts allocated capacity, not the size in use.
std::size_t TextTable::memoryBytes() const {
    return static_cast<std::size_t>(m_text.capacity()) + m_cells.capacity() * sizeof(Slice) +
           m_rows.capacity() * sizeof(Row);
}

void TextTable::adoptBuffer(QByteArray buffer) {
    // Keeps the column count but drops all rows, cells and dead counts.
    clear(m_columns);
    m_text = std::move(buffer);
    // Room for the text of the rows a run adds, so the first of them does not move it.
    const qsizetype size = m_text.size();
    // Example: a buffer of 1,000,000 bytes gets capacity for at least 1,254,096.
    if (m_text.capacity() < size + size / 4 + 4096)
        m_text.reserve(size + size / 4 + 4096);
}

void TextTable::reserve(std::size_t rows, std::size_t cells) {
    m_rows.reserve(rows);
    m_cells.reserve(cells);
}

void TextTable::appendSlicedRow(const Slice* cells, std::size_t count, std::optional<Slice> line) {
    // The slices must already lie within m_text; they are copied as given and not checked against
    // SliceLimit.
    const std::uint32_t first = static_cast<std::uint32_t>(m_cells.size());
    m_cells.append(cells, cells + count);
    m_rows.push_back(Row{first, static_cast<std::uint32_t>(count), line ? line->start : 0,
                         line ? line->size : NoLine});
    ensureColumns(static_cast<int>(count));
}

void TextTable::compactIfWasteful() {
    // Edits and removals leave their old text behind; once that is more than what is still
    // in use the table is rebuilt, so a long-running program does not grow without end.
    constexpr std::size_t Slack = 1 << 20;
    const std::size_t liveBytes = static_cast<std::size_t>(m_text.size()) - m_deadBytes;
    const std::size_t liveCells = m_cells.size() - m_deadCells;
    // Compaction runs once the dead bytes reach both 1 MiB and the live amount, or the dead cells
    // reach both 1,048,576 and the live cell count. Example: 3 MiB of text with 2 MiB dead
    // compacts, but with 0.5 MiB dead it does not. Bytes of an adopted buffer that no cell covers
    // count as live here.
    if ((m_deadBytes < Slack || m_deadBytes < liveBytes) &&
        (m_deadCells < Slack || m_deadCells < liveCells))
        return;
    QByteArray text;
    text.reserve(static_cast<qsizetype>(liveBytes));
    PodArray<Slice> cells;
    cells.reserve(liveCells);
    // Rows are copied in their current order, so the rebuilt arrays follow the sorted row order
    // and hold only the cells still in use.
    for (Row& r : m_rows) {
        const std::uint32_t first = static_cast<std::uint32_t>(cells.size());
        for (std::uint32_t i = 0; i < r.count; ++i) {
            const Slice& s = m_cells[r.first + i];
            cells.push_back(Slice{static_cast<std::uint32_t>(text.size()), s.size});
            text.append(m_text.constData() + s.start, s.size);
        }
        r.first = first;
        r.lineSize = NoLine; // the old buffer and its lines are gone
    }
    m_text = std::move(text);
    m_cells = std::move(cells);
    m_deadBytes = 0;
    m_deadCells = 0;
}
