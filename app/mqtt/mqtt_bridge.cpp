/*
 * Connects the program's call log to an MQTT client. Outgoing calls go through a bounded queue,
 * are handed to the client while it is connected, and are held by message id until the broker
 * acknowledges them. Incoming call messages are decoded, filtered and emitted as rows. The
 * client's connected, disconnected, messageArrived and published signals drive the bridge, and
 * each acknowledgement or reconnect sends more from the queue. handOver and takeOver move whatever
 * is still unacknowledged from one bridge to the next, in the order it was published.
 */
#include "app/mqtt/mqtt_bridge.h"

#include "app/mqtt/call_message.h"
#include "app/mqtt/discovery_config.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

// The category is defined with the client, so both log under the same name.
Q_DECLARE_LOGGING_CATEGORY(lcMqttClient)

MqttBridge::MqttBridge(const MqttSettings& settings, const Tuning& tuning, QObject* parent)
    : QObject(parent), m_settings(settings), m_tuning(tuning), m_queue(tuning.queueCapacity) {}

MqttBridge::~MqttBridge() = default;

void MqttBridge::start() {
    // A second start, or one whose settings are not enabled, does nothing.
    if (!m_settings.enabled() || m_client)
        return;
    MqttClient::Config c;
    c.host = m_settings.host;
    c.port = m_settings.port;
    c.user = m_settings.user;
    c.password = m_settings.password;
    c.tls = m_settings.tls;
    c.cafile = m_settings.cafile;
    // A receiving station keeps its session at the broker, so the calls of other stations
    // wait there while it is away; a station that only publishes needs none.
    c.cleanSession = !m_settings.receive;
    c.clientId = u"vorbel-"_qs + m_settings.station;
    // A fixed id lets the broker find a receiving station's session again. With a clean session, a
    // random base-36 suffix makes the id of each start different.
    if (c.cleanSession)
        c.clientId += u'-' + QString::number(QRandomGenerator::global()->generate(), 36);
    c.willTopic = m_settings.statusTopic();
    c.willPayload = "offline";
    m_client = std::make_unique<MqttClient>(c, m_tuning.timing);
    connect(m_client.get(), &MqttClient::connected, this, &MqttBridge::onConnected);
    connect(m_client.get(), &MqttClient::disconnected, this, &MqttBridge::onDisconnected);
    connect(m_client.get(), &MqttClient::messageArrived, this, &MqttBridge::onMessage);
    // Only calls are kept in m_callsInFlight, so acknowledgements of the status and discovery
    // messages trigger no sending.
    connect(m_client.get(), &MqttClient::published, this, [this](int id) {
        if (m_callsInFlight.erase(id) != 0)
            sendWaiting();
    });
    setStatus(NotConnected);
    m_client->start();
}

void MqttBridge::publishCall(const LogRow& row, const QString& source) {
    if (!m_settings.enabled() || !m_settings.publish)
        return;
    const CallMessage message =
        CallMessage::fromRow(row, source, m_settings.station, QDateTime::currentDateTime());
    // When the queue is full, push hands back the oldest message it dropped. That message's label
    // is its number, date and time.
    if (auto dropped = m_queue.push({m_settings.callTopic(), message.toJson(),
                                     row.number + u' ' + row.date + u' ' + row.time}))
        warnDropped(*dropped);
    sendWaiting();
}

void MqttBridge::warnDropped(const OutgoingMessage& dropped) const {
    qCWarning(lcMqttClient).noquote()
        << QStringLiteral("MQTT: %1 calls waiting for the broker; the oldest is dropped: %2")
               .arg(m_queue.capacity())
               .arg(dropped.what);
}

void MqttBridge::sendWaiting() {
    if (!isConnected())
        return;
    constexpr int Window = 100; // as many as the client lets be on their way at once
    // Stops once the client has Window messages unacknowledged. Each acknowledgement calls this
    // again.
    while (!m_queue.empty() && m_client->inflight() < Window) {
        if (!handToClient())
            return;
    }
}

bool MqttBridge::handToClient() {
    const OutgoingMessage& next = m_queue.front();
    const int id = m_client->publish(next.topic, next.payload, 1, false);
    // The client refused, so the message stays at the front and is tried again on the next call.
    if (id < 0)
        return false;
    // The message leaves the queue only after the client has accepted it. The running count
    // records the hand-over order even when message ids wrap.
    m_callsInFlight.insert_or_assign(id, std::pair(++m_handedOver, m_queue.takeFront()));
    return true;
}

std::size_t MqttBridge::pendingCalls() const {
    return m_queue.size() + m_callsInFlight.size();
}

void MqttBridge::onConnected() {
    setStatus(Connected);
    // Retained, so a subscriber that arrives later still sees the station online.
    m_client->publish(m_settings.statusTopic(), "online", 1, true);
    // With discovery off an empty retained config takes away one left from when it was on, so
    // the sensor does not stay behind in the home-automation system.
    m_client->publish(DiscoveryConfig::topic(m_settings),
                      m_settings.discovery ? DiscoveryConfig::payload(m_settings) : QByteArray(), 1,
                      true);
    if (m_settings.receive)
        m_client->subscribe(m_settings.receiveFilter(), 1);
    sendWaiting();
}

