/*
 * Sends one desktop notification per logged incoming call over the session bus and keeps it
 * current. rowLogged adds a Shown entry that follows the row through a persistent index and calls
 * notify, which sends Notify asynchronously. onReply stores the server's id, so a later change of
 * the row, seen through dataChanged in onRowsChanged, replaces that notification by passing the id
 * back. A change that arrives while a call is pending is only flagged, and is sent again once the
 * reply has brought the id. Without a bus, or on an error reply, the texts go out through
 * fallbackRequested.
 */
#include "app/window/call_notifier.h"

#include "app/core/call_log_model.h"
#include "app/core/call_tracker.h"
#include "app/core/notification_text.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

CallNotifier::CallNotifier(CallLogModel* log, QObject* parent)
    : QObject(parent), m_log(log), m_soundFile(defaultSoundFile()) {
    // Only changes to existing rows arrive here; new rows come in through rowLogged.
    connect(m_log, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                onRowsChanged(topLeft.row(), bottomRight.row());
            });
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus the action signal is never connected, and m_listening stays false so the
    // destructor does not try to disconnect it.
    if (bus.isConnected())
        m_listening = bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                                  SLOT(onActionInvoked(uint, QString)));
}

CallNotifier::~CallNotifier() {
    if (m_listening)
        QDBusConnection::sessionBus().disconnect(Service, Path, Interface,
                                                 QStringLiteral("ActionInvoked"), this,
                                                 SLOT(onActionInvoked(uint, QString)));
}

QString CallNotifier::defaultSoundFile() {
    // Resolved from the executable's folder, e.g. /usr/bin gives
    // /usr/bin/../share/vorbel/sounds/oproep.wav, which cleanPath turns into
    // /usr/share/vorbel/sounds/oproep.wav.
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../share/vorbel/sounds/oproep.wav");
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
#ifdef VORBEL_DATA_SOURCE_DIR
    const QString source = QStringLiteral(VORBEL_DATA_SOURCE_DIR "/sounds/oproep.wav");
    if (QFileInfo::exists(source))
        return source;
#endif
    // An empty result makes notify send suppress-sound instead of a sound file.
    return {};
}

LogRow CallNotifier::rowAt(int row) const {
    LogRow r;
    r.direction = m_log->cell(row, CallLogModel::ColDirection);
    r.line = m_log->cell(row, CallLogModel::ColLine);
    r.time = m_log->cell(row, CallLogModel::ColTime);
    r.number = m_log->cell(row, CallLogModel::ColNumber);
    r.name = m_log->cell(row, CallLogModel::ColName);
    return r;
}

// Matches on the row's current position, so entries follow rows the model moves. The pointer goes
// into m_shown and holds only until m_shown next changes.
CallNotifier::Shown* CallNotifier::find(int row) {
    const auto it = std::find_if(m_shown.begin(), m_shown.end(), [row](const Shown& s) {
        return s.row.isValid() && s.row.row() == row;
    });
    return it == m_shown.end() ? nullptr : &*it;
}

void CallNotifier::rowLogged(int row) {
    // Rows outside the model and rows that are not "IN" are ignored. While disabled the row is not
    // remembered either, so its later changes give no notification.
    if (!m_enabled || row < 0 || row >= m_log->rowCount() ||
        m_log->cell(row, CallLogModel::ColDirection) != QStringLiteral("IN"))
        return;
    // Rows removed by "Wis Log..." leave invalid entries; they go first, then the oldest.
    std::erase_if(m_shown, [](const Shown& s) { return !s.row.isValid(); });
    // With Remembered at 32, the 33rd incoming row pushes out the first entry.
    if (m_shown.size() >= static_cast<std::size_t>(Remembered))
        m_shown.erase(m_shown.begin());
    // id 0 makes the first Notify create a new notification rather than replace one.
    m_shown.push_back(Shown{QPersistentModelIndex(m_log->index(row, 0)), 0, false, false});
    notify(m_shown.back());
}

void CallNotifier::onRowsChanged(int first, int last) {
    if (!m_enabled)
        return;
    for (Shown& shown : m_shown) {
        if (!shown.row.isValid() || shown.row.row() < first || shown.row.row() > last)
            continue;
        // Sending now would still carry id 0 and create a second notification.
        if (shown.pending)
            shown.changed = true; // sent again with the id the reply brings
        else
            notify(shown);
    }
}

void CallNotifier::notify(Shown& shown) {
    // The texts are rebuilt from the row each time, so a replacement shows the row's current
    // contents.
    const LogRow row = rowAt(shown.row.row());
    const NotificationText text = NotificationText::forRow(row);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Q_EMIT fallbackRequested(text.summary, text.plainBody);
        return;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vorbel"));
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    // The spec types urgency as a byte, hence uchar; 1 is normal urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    if (m_sound && !m_soundFile.isEmpty())
        hints.insert(QStringLiteral("sound-file"), m_soundFile);
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // Arguments follow the Notify signature: application name, id to replace, icon, summary, body,
    // actions as key and label pairs, hints, and an expiry of -1, which leaves it to the server.
    call << QStringLiteral("VORBEL") << shown.id << QStringLiteral("vorbel") << text.summary
         << text.body
         << QStringList{DefaultAction, QStringLiteral("Tonen"), ShowAction, QStringLiteral("Tonen")}
         << hints << qint32(-1);
    // Set before sending, so a row change during the call sees pending and is deferred.
    shown.pending = true;
    shown.changed = false;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ReplyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, row = shown.row](QDBusPendingCallWatcher* w) { onReply(w, row); });
}

void CallNotifier::onReply(QDBusPendingCallWatcher* watcher, const QPersistentModelIndex& row) {
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    // Looked up again because the entry may have been pushed out, or its row removed, in the
    // meantime.
    Shown* shown = row.isValid() ? find(row.row()) : nullptr;
    // An error, including no reply within ReplyTimeoutMs, still shows the row's texts through the
    // fallback while the row exists.
    if (reply.isError()) {
        if (shown)
            shown->pending = false;
        if (row.isValid()) {
            const NotificationText text = NotificationText::forRow(rowAt(row.row()));
            Q_EMIT fallbackRequested(text.summary, text.plainBody);
        }
        return;
    }
    if (!shown)
        return;
    shown->id = reply.value();
    shown->pending = false;
    // A change that came in while waiting is sent now, replacing the notification by its new id.
    if (shown->changed)
        notify(*shown);
}

void CallNotifier::onActionInvoked(uint id, const QString& action) {
    if (action != ShowAction && action != DefaultAction)
        return;
    // Only our own notifications: the signal reaches every listener on the bus.
    if (std::any_of(m_shown.begin(), m_shown.end(),
                    [id](const Shown& s) { return s.id != 0 && s.id == id; }))
        Q_EMIT showRequested();
}
