/*
 * Builds the tray icon and its menu. The menu is owned through a unique_ptr and the icon as a
 * QObject child. The actions are only created here; others connect to them through the getters. A
 * single or double click on the icon is forwarded as activated, the tooltip carries the last
 * caller, and balloons show with a plain-text title.
 */
#include "app/window/call_tray.h"

#include "app/core/notification_text.h"

#include <QAction>
#include <QSystemTrayIcon>

namespace {

QAction* addAction(QMenu* menu, const QString& caption, const char* name, bool checkable) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
}

} // namespace

CallTray::CallTray(const QIcon& icon, QObject* parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_icon(new QSystemTrayIcon(icon, this)) {
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    m_show = addAction(m_menu.get(), QStringLiteral("Tonen"), "TrayShowAction", false);
    m_menu->addSeparator();
    m_xmlActive =
        addAction(m_menu.get(), QStringLiteral("Actief (XML)"), "TrayXmlActiveAction", true);
    m_tapiActive =
        addAction(m_menu.get(), QStringLiteral("Actief (Tapi)"), "TrayTapiActiveAction", true);
    m_menu->addSeparator();
    m_quit = addAction(m_menu.get(), QStringLiteral("Afsluiten"), "TrayQuitAction", false);
    m_icon->setContextMenu(m_menu.get());
    m_icon->setToolTip(QStringLiteral("VORBEL"));
    // Context clicks are left out: they open the menu instead.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            Q_EMIT activated();
    });
    // Without a tray the icon stays hidden, but the menu and its actions still exist for the rest
    // of the program.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

CallTray::~CallTray() {
    m_icon->hide();
    // m_menu is destroyed right after this body, but the icon, a child, is deleted only later by
    // QObject, so the icon must drop its menu pointer first.
    m_icon->setContextMenu(nullptr);
}

bool CallTray::isShown() const {
    return QSystemTrayIcon::isSystemTrayAvailable() && m_icon->isVisible();
}

void CallTray::setLastCaller(const QString& who, const QString& time) {
    // The name goes on the second line: a first line without markup keeps the tooltip plain
    // text where the tray shows it as a widget tooltip.
    m_icon->setToolTip(QStringLiteral("VORBEL\nLaatste oproep: ") + NotificationText::plain(who) +
                       QStringLiteral(" (") + NotificationText::plain(time) + QStringLiteral(")"));
}

QString CallTray::toolTip() const {
    return m_icon->toolTip();
}

void CallTray::showMessage(const QString& summary, const QString& body) {
    // Only the title is reduced to plain text; the body is passed on as given.
    m_lastMessage = NotificationText::plain(summary);
    m_icon->showMessage(m_lastMessage, body, QSystemTrayIcon::Information);
}
