/*
 * Serves one HTTP client on a loopback port from a background thread. The constructor binds and
 * listens, then run waits for a single connection and reads until the headers end. After that it
 * streams 65536-byte chunks of a chunked response without end. m_sent and m_hungUp are atomics
 * read by the test thread, and m_stop, set by the destructor, ends every wait within about 100 ms.
 */
#include "endless_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {
// Waits up to 100 ms for fd to become ready for events; false on a time-out.
bool ready(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, 100) > 0;
}
} // namespace

EndlessServer::EndlessServer() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Binding port 0 picks a free port, and getsockname reads it back; on any failure the socket
    // is closed, m_listen stays -1, isListening is false and no thread starts.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    m_listen = fd;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

EndlessServer::~EndlessServer() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

void EndlessServer::run() {
    // Polling in 100 ms steps lets the destructor's m_stop end the wait even if no client ever
    // connects.
    while (!m_stop && !ready(m_listen, POLLIN)) {
    }
    if (m_stop)
        return;
    const int client = ::accept(m_listen, nullptr, nullptr);
    if (client < 0)
        return;
    std::string request;
    char buffer[4096];
    while (!m_stop && request.find("\r\n\r\n") == std::string::npos) {
        if (!ready(client, POLLIN))
            continue;
        const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n";
    // The size line "10000" is hexadecimal for the 65536 bytes that follow, as chunked encoding
    // requires.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    // MSG_NOSIGNAL turns a send to a closed peer into an error result instead of a SIGPIPE ending
    // the test process.
    bool ok = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) >= 0;
    while (ok && !m_stop) {
        if (!ready(client, POLLOUT))
            continue;
        const ssize_t put = ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (put < 0)
            break; // the client hung up
        // The count includes the chunk-size line and trailing CRLF as well as the x bytes.
        m_sent += put;
        // Finish a partly written chunk, so the stream stays well-formed.
        std::size_t done = static_cast<std::size_t>(put);
        while (done < chunk.size() && !m_stop) {
            if (!ready(client, POLLOUT))
                continue;
            const ssize_t more =
                ::send(client, chunk.data() + done, chunk.size() - done, MSG_NOSIGNAL);
            if (more < 0) {
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(more);
            m_sent += more;
        }
    }
    // Leaving the loop while m_stop is unset means a send failed, which is reported as the client
    // hanging up.
    m_hungUp = !m_stop;
    ::close(client);
}
