#pragma once

// A real HTTP server on 127.0.0.1, in a thread of its own so it writes as fast as the network
// takes it: it answers the first request with a chunked body that never ends, until the client
// hangs up.

#include <QtGlobal>

#include <atomic>
#include <thread>

class EndlessServer {
public:
    EndlessServer();
    ~EndlessServer();
    EndlessServer(const EndlessServer&) = delete;
    EndlessServer& operator=(const EndlessServer&) = delete;

    bool isListening() const { return m_listen >= 0; }
    quint16 port() const { return m_port; }
    // Body bytes written so far, and whether the client has hung up.
    qint64 bytesSent() const { return m_sent.load(); }
    bool clientHungUp() const { return m_hungUp.load(); }

private:
    void run();

    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<qint64> m_sent{0};
    std::atomic<bool> m_hungUp{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
