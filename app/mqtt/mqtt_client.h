#pragma once

// A connection to an MQTT broker through libmosquitto, driven by the Qt event loop of the
// thread that owns it: socket notifiers call the library's read and write steps when the socket
// is ready, a timer calls its housekeeping (keep-alive, retries) once a second. Everything,
// the library's callbacks included, runs on that one thread: no locks, and the signals below
// reach their receivers like any other event of the program.
//
// The host name is looked up without blocking (QHostInfo) before each attempt. A lost or failed
// connection is tried again after a pause that doubles from `firstRetry` up to `maxRetry`;
// refused credentials and TLS failures wait the longest pause at once, since trying again
// quickly cannot help. Messages published with QoS 1 stay with the library until the broker
// acknowledges them and are sent again after a reconnect.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <set>

struct mosquitto;
struct mosquitto_message;
class QHostInfo;
class QSocketNotifier;

class MqttClient : public QObject {
    Q_OBJECT
public:
    struct Config {
        QString host;
        int port = 1883;
        QString user; // empty: no login
        QString password;
        bool tls = false;
        QString cafile; // with tls; empty: the system's certificate authorities
        QString clientId;
        bool cleanSession = true;
        QString willTopic; // empty: no last will; otherwise retained, QoS 1
        QByteArray willPayload;
        int keepAliveSeconds = 30;
        int maxInflight = 100; // QoS 1 messages on their way at once
    };
    struct Timing {
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds maxRetry{60000};
        std::chrono::milliseconds connectTimeout{15000};
    };
    enum class Failure { Connection, Credentials, Tls };
    Q_ENUM(Failure)

    explicit MqttClient(Config config, Timing timing, QObject* parent = nullptr);
    explicit MqttClient(Config config, QObject* parent = nullptr)
        : MqttClient(std::move(config), Timing{}, parent) {}
    // Closes the connection without saying goodbye: the broker publishes the last will.
    ~MqttClient() override;

    // Starts connecting; from then on the client keeps trying until finish() or destruction.
    void start();
    bool isConnected() const { return m_state == State::Connected; }

    // Hands a message to the library; the message id, or -1 when not connected or refused.
    int publish(const QString& topic, const QByteArray& payload, int qos, bool retain);
    bool subscribe(const QString& filter, int qos);

    // QoS 1 and 2 messages handed over and not yet acknowledged.
    int inflight() const { return static_cast<int>(m_inflight.size()); }
    // Connection attempts so far (each lookup of the host counts as one).
    int attempts() const { return m_attempts; }

    // At the end: publishes payload retained on topic (when topic is not empty), waits up to
    // timeout for the broker to acknowledge what is on its way, and disconnects cleanly. No
    // reconnect follows.
    void finish(const QString& topic, const QByteArray& payload, std::chrono::milliseconds timeout);

Q_SIGNALS:
    void connected();
    // A connection failed or was lost; reason is a short text. A new attempt is already armed.
    void disconnected(MqttClient::Failure failure, const QString& reason);
    // The broker acknowledged the message with this id.
    void published(int messageId);
    void messageArrived(const QString& topic, const QByteArray& payload);

private:
    enum class State { Idle, LookingUp, Connecting, Connected, Waiting, Finished };

    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    bool setUp(QString* problem, Failure* kind);
    void attempt();
    void lookedUp(const QHostInfo& info);
    void watchSocket();
    void dropSocketWatch();
    void handle(int rc);
    void updateWriteWatch();
    void lost(Failure failure, QString reason);

    Config m_config;
    Timing m_timing;
    std::unique_ptr<mosquitto, void (*)(mosquitto*)> m_mosq;
    QSocketNotifier* m_read = nullptr; // children of this object
    QSocketNotifier* m_write = nullptr;
    QTimer m_misc;
    QTimer m_retry;
    QTimer m_watchdog;
    State m_state = State::Idle;
    std::chrono::milliseconds m_delay;
    int m_attempts = 0;
    int m_lookupId = -1;
    std::set<int> m_inflight;
    std::optional<std::pair<Failure, QString>> m_refusal; // from the broker's answer
    QString m_setupProblem;
};
