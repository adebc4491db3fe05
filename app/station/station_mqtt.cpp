/*
 * Connects the call station to an MqttBridge. While a bridge exists, every call the station logs
 * is published. Calls the bridge receives are added to the station and then signalled again. A
 * bridge exists only while the settings are enabled. apply() replaces it and passes on the
 * messages still waiting. start() first loads the settings from the station's settings file.
 */
#include "app/station/station_mqtt.h"

#include "app/station/call_station.h"

StationMqtt::StationMqtt(CallStation& station, MqttBridge::Tuning tuning, QObject* parent)
    : QObject(parent), m_station(station), m_tuning(tuning) {
    connect(&m_station, &CallStation::callLogged, this,
            [this](const LogRow& row, const QString& source) {
                if (m_bridge)
                    m_bridge->publishCall(row, source);
            });
}

StationMqtt::~StationMqtt() = default;

void StationMqtt::start() {
    QString error;
    // A failed load is only warned about, and the bridge is still connected with whatever settings
    // are held.
    if (!m_settings.load(m_station.settingsFile(), &error))
        qWarning("VORBEL: MQTT settings not read: %s", qUtf8Printable(error));
    connectBridge();
}

void StationMqtt::apply(const MqttSettings& settings) {
    // Unchanged settings skip the work only when a bridge is running; with no bridge they are
    // applied again.
    if (settings == m_settings && m_bridge)
        return;
    m_settings = settings;
    // Calls still waiting for the broker (a host typed wrong, say, and now put right) go out
    // on the new connection rather than being dropped with the old one.
    std::deque<OutgoingMessage> waiting;
    if (m_bridge)
        waiting = m_bridge->handOver(HandOverTime);
    // The old bridge is destroyed before the new one is created.
    m_bridge.reset();
    connectBridge();
    if (m_bridge && m_settings.publish)
        m_bridge->takeOver(std::move(waiting));
    else if (!waiting.empty())
        qWarning("VORBEL: MQTT: %zu calls not published: publishing is off", waiting.size());
    // An empty status clears any earlier MQTT status text.
    if (!m_settings.enabled())
        Q_EMIT statusChanged(QString());
}

void StationMqtt::connectBridge() {
    // This is emitted on every connect, including when MQTT is off.
    Q_EMIT enabledChanged(m_settings.enabled());
    if (!m_settings.enabled())
        return;
    m_bridge = std::make_unique<MqttBridge>(m_settings, m_tuning);
    connect(m_bridge.get(), &MqttBridge::statusChanged, this, &StationMqtt::statusChanged);
    connect(m_bridge.get(), &MqttBridge::callReceived, this, [this](const LogRow& row) {
        m_station.addReceivedCall(row);
        Q_EMIT callReceived(row);
    });
    m_bridge->start();
}

bool StationMqtt::saveSettings(QString* error) const {
    return m_settings.save(m_station.settingsFile(), error);
}

void StationMqtt::finish() {
    if (m_bridge)
        m_bridge->finish();
}
