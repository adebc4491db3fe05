#pragma once

// A real mosquitto broker for the tests and benchmarks: started on 127.0.0.1 on a free port
// with a config generated in a temporary folder (with persistence there, so sessions survive a
// restart), and a real MQTT client beside it that runs on libmosquitto's own thread — nothing
// of the program's MQTT code — to look at what arrives and to send what a test wants.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <mutex>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace mqtttest {

class Broker {
public:
    struct Options {
        QString user; // with a user, anonymous clients are refused
        QString password;
        int maxQueuedMessages = 20000;
    };

    Broker() : Broker(Options{}) {}
    explicit Broker(Options options);
    ~Broker();

    // Starts on port (0: a free one) and waits until it accepts connections.
    bool start(quint16 port = 0);
    // SIGTERM: the broker saves its sessions and ends.
    void stop();
    bool restart() { return start(m_port); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    QString folder() const { return m_dir.path(); }
    QString log() const;

private:
    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// A client on libmosquitto's own network thread.
class Peer {
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };
    struct Options {
        QString clientId; // empty: a generated one, clean session
        QString user;
        QString password;
        bool cleanSession = true;
    };

    explicit Peer(quint16 port) : Peer(port, Options{}) {}
    Peer(quint16 port, Options options);
    ~Peer();

    // Connects and waits for the broker's answer; false when refused or unreachable.
    bool connect(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Subscribes with QoS 1 and waits until the broker confirms.
    bool subscribe(const QString& filter,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool publish(const QString& topic, const QByteArray& payload, bool retain = false);

    std::vector<Message> messages() const;
    std::vector<Message> messagesOn(const QString& topic) const;
    int count() const;
    void clear();

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* m);

    quint16 m_port;
    Options m_options;
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    int m_connack = -1;
    int m_subacks = 0;
};

// The program's messages as a test reads them: the JSON of each call on a topic.
std::vector<QByteArray> payloadsOn(const Peer& peer, const QString& topic);

} // namespace mqtttest
