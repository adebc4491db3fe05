/*
 * Drives libmosquitto from the Qt event loop. A connection attempt looks the host up with
 * QHostInfo, calls mosquitto_connect_async, and then watches the socket with read and write
 * notifiers, plus a one-second timer for the library's housekeeping; a watchdog limits each
 * attempt. m_state moves from Idle through LookingUp and Connecting to Connected. A loss moves it
 * to Waiting, where the retry timer starts the next attempt, and finish moves it to Finished,
 * after which nothing restarts. Library callbacks run inside these loop calls and push further
 * work onto the event loop as queued calls.
 */
#include "app/mqtt/mqtt_client.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <mutex>

Q_LOGGING_CATEGORY(lcMqttClient, "vorbel.mqtt")

namespace {

// The library's global initialisation runs once per process, however many clients are made.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int rc) {
    // errno is read right away, before anything else can change it.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

bool isTlsError(int rc) {
    return rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE;
}

} // namespace

MqttClient::MqttClient(Config config, Timing timing, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_timing(timing),
      m_mosq(nullptr, mosquitto_destroy), m_delay(timing.firstRetry) {
    initLibrary();
    m_misc.setInterval(1000);
    connect(&m_misc, &QTimer::timeout, this, [this] { handle(mosquitto_loop_misc(m_mosq.get())); });
    // The retry timer starts the next attempt. The watchdog ends an attempt that has not been
    // answered within connectTimeout.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &MqttClient::attempt);
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        lost(Failure::Connection, QStringLiteral("no answer from %1:%2 within %3 s")
                                      .arg(m_config.host)
                                      .arg(m_config.port)
                                      .arg(m_timing.connectTimeout.count() / 1000));
    });
}

MqttClient::~MqttClient() {
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    dropSocketWatch();
    // mosquitto_destroy closes the socket without a DISCONNECT packet: the will is published.
}

// The failure kind is Tls only for a failure in the TLS settings; every other set-up failure is
// Connection.
bool MqttClient::setUp(QString* problem, Failure* kind) {
    *kind = Failure::Connection;
    const QByteArray id = m_config.clientId.toUtf8();
    // An empty client id is passed as null, which leaves choosing the id to the library.
    m_mosq.reset(
        mosquitto_new(id.isEmpty() ? nullptr : id.constData(), m_config.cleanSession, this));
    if (!m_mosq) {
        *problem =
            QStringLiteral("cannot create the MQTT client: %1").arg(errorText(MOSQ_ERR_ERRNO));
        return false;
    }
    mosquitto* m = m_mosq.get();
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_max_inflight_messages_set(m, static_cast<unsigned>(m_config.maxInflight));
    mosquitto_connect_callback_set(m, &MqttClient::onConnect);
    mosquitto_disconnect_callback_set(m, &MqttClient::onDisconnect);
    mosquitto_publish_callback_set(m, &MqttClient::onPublish);
    mosquitto_message_callback_set(m, &MqttClient::onMessage);
    if (!m_config.user.isEmpty()) {
        const QByteArray user = m_config.user.toUtf8();
        const QByteArray password = m_config.password.toUtf8();
        // An empty password is sent as none at all, with only the user name.
        mosquitto_username_pw_set(m, user.constData(),
                                  password.isEmpty() ? nullptr : password.constData());
    }
    if (!m_config.willTopic.isEmpty()) {
        const QByteArray topic = m_config.willTopic.toUtf8();
        // The will is QoS 1 and retained, like the "online" status it replaces.
        const int rc =
            mosquitto_will_set(m, topic.constData(), static_cast<int>(m_config.willPayload.size()),
                               m_config.willPayload.constData(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            *problem = QStringLiteral("last will: %1").arg(errorText(rc));
            return false;
        }
    }
    if (m_config.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        // Without a CA file, the system's certificates are used.
        if (m_config.cafile.isEmpty()) {
            rc = mosquitto_int_option(m, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            const QByteArray cafile = QFile::encodeName(m_config.cafile);
            rc = mosquitto_tls_set(m, cafile.constData(), nullptr, nullptr, nullptr, nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            *problem = m_config.cafile.isEmpty()
                           ? errorText(rc)
                           : QStringLiteral("cannot use the CA file %1").arg(m_config.cafile);
            *kind = Failure::Tls;
            return false;
        }
    }
    return true;
}

void MqttClient::start() {
    if (m_state != State::Idle)
        return;
    QString problem;
    Failure kind = Failure::Connection;
    // A failed set-up leaves the client Finished. The signal is queued, so it arrives after start
    // has returned.
    if (!setUp(&problem, &kind)) {
        // Nothing to try again with: the settings must change first.
        m_state = State::Finished;
        QMetaObject::invokeMethod(
            this, [this, kind, problem] { Q_EMIT disconnected(kind, problem); },
            Qt::QueuedConnection);
        return;
    }
    attempt();
}

void MqttClient::attempt() {
    if (m_state == State::Finished)
        return;
    // The watchdog covers the name lookup and the connection together. A refusal kept from an
    // earlier attempt is forgotten.
    ++m_attempts;
    m_refusal.reset();
    m_state = State::LookingUp;
    m_watchdog.start(m_timing.connectTimeout);
    m_lookupId = QHostInfo::lookupHost(m_config.host, this, &MqttClient::lookedUp);
}

void MqttClient::lookedUp(const QHostInfo& info) {
    m_lookupId = -1;
    // A result that arrives after the attempt was given up is ignored.
    if (m_state != State::LookingUp)
        return;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        lost(Failure::Connection,
             QStringLiteral("host %1 not found: %2").arg(m_config.host, info.errorString()));
        return;
    }
    // The address found, so the library does not look the name up again, blocking; with TLS
    // the name itself, since the broker's certificate is checked against it.
    const QByteArray host =
        m_config.tls ? m_config.host.toUtf8() : info.addresses().constFirst().toString().toUtf8();
    m_state = State::Connecting;
    const int rc = mosquitto_connect_async(m_mosq.get(), host.constData(), m_config.port,
                                           m_config.keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        lost(isTlsError(rc) ? Failure::Tls : Failure::Connection,
             QStringLiteral("%1:%2: %3").arg(m_config.host).arg(m_config.port).arg(errorText(rc)));
        return;
    }
    watchSocket();
}

void MqttClient::watchSocket() {
    dropSocketWatch();
    const int fd = mosquitto_socket(m_mosq.get());
    // Without a socket nothing is watched, and the running watchdog then ends the attempt.
    if (fd < 0)
        return;
    m_read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_read, &QSocketNotifier::activated, this,
            [this] { handle(mosquitto_loop_read(m_mosq.get(), 1)); });
    m_write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_write, &QSocketNotifier::activated, this,
            [this] { handle(mosquitto_loop_write(m_mosq.get(), 1)); });
    m_misc.start();
    // The write notifier is on only while the library has data to send; otherwise a writable
    // socket would wake the loop without pause.
    updateWriteWatch();
}

