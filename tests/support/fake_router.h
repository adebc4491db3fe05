#pragma once

// A router's call monitor on 127.0.0.1, for tests and for trying the call monitor provider
// without a router. It accepts connections on its port and sends every connected client what
// it is told: event lines, a timeline of them, garbage. It can drop its clients, refuse new ones
// (the port closed, as when the call monitor is switched off) and accept them again on the same
// port, and stall (keep the connection but say nothing).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

namespace routertest {

// Event lines as the router writes them, dated now.
QByteArray RingLine(int connection, const QByteArray& caller, const QByteArray& own = "0201110000");
QByteArray CallLine(int connection, const QByteArray& called, const QByteArray& own = "0201110000");
QByteArray ConnectLine(int connection, const QByteArray& number);
QByteArray DisconnectLine(int connection, int seconds);

class FakeRouter final : public QObject {
public:
    explicit FakeRouter(QObject* parent = nullptr);
    ~FakeRouter() override;

    // Listens on port (0: a free one); false with errorString() when it cannot.
    bool start(quint16 port = 0);
    QString errorString() const { return error_; }
    quint16 port() const { return port_; }
    int clients() const { return static_cast<int>(clients_.size()); }
    int connectionsAccepted() const { return accepted_; }

    void send(const QByteArray& bytes);    // to every connected client
    void drop();                           // closes every client connection
    void refuse();                         // drop, and the port closed: connections are refused
    bool accept() { return start(port_); } // listens again on the same port
    void stall(bool on) { stalled_ = on; } // while on, nothing is sent (sends are lost)
    void garbage(int bytes);               // binary junk

    // Lines one after another, each afterMs after the one before; stop() cancels what is left.
    struct Step {
        int afterMs = 0;
        std::function<void(FakeRouter&)> action;
    };
    void play(std::vector<Step> steps);
    void stop();

private:
    void playNext();

    QTcpServer server_;
    std::vector<QTcpSocket*> clients_; // children of this object
    quint16 port_ = 0;
    int accepted_ = 0;
    bool stalled_ = false;
    QString error_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int generation_ = 0;
};

} // namespace routertest
