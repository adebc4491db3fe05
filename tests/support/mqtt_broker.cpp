/*
 * Runs a mosquitto broker as a child process for tests, and provides Peer, a libmosquitto client
 * that talks to it. Broker::start writes a configuration into its temporary folder, adds a
 * password file through mosquitto_passwd when a user is set, starts mosquitto, and polls until the
 * port accepts connections. Peer runs the library's network loop on a thread of its own. The
 * callbacks on that thread record the CONNACK code, the SUBACK count and every message under
 * m_mutex, while connect and subscribe poll those values under the same mutex until they change or
 * time runs out.
 */
#include "mqtt_broker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <mosquitto.h>

#include <pwd.h>
#include <unistd.h>

namespace mqtttest {

namespace {

quint16 freePort() {
    // Binds port 0 to learn a free port and releases it on return, so the port is only free at the
    // moment it is checked.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool accepting(quint16 port) {
    QTcpSocket s;
    // A connection made within 200 ms counts as accepting. abort() closes it without a graceful
    // shutdown.
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

} // namespace

Broker::Broker(Options options) : m_options(std::move(options)) {
    // Merges mosquitto's stderr into the output, so readAll() below also captures its startup
    // errors.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

Broker::~Broker() {
    stop();
}

bool Broker::start(quint16 port) {
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Port 0 asks for a free port; 0 can also come back when probing fails.
    m_port = port ? port : freePort();
    QByteArray conf;
    conf += "listener " + QByteArray::number(m_port) + " 127.0.0.1\n";
    // As the user running the tests, so that the broker can read and write its folder.
    if (const passwd* pw = ::getpwuid(::getuid()))
        conf += QByteArray("user ") + pw->pw_name + "\n";
    conf += "persistence true\n";
    conf += "persistence_location " + QFile::encodeName(m_dir.path()) + "/\n";
    // With autosave off, mosquitto saves its store only when it exits.
    conf += "autosave_interval 0\n";
    // Caps the messages the broker queues for each client.
    conf += "max_queued_messages " + QByteArray::number(m_options.maxQueuedMessages) + "\n";
    conf +=
        "log_dest file " + QFile::encodeName(m_dir.filePath(QStringLiteral("broker.log"))) + "\n";
    conf += "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
    conf += "log_type subscribe\n"; // subscriptions show in the log, for waiting on them
    // Logs every connect and disconnect.
    conf += "connection_messages true\n";
    if (m_options.user.isEmpty()) {
        conf += "allow_anonymous true\n";
    } else {
        const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
        QProcess passwd;
        // -c creates or overwrites the file; -b takes the password from the command line.
        passwd.start(QStringLiteral("mosquitto_passwd"),
                     {QStringLiteral("-c"), QStringLiteral("-b"), passwords, m_options.user,
                      m_options.password});
        if (!passwd.waitForFinished(10000) || passwd.exitCode() != 0) {
            m_error = QStringLiteral("mosquitto_passwd failed: ") +
                      QString::fromLocal8Bit(passwd.readAllStandardError());
            return false;
        }
        conf += "allow_anonymous false\n";
        conf += "password_file " + QFile::encodeName(passwords) + "\n";
    }
    const QString confPath = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile f(confPath);
    // A short write counts as a failure, just as a failed open does.
    if (!f.open(QIODevice::WriteOnly) || f.write(conf) != conf.size()) {
        m_error = f.errorString();
        return false;
    }
    f.close();
    m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), confPath});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("mosquitto does not start: ") + m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // Polls every 20 ms for up to 10 s. A broker that has exited ends the wait early, with its
    // output and log in the error.
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("mosquitto ended: ") +
                      QString::fromLocal8Bit(m_process.readAll()) + log();
            return false;
        }
        if (accepting(m_port))
            return true;
        QThread::msleep(20);
    }
    m_error = QStringLiteral("mosquitto does not accept connections on port %1").arg(m_port);
    return false;
}

