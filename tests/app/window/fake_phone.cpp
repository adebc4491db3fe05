/*
 * Fakes an IP phone's HTTP status page on a loopback port. Each accepted socket buffers input
 * until the header terminator. onReadable then counts and stores the request, emits
 * requestReceived and answers by mode: Stall sends nothing, Raw sends the prepared bytes, and
 * Serve builds a reply. In Serve, a required login that fails gets a 401 with a Basic or Digest
 * challenge; otherwise a set status wins over the scripted pages, which advance one per request.
 */
#include "fake_phone.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRegularExpression>

#include <QHostAddress>

FakePhone::FakePhone(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &FakePhone::onConnection);
}

bool FakePhone::start() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakePhone::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void FakePhone::setPages(QList<QByteArray> pages) {
    m_pages = std::move(pages);
    // Restarts the script at its first page.
    m_next = 0;
}

void FakePhone::setStatus(int status, const QByteArray& reason) {
    m_status = status;
    m_reason = reason;
}

void FakePhone::onConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakePhone::onReadable(QTcpSocket* socket) {
    // Bytes of a request split over several reads collect in a socket property until a blank line
    // ends the headers.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    socket->setProperty("request", QByteArray());
    ++m_requests;
    m_lastRequest = request;
    // Emitted before any answer, so a test sees the request even in Stall mode.
    Q_EMIT requestReceived();
    if (m_mode == Mode::Stall)
        return; // accepted, read, and never answered
    if (m_mode == Mode::Raw) {
        socket->write(m_rawAnswer);
        socket->disconnectFromHost();
        return;
    }

    QByteArray body;
    QByteArray statusLine;
    QByteArray extraHeaders;
    // The login is checked first, so a refused login is answered 401 even when an error status is
    // set.
    if (m_login != Login::None && !loginAccepted(request)) {
        ++m_refusedLogins;
        statusLine = "HTTP/1.1 401 Unauthorized";
        extraHeaders = "\r\nWWW-Authenticate: " + loginChallenge();
        body = "<html><body>Unauthorized</body></html>";
    } else if (m_status != 0) {
        statusLine = "HTTP/1.1 " + QByteArray::number(m_status) + " " + m_reason;
        body = "<html><body>" + m_reason + "</body></html>";
    } else {
        statusLine = "HTTP/1.1 200 OK";
        if (!m_pages.isEmpty()) {
            // Once the script is used up, the last page repeats; e.g. with two pages, the third
            // request uses index min(2, 1) = 1.
            body = m_pages.at(std::min(m_next, static_cast<int>(m_pages.size()) - 1));
            // m_next stops at the page count, so it stays in range however many requests come.
            if (m_next < m_pages.size())
                ++m_next;
        }
    }
    // Connection: close, together with disconnectFromHost, limits each connection to one request.
    QByteArray answer = statusLine + extraHeaders + "\r\nContent-Type: " + m_contentType +
                        "\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body;
    socket->write(answer);
    socket->disconnectFromHost();
}

namespace {
constexpr const char* Realm = "SPA admin";
constexpr const char* Nonce = "5b1f0c3e9a";

QByteArray md5Hex(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The Authorization header's value, or empty.
QByteArray authorization(const QByteArray& request) {
    for (const QByteArray& line : request.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("authorization:"))
            return trimmed.mid(14).trimmed();
    }
    return {};
}

// name=value and name="value" pairs of a digest answer.
QMap<QByteArray, QByteArray> digestFields(const QByteArray& text) {
    QMap<QByteArray, QByteArray> fields;
    // Group 2 captures a quoted value and group 3 a bare one, e.g. nc=00000001, uri="/x" gives nc
    // 00000001 and uri /x.
    static const QRegularExpression pair(QStringLiteral("(\\w+)=(?:\"([^\"]*)\"|([^,\\s]*))"));
    auto it = pair.globalMatch(QString::fromLatin1(text));
    while (it.hasNext()) {
        const auto m = it.next();
        fields.insert(m.captured(1).toLatin1(),
                      (m.capturedLength(2) > 0 ? m.captured(2) : m.captured(3)).toLatin1());
    }
    return fields;
}
} // namespace

QByteArray FakePhone::loginChallenge() const {
    if (m_login == Login::Basic)
        return QByteArray("Basic realm=\"") + Realm + "\"";
    // The challenge offers qop auth with MD5, which is the form loginAccepted recomputes.
    return QByteArray("Digest realm=\"") + Realm + "\", nonce=\"" + Nonce +
           "\", qop=\"auth\", algorithm=MD5";
}

bool FakePhone::loginAccepted(const QByteArray& request) const {
    const QByteArray given = authorization(request);
    if (m_login == Login::Basic)
        return given == "Basic " + (m_user + ':' + m_password).toBase64();
    if (!given.startsWith("Digest "))
        return false;
    const auto f = digestFields(given.mid(7));
    // HA1 uses the fixed realm and the expected password, and HA2 assumes GET on the uri the
    // client sent; the response then hashes them with the fixed nonce and the client's nc, cnonce
    // and qop.
    const QByteArray ha1 = md5Hex(m_user + ':' + Realm + ':' + m_password);
    const QByteArray ha2 = md5Hex("GET:" + f.value("uri"));
    const QByteArray expected = md5Hex(ha1 + ':' + Nonce + ':' + f.value("nc") + ':' +
                                       f.value("cnonce") + ':' + f.value("qop") + ':' + ha2);
    // The user name and the nonce must match as well as the response; the realm field the client
    // sends is not compared.
    return f.value("username") == m_user && f.value("nonce") == Nonce &&
           f.value("response") == expected;
}

QByteArray FakePhone::page(const QList<Line>& lines) {
    QByteArray out = "<flat-profile>\r\n";
    // Each line n gives a User_ID_n_ element and four call-status elements grouped under
    // Info/Line_n_Call_1_Status, e.g. n = 2 gives Info/Line_2_Call_1_Status.
    for (const Line& l : lines) {
        const QByteArray n = QByteArray::number(l.n);
        const QByteArray group = "Info/Line_" + n + "_Call_1_Status";
        out += "<User_ID_" + n + "_ group=\"Ext_" + n + "/Subscriber_Information\">" + l.userId +
               "</User_ID_" + n + "_>\r\n";
        out += "<Call_State group=\"" + group + "\">" + l.state + "</Call_State>\r\n";
        out += "<Type group=\"" + group + "\">" + l.type + "</Type>\r\n";
        out += "<Peer_Name group=\"" + group + "\">" + l.name + "</Peer_Name>\r\n";
        out += "<Peer_Phone group=\"" + group + "\">" + l.phone + "</Peer_Phone>\r\n";
    }
    out += "</flat-profile>\r\n";
    return out;
}
