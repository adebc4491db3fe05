#pragma once

// The station's calls on an MQTT broker: every row the station logs itself is published, the
// calls of other stations (when receiving is on) are added to its log like its own, and the
// bridge's status texts ("MQTT: verbonden" / "MQTT: geen verbinding") are told as statusChanged.
// The settings are the [MQTT] section of the station's config.cfg. The window and the headless
// program both make one beside their station.

#include "app/mqtt/mqtt_bridge.h"
#include "app/mqtt/mqtt_settings.h"

#include <QObject>

#include <chrono>
#include <memory>

class CallStation;

class StationMqtt : public QObject {
    Q_OBJECT
public:
    explicit StationMqtt(CallStation& station, MqttBridge::Tuning tuning = {},
                         QObject* parent = nullptr);
    ~StationMqtt() override;

    // Reads [MQTT] from config.cfg and connects when a host is set.
    void start();
    const MqttSettings& settings() const { return m_settings; }
    // New settings take effect at once: a new connection when they differ from the current.
    void apply(const MqttSettings& settings);
    // Writes [MQTT] into config.cfg (only when it is there already or differs from the
    // defaults).
    bool saveSettings(QString* error = nullptr) const;
    // At the end: what is waiting goes out (for a moment at most) and the status says "offline".
    void finish();

    MqttBridge* bridge() const { return m_bridge.get(); }

Q_SIGNALS:
    // A call of another station was added to the log.
    void callReceived(const LogRow& row);
    // "MQTT: verbonden", "MQTT: geen verbinding" (with the reason of a refusal); empty when off.
    void statusChanged(const QString& text);
    // MQTT switched on (a host set) or off.
    void enabledChanged(bool on);

private:
    void connectBridge();

    // How long an edit of the settings waits for the broker to acknowledge sent calls.
    static constexpr std::chrono::milliseconds HandOverTime{500};

    CallStation& m_station;
    MqttBridge::Tuning m_tuning;
    MqttSettings m_settings;
    std::unique_ptr<MqttBridge> m_bridge;
};
