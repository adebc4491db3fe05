#pragma once

// Calling back from the window: a context menu on the rows of the call log ("Terugbellen") and
// of the phonebook ("Bellen") that dials the row's number on the TAPI line, offered only while
// the line is open and its device can place calls; while a call placed this way is still on the
// line both menus offer "Ophangen" instead. A placed call is logged as an "OUT" row.

#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

#include "app/core/call_tracker.h"

class QMenu;
class QTableView;
class TetLine;

class CallBackMenus final : public QObject {
    Q_OBJECT
public:
    // The row of a placed call, with the call's handle.
    using RowLogger = std::function<void(const LogRow&, uint32_t call)>;

    // The menus show on the two grids (their number columns given); logRow adds a log row.
    CallBackMenus(TetLine* line, QTableView* log, int logNumberColumn, QTableView* phonebook,
                  int phonebookNumberColumn, RowLogger logRow, QObject* parent);

    // The TAPI line is open and its device places calls.
    bool CanPlaceCalls() const;
    // The call placed from the window, while it is still on the line; 0 otherwise.
    uint32_t PlacedCall() const;
    // Dials number and logs the outgoing row; false (nothing logged) when the call was not placed.
    bool Call(const QString& number);
    // Hangs up the placed call.
    bool HangUp();

    // The menu for the row at pos of view (built, not shown); nullptr when it would be empty.
    QMenu* MenuAt(QTableView* view, const QPoint& pos);

private:
    void ShowMenu(QTableView* view, const QPoint& pos);

    TetLine* m_line;
    QTableView* m_log;
    QTableView* m_phonebook;
    int m_logNumberColumn;
    int m_phonebookNumberColumn;
    RowLogger m_logRow;
    uint32_t m_placed = 0;
};
