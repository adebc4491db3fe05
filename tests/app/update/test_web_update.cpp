// The web-update component against a real HTTP server on 127.0.0.1: good releases in every
// archive format are installed and ask for a restart; every bad input ends with its error code
// and leaves the installed program byte for byte as it was.

#include "cab_writer.h"
#include "update_fixture.h"

#include "app/update/pending_restart.h"
#include "app/update/update_codes.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTest>

namespace {
// Everything one DoUpdate call reported: statuses, errors and texts are parallel lists with one
// entry for each OnStatus call, so index i in each belongs to the same call. result starts as
// Failed.
struct Run {
    QList<int> statuses;
    QList<int> errors;
    QStringList texts;
    bool closeAsked = false;
    TWebUpdate::RunResult result = TWebUpdate::RunResult::Failed;
};

// Hooks the callbacks into run, hands params to the updater as the restart arguments through
// OnSetAppParams, and records whether it asked the application to close; then it runs DoUpdate and
// returns what was seen.
Run runUpdate(TWebUpdate& update, const QString& params = QString()) {
    Run run;
    update.OnStatus = [&run](TWebUpdate*, const QString& text, int status, int error) {
        run.statuses.append(status);
        run.errors.append(error);
        run.texts.append(text);
    };
    update.OnSetAppParams = [params](TWebUpdate*, QString& p) { p = params; };
    update.OnAppDoClose = [&run](TWebUpdate*) { run.closeAsked = true; };
    run.result = update.DoUpdate();
    return run;
}
} // namespace

class TestWebUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function, so a restart request left by an earlier install cannot make
    // a later pendingRestart check pass or fail.
    void init() { clearPendingRestart(); }

    void installsGoodRelease_data();
    void installsGoodRelease();
    void installsOverHttps();
    void noNewerVersion();
    void refusesBadInput_data();
    void refusesBadInput();
    void cancelDuringDownload();
    void packagedInstallationIsLeftAlone();
    void failureInTheMiddleRollsBack();
    void cabCanBeSwitchedOff();
};

// Each archive format once, plus a tar.xz release reached through five redirects; five are
// followed here, while six fail in refusesBadInput.
void TestWebUpdate::installsGoodRelease_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("redirects");
    QTest::newRow("tar.xz") << QStringLiteral(".tar.xz") << 0;
    QTest::newRow("tar.gz") << QStringLiteral(".tar.gz") << 0;
    QTest::newRow("zip") << QStringLiteral(".zip") << 0;
    QTest::newRow("cab") << QStringLiteral(".cab") << 0;
    QTest::newRow("five redirects") << QStringLiteral(".tar.xz") << 5;
}

