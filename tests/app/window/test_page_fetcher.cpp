// The page fetcher against a real HTTP server on 127.0.0.1: pages, error statuses, a refused
// connection, a phone that never answers, an oversized page, and events running while it waits.

#include "endless_server.h"
#include "fake_phone.h"

#include "app/station/page_fetcher.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

// Each test builds its own fake phone or server and its own fetcher, so nothing carries over
// between tests; each _data slot feeds its rows to the slot of the same name.
class TestPageFetcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servesChangingPagesWithAcceptHeader();
    void adminLogin_data();
    void adminLogin();
    void errorStatuses_data();
    void errorStatuses();
    void refusedConnectionFails();
    void stalledPhoneTimesOut();
    void oversizedPageFails_data();
    void oversizedPageFails();
    void endlessChunkedBodyEndsAtTheLimit();
    void failedDecompressionSaysWhy_data();
    void failedDecompressionSaysWhy();
    void eventsRunWhileWaiting();
    void abortEndsWaitingRequest();
    void decodeBody_data();
    void decodeBody();
};

namespace {
// The fake phone's address is placed straight after the scheme, so every request in these tests
// asks for the same /admin/spacfg.xml path.
QUrl pageUrl(const FakePhone& phone) {
    return QUrl(QStringLiteral("http://") + phone.address() + QStringLiteral("/admin/spacfg.xml"));
}
// The most memory this process has held so far (Linux), in bytes; -1 when unknown.
qint64 peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    // Where the file cannot be opened, as on a system without /proc, the caller gets -1 and skips
    // its memory check.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line reads like "VmHWM:     5120 kB": dropping the six-character label, trimming and
        // taking the first word gives 5120, which times 1024 is 5242880 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong() * 1024;
    }
    // Also -1 when no VmHWM line is present.
    return -1;
}
} // namespace

// The phone hands out its pages in the order set, so two gets in a row must see "first" and then
// "second", each over its own request.
void TestPageFetcher::servesChangingPagesWithAcceptHeader() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages({"first", "second"});
    PageFetcher fetcher;
    const PageFetcher::Result one = fetcher.get(pageUrl(phone));
    QVERIFY2(one.ok, qPrintable(one.error));
    QCOMPARE(one.page, QStringLiteral("first"));
    QVERIFY(phone.lastRequest().startsWith("GET /admin/spacfg.xml HTTP/1.1\r\n"));
    QVERIFY(phone.lastRequest().contains("\r\nAccept: text/html, */*\r\n"));
    const PageFetcher::Result two = fetcher.get(pageUrl(phone));
    QCOMPARE(two.page, QStringLiteral("second"));
    // get has returned with its result, so the fetcher must no longer count as busy.
    QVERIFY(!fetcher.isBusy());
}

void TestPageFetcher::errorStatuses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QString>("message");
    // The error is the status line as "HTTP/1.1 <code> <reason>"; for 401 a hint is added because
    // no credentials were set.
    QTest::newRow("404") << 404 << QByteArray("Not Found") << "HTTP/1.1 404 Not Found";
    QTest::newRow("500") << 500 << QByteArray("Internal Server Error")
                         << "HTTP/1.1 500 Internal Server Error";
    QTest::newRow("401")
        << 401 << QByteArray("Unauthorized")
        << "HTTP/1.1 401 Unauthorized: the phone asks for a user name and password";
}

void TestPageFetcher::errorStatuses() {
    QFETCH(int, status);
    QFETCH(QByteArray, reason);
    QFETCH(QString, message);
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setStatus(status, reason);
    PageFetcher fetcher;
    const PageFetcher::Result result = fetcher.get(pageUrl(phone));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, message);
    QVERIFY(result.page.isEmpty());
}

void TestPageFetcher::refusedConnectionFails() {
    // Listening on port 0 lets the system choose a free port; when the probe goes out of scope,
    // that port is left with nobody listening.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    } // closed: nothing listens there now
    PageFetcher fetcher;
    const PageFetcher::Result result =
        fetcher.get(QUrl(QStringLiteral("http://127.0.0.1:%1/admin/spacfg.xml").arg(port)));
    QVERIFY(!result.ok);
    // Only the word "refused" is matched, case-insensitively, because the exact wording comes from
    // the network layer.
    QVERIFY2(result.error.contains(QStringLiteral("refused"), Qt::CaseInsensitive),
             qPrintable(result.error));
}

void TestPageFetcher::stalledPhoneTimesOut() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setMode(FakePhone::Mode::Stall);
    PageFetcher fetcher;
    // The default read timeout is 30 s; it is cut to 300 ms so the test ends quickly, and the
    // error text carries that value.
    QCOMPARE(fetcher.timeoutMs(), 30'000);
    fetcher.setTimeoutMs(300);
    const PageFetcher::Result result = fetcher.get(pageUrl(phone));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Read timed out after 300 ms"));
    // A timed-out request is not sent again.
    QCOMPARE(phone.requestCount(), 1);
    QVERIFY(!fetcher.isBusy());
}

