#include "app/mqtt/mqtt_bridge.h"

#include "app/mqtt/call_message.h"
#include "app/mqtt/discovery_config.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRandomGenerator>

Q_DECLARE_LOGGING_CATEGORY(lcMqttClient)

MqttBridge::MqttBridge(const MqttSettings& settings, const Tuning& tuning, QObject* parent)
    : QObject(parent), m_settings(settings), m_tuning(tuning), m_queue(tuning.queueCapacity) {}

MqttBridge::~MqttBridge() = default;

void MqttBridge::start() {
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
    if (c.cleanSession)
        c.clientId += u'-' + QString::number(QRandomGenerator::global()->generate(), 36);
    c.willTopic = m_settings.statusTopic();
    c.willPayload = "offline";
    m_client = std::make_unique<MqttClient>(c, m_tuning.timing);
    connect(m_client.get(), &MqttClient::connected, this, &MqttBridge::onConnected);
    connect(m_client.get(), &MqttClient::disconnected, this, &MqttBridge::onDisconnected);
    connect(m_client.get(), &MqttClient::messageArrived, this, &MqttBridge::onMessage);
    connect(m_client.get(), &MqttClient::published, this, [this](int id) {
        if (m_callsInFlight.erase(id))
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
    auto dropped = m_queue.push(
        {m_settings.callTopic(), message.toJson(), row.number + u' ' + row.date + u' ' + row.time});
    if (dropped)
        qCWarning(lcMqttClient).noquote()
            << QStringLiteral("MQTT: %1 calls waiting for the broker; the oldest is dropped: %2")
                   .arg(m_queue.capacity())
                   .arg(dropped->what);
    sendWaiting();
}

void MqttBridge::sendWaiting() {
    if (!isConnected())
        return;
    constexpr int Window = 100; // as many as the client lets be on their way at once
    while (!m_queue.empty() && m_client->inflight() < Window) {
        const OutgoingMessage& next = m_queue.front();
        const int id = m_client->publish(next.topic, next.payload, 1, false);
        if (id < 0)
            return;
        m_callsInFlight.insert(id);
        m_queue.takeFront();
    }
}

std::size_t MqttBridge::pendingCalls() const {
    return m_queue.size() + m_callsInFlight.size();
}

void MqttBridge::onConnected() {
    setStatus(Connected);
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
    if (!m_seen.insert(station + u'/' + d.message->id))
        return; // a second copy, after a broken connection
    LogRow row = d.message->toRow();
    row.line = station;
    Q_EMIT callReceived(row);
}

void MqttBridge::finish(std::chrono::milliseconds timeout) {
    if (!m_client)
        return;
    // Everything waiting goes to the library now; it sends as the broker takes it.
    while (isConnected() && !m_queue.empty()) {
        const int id = m_client->publish(m_queue.front().topic, m_queue.front().payload, 1, false);
        if (id < 0)
            break;
        m_callsInFlight.insert(id);
        m_queue.takeFront();
    }
    m_client->finish(m_settings.statusTopic(), "offline", timeout);
    if (!m_queue.empty() || !m_callsInFlight.empty())
        qCWarning(lcMqttClient).noquote()
            << QStringLiteral("MQTT: %1 calls not published before the end")
                   .arg(m_queue.size() + m_callsInFlight.size());
}

void MqttBridge::setStatus(const QString& text) {
    if (text == m_status)
        return;
    m_status = text;
    Q_EMIT statusChanged(text);
}
