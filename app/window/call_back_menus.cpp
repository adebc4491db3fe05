// The call-back menus of the log and phonebook grids.

#include "app/window/call_back_menus.h"

#include <QDateTime>
#include <QMenu>
#include <QTableView>

#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"
#include "telephony/tapi/tapi_constants.h"

CallBackMenus::CallBackMenus(TetLine* line, QTableView* log, int logNumberColumn,
                             QTableView* phonebook, int phonebookNumberColumn, RowLogger logRow,
                             QObject* parent)
    : QObject(parent), m_line(line), m_log(log), m_phonebook(phonebook),
      m_logNumberColumn(logNumberColumn), m_phonebookNumberColumn(phonebookNumberColumn),
      m_logRow(std::move(logRow)) {
    for (QTableView* view : {m_log, m_phonebook}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { ShowMenu(view, pos); });
    }
}

bool CallBackMenus::CanPlaceCalls() const {
    return m_line->Device()->Active() &&
           (m_line->Device()->Capabilities()->LineFeatures() & LINEFEATURE_MAKECALL) != 0;
}

uint32_t CallBackMenus::PlacedCall() const {
    if (m_placed == 0 || !m_line->Device()->Active())
        return 0;
    TetCall* call = m_line->Call();
    const TetCallLog* record = call->FindCall(TetCall::FindKind::ByHandle, m_placed);
    if (call->IndexOfCall(m_placed) <= 0 || !record || record->Ended.isValid() ||
        record->State == LINECALLSTATE_IDLE)
        return 0;
    return m_placed;
}

bool CallBackMenus::Call(const QString& number) {
    if (number.isEmpty() || !CanPlaceCalls() || PlacedCall() != 0)
        return false;
    TetCall* call = m_line->Call();
    // A new call is placed only with no call selected; the selection comes back on its own.
    if (call->Handle() != 0)
        call->setHandle(0);
    call->setPhoneNumber(number);
    if (!call->Dial() || call->Handle() == 0)
        return false;
    m_placed = call->Handle();
    const QDateTime now = QDateTime::currentDateTime();
    m_logRow(LogRow{QStringLiteral("OUT"), QStringLiteral("Tapi"),
                    CallTracker::timeText(now.time()), number, QString(),
                    CallTracker::dateText(now.date())},
             m_placed);
    return true;
}

bool CallBackMenus::HangUp() {
    const uint32_t placed = PlacedCall();
    if (placed == 0)
        return false;
    TetCall* call = m_line->Call();
    call->setHandle(placed);
    if (call->Handle() != placed)
        return false;
    return call->Hangup();
}

QMenu* CallBackMenus::MenuAt(QTableView* view, const QPoint& pos) {
    if (!CanPlaceCalls())
        return nullptr;
    const bool placing = PlacedCall() == 0;
    QString number;
    if (placing) {
        const QModelIndex index = view->indexAt(pos);
        const int column = view == m_log ? m_logNumberColumn : m_phonebookNumberColumn;
        if (index.isValid())
            number = index.siblingAtColumn(column).data().toString().trimmed();
        if (number.isEmpty())
            return nullptr;
    }
    auto* menu = new QMenu(view);
    menu->setObjectName(view == m_log ? QStringLiteral("DGridMenu") : QStringLiteral("PGridMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!placing) {
        connect(menu->addAction(QStringLiteral("Ophangen")), &QAction::triggered, this,
                [this] { HangUp(); });
        return menu;
    }
    QAction* action =
        menu->addAction(view == m_log ? QStringLiteral("Terugbellen") : QStringLiteral("Bellen"));
    connect(action, &QAction::triggered, this, [this, number] { Call(number); });
    return menu;
}

void CallBackMenus::ShowMenu(QTableView* view, const QPoint& pos) {
    if (QMenu* menu = MenuAt(view, pos))
        menu->popup(view->viewport()->mapToGlobal(pos));
}