void MqttBridge::onDisconnected(MqttClient::Failure failure, const QString& reason) {
    QString text = NotConnected;
    if (failure == MqttClient::Failure::Credentials)
        text += QStringLiteral(" (gebruiker of wachtwoord geweigerd)");
    else if (failure == MqttClient::Failure::Tls)
        text += QStringLiteral(" (TLS: %1)").arg(reason);
    // Logged only when the status text changes, so repeated failed attempts with the same outcome
    // warn once.
    if (text != m_status)
        qCWarning(lcMqttClient).noquote() << QStringLiteral("MQTT: no connection to %1:%2: %3")
                                                 .arg(m_settings.host)
                                                 .arg(m_settings.port)
                                                 .arg(reason);
    setStatus(text);
}

void MqttBridge::onMessage(const QString& topic, const QByteArray& payload) {
    // "<prefix>/<station>/call": the station is the level before the last.
    const QStringList levels = topic.split(u'/');
    // A topic needs at least three levels ending in "call": "a/b/call" gives station "b", and
    // anything else is ignored.
    if (levels.size() < 3 || levels.constLast() != u"call")
        return;
    const QString station = levels.at(levels.size() - 2);
    if (station == m_settings.station)
        return; // this station's own call, logged here already
    const CallMessage::Decoded d = CallMessage::decode(payload);
    if (!d.message) {
        qCWarning(lcMqttClient).noquote()
            << QStringLiteral("MQTT: message on %1 ignored: %2").arg(topic.left(200), d.problem);
        return;
    }
    if (!d.cutFields.isEmpty())
        qCWarning(lcMqttClient).noquote()
            << QStringLiteral("MQTT: message on %1: %2 cut to %3 characters")
                   .arg(topic.left(200), d.cutFields.join(u", "))
                   .arg(CallMessage::MaxFieldLength);
    // The key joins the topic's station and the message id, so equal ids from different stations
    // are both kept.
    if (!m_seen.insert(station + u'/' + d.message->id))
        return; // a second copy, after a broken connection
    LogRow row = d.message->toRow();
    // The station from the topic, not the one inside the payload, fills the line column.
    row.line = station;
    Q_EMIT callReceived(row);
}

void MqttBridge::finish(std::chrono::milliseconds timeout) {
    const std::size_t left = handOver(timeout).size();
    if (left != 0)
        qCWarning(lcMqttClient).noquote()
            << QStringLiteral("MQTT: %1 calls not published before the end").arg(left);
}

std::deque<OutgoingMessage> MqttBridge::handOver(std::chrono::milliseconds timeout) {
    std::deque<OutgoingMessage> left;
    if (!m_client)
        return left;
    // Everything waiting goes to the library now; it sends as the broker takes it.
    while (isConnected() && !m_queue.empty())
        if (!handToClient())
            break;
    // Everything queued has been handed over without the Window limit. The client's finish waits
    // for acknowledgements within the timeout and publishes "offline".
    m_client->finish(m_settings.statusTopic(), "offline", timeout);
    // Unacknowledged calls may have reached the broker; receivers drop a second copy by its id.
    std::vector<std::pair<std::uint64_t, OutgoingMessage>> unacknowledged;
    for (auto& [id, handed] : m_callsInFlight)
        unacknowledged.push_back(std::move(handed));
    m_callsInFlight.clear();
    // Message ids may have wrapped, so the order comes from the hand-over count. Calls that were
    // never handed over follow after these.
    std::sort(unacknowledged.begin(), unacknowledged.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, message] : unacknowledged)
        left.push_back(std::move(message));
    while (!m_queue.empty())
        left.push_back(m_queue.takeFront());
    return left;
}

void MqttBridge::takeOver(std::deque<OutgoingMessage> waiting) {
    if (waiting.empty())
        return;
    // Ahead of what this bridge queued itself: the queue keeps its order and its bound.
    OutgoingQueue queue(m_queue.capacity());
    // The previous bridge's calls go in first, then this bridge's own. If together they exceed the
    // capacity, the oldest are dropped with a warning.
    const auto add = [this, &queue](OutgoingMessage message) {
        if (auto dropped = queue.push(std::move(message)))
            warnDropped(*dropped);
    };
    for (OutgoingMessage& message : waiting)
        add(std::move(message));
    while (!m_queue.empty())
        add(m_queue.takeFront());
    m_queue = std::move(queue);
    sendWaiting();
}

void MqttBridge::setStatus(const QString& text) {
    // Only a change is signalled, so listeners are never told the same status twice in a row.
    if (text == m_status)
        return;
    m_status = text;
    Q_EMIT statusChanged(text);
}
