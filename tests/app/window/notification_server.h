/*
 * Gives a test a private D-Bus session bus and a notification service on it. SessionBus launches
 * the daemon, reads the address it prints and exports it, so the application's session bus
 * connection, made later, uses that bus. NotificationServer connects to the same address under its
 * own connection name and registers itself as the notification service. It appends each Notify
 * call to calls along with the id it returns, and invokeAction emits ActionInvoked on that
 * connection.
 */
#pragma once

// A session bus of the test's own (dbus-daemon --session, ended with the test) and a small
// notification server on it that records every Notify call.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class SessionBus {
public:
    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it; call before the
    // application object exists, so Qt's session bus is this one.
    bool start() {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        // --print-address=1 writes the address as one line to stdout, which start reads; --nofork
        // keeps the daemon as this child process, so the destructor can end it.
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--print-address=1"),
                               QStringLiteral("--nofork"), QStringLiteral("--nopidfile")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(10000))
            return false;
        // Loops until a whole line has arrived, waiting up to 10 s each time.
        while (!m_daemon.canReadLine())
            if (!m_daemon.waitForReadyRead(10000))
                return false;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // The variable is set even when the address is empty, and the return value reports that
        // case.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return !m_address.isEmpty();
    }
    ~SessionBus() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            // Falls back to kill when the daemon has not ended 5 s after terminate.
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
        }
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint returnedId = 0;
    };

    explicit NotificationServer(const QString& address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("notification-server"))) {}
    ~NotificationServer() override {
        stop();
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
    }

    bool start() {
        // ExportAllSlots makes the public slots below into the service's methods; the service name
        // is only claimed once the object has been registered.
        return m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                    QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void stop() {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    // What a user's click on an action sends.
    void invokeAction(uint id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << key;
        m_bus.send(signal);
    }

    std::vector<Call> calls;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        // A replacement keeps the caller's id, and a new notification gets the next id after 100,
        // so the first one is 101.
        const uint id = replacesId ? replacesId : ++m_lastId;
        calls.push_back({appName, replacesId, appIcon, summary, body, actions, hints, timeout, id});
        return id;
    }
    QStringList GetCapabilities() {
        return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound")};
    }
    // Accepted and ignored, so a close request gets a reply and nothing else.
    void CloseNotification(uint) {}

private:
    QDBusConnection m_bus;
    uint m_lastId = 100;
};