void TestPageFetcher::oversizedPageFails_data() {
    QTest::addColumn<int>("pageBytes");
    QTest::addColumn<bool>("ok");
    // The limit is set to 1000 below: a page of exactly 1000 bytes passes and 1001 fails, so the
    // limit itself is allowed.
    QTest::newRow("at the limit") << 1000 << true;
    QTest::newRow("one byte over") << 1001 << false;
    QTest::newRow("far over") << 200'000 << false;
}

void TestPageFetcher::oversizedPageFails() {
    QFETCH(int, pageBytes);
    QFETCH(bool, ok);
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setPages({QByteArray(pageBytes, 'x')});
    PageFetcher fetcher;
    // The default limit is 16 MiB, 16 * 1024 * 1024 = 16777216 bytes.
    QCOMPARE(fetcher.maxPageBytes(), qint64(16) * 1024 * 1024);
    fetcher.setMaxPageBytes(1000);
    const PageFetcher::Result result = fetcher.get(pageUrl(phone));
    QCOMPARE(result.ok, ok);
    if (ok)
        QCOMPARE(result.page.size(), pageBytes);
    else
        QCOMPARE(result.error, QStringLiteral("Page larger than 1000 bytes"));
}

void TestPageFetcher::endlessChunkedBodyEndsAtTheLimit() {
    EndlessServer server;
    QVERIFY(server.isListening());
    PageFetcher fetcher;
    // The default limit is kept, so the server must push more than 16 MiB before the fetcher gives
    // up.
    const qint64 limit = fetcher.maxPageBytes();
    const qint64 peakBefore = peakResidentBytes();
    const PageFetcher::Result result = fetcher.get(
        QUrl(QStringLiteral("http://127.0.0.1:%1/admin/spacfg.xml").arg(server.port())));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Page larger than %1 bytes").arg(limit));
    QVERIFY(result.page.isEmpty());
    QVERIFY(!fetcher.isBusy());
    // The connection is dropped once the limit is passed: beyond the limit, little more went
    // over the wire than the socket buffers between the two ends hold.
    QTRY_VERIFY(server.clientHungUp());
    const qint64 sent = server.bytesSent();
    const qint64 peakAfter = peakResidentBytes();
    qInfo("sent %lld bytes, peak memory grew by %lld bytes", sent, peakAfter - peakBefore);
    // With the 16 MiB limit, the bytes sent must land above 16 MiB (the limit was really reached)
    // and below 48 MiB.
    QVERIFY2(sent > limit && sent < limit + 32 * 1024 * 1024, qPrintable(QString::number(sent)));
    // And memory stayed within a few copies of the limit (growing the buffer copies it; a
    // sanitizer build keeps freed buffers a while), not the hundreds of megabytes an endless
    // body reaches when nothing stops it.
    if (peakBefore > 0 && peakAfter > 0) {
        // Only compared when both readings are known; with the 16 MiB limit the bound is 4 * 16 +
        // 64 = 128 MiB of growth.
        const qint64 grown = peakAfter - peakBefore;
        QVERIFY2(grown < 4 * limit + 64 * 1024 * 1024, qPrintable(QString::number(grown)));
    }
}

void TestPageFetcher::failedDecompressionSaysWhy_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    // Each body is declared in an encoding that it is not in, so decompression has to fail.
    QTest::newRow("gzip that is not gzip") << QByteArray("gzip") << QByteArray("not gzip at all");
    QTest::newRow("deflate that is not deflate")
        << QByteArray("deflate") << QByteArray("\xff\xfe\xfd\xfc garbage");
}

void TestPageFetcher::failedDecompressionSaysWhy() {
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setMode(FakePhone::Mode::Raw);
    // Content-Length matches the body and the connection closes after it, so the whole body
    // arrives and the failure can only come from decoding it.
    phone.setRawAnswer("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: " +
                       encoding + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body);
    PageFetcher fetcher;
    const PageFetcher::Result result = fetcher.get(pageUrl(phone));
    QVERIFY(!result.ok);
    // The reason after "Decompression failed:" must not be empty, which would leave the message
    // ending in a colon.
    QVERIFY2(!result.error.trimmed().endsWith(u':'), qPrintable(result.error));
    QVERIFY2(result.error.startsWith(u"Decompression failed: ") &&
                 result.error.contains(QString::fromLatin1(encoding)),
             qPrintable(result.error));
}

void TestPageFetcher::eventsRunWhileWaiting() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setMode(FakePhone::Mode::Stall);
    PageFetcher fetcher;
    // With a 1 s timeout and a 20 ms ticker, about 50 ticks fall inside the wait; asking for 5
    // leaves room for a slow machine while still showing that get runs the event loop instead of
    // blocking.
    fetcher.setTimeoutMs(1000);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    const PageFetcher::Result result = fetcher.get(pageUrl(phone));
    QVERIFY(!result.ok);
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

