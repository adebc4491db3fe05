#include "app/station/page_fetcher.h"

#include "app/core/cp1252.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace {

// The network layer's message for a body it could not decompress can end at "Decompression
// failed:" with nothing after it; say then what was being decoded.
QString withReason(const QString& message, const QByteArray& contentEncoding) {
    const QString trimmed = message.trimmed();
    if (!trimmed.endsWith(u':'))
        return message;
    const QString encoding = QString::fromLatin1(contentEncoding).trimmed();
    return trimmed + QStringLiteral(" the body sent as \"%1\" is damaged or cut short")
                         .arg(encoding.isEmpty() ? QStringLiteral("compressed") : encoding);
}

} // namespace

PageFetcher::PageFetcher(QObject* parent) : QObject(parent) {
    // The phone sits on the office network: never route it through a proxy.
    m_manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    connect(&m_manager, &QNetworkAccessManager::authenticationRequired, this,
            &PageFetcher::answerLogin);
}

void PageFetcher::setCredentials(const QString& user, const QString& password) {
    if (user == m_user && password == m_password)
        return;
    m_user = user;
    m_password = password;
    // A login the manager remembers from before must not be used again.
    m_manager.clearAccessCache();
}

void PageFetcher::answerLogin(QNetworkReply* reply, QAuthenticator* authenticator) {
    // Without a login, or asked again after offering it, the request ends with the 401.
    if ((m_user.isEmpty() && m_password.isEmpty()) || reply->property("loginOffered").toBool())
        return;
    reply->setProperty("loginOffered", true);
    authenticator->setUser(m_user);
    authenticator->setPassword(m_password);
}

QString PageFetcher::decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray type = contentType.toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        QByteArray charset = type.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0)
            charset.truncate(end);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
        if (charset == "utf-8" || charset == "utf8")
            return QString::fromUtf8(body);
    }
    return fromCp1252(body);
}

void PageFetcher::abort() {
    if (m_reply) {
        m_cancelled = true;
        m_reply->abort();
    }
}

PageFetcher::Result PageFetcher::get(const QUrl& url) {
    Result result;
    if (m_reply) {
        result.error = QStringLiteral("A request is already waiting");
        return result;
    }
    if (!url.isValid() || url.host().isEmpty()) {
        result.error = QStringLiteral("Invalid address: ") + url.toString();
        return result;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    QNetworkReply* reply = m_manager.get(request);
    m_reply = reply;
    m_cancelled = false;
    // The network layer reads ahead only this far, so the body is taken in as it arrives and
    // the size limit holds for a body that never ends.
    reply->setReadBufferSize(ReadAheadBytes);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;

    connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    const auto refuse = [&] {
        tooLarge = true;
        body.clear();
        reply->abort();
    };
    // Takes what has arrived; past the limit the request ends at once.
    const auto take = [&] {
        while (!tooLarge && reply->bytesAvailable() > 0) {
            const qint64 room = m_maxPageBytes - body.size();
            body += reply->read(std::min(reply->bytesAvailable(), room + 1));
            if (body.size() > m_maxPageBytes)
                refuse();
        }
    };
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && length.isValid() && length.toLongLong() > m_maxPageBytes)
            refuse();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    deadline.start(m_timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    // The loop also ends when the application quits while the request waits.
    const bool finished = reply->isFinished();
    if (!finished)
        reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();

    if (timedOut) {
        result.error = QStringLiteral("Read timed out after %1 ms").arg(m_timeoutMs);
    } else if (tooLarge) {
        result.error = QStringLiteral("Page larger than %1 bytes").arg(m_maxPageBytes);
    } else if (!finished || m_cancelled) {
        result.error = QStringLiteral("Request cancelled");
    } else if (status == 401) {
        result.loginRefused = true;
        const QString line = QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason).trimmed();
        result.error = reply->property("loginOffered").toBool()
                           ? line + QStringLiteral(": wrong user name or password for the phone")
                           : line + QStringLiteral(": the phone asks for a user name and password");
    } else if (status >= 300) {
        // An error status, told as the status line says it.
        result.error = QStringLiteral("HTTP/1.1 %1 %2").arg(status).arg(reason).trimmed();
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = withReason(reply->errorString(), reply->rawHeader("Content-Encoding"));
    } else {
        take();
        if (tooLarge) {
            result.error = QStringLiteral("Page larger than %1 bytes").arg(m_maxPageBytes);
        } else {
            result.ok = true;
            result.page =
                decodeBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        }
    }
    m_reply = nullptr;
    reply->deleteLater();
    return result;
}
