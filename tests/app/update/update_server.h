#pragma once

// A real HTTP server on 127.0.0.1 for the update tests: serves files by path and the faults an
// update must survive (error statuses, redirects, a stall, a download that breaks off).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

class UpdateServer : public QObject {
    Q_OBJECT
public:
    struct Route {
        enum class Mode { Serve, Status, Redirect, Stall, StallAfterHalf, BreakOffAtHalf };
        Mode mode = Mode::Serve;
        QByteArray body;
        int status = 200;
        QByteArray location; // for Redirect
    };

    explicit UpdateServer(QObject* parent = nullptr);
    bool start();
    // The same over TLS with the given certificate, for https addresses.
    bool startTls(const QSslCertificate& certificate, const QSslKey& key);
    QString host() const; // "127.0.0.1:<port>"

    void serve(const QString& path, const QByteArray& body);
    // Every file of folder below urlPrefix ("/updates/vorbel/").
    void serveFolder(const QString& urlPrefix, const QString& folder);
    void route(const QString& path, const Route& route) { m_routes.insert(path, route); }

    QStringList requests() const { return m_requests; }
    QByteArray lastUserAgent() const { return m_userAgent; }

private:
    void onConnection();
    void answer(QTcpSocket* socket, const QByteArray& request);

    std::unique_ptr<QTcpServer> m_server;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
    QByteArray m_userAgent;
};