void MqttClient::dropSocketWatch() {
    // Possibly inside one of their own signals: switched off now, deleted later.
    for (QSocketNotifier** n : {&m_read, &m_write}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
    m_misc.stop();
}

void MqttClient::handle(int rc) {
    // Events that arrive after a loss or after finish are dropped.
    if (m_state == State::Finished || m_state == State::Waiting)
        return;
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
        lost(isTlsError(rc) ? Failure::Tls : Failure::Connection, errorText(rc));
        return;
    }
    // "No connection" is normal while still connecting. Once Connected, it means the connection is
    // gone.
    if (rc == MOSQ_ERR_NO_CONN && m_state == State::Connected) {
        lost(Failure::Connection, errorText(rc));
        return;
    }
    updateWriteWatch();
}

void MqttClient::updateWriteWatch() {
    if (m_write)
        m_write->setEnabled(mosquitto_want_write(m_mosq.get()));
}

void MqttClient::lost(Failure failure, QString reason) {
    // Only the first report of a loss acts. The queued refusal and the library's disconnect can
    // both arrive, and the second one finds Waiting.
    if (m_state == State::Finished || m_state == State::Waiting || m_state == State::Idle)
        return;
    // A broker refusal recorded in onConnect replaces the generic reason of the disconnect that
    // follows it.
    if (m_refusal) {
        failure = m_refusal->first;
        reason = m_refusal->second;
        m_refusal.reset();
    }
    dropSocketWatch();
    m_watchdog.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    // A socket still open (no answer yet) is closed by the library at the next attempt.
    m_state = State::Waiting;
    std::chrono::milliseconds pause = m_delay;
    // Connection failures back off by doubling. With firstRetry 1 s and maxRetry 30 s, the pauses
    // are 1, 2, 4, 8, 16, 30, 30 s. A refusal of credentials or TLS waits maxRetry and leaves the
    // back-off unchanged.
    if (failure == Failure::Connection) {
        m_delay = std::min(m_delay * 2, m_timing.maxRetry);
    } else {
        pause = m_timing.maxRetry;
    }
    m_retry.start(pause);
    qCInfo(lcMqttClient).noquote() << "MQTT:" << m_config.host << "lost or refused:" << reason
                                   << "- next attempt in" << pause.count() << "ms";
    Q_EMIT disconnected(failure, reason);
}

