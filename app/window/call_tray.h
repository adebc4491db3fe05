#pragma once

// The tray icon: the last caller in its tooltip, and a menu with "Tonen", the two "Actief"
// switches and "Afsluiten". Shown only where the desktop has a tray; the menu exists either way.

#include <QMenu>
#include <QObject>

#include <memory>

class QAction;
class QSystemTrayIcon;

class CallTray : public QObject {
    Q_OBJECT
public:
    explicit CallTray(const QIcon& icon, QObject* parent = nullptr);
    ~CallTray() override;

    CallTray(const CallTray&) = delete;
    CallTray& operator=(const CallTray&) = delete;

    // True when the icon is in a tray: only then may the window hide in it.
    bool isShown() const;
    QMenu* menu() const { return m_menu.get(); }
    QAction* showAction() const { return m_show; }
    QAction* xmlActiveAction() const { return m_xmlActive; }
    QAction* tapiActiveAction() const { return m_tapiActive; }
    QAction* quitAction() const { return m_quit; }

    // who and time as logged; both shown as plain text.
    void setLastCaller(const QString& who, const QString& time);
    QString toolTip() const;
    // The balloon message, for when no notification service answers.
    void showMessage(const QString& summary, const QString& body);
    // The title of the last balloon message.
    QString lastMessage() const { return m_lastMessage; }

Q_SIGNALS:
    // A click on the icon itself.
    void activated();

private:
    std::unique_ptr<QMenu> m_menu; // no parent widget: the tray owns no window
    QSystemTrayIcon* m_icon;
    QAction* m_show;
    QAction* m_xmlActive;
    QAction* m_tapiActive;
    QAction* m_quit;
    QString m_lastMessage;
};
