#pragma once

// The rows of the call log that a search text finds in their line ("Inkomend"), number or name,
// as a proxy between the log model and its grid. The search ignores case (also for the accented
// letters of Windows-1252) and looks at the log's own bytes, so that a keystroke over a very long
// log costs one pass over three cells per row, and a longer text only looks at the rows the
// shorter one found. An empty text shows every row. Searching never changes the log.

#include <QAbstractProxyModel>
#include <QByteArray>

#include <vector>

class CallLogModel;

class CallLogFilter : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit CallLogFilter(QObject* parent = nullptr);

    // The model must be a CallLogModel.
    void setSourceModel(QAbstractItemModel* model) override;

    void setFilterText(const QString& text);
    QString filterText() const { return m_text; }
    bool isFiltering() const { return !m_needle.isEmpty(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The source row of a shown row, and the shown row of a source row (-1 when hidden).
    int sourceRow(int row) const;
    int rowOf(int sourceRow) const;

private:
    bool matches(int sourceRow) const;
    void refilter(bool narrowing);
    void sourceRowsInserted(int first, int last);
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void sourceReset();

    CallLogModel* m_log = nullptr;
    QString m_text;
    QByteArray m_needle; // the search text in Windows-1252, folded to lower case
    // Without a search text every source row is shown: m_shownAll rows, no list.
    int m_shownAll = 0;
    std::vector<int> m_rows; // source rows shown, ascending, while filtering
    bool m_removing = false;
};
