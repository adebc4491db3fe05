/*
 * Serves call-monitor event lines over TCP on localhost, the way a router would. The server's
 * newConnection handler parents each socket to the router and keeps it in clients_, and send
 * writes the same bytes to each one and flushes at once. play runs timed steps one by one through
 * single-shot timers. Each timer captures generation_, so a stop() or a new play() made meanwhile
 * makes the timer return without acting. The line builders put the current local time in front of
 * semicolon-separated fields.
 */
#include "fake_router.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace routertest {

namespace {

QByteArray now() {
    // Day.month.two-digit-year and 24-hour time, in Latin-1 bytes.
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss")).toLatin1();
}

} // namespace

QByteArray RingLine(int connection, const QByteArray& caller, const QByteArray& own) {
    // With the default own number, RingLine(0, "0612345678") gives
    // "<now>;RING;0;0612345678;0201110000;SIP0;\n".
    return now() + ";RING;" + QByteArray::number(connection) + ';' + caller + ';' + own +
           ";SIP0;\n";
}

QByteArray CallLine(int connection, const QByteArray& called, const QByteArray& own) {
    return now() + ";CALL;" + QByteArray::number(connection) + ";1;" + own + ';' + called +
           ";SIP0;\n";
}

QByteArray ConnectLine(int connection, const QByteArray& number) {
    return now() + ";CONNECT;" + QByteArray::number(connection) + ";1;" + number + ";\n";
}

QByteArray DisconnectLine(int connection, int seconds) {
    return now() + ";DISCONNECT;" + QByteArray::number(connection) + ';' +
           QByteArray::number(seconds) + ";\n";
}

FakeRouter::FakeRouter(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // Drains every pending socket, because one newConnection signal can cover several
        // connections.
        while (QTcpSocket* client = server_.nextPendingConnection()) {
            client->setParent(this);
            ++accepted_;
            clients_.push_back(client);
            // A client that hangs up leaves clients_, so send no longer writes to it. deleteLater
            // is used because this runs inside the socket's own signal.
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                clients_.erase(std::remove(clients_.begin(), clients_.end(), client),
                               clients_.end());
                client->deleteLater();
            });
            // What the client sends is of no interest; read it so it cannot pile up.
            connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
        }
    });
}

FakeRouter::~FakeRouter() {
    // Pending steps are cancelled before the sockets are closed, so no step can fire afterwards.
    stop();
    drop();
}

bool FakeRouter::start(quint16 port) {
    // A second start while listening keeps the current port, even when a different one is asked
    // for.
    if (server_.isListening())
        return true;
    if (!server_.listen(QHostAddress::LocalHost, port)) {
        error_ = server_.errorString();
        return false;
    }
    // With port 0 the system picks the port. It is recorded so that accept() can listen on the
    // same one again.
    port_ = server_.serverPort();
    return true;
}

void FakeRouter::send(const QByteArray& bytes) {
    // While stalled, bytes are dropped rather than queued.
    if (stalled_)
        return;
    // On the wire at once, not at the next turn of the event loop: a sent line has left.
    for (QTcpSocket* client : clients_) {
        client->write(bytes);
        client->flush();
    }
}

void FakeRouter::drop() {
    // Walks a copy and empties clients_ first. disconnect(this) removes the disconnected handler,
    // so abort() cannot re-enter it and erase from the list being walked.
    const std::vector<QTcpSocket*> clients = clients_;
    clients_.clear();
    for (QTcpSocket* client : clients) {
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
}

void FakeRouter::refuse() {
    // Closing the server refuses new connections but leaves port_ as it is for accept().
    server_.close();
    drop();
}

void FakeRouter::garbage(int bytes) {
    QByteArray junk(bytes, '\0');
    // Each byte is drawn from 0 to 255, so the junk can contain newlines and semicolons.
    for (char& c : junk)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    send(junk);
}

void FakeRouter::play(std::vector<Step> steps) {
    // A new timeline replaces whatever was still pending.
    stop();
    steps_ = std::move(steps);
    next_ = 0;
    playNext();
}

void FakeRouter::stop() {
    // Timers already scheduled hold the old generation and return without acting.
    ++generation_;
    steps_.clear();
    next_ = 0;
}

void FakeRouter::playNext() {
    if (next_ >= steps_.size())
        return;
    const int generation = generation_;
    // Each delay counts from when the previous step ran. generation_ is checked again after the
    // action, because the action may itself call stop() or play(); the old chain must not continue
    // in that case.
    QTimer::singleShot(steps_[next_].afterMs, this, [this, generation] {
        if (generation != generation_ || next_ >= steps_.size())
            return;
        const auto action = steps_[next_++].action;
        action(*this);
        if (generation == generation_)
            playNext();
    });
}

} // namespace routertest
