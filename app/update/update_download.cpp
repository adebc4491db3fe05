/*
 * Performs an HTTP(S) GET with redirects followed by hand: get() loops over getOnce(), which sends
 * one request with automatic redirects off and waits on a local event loop until the reply
 * finishes. Inside getOnce, a stall timer restarted by each header or data signal and a 100 ms
 * poll timer feed one shared outcome through stop(), which keeps only the first error and aborts
 * the reply. The in-memory get() wraps the byte array in a QBuffer and takes the same path.
 * m_finalUrl holds the address of the latest request, so after a success it is where the redirects
 * ended.
 */
#include "app/update/update_download.h"

#include "app/update/update_codes.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
// Checked on the start address and again on each redirect target after it is resolved, so a
// Location header cannot lead to a file: or other non-web scheme.
bool isWebUrl(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"http" || url.scheme() == u"https");
}
} // namespace

DownloadOutcome UpdateDownload::get(const QUrl& url, QByteArray* body) {
    QBuffer buffer(body);
    buffer.open(QIODevice::WriteOnly);
    return get(url, &buffer);
}

DownloadOutcome UpdateDownload::get(const QUrl& start, QIODevice* sink) {
    QUrl url = start;
    // redirects counts the redirects already followed: with maxRedirects 5, requests 0 to 4 may
    // redirect, and a sixth redirect answer (redirects == 5) ends the run with TooManyRedirects.
    for (int redirects = 0;; ++redirects) {
        if (!isWebUrl(url))
            return {UpdateError::BadAddress,
                    QStringLiteral("Not an http or https address: %1").arg(url.toDisplayString())};
        QUrl next;
        // Set before each request, so after a failure it names the address that failed rather than
        // the one the caller gave.
        m_finalUrl = url;
        DownloadOutcome outcome = getOnce(url, sink, &next);
        // getOnce fills next only for a 3xx answer carrying a Location header, so an empty next
        // means the body is complete.
        if (!outcome.ok() || next.isEmpty())
            return outcome;
        if (redirects >= maxRedirects)
            return {UpdateError::TooManyRedirects, QStringLiteral("More than %1 redirects from %2")
                                                       .arg(maxRedirects)
                                                       .arg(start.toDisplayString())};
        // Resolving against the current address lets a relative Location such as
        // "../v2/vorbel.INF" work.
        url = url.resolved(next);
        if (!isWebUrl(url))
            return {UpdateError::TooManyRedirects,
                    QStringLiteral("Redirect to a non-web address: %1").arg(url.toDisplayString())};
        // Redirect answers write nothing to the sink, so the seek only makes sure the next answer
        // starts writing at offset zero.
        sink->seek(0);
    }
}

// Sends one request and waits for it; on a redirect answer it returns success with the Location
// header in *redirect and leaves following it to get().
DownloadOutcome UpdateDownload::getOnce(const QUrl& url, QIODevice* sink, QUrl* redirect) {
    QNetworkRequest request(url);
    // Manual policy so that get() can count redirects and check every target's scheme itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setRawHeader("Cache-Control", "no-cache");
    QNetworkReply* reply = m_manager->get(request);

    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    QTimer poll;
    poll.setInterval(100);
    DownloadOutcome outcome;
    qint64 received = 0;
    qint64 announced = -1;
    bool redirected = false;

    // Only the first error is kept, so the Network error of a later failed write cannot hide an
    // earlier Timeout or Cancelled. Aborting makes the reply finish, which quits the loop.
    const auto stop = [&](int error, const QString& text) {
        if (outcome.ok())
            outcome = {error, text};
        reply->abort();
    };
    // Called by the poll timer every 100 ms and after each stored block; once an error is set it
    // asks no more.
    const auto checkCancel = [&] {
        if (outcome.ok() && cancelPoll && cancelPoll())
            stop(DownloadOutcome::Cancelled, QString());
    };
    // The stall timer is single-shot and restarted by every metaDataChanged and readyRead, so it
    // fires only after stallMs with neither; with 30000 ms the text reads "No progress for 30 s".
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        stop(UpdateError::Timeout, QStringLiteral("No progress for %1 s from %2")
                                       .arg(stallMs / 1000.0)
                                       .arg(url.toDisplayString()));
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, checkCancel);
    // Decides here whether the answer is a redirect. Content-Length is trusted only for a
    // non-redirect answer below 300, so an oversized body is refused before any of it is read:
    // with maxBytes 65536, a header announcing 70000 stops at once.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        stall.start(stallMs);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        redirected = status >= 300 && status < 400 && reply->hasRawHeader("Location");
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && !redirected && status < 300) {
            announced = length.toLongLong();
            if (announced > maxBytes)
                stop(tooLargeError,
                     QStringLiteral("%1 announces %2 bytes, more than the %3 allowed")
                         .arg(url.toDisplayString())
                         .arg(announced)
                         .arg(maxBytes));
        }
    });
    // readAll drains the reply even when the block is discarded. The size is checked before
    // writing, so the sink never holds more than maxBytes: with maxBytes 1024 and blocks of 800,
    // the second block raises received to 1600 and stops the download with 800 bytes stored.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        stall.start(stallMs);
        const QByteArray block = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (redirected || status >= 300 || !outcome.ok())
            return; // the body of an error or redirect answer is not kept
        received += block.size();
        if (received > maxBytes) {
            stop(tooLargeError, QStringLiteral("%1 is larger than the %2 bytes allowed")
                                    .arg(url.toDisplayString())
                                    .arg(maxBytes));
            return;
        }
        if (sink->write(block) != block.size()) {
            stop(UpdateError::Network,
                 QStringLiteral("Cannot store the download: %1").arg(sink->errorString()));
            return;
        }
        if (progress)
            progress(received, announced);
        checkCancel();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // Both timers start before waiting; if the reply already finished, its finished signal has
    // been sent and exec() would never return, hence the isFinished check.
    stall.start(stallMs);
    poll.start();
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished())
        reply->abort(); // the application is quitting
    // Deleted later, once control returns to an event loop, so its attributes and headers can
    // still be read below.
    reply->deleteLater();
    if (!outcome.ok())
        return outcome;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // redirected reflects the last metaDataChanged, so it describes the final headers of this
    // reply.
    if (redirected) {
        *redirect = QUrl::fromEncoded(reply->rawHeader("Location"));
        if (!redirect->isValid() || redirect->isEmpty())
            return {UpdateError::TooManyRedirects,
                    QStringLiteral("Bad redirect from %1").arg(url.toDisplayString())};
        return {};
    }
    // Also catches a 3xx answer without a Location header, which was not treated as a redirect.
    if (status >= 300) {
        const QString reason =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return {UpdateError::HttpStatus, QStringLiteral("The update server answered %1 %2 for %3")
                                             .arg(status)
                                             .arg(reason, url.toDisplayString())};
    }
    // A failure without any HTTP answer reads status 0 and passes the checks above, so it ends
    // here.
    if (reply->error() != QNetworkReply::NoError)
        return {UpdateError::Network,
                QStringLiteral("%1: %2").arg(url.toDisplayString(), reply->errorString())};
    // Detects a body cut short: announced 4242 with 4000 received gives "broke off after 4000 of
    // 4242 bytes"; with no Content-Length (-1) this check is skipped.
    if (announced >= 0 && received != announced)
        return {UpdateError::Network, QStringLiteral("%1 broke off after %2 of %3 bytes")
                                          .arg(url.toDisplayString())
                                          .arg(received)
                                          .arg(announced)};
    return {};
}
