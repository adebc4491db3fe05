/*
 * Runs a local HTTP test server, plain or over TLS, that answers each request from a route table
 * keyed by path. Routes are filled by serve, serveFolder or route before requests arrive.
 * onConnection gives each accepted socket a handler that buffers bytes until the blank line that
 * ends the headers. answer then takes the path from the request, records it and the User-Agent,
 * and writes a reply shaped by the route's mode. Unknown paths get a 404, and each reply closes
 * the connection unless the mode stalls.
 */
#include "update_server.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>

UpdateServer::UpdateServer(QObject* parent) : QObject(parent) {}

bool UpdateServer::start() {
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::newConnection, this, &UpdateServer::onConnection);
    // Port 0 lets the system pick a free port, which host() reports once the server is listening.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

bool UpdateServer::startTls(const QSslCertificate& certificate, const QSslKey& key) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    server->setSslConfiguration(config);
    // Handshaken connections are announced as pending connections.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &UpdateServer::onConnection);
    // Assigning to m_server destroys any server started earlier, together with its listening port.
    m_server = std::move(server);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString UpdateServer::host() const {
    // Before a start, the address shows port 0.
    return QStringLiteral("127.0.0.1:%1").arg(m_server ? m_server->serverPort() : 0);
}

void UpdateServer::serve(const QString& path, const QByteArray& body) {
    Route r;
    r.body = body;
    // Serving a path again replaces its route, and the mode goes back to Serve.
    m_routes.insert(path, r);
}

void UpdateServer::serveFolder(const QString& urlPrefix, const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        // Files that cannot be opened are skipped silently, and subfolders are not read because
        // only QDir::Files entries are listed.
        if (file.open(QIODevice::ReadOnly))
            serve(urlPrefix + name, file.readAll());
    }
}

void UpdateServer::onConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Parenting to the server deletes the socket with it, even if the peer never hangs up.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A partial request is kept in a dynamic property on the socket until the header
            // terminator arrives; a request body is never waited for.
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (request.contains("\r\n\r\n")) {
                socket->setProperty("request", QByteArray());
                answer(socket, request);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void UpdateServer::answer(QTcpSocket* socket, const QByteArray& request) {
    // The path is the second word of the request line, e.g. "GET /a.xml HTTP/1.1" gives "/a.xml";
    // a one-word line gives an empty path, which ends in a 404.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() > 1 ? QString::fromLatin1(words.at(1)) : QString();
    m_requests.append(path);
    for (const QByteArray& line : request.split('\n')) {
        if (line.toLower().startsWith("user-agent:"))
            m_userAgent = line.mid(11).trimmed();
    }
    Route r;
    if (m_routes.contains(path)) {
        r = m_routes.value(path);
    } else {
        r.mode = Route::Mode::Status;
        r.status = 404;
    }
    QByteArray head;
    QByteArray body = r.body;
    switch (r.mode) {
    case Route::Mode::Stall:
        return; // read and never answered
    case Route::Mode::Status:
        body = "<html>error</html>";
        // Any status other than 404 gets the reason "Error", and the route's body is replaced by a
        // short page.
        head = "HTTP/1.1 " + QByteArray::number(r.status) +
               (r.status == 404 ? " Not Found" : " Error");
        break;
    case Route::Mode::Redirect:
        body.clear();
        head = "HTTP/1.1 302 Found\r\nLocation: " + r.location;
        break;
    default:
        head = "HTTP/1.1 200 OK";
        break;
    }
    head += "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    if (r.mode == Route::Mode::StallAfterHalf) {
        // For a 10-byte body, the first 5 bytes follow a Content-Length of 10, so the client keeps
        // waiting for the rest.
        socket->write(body.left(body.size() / 2));
        return; // the rest never comes, the connection stays open
    }
    if (r.mode == Route::Mode::BreakOffAtHalf) {
        socket->write(body.left(body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(body);
    socket->disconnectFromHost();
}