void TestPageFetcher::abortEndsWaitingRequest() {
    FakePhone phone;
    QVERIFY(phone.start());
    phone.setMode(FakePhone::Mode::Stall);
    PageFetcher fetcher;
    fetcher.setTimeoutMs(20'000);
    // Once the phone has the request, abandon it from inside the wait.
    QTimer::singleShot(100, &fetcher, [&] {
        QVERIFY(fetcher.isBusy());
        fetcher.abort();
    });
    QElapsedTimer clock;
    clock.start();
    const PageFetcher::Result result = fetcher.get(pageUrl(phone));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Request cancelled"));
    // Well under the 20 s timeout, so the wait ended through abort and not through the time-out.
    QVERIFY(clock.elapsed() < 10'000);
    // The fetcher is usable again afterwards.
    phone.setMode(FakePhone::Mode::Serve);
    phone.setPages({"again"});
    // The same fetcher, with no reset after the abort, fetches a served page.
    QCOMPARE(fetcher.get(pageUrl(phone)).page, QStringLiteral("again"));
}

void TestPageFetcher::decodeBody_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");
    // Without a charset, 0xE9 becomes é and 0x80 becomes €, so 0x80 is not taken as a Latin-1
    // control character.
    QTest::newRow("no charset: one character per byte")
        << QByteArray("Jos\xe9 \x80") << QByteArray("text/xml") << QStringLiteral("José €");
    QTest::newRow("utf-8 declared")
        << QByteArray("Jos\xc3\xa9") << QByteArray("text/xml; charset=UTF-8")
        << QStringLiteral("José");
    // The charset value is found even when it is quoted, in lower case and followed by another
    // parameter.
    QTest::newRow("quoted utf-8") << QByteArray("Jos\xc3\xa9")
                                  << QByteArray("text/xml; charset=\"utf-8\"; x=y")
                                  << QStringLiteral("José");
    QTest::newRow("latin-1 declared")
        << QByteArray("Jos\xe9") << QByteArray("text/xml; charset=iso-8859-1")
        << QStringLiteral("José");
}

void TestPageFetcher::decodeBody() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    // decodeBody is static, so the charset rules are checked here without any network traffic.
    QCOMPARE(PageFetcher::decodeBody(body, contentType), text);
}

// The phone's status page behind its admin login, basic and digest: the right login gets the
// page (also on the next request), a wrong or missing one a clear error, and a changed
// password is used at once.
void TestPageFetcher::adminLogin_data() {
    // The login kind is stored as an int and cast back to FakePhone::Login in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    // Four rows for each of the two login schemes, eight in all.
    for (const auto kind : {FakePhone::Login::Basic, FakePhone::Login::Digest}) {
        const char* name = kind == FakePhone::Login::Basic ? "basic" : "digest";
        QTest::addRow("%s, right", name) << int(kind) << "admin"
                                         << "geheim" << QString();
        QTest::addRow("%s, wrong password", name)
            << int(kind) << "admin"
            << "fout"
            << "HTTP/1.1 401 Unauthorized: wrong user name or password for the phone";
        QTest::addRow("%s, wrong user", name)
            << int(kind) << "beheer"
            << "geheim"
            << "HTTP/1.1 401 Unauthorized: wrong user name or password for the phone";
        // Empty credentials get the same message as a request with no credentials at all, the 401
        // row of errorStatuses.
        QTest::addRow("%s, none", name)
            << int(kind) << ""
            << ""
            << "HTTP/1.1 401 Unauthorized: the phone asks for a user name and password";
    }
}

void TestPageFetcher::adminLogin() {
    QFETCH(int, kind);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, error);
    FakePhone phone;
    QVERIFY(phone.start());
    // The phone accepts only admin with geheim, under the scheme of this row.
    phone.requireLogin(static_cast<FakePhone::Login>(kind), "admin", "geheim");
    phone.setPages({"<page>1</page>", "<page>2</page>"});
    PageFetcher fetcher;
    // Bounds each attempt at 10 s, so a login exchange that hangs still fails.
    fetcher.setTimeoutMs(10000);
    fetcher.setCredentials(user, password);
    const QUrl url(QStringLiteral("http://") + phone.address() +
                   QStringLiteral("/admin/spacfg.xml"));
    PageFetcher::Result result = fetcher.get(url);
    // An empty expected error means ok is true and loginRefused false; any error means the
    // reverse.
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    QCOMPARE(result.loginRefused, !error.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(result.page, QStringLiteral("<page>1</page>"));
        // The next request gets the second page with the same credentials, so the login keeps
        // working after the first success.
        QCOMPARE(fetcher.get(url).page, QStringLiteral("<page>2</page>"));
        // A changed password is offered, and refused, at once.
        fetcher.setCredentials(user, QStringLiteral("anders"));
        // "anders" is wrong for this phone, so this get must report a refused login.
        result = fetcher.get(url);
        QVERIFY(result.loginRefused);
    } else {
        // Asked once more at most: a refused login is not tried again and again.
        QVERIFY(phone.requestCount() <= 2);
        // A refusal does not stick: once the right credentials are set, the next get succeeds.
        fetcher.setCredentials(QStringLiteral("admin"), QStringLiteral("geheim"));
        QVERIFY(fetcher.get(url).ok);
    }
}

QTEST_MAIN(TestPageFetcher)
#include "test_page_fetcher.moc"