void MqttClient::onConnect(mosquitto*, void* self, int rc) {
    auto* c = static_cast<MqttClient*>(self);
    if (rc != 0) {
        // CONNACK codes 4 and 5 are the broker refusing the user or the authorisation; any other
        // code counts as a connection failure.
        const Failure kind = rc == 4 || rc == 5 ? Failure::Credentials : Failure::Connection;
        const QString text = rc == 4   ? QStringLiteral("user name or password refused")
                             : rc == 5 ? QStringLiteral("not authorised")
                                       : QString::fromUtf8(mosquitto_connack_string(rc));
        c->m_refusal = std::make_pair(kind, text);
        // The library ends the connection after this; it is handled there. The reason is kept.
        QMetaObject::invokeMethod(
            c, [c, kind, text] { c->lost(kind, text); }, Qt::QueuedConnection);
        return;
    }
    c->m_state = State::Connected;
    c->m_watchdog.stop();
    // A successful connection restarts the back-off from firstRetry.
    c->m_delay = c->m_timing.firstRetry;
    // After the library has finished with the broker's answer, so that what it sends again
    // from before the break goes out before anything new.
    QMetaObject::invokeMethod(
        c,
        [c] {
            // Checked again, since the connection may have been lost before this queued call ran.
            if (c->m_state == State::Connected)
                Q_EMIT c->connected();
        },
        Qt::QueuedConnection);
}

void MqttClient::onDisconnect(mosquitto*, void* self, int rc) {
    auto* c = static_cast<MqttClient*>(self);
    // After finish, the library's disconnect is expected and is not reported.
    if (c->m_state == State::Finished)
        return;
    const QString reason = rc == 0 ? QStringLiteral("disconnected") : errorText(rc);
    const Failure kind = isTlsError(rc) ? Failure::Tls : Failure::Connection;
    // Called from within the library: the rest after it has returned.
    QMetaObject::invokeMethod(
        c, [c, kind, reason] { c->lost(kind, reason); }, Qt::QueuedConnection);
}

void MqttClient::onPublish(mosquitto*, void* self, int mid) {
    auto* c = static_cast<MqttClient*>(self);
    // Only publications made through publish with QoS above 0 are tracked, so other
    // acknowledgements raise no signal.
    if (c->m_inflight.erase(mid))
        Q_EMIT c->published(mid);
}

void MqttClient::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* c = static_cast<MqttClient*>(self);
    const QString topic = QString::fromUtf8(message->topic);
    // The payload is copied into the byte array, which keeps it beyond the callback.
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    Q_EMIT c->messageArrived(topic, payload);
}

int MqttClient::publish(const QString& topic, const QByteArray& payload, int qos, bool retain) {
    // Returns -1 when not connected or when the library refuses. A refusal may also end the
    // connection through handle.
    if (m_state != State::Connected)
        return -1;
    int mid = 0;
    const QByteArray t = topic.toUtf8();
    const int rc =
        mosquitto_publish(m_mosq.get(), &mid, t.constData(), static_cast<int>(payload.size()),
                          payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        qCWarning(lcMqttClient).noquote()
            << "MQTT: publishing on" << topic << "failed:" << errorText(rc);
        handle(rc);
        return -1;
    }
    // QoS 0 messages get no acknowledgement, so they are not kept in m_inflight.
    if (qos > 0)
        m_inflight.insert(mid);
    updateWriteWatch();
    return mid;
}

bool MqttClient::subscribe(const QString& filter, int qos) {
    if (m_state != State::Connected)
        return false;
    const QByteArray f = filter.toUtf8();
    const int rc = mosquitto_subscribe(m_mosq.get(), nullptr, f.constData(), qos);
    if (rc != MOSQ_ERR_SUCCESS) {
        handle(rc);
        return false;
    }
    updateWriteWatch();
    return true;
}

void MqttClient::finish(const QString& topic, const QByteArray& payload,
                        std::chrono::milliseconds timeout) {
    if (m_state == State::Finished)
        return;
    // The final status goes out first, while still Connected. Finished then stops retries, the
    // watchdog, any lookup and the socket watch.
    const bool wasConnected = m_state == State::Connected;
    if (wasConnected && !topic.isEmpty())
        publish(topic, payload, 1, true);
    m_state = State::Finished;
    m_retry.stop();
    m_watchdog.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    dropSocketWatch();
    if (!wasConnected || !m_mosq)
        return;
    // The library's own blocking step, for a moment: the event loop may be ending already.
    const QDeadlineTimer deadline(timeout);
    // Runs the library's own loop until every tracked message is acknowledged, an error occurs or
    // the timeout passes.
    while (!m_inflight.empty() && !deadline.hasExpired())
        if (mosquitto_loop(m_mosq.get(), 50, 1) != MOSQ_ERR_SUCCESS)
            break;
    // A clean DISCONNECT, after which the broker discards the will. The loop below sends it within
    // the same deadline.
    mosquitto_disconnect(m_mosq.get());
    while (mosquitto_want_write(m_mosq.get()) && !deadline.hasExpired())
        if (mosquitto_loop(m_mosq.get(), 50, 1) != MOSQ_ERR_SUCCESS)
            break;
}