void Broker::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks with SIGTERM first, and kills only if the broker has not ended after 10 s.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString Broker::log() const {
    QFile f(m_dir.filePath(QStringLiteral("broker.log")));
    // Empty until the broker has created its log.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

Peer::Peer(quint16 port, Options options) : m_port(port), m_options(std::move(options)) {
    // Initialises the library once per Peer, before any client object is made.
    mosquitto_lib_init();
    const QByteArray id = m_options.clientId.toUtf8();
    // Without an id the library picks one, and a clean session is required. With an id, the
    // caller's cleanSession is used.
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(),
                           id.isEmpty() ? true : m_options.cleanSession, this);
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // 0 lifts the limit on unacknowledged QoS 1 messages.
    mosquitto_max_inflight_messages_set(m_mosq, 0); // no limit: bursts go out at once
    mosquitto_connect_callback_set(m_mosq, &Peer::onConnect);
    mosquitto_subscribe_callback_set(m_mosq, &Peer::onSubscribe);
    mosquitto_message_callback_set(m_mosq, &Peer::onMessage);
    if (!m_options.user.isEmpty())
        mosquitto_username_pw_set(m_mosq, m_options.user.toUtf8().constData(),
                                  m_options.password.toUtf8().constData());
}

Peer::~Peer() {
    // Disconnects first, so loop_stop without force can let the loop thread end on its own.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
}

bool Peer::connect(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(m_mutex);
        // Reset so that a CONNACK from an earlier attempt is not mistaken for this one.
        m_connack = -1;
    }
    if (mosquitto_connect(m_mosq, "127.0.0.1", m_port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    // The loop thread starts only after the connect call has succeeded; it is that thread that
    // receives the CONNACK.
    mosquitto_loop_start(m_mosq);
    const QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        {
            std::lock_guard lock(m_mutex);
            if (m_connack >= 0)
                return m_connack == 0;
        }
        QThread::msleep(5);
    }
    return false;
}

bool Peer::subscribe(const QString& filter, std::chrono::milliseconds timeout) {
    int before = 0;
    {
        std::lock_guard lock(m_mutex);
        // Any SUBACK after this point ends the wait, whichever request it answers.
        before = m_subacks;
    }
    if (mosquitto_subscribe(m_mosq, nullptr, filter.toUtf8().constData(), 1) != MOSQ_ERR_SUCCESS)
        return false;
    const QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        {
            std::lock_guard lock(m_mutex);
            if (m_subacks > before)
                return true;
        }
        QThread::msleep(5);
    }
    return false;
}

bool Peer::publish(const QString& topic, const QByteArray& payload, bool retain) {
    // Uses QoS 1. True means the library took the message, not that the broker acknowledged it.
    return mosquitto_publish(m_mosq, nullptr, topic.toUtf8().constData(),
                             static_cast<int>(payload.size()), payload.constData(), 1,
                             retain) == MOSQ_ERR_SUCCESS;
}

std::vector<Peer::Message> Peer::messages() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can walk it while the loop thread keeps
    // appending.
    return m_messages;
}

std::vector<Peer::Message> Peer::messagesOn(const QString& topic) const {
    std::lock_guard lock(m_mutex);
    std::vector<Message> found;
    for (const Message& m : m_messages)
        if (m.topic == topic)
            found.push_back(m);
    return found;
}

int Peer::count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_messages.size());
}

void Peer::clear() {
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

void Peer::onConnect(mosquitto*, void* self, int rc) {
    // Called on the loop thread; self is the Peer passed to mosquitto_new.
    auto* p = static_cast<Peer*>(self);
    std::lock_guard lock(p->m_mutex);
    p->m_connack = rc;
}

void Peer::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* p = static_cast<Peer*>(self);
    std::lock_guard lock(p->m_mutex);
    ++p->m_subacks;
}

void Peer::onMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* p = static_cast<Peer*>(self);
    // The message is copied before the lock is taken, so the lock is held only for the push.
    Message message{QString::fromUtf8(m->topic),
                    QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain};
    std::lock_guard lock(p->m_mutex);
    p->m_messages.push_back(std::move(message));
}

std::vector<QByteArray> payloadsOn(const Peer& peer, const QString& topic) {
    // Payloads come in the order they arrived.
    std::vector<QByteArray> found;
    for (const Peer::Message& m : peer.messagesOn(topic))
        found.push_back(m.payload);
    return found;
}

} // namespace mqtttest
