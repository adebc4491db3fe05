#pragma once

// Tells the desktop about every incoming call that is logged: a notification through the
// freedesktop notification service on the session bus. A row that changes afterwards replaces
// its notification instead of adding one. When no service answers (no bus, no server, an
// error, no reply within a few seconds) the texts go to fallbackRequested, for the tray icon's
// balloon. Nothing here waits for the bus.

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <vector>

class CallLogModel;
class QDBusPendingCallWatcher;
struct LogRow;

class CallNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString Interface = QStringLiteral("org.freedesktop.Notifications");
    // "Tonen" as a button, and the click on the notification itself ("default").
    static inline const QString ShowAction = QStringLiteral("tonen");
    static inline const QString DefaultAction = QStringLiteral("default");
    static constexpr int ReplyTimeoutMs = 3000;
    // Notifications remembered for replacement; older rows get a fresh one when they change.
    static constexpr int Remembered = 32;

    explicit CallNotifier(CallLogModel* log, QObject* parent = nullptr);
    ~CallNotifier() override;

    CallNotifier(const CallNotifier&) = delete;
    CallNotifier& operator=(const CallNotifier&) = delete;

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    void setSoundEnabled(bool on) { m_sound = on; }
    bool isSoundEnabled() const { return m_sound; }
    // The sound file passed in the notification's sound hint; empty sends none.
    void setSoundFile(const QString& path) { m_soundFile = path; }
    QString soundFile() const { return m_soundFile; }

    // A row was added to the log: an incoming call gets a notification.
    void rowLogged(int row);

    // The shipped call sound: beside the installed program, else in the source tree.
    static QString defaultSoundFile();

Q_SIGNALS:
    // The user chose "Tonen" on a notification.
    void showRequested();
    // No notification service took the call: show these texts some other way.
    void fallbackRequested(const QString& summary, const QString& body);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);

private:
    struct Shown {
        QPersistentModelIndex row;
        uint id = 0;          // the server's id; 0 while the reply is awaited
        bool pending = false; // a Notify call is under way
        bool changed = false; // the row changed while it was
    };
    void notify(Shown& shown);
    void onReply(QDBusPendingCallWatcher* watcher, const QPersistentModelIndex& row);
    void onRowsChanged(int first, int last);
    Shown* find(int row);
    LogRow rowAt(int row) const;

    CallLogModel* m_log;
    bool m_enabled = true;
    bool m_sound = true;
    QString m_soundFile;
    bool m_listening = false;
    std::vector<Shown> m_shown;
};
