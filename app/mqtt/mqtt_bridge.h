#pragma once

// The program's calls on an MQTT broker. Every call logged here is published as JSON on
// "<prefix>/<station>/call" with QoS 1; "<prefix>/<station>/status" says "online" (retained),
// with "offline" as the last will and at a clean end; with discovery on, Home Assistant finds a
// sensor "last caller". With receiving on, the calls of other stations ("<prefix>/+/call") come
// out as rows, the sending station in the line column; this station's own calls and second
// copies of a call are left out.
//
// While the broker is away calls wait in order (at most 10,000, the oldest dropped with a
// warning) and go out once the connection is back. Messages from other stations that cannot be
// read are left out with a warning; nothing else is lost by them.

#include "app/core/call_tracker.h"
#include "app/mqtt/mqtt_client.h"
#include "app/mqtt/mqtt_settings.h"
#include "app/mqtt/outgoing_queue.h"
#include "app/mqtt/recent_ids.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>

class MqttBridge : public QObject {
    Q_OBJECT
public:
    static inline const QString Connected = QStringLiteral("MQTT: verbonden");
    static inline const QString NotConnected = QStringLiteral("MQTT: geen verbinding");

    struct Tuning {
        MqttClient::Timing timing{};
        std::size_t queueCapacity = OutgoingQueue::DefaultCapacity;
    };

    explicit MqttBridge(const MqttSettings& settings, QObject* parent = nullptr)
        : MqttBridge(settings, Tuning{}, parent) {}
    MqttBridge(const MqttSettings& settings, const Tuning& tuning, QObject* parent = nullptr);
    // Without finish(): the connection just closes, and the broker publishes "offline".
    ~MqttBridge() override;

    // Connects when the settings name a host; otherwise does nothing.
    void start();
    const MqttSettings& settings() const { return m_settings; }

    // Publishes a row this program just logged ("phone" or "tapi"); queued while not connected.
    void publishCall(const LogRow& row, const QString& source);

    QString statusText() const { return m_status; }
    bool isConnected() const { return m_client && m_client->isConnected(); }
    // Calls not yet acknowledged by the broker (waiting or on their way).
    std::size_t pendingCalls() const;
    const MqttClient* client() const { return m_client.get(); }

    // At the end of the program: sends what is waiting (up to timeout) and says "offline".
    void finish(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // As finish(), for a bridge that makes way for one with new settings: the calls the broker
    // has not acknowledged by then are handed back, oldest first, for the next bridge.
    std::deque<OutgoingMessage> handOver(std::chrono::milliseconds timeout);
    // Calls a previous bridge could not deliver, sent before any call published here.
    void takeOver(std::deque<OutgoingMessage> waiting);

Q_SIGNALS:
    void callReceived(const LogRow& row);
    void statusChanged(const QString& text);

private:
    void onConnected();
    void onDisconnected(MqttClient::Failure failure, const QString& reason);
    void onMessage(const QString& topic, const QByteArray& payload);
    void sendWaiting();
    bool handToClient();
    void warnDropped(const OutgoingMessage& dropped) const;
    void setStatus(const QString& text);

    MqttSettings m_settings;
    Tuning m_tuning;
    std::unique_ptr<MqttClient> m_client;
    OutgoingQueue m_queue;
    // Calls handed to the client, by message id, until the broker acknowledges them; each with
    // the number of its hand-over, since message ids start again from 1 after 65,535.
    std::map<int, std::pair<std::uint64_t, OutgoingMessage>> m_callsInFlight;
    std::uint64_t m_handedOver = 0;
    RecentIds m_seen;
    QString m_status;
};
