#pragma once

// One HTTP(S) GET of the update run, waited for on a local event loop so that the window stays
// responsive. Redirects are followed by hand (at most maxRedirects, http and https only); a
// body above maxBytes, or no progress for stallMs, ends the download; the cancel poll is asked
// on every block and every 100 ms.

#include <QByteArray>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>

struct DownloadOutcome {
    int error = 0; // UpdateError code, or Cancelled
    QString text;
    static constexpr int Cancelled = -1;
    bool ok() const { return error == 0; }
};

class UpdateDownload {
public:
    QByteArray userAgent = "TWebUpdate";
    qint64 maxBytes = 64 * 1024;
    int stallMs = 30'000;
    int maxRedirects = 5;
    // The error code of a body above maxBytes (the description's or the archive's).
    int tooLargeError = 6;
    // Asked often; true ends the download as Cancelled.
    std::function<bool()> cancelPoll;
    // Bytes received so far and the announced size (-1 when unknown).
    std::function<void(qint64, qint64)> progress;

    explicit UpdateDownload(QNetworkAccessManager* manager) : m_manager(manager) {}

    // Where the last get() ended after its redirects.
    QUrl finalUrl() const { return m_finalUrl; }

    // Writes the body to sink.
    DownloadOutcome get(const QUrl& url, QIODevice* sink);
    // The body in memory.
    DownloadOutcome get(const QUrl& url, QByteArray* body);

private:
    DownloadOutcome getOnce(const QUrl& url, QIODevice* sink, QUrl* redirect);

    QNetworkAccessManager* m_manager;
    QUrl m_finalUrl;
};