void TestWebUpdate::installsGoodRelease() {
    QFETCH(QString, format);
    QFETCH(int, redirects);
    UpdateFixture fx;
    QVERIFY(fx.start());
    const QList<ArchiveItem> files = UpdateFixture::newFiles();
    // CAB releases are written by storedCabinet from name and data pairs and described through
    // publishRaw, with listed() giving the sizes and hashes; version 1.0.1 is newer than the
    // configured 1.0.0.0.
    if (format == u".cab") {
        QList<QPair<QString, QByteArray>> cabFiles;
        for (const ArchiveItem& f : files)
            cabFiles.append({f.name, f.data});
        fx.publishRaw(storedCabinet(cabFiles), UpdateFixture::listed(files),
                      QStringLiteral("1.0.1"), {}, QStringLiteral("vorbel-1.0.1.cab"));
    } else {
        fx.publish(QStringLiteral("1.0.1"), files, format);
    }
    TWebUpdate update;
    fx.configure(update);
    // A chain of redirects ending at the description.
    for (int i = 0; i < redirects; ++i) {
        UpdateServer::Route hop;
        hop.mode = UpdateServer::Route::Mode::Redirect;
        hop.location = i + 1 < redirects ? "/hop" + QByteArray::number(i + 1) + "/vorbel.INF"
                                         : QByteArray("/updates/vorbel/vorbel.INF");
        fx.server.route(QStringLiteral("/hop%1/vorbel.INF").arg(i), hop);
    }
    // Only with redirects does the run start at hop0; otherwise the URL from configure points
    // straight at the description.
    if (redirects > 0)
        update.URL = QStringLiteral("http://%1/hop0/vorbel.INF").arg(fx.server.host());

    const Run run = runUpdate(update, QStringLiteral("test"));
    QCOMPARE(run.result, TWebUpdate::RunResult::Installed);
    // On success every status callback carries error 0, not only the last.
    QCOMPARE(run.errors, QList<int>(run.errors.size(), 0));
    // Status 4 is absent here: noNewerVersion shows a run ending there, and an install goes from 3
    // straight to 5.
    QCOMPARE(run.statuses, (QList<int>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    QVERIFY(run.closeAsked);
    QCOMPARE(fx.server.lastUserAgent(), QByteArray("TWebUpdate"));

    QMap<QString, QByteArray> expected;
    for (const ArchiveItem& f : files)
        expected.insert(f.name, f.data);
    // snapshot leaves out the log and the previous version, so equality means both old files were
    // replaced, plugins/extra.txt was added and nothing else is left.
    QCOMPARE(fx.snapshot(), expected);
    if (format != u".cab") // CAB keeps no Unix permissions
        QVERIFY(QFileInfo(QDir(fx.programDir).filePath(QStringLiteral("vorbel"))).isExecutable());
    // The previous version is kept, the staging folder is gone.
    const QString previous = QDir(fx.programDir).filePath(TWebUpdate::backupFolderName());
    QCOMPARE(UpdateFixture::readFile(previous + QStringLiteral("/vorbel")),
             fx.installed.value(QStringLiteral("vorbel")));
    QVERIFY(!QDir(QDir(fx.programDir).filePath(TWebUpdate::stagingFolderName())).exists());

    // The restart request names the installed program and carries the "test" argument given
    // through OnSetAppParams.
    const std::optional<RestartRequest> restart = pendingRestart();
    QVERIFY(restart);
    QCOMPARE(restart->program, QDir(fx.programDir).filePath(QStringLiteral("vorbel")));
    QCOMPARE(restart->arguments, QStringList{QStringLiteral("test")});
}

void TestWebUpdate::installsOverHttps() {
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    // A certificate for 127.0.0.1 that this process trusts.
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.setStandardOutputFile(QProcess::nullDevice());
    openssl.setStandardErrorFile(QProcess::nullDevice());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   keyFile, QStringLiteral("-out"), certFile, QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // The certificate counts as made only if openssl exited normally with code 0 within a minute;
    // otherwise the test is skipped rather than failed.
    const bool made = openssl.waitForFinished(60'000) &&
                      openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    if (!made)
        QSKIP("openssl cannot make a test certificate");
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile);
    QCOMPARE(certs.size(), 1);
    const QSslKey key(UpdateFixture::readFile(keyFile), QSsl::Rsa);
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.addCaCertificate(certs.constFirst());
    // setDefaultConfiguration changes the default for the rest of this test process, so any later
    // TLS connection also trusts this certificate.
    QSslConfiguration::setDefaultConfiguration(trusted);

    UpdateFixture fx;
    // startTls takes the place of fx.start(): the server speaks TLS with this certificate and key.
    QVERIFY(fx.server.startTls(certs.constFirst(), key));
    fx.publish(QStringLiteral("1.1"));
    TWebUpdate update;
    fx.configure(update);
    update.URL = QStringLiteral("https://%1/updates/vorbel/vorbel.INF").arg(fx.server.host());
    const Run run = runUpdate(update);
    // On failure the texts of every status callback are shown.
    QVERIFY2(run.result == TWebUpdate::RunResult::Installed, qPrintable(run.texts.join(u'\n')));
    QCOMPARE(fx.snapshot().value(QStringLiteral("vorbel")), UpdateFixture::newFiles().at(0).data);
}

void TestWebUpdate::noNewerVersion() {
    UpdateFixture fx;
    QVERIFY(fx.start());
    fx.publish(QStringLiteral("1.0")); // the same as the running 1.0.0.0
    TWebUpdate update;
    fx.configure(update);
    const auto before = fx.snapshot();
    const Run run = runUpdate(update);
    QCOMPARE(run.result, TWebUpdate::RunResult::NoUpdate);
    QCOMPARE(run.statuses, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(fx.snapshot(), before);
    QVERIFY(!pendingRestart());
    // The archive was never asked for.
    QCOMPARE(fx.server.requests().size(), 2);
}

// Each row names a fault that refusesBadInput sets up, the status of the last callback and the
// error it must carry. The status shows how far the run got: a missing signature fails while still
// Connecting, a wrong one only after DescriptionRead.
void TestWebUpdate::refusesBadInput_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("error");
    using namespace UpdateError;
    using namespace UpdateStatus;
    QTest::newRow("bad signature")
        << "bad signature" << int(DescriptionRead) << int(SignatureInvalid);
    QTest::newRow("signature of another key")
        << "other key" << int(DescriptionRead) << int(SignatureInvalid);
    QTest::newRow("no signature") << "no signature" << int(Connecting) << int(SignatureInvalid);
    QTest::newRow("no trusted key") << "no trusted key" << int(Connecting) << int(NoTrustedKey);
    // A properly signed description for 0.9 passes verification but is refused as older, so a
    // signed old release served again cannot be installed.
    QTest::newRow("older signed description replayed")
        << "older" << int(DescriptionVerified) << int(OlderVersion);
    QTest::newRow("test channel description as normal")
        << "other name" << int(DescriptionRead) << int(WrongProgram);
    QTest::newRow("signed but malformed description")
        << "malformed" << int(DescriptionRead) << int(DescriptionInvalid);
    // 64 KiB is 65536 bytes; the fault serves a description of about 71680.
    QTest::newRow("description above 64 KiB")
        << "huge description" << int(Connecting) << int(DescriptionTooLarge);
    QTest::newRow("404") << "404" << int(Connecting) << int(HttpStatus);
    QTest::newRow("stalled description") << "stall" << int(Connecting) << int(Timeout);
    QTest::newRow("archive stalls halfway") << "archive stall" << int(Downloading) << int(Timeout);
    QTest::newRow("redirect loop") << "redirect loop" << int(Connecting) << int(TooManyRedirects);
    QTest::newRow("six redirects") << "six redirects" << int(Connecting) << int(TooManyRedirects);
    QTest::newRow("truncated download") << "truncated" << int(Downloading) << int(Network);
    QTest::newRow("tampered archive")
        << "tampered archive" << int(Verifying) << int(ArchiveMismatch);
    QTest::newRow("archive above its limit")
        << "archive limit" << int(Downloading) << int(ArchiveTooLarge);
    // The archive hash in the description matches the bytes served, so the change is caught only
    // by the per-file hash after unpacking.
    QTest::newRow("tampered file, archive hash right")
        << "tampered file" << int(Unpacking) << int(FileMismatch);
    QTest::newRow("file missing from archive")
        << "missing file" << int(Unpacking) << int(FileMismatch);
    QTest::newRow("unlisted file in archive")
        << "unlisted file" << int(Unpacking) << int(FileMismatch);
    QTest::newRow("zip-slip entry") << "dotdot" << int(Unpacking) << int(UnsafeEntry);
    QTest::newRow("zip-slip entry in a zip") << "dotdot zip" << int(Unpacking) << int(UnsafeEntry);
    QTest::newRow("absolute entry") << "absolute" << int(Unpacking) << int(UnsafeEntry);
    QTest::newRow("symlink escape") << "symlink" << int(Unpacking) << int(UnsafeEntry);
    QTest::newRow("hard link") << "hardlink" << int(Unpacking) << int(UnsafeEntry);
    QTest::newRow("device file") << "device" << int(Unpacking) << int(UnsafeEntry);
    QTest::newRow("bomb: unpacked bytes") << "bomb bytes" << int(Unpacking) << int(UnpackLimit);
    QTest::newRow("bomb: entries") << "bomb entries" << int(Unpacking) << int(UnpackLimit);
    QTest::newRow("not an archive") << "garbage" << int(Unpacking) << int(ArchiveUnreadable);
}

void TestWebUpdate::refusesBadInput() {
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(int, error);
    UpdateFixture fx;
    QVERIFY(fx.start());
    TWebUpdate update;
    fx.configure(update);
    using Mode = UpdateServer::Route::Mode;
    const QString inf = QStringLiteral("/updates/vorbel/vorbel.INF");
    const QList<ArchiveItem> good = UpdateFixture::newFiles();
    // Routes path to a server mode with a body, for faults where the server must stall or break
    // off.
    const auto withMode = [&](const QString& path, Mode mode, const QByteArray& body) {
        UpdateServer::Route r;
        r.mode = mode;
        r.body = body;
        fx.server.route(path, r);
    };
    // Serves the good files plus one extra item while the description lists only the good files,
    // as version 2.0 named vorbel-2.0 plus suffix, so only the extra item can be refused.
    const auto hostile = [&](ArchiveItem item, const QString& suffix = QStringLiteral(".tar")) {
        QList<ArchiveItem> items = good;
        items.append(item);
        fx.publishRaw(fx.archiveBytes(items, suffix), UpdateFixture::listed(good),
                      QStringLiteral("2.0"), {}, QStringLiteral("vorbel-2.0") + suffix);
    };

    if (fault == u"bad signature") {
        fx.publish(QStringLiteral("2.0"));
        // publish writes to "release-" + version + suffix + name, here release-2.0.tar.xzvorbel.
        QByteArray sig = UpdateFixture::readFile(
            fx.root.filePath(QStringLiteral("release-2.0.tar.xzvorbel/vorbel.INF.sig")));
        // Toggling the first byte between '0' and '1' changes it whatever it was.
        sig[0] = sig[0] == '0' ? '1' : '0';
        fx.server.serve(inf + QStringLiteral(".sig"), sig);
    } else if (fault == u"other key") {
        fx.publish(QStringLiteral("2.0"));
        const QByteArray text = UpdateFixture::readFile(
            fx.root.filePath(QStringLiteral("release-2.0.tar.xzvorbel/vorbel.INF")));
        // The same description text, signed with a new key pair that is not in TrustedKeys.
        fx.publishDescription(text, makeUpdateKeyPair().secretKey);
    } else if (fault == u"no signature") {
        fx.publish(QStringLiteral("2.0"));
        // The description is there but its signature answers 404.
        UpdateServer::Route r;
        r.mode = Mode::Status;
        r.status = 404;
        fx.server.route(inf + QStringLiteral(".sig"), r);
    } else if (fault == u"no trusted key") {
        fx.publish(QStringLiteral("2.0"));
        // With no trusted keys nothing can verify, and the run ends while still Connecting with
        // NoTrustedKey.
        update.TrustedKeys.clear();
    } else if (fault == u"older") {
        fx.publish(QStringLiteral("0.9"));
    } else if (fault == u"other name") {
        // Published under the name xvorbel but served at vorbel.INF, as publish does for any other
        // name, so the name check must refuse it.
        fx.publish(QStringLiteral("2.0"), good, QStringLiteral(".tar.xz"),
                   QStringLiteral("xvorbel"));
    } else if (fault == u"malformed") {
        // Signed with the fixture key, but it names no archive or files.
        fx.publishDescription("WebUpdate 1\nname vorbel\nversion 2.0\n");
    } else if (fault == u"huge description") {
        fx.publishDescription("WebUpdate 1\n" + QByteArray(70 * 1024, '#'));
    } else if (fault == u"404") {
        // nothing published
    } else if (fault == u"stall") {
        // A stall limit of 1000 ms keeps this case to about a second.
        update.Limits.stallMs = 1000;
        withMode(inf, Mode::Stall, {});
    } else if (fault == u"archive stall") {
        update.Limits.stallMs = 1000;
        const ReleaseFiles r = fx.publish(QStringLiteral("2.0"));
        // The archive route is replaced by one that stops sending after half its bytes without
        // closing.
        withMode(QStringLiteral("/updates/vorbel/") + QFileInfo(r.archive).fileName(),
                 Mode::StallAfterHalf, UpdateFixture::readFile(r.archive));
    } else if (fault == u"redirect loop") {
        // The description redirects to itself, so the chain never ends.
        UpdateServer::Route r;
        r.mode = Mode::Redirect;
        r.location = inf.toLatin1();
        fx.server.route(inf, r);
    } else if (fault == u"six redirects") {
        fx.publish(QStringLiteral("2.0"));
        for (int i = 0; i < 6; ++i) {
            UpdateServer::Route hop;
            hop.mode = Mode::Redirect;
            // Hops 0 to 4 point to the next hop and hop 5 to the description: six redirects, one
            // more than installsGoodRelease follows.
            hop.location =
                i < 5 ? "/hop" + QByteArray::number(i + 1) + "/vorbel.INF" : inf.toLatin1();
            fx.server.route(QStringLiteral("/hop%1/vorbel.INF").arg(i), hop);
        }
        update.URL = QStringLiteral("http://%1/hop0/vorbel.INF").arg(fx.server.host());
    } else if (fault == u"truncated") {
        const ReleaseFiles r = fx.publish(QStringLiteral("2.0"));
        // The connection breaks off after half the archive, a network error rather than a timeout.
        withMode(QStringLiteral("/updates/vorbel/") + QFileInfo(r.archive).fileName(),
                 Mode::BreakOffAtHalf, UpdateFixture::readFile(r.archive));
    } else if (fault == u"tampered archive") {
        const ReleaseFiles r = fx.publish(QStringLiteral("2.0"));
        QByteArray bytes = UpdateFixture::readFile(r.archive);
        // XOR with 0x40 always changes the middle byte and keeps the size, so only the archive
        // hash can notice.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x40);
        fx.server.serve(QStringLiteral("/updates/vorbel/") + QFileInfo(r.archive).fileName(),
                        bytes);
    } else if (fault == u"archive limit") {
        fx.publish(QStringLiteral("2.0"));
        // With a 64-byte limit the published archive is too large, and the run fails while
        // Downloading.
        update.Limits.maxArchiveBytes = 64;
    } else if (fault == u"tampered file") {
        QList<ArchiveItem> evil = good;
        // The archive carries other bytes for vorbel while the listing keeps the good hash;
        // publishRaw hashes the served archive itself, so that hash still matches.
        evil[0].data = "#!/bin/sh\nrm -rf ~\n";
        fx.publishRaw(fx.archiveBytes(evil), UpdateFixture::listed(good));
    } else if (fault == u"missing file") {
        // good.mid(0, 2) keeps vorbel and data/readme.txt and leaves out plugins/extra.txt, which
        // is still listed.
        fx.publishRaw(fx.archiveBytes(good.mid(0, 2)), UpdateFixture::listed(good));
    } else if (fault == u"unlisted file") {
        hostile({QStringLiteral("data/extra.so"), "surprise"});
    } else if (fault == u"dotdot") {
        hostile({QStringLiteral("data/../../escaped.txt"), "out"});
    } else if (fault == u"dotdot zip") {
        hostile({QStringLiteral("../escaped.txt"), "out"}, QStringLiteral(".zip"));
    } else if (fault == u"absolute") {
        // An absolute path inside the test root, which the last check of this test looks at.
        hostile({fx.root.filePath(QStringLiteral("escaped.txt")), "out"});
    } else if (fault == u"symlink") {
        // A symlink under data that points at the test root, outside the program folder.
        ArchiveItem link{
            QStringLiteral("data/outside"), {}, ArchiveItem::Kind::Symlink, fx.root.path()};
        hostile(link);
    } else if (fault == u"hardlink") {
        ArchiveItem link{QStringLiteral("data/passwd"),
                         {},
                         ArchiveItem::Kind::Hardlink,
                         QStringLiteral("/etc/passwd")};
        hostile(link);
    } else if (fault == u"device") {
        hostile({QStringLiteral("data/null"), {}, ArchiveItem::Kind::CharDevice});
    } else if (fault == u"bomb bytes") {
        // 1 << 20 is 1 MiB, and the single listed file holds 2 << 20, 2 MiB, of zero bytes; the
        // listing matches, so only the unpack limit can stop it.
        update.Limits.maxUnpackedBytes = 1 << 20;
        const QList<ArchiveItem> bomb{{QStringLiteral("vorbel"), QByteArray(2 << 20, '\0')}};
        fx.publishRaw(fx.archiveBytes(bomb, QStringLiteral(".tar.gz")), UpdateFixture::listed(bomb),
                      QStringLiteral("2.0"), {}, QStringLiteral("vorbel-2.0.tar.gz"));
    } else if (fault == u"bomb entries") {
        // Five listed entries against a limit of three.
        update.Limits.maxEntries = 3;
        QList<ArchiveItem> many;
        for (int i = 0; i < 5; ++i)
            many.append({QStringLiteral("data/f%1").arg(i), "x"});
        fx.publishRaw(fx.archiveBytes(many), UpdateFixture::listed(many));
    } else if (fault == u"garbage") {
        // 4096 'g' bytes under the default name vorbel-2.0.tar; their size and hash match the
        // description, so only reading the archive can fail.
        fx.publishRaw(QByteArray(4096, 'g'), UpdateFixture::listed(good));
    } else {
        QFAIL("unknown fault");
    }

    // For every fault the run fails, the last callback carries the row's status and error with a
    // text, no close or restart is requested, the folder is unchanged and neither a staging folder
    // nor escaped.txt remains.
    const auto before = fx.snapshot();
    const Run run = runUpdate(update);
    QCOMPARE(run.result, TWebUpdate::RunResult::Failed);
    QVERIFY(!run.statuses.isEmpty());
    QCOMPARE(run.errors.constLast(), error);
    QCOMPARE(run.statuses.constLast(), status);
    QVERIFY2(!run.texts.constLast().isEmpty(), "an error needs its text");
    QVERIFY(!run.closeAsked);
    QVERIFY(!pendingRestart());
    QCOMPARE(fx.snapshot(), before);
    QVERIFY(!QDir(QDir(fx.programDir).filePath(TWebUpdate::stagingFolderName())).exists());
    QVERIFY(!QFile::exists(fx.root.filePath(QStringLiteral("escaped.txt"))));
}

// The archive stalls after half its bytes so the download stays open; the first progress report
// with bytes sets cancel, the updater reads it through OnProgressCancel, and the run stops as
// Cancelled while Downloading, leaving the folder as it was.
void TestWebUpdate::cancelDuringDownload() {
    UpdateFixture fx;
    QVERIFY(fx.start());
    const ReleaseFiles r = fx.publish(QStringLiteral("2.0"));
    UpdateServer::Route stall;
    stall.mode = UpdateServer::Route::Mode::StallAfterHalf;
    stall.body = UpdateFixture::readFile(r.archive);
    fx.server.route(QStringLiteral("/updates/vorbel/") + QFileInfo(r.archive).fileName(), stall);
    TWebUpdate update;
    fx.configure(update);
    bool cancel = false;
    update.OnFileProgress = [&cancel](TWebUpdate*, const QString&, qint64 pos, qint64) {
        if (pos > 0)
            cancel = true; // the user presses Cancel once bytes arrive
    };
    update.OnProgressCancel = [&cancel](TWebUpdate*, bool& c) { c = cancel; };
    const auto before = fx.snapshot();
    const Run run = runUpdate(update);
    QCOMPARE(run.result, TWebUpdate::RunResult::Cancelled);
    QCOMPARE(run.statuses.constLast(), int(UpdateStatus::Downloading));
    QCOMPARE(fx.snapshot(), before);
    QVERIFY(!QDir(QDir(fx.programDir).filePath(TWebUpdate::stagingFolderName())).exists());
}

// With the whole program folder frozen, the updater must refuse with FolderNotWritable and a text
// that mentions the package manager, before fetching the archive.
void TestWebUpdate::packagedInstallationIsLeftAlone() {
    UpdateFixture fx;
    QVERIFY(fx.start());
    fx.publish(QStringLiteral("2.0"));
    TWebUpdate update;
    fx.configure(update);
    const auto before = fx.snapshot();
    FrozenFolder frozen(fx.programDir);
    if (!frozen.frozen())
        QSKIP("cannot make a folder unwritable here (chattr +i)");
    const Run run = runUpdate(update);
    QCOMPARE(run.result, TWebUpdate::RunResult::Failed);
    QCOMPARE(run.errors.constLast(), int(UpdateError::FolderNotWritable));
    QVERIFY(run.texts.constLast().contains(QStringLiteral("package manager")));
    QCOMPARE(fx.snapshot(), before);
    // The archive was never fetched.
    QVERIFY(!fx.server.requests().constLast().endsWith(QStringLiteral(".tar.xz")));
}

// With data frozen the install fails partway; the run ends at Installing with InstallFailed and a
// text saying the files were restored, the folder matches version one again, plugins, a folder new
// in version 2, is gone, and no restart is pending.
void TestWebUpdate::failureInTheMiddleRollsBack() {
    UpdateFixture fx;
    QVERIFY(fx.start());
    fx.publish(QStringLiteral("2.0"));
    TWebUpdate update;
    fx.configure(update);
    const auto before = fx.snapshot();
    // "vorbel" is replaced first; the frozen data folder refuses "data/readme.txt" next.
    FrozenFolder frozen(QDir(fx.programDir).filePath(QStringLiteral("data")));
    if (!frozen.frozen())
        QSKIP("cannot make a folder unwritable here (chattr +i)");
    const Run run = runUpdate(update);
    QCOMPARE(run.result, TWebUpdate::RunResult::Failed);
    QCOMPARE(run.statuses.constLast(), int(UpdateStatus::Installing));
    QCOMPARE(run.errors.constLast(), int(UpdateError::InstallFailed));
    QVERIFY2(run.texts.constLast().contains(QStringLiteral("restored")),
             qPrintable(run.texts.constLast()));
    QCOMPARE(fx.snapshot(), before);
    QVERIFY(!QDir(QDir(fx.programDir).filePath(QStringLiteral("plugins"))).exists());
    QVERIFY(!pendingRestart());
}

// The same valid CAB release as in installsGoodRelease, but with CABUnpack off the archive counts
// as unreadable and the folder must stay unchanged.
void TestWebUpdate::cabCanBeSwitchedOff() {
    UpdateFixture fx;
    QVERIFY(fx.start());
    const QList<ArchiveItem> files = UpdateFixture::newFiles();
    QList<QPair<QString, QByteArray>> cabFiles;
    for (const ArchiveItem& f : files)
        cabFiles.append({f.name, f.data});
    fx.publishRaw(storedCabinet(cabFiles), UpdateFixture::listed(files), QStringLiteral("2.0"), {},
                  QStringLiteral("vorbel-2.0.cab"));
    TWebUpdate update;
    fx.configure(update);
    update.CABUnpack = false;
    const auto before = fx.snapshot();
    const Run run = runUpdate(update);
    QCOMPARE(run.errors.constLast(), int(UpdateError::ArchiveUnreadable));
    QCOMPARE(fx.snapshot(), before);
}

QTEST_GUILESS_MAIN(TestWebUpdate)
#include "test_web_update.moc"
