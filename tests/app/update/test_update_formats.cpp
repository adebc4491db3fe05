// The update description reader, the archive entry check and the signature check: tables of
// good and hostile inputs.

#include "update_fixture.h"

#include "app/update/archive_unpacker.h"
#include "app/update/update_address.h"
#include "app/update/update_codes.h"

#include <QTest>

namespace {
const QByteArray H = QByteArray(64, 'a');

// A description that parses cleanly: a header line, single keys, one archive line and two file
// lines. Each of these lines gives a size, a hash and a name. The last name contains a space, so
// the name is the rest of the line.
QByteArray goodDescription() {
    return "WebUpdate 1\nname vorbel\nversion 1.2.3.4\ndate 12/12/2026\narchive 10 " + H +
           " vorbel-1.2.3.4.tar.xz\nfile 5 " + H + " vorbel\nfile 0 " + H + " docs/read me.txt\n";
}
} // namespace

class TestUpdateFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsDescription();
    void writtenDescriptionReadsBack();
    void refusesDescription_data();
    void refusesDescription();
    void entryCheck_data();
    void entryCheck();
    void signature();
    void updateAddress_data();
    void updateAddress();
};

void TestUpdateFormats::readsDescription() {
    QString error;
    // The same text with CRLF line ends must parse to the same fields.
    QByteArray crlf = goodDescription();
    crlf.replace("\n", "\r\n");
    for (const QByteArray& text : {goodDescription(), crlf}) {
        const auto d = UpdateDescription::parse(text, "WebUpdate", &error);
        QVERIFY2(d, qPrintable(error));
        QCOMPARE(d->name, QStringLiteral("vorbel"));
        QCOMPARE(d->version, QVersionNumber({1, 2, 3, 4}));
        QCOMPARE(d->date, QStringLiteral("12/12/2026"));
        QCOMPARE(d->archiveName, QStringLiteral("vorbel-1.2.3.4.tar.xz"));
        QCOMPARE(d->archiveSize, 10);
        QCOMPARE(d->files.size(), 2);
        QCOMPARE(d->files.at(1).name, QStringLiteral("docs/read me.txt"));
        QCOMPARE(d->files.at(0).sha256, QByteArray::fromHex(H));
    }
}

void TestUpdateFormats::writtenDescriptionReadsBack() {
    const auto d = UpdateDescription::parse(goodDescription(), "WebUpdate", nullptr);
    QVERIFY(d);
    // Writing must give back the very bytes that were read, including key order and LF line ends.
    QCOMPARE(d->write("WebUpdate"), goodDescription());
}

void TestUpdateFormats::refusesDescription_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray g = goodDescription();
    // QByteArray::replace changes its object, so each row works on a copy and g stays whole for
    // the rows after it.
    auto replaced = [&g](const QByteArray& from, const QByteArray& to) {
        return QByteArray(g).replace(from, to);
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other signature word") << replaced("WebUpdate 1", "WebUpdates 1");
    QTest::newRow("future format") << replaced("WebUpdate 1", "WebUpdate 2");
    QTest::newRow("unknown key") << g + "execute rm\n";
    QTest::newRow("key twice") << g + "version 9.9\n";
    QTest::newRow("no version") << replaced("version 1.2.3.4\n", "");
    QTest::newRow("version with suffix") << replaced("1.2.3.4\n", "1.2.3.4-beta\n");
    QTest::newRow("five part version") << replaced("1.2.3.4\n", "1.2.3.4.5\n");
    QTest::newRow("bad date") << replaced("12/12/2026", "2026-12-12");
    // Cutting at the first "file " keeps the header and the archive line but drops both file
    // lines.
    QTest::newRow("no files") << g.left(g.indexOf("file "));
    QTest::newRow("negative size") << replaced("file 5 ", "file -5 ");
    QTest::newRow("short hash") << replaced("file 5 " + H, "file 5 " + H.left(62));
    QTest::newRow("dotdot file") << replaced(" vorbel\n", " ../vorbel\n");
    QTest::newRow("absolute file") << replaced(" vorbel\n", " /usr/bin/vorbel\n");
    QTest::newRow("backslash file") << replaced(" vorbel\n", " ..\\vorbel\n");
    QTest::newRow("empty segment") << replaced(" vorbel\n", " a//vorbel\n");
    // Both file lines then name "vorbel".
    QTest::newRow("file twice") << replaced("docs/read me.txt", "vorbel");
    QTest::newRow("file inside a file") << replaced("docs/read me.txt", "vorbel/x");
    QTest::newRow("archive in a folder") << replaced(" vorbel-1.2.3.4.tar.xz", " ../vorbel.tar.xz");
    QTest::newRow("name with a slash") << replaced("name vorbel", "name a/vorbel");
    // The length 8 is passed so the NUL byte is kept. Built from a plain char pointer, the array
    // would stop at the NUL.
    QTest::newRow("NUL byte") << replaced("vorbel\n", QByteArray("vor\0bel\n", 8));
    // The literal is split so that "\x01" is not followed by the hex digit 'b', which would
    // otherwise be read as part of the same escape.
    QTest::newRow("control character") << replaced(" vorbel\n", " vor\x01"
                                                                "bel\n");
}

void TestUpdateFormats::refusesDescription() {
    QFETCH(QByteArray, text);
    QString error;
    QVERIFY(!UpdateDescription::parse(text, "WebUpdate", &error));
    QVERIFY(!error.isEmpty());
}

void TestUpdateFormats::entryCheck_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("kind");
    // An empty path in this column means the entry must be refused as unsafe.
    QTest::addColumn<QString>("path"); // empty: refused
    const int file = int(EntryKind::File);
    QTest::newRow("plain") << "vorbel" << file << "vorbel";
    QTest::newRow("dot slash") << "./data/a.txt" << file << "data/a.txt";
    // The leading "./" and the trailing slash are both removed from a folder name.
    QTest::newRow("folder with slash") << "./data/" << int(EntryKind::Directory) << "data";
    QTest::newRow("dotdot") << "data/../../x" << file << "";
    QTest::newRow("leading dotdot") << "../x" << file << "";
    QTest::newRow("absolute") << "/etc/passwd" << file << "";
    QTest::newRow("backslash dotdot") << "..\\x" << file << "";
    QTest::newRow("empty") << "" << file << "";
    QTest::newRow("dot only") << "." << int(EntryKind::Directory) << "";
    QTest::newRow("symlink") << "data/link" << int(EntryKind::Symlink) << "";
    QTest::newRow("hard link") << "data/link" << int(EntryKind::Hardlink) << "";
    QTest::newRow("device") << "data/null" << int(EntryKind::Other) << "";
}

void TestUpdateFormats::entryCheck() {
    QFETCH(QString, raw);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QString checked;
    const UnpackOutcome outcome = checkArchiveEntry(raw, EntryKind(kind), &checked);
    if (path.isEmpty()) {
        QCOMPARE(outcome.error, int(UpdateError::UnsafeEntry));
    } else {
        QVERIFY2(outcome.ok(), qPrintable(outcome.text));
        QCOMPARE(checked, path);
    }
}

void TestUpdateFormats::signature() {
    const UpdateKeyPair ours = makeUpdateKeyPair();
    const UpdateKeyPair theirs = makeUpdateKeyPair();
    const QByteArray text = goodDescription();
    const QByteArray sig = parseSignatureFile(signUpdateDescription(text, ours.secretKey));
    QCOMPARE(sig.size(), 64);
    // The signature passes if any key in the list matches, so the position of our key in the list
    // does not matter.
    QVERIFY(verifyUpdateSignature(text, sig, {theirs.publicKey, ours.publicKey}));
    QVERIFY(!verifyUpdateSignature(text, sig, {theirs.publicKey}));
    QVERIFY(!verifyUpdateSignature(text, sig, {}));
    // One extra byte in the text is enough to make the signature fail.
    QVERIFY(!verifyUpdateSignature(text + " ", sig, {ours.publicKey}));
    QVERIFY(parseSignatureFile("zz").isEmpty());

    QList<UpdatePublicKey> keys;
    // Keys are hex, separated by ';', and come back in the order they were given.
    QVERIFY(parseUpdateKeys(ours.publicKey.toHex() + ";" + theirs.publicKey.toHex(), &keys));
    QCOMPARE(keys, (QList<UpdatePublicKey>{ours.publicKey, theirs.publicKey}));
    QVERIFY(!parseUpdateKeys("abcd", &keys));
    // The suite's own keys are never the ones a build trusts.
    QVERIFY(!compiledInUpdateKeys().contains(ours.publicKey));
}

void TestUpdateFormats::updateAddress_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain") << QStringList() << "upd.example:8080"
                           << "http://upd.example:8080/updates/vorbel/vorbel.INF";
    QTest::newRow("moi first") << QStringList{"moi"} << "h"
                               << "http://h/updates/vorbel/xvorbel.INF";
    QTest::newRow("moi second") << QStringList{"test", "moi"} << "h"
                                << "http://h/updates/vorbel/xvorbel.INF";
    // "moi" switches to the xvorbel file only as the first or second argument, and only in lower
    // case.
    QTest::newRow("moi third") << QStringList{"a", "b", "moi"} << "h"
                               << "http://h/updates/vorbel/vorbel.INF";
    QTest::newRow("MOI is not moi") << QStringList{"MOI"} << "h"
                                    << "http://h/updates/vorbel/vorbel.INF";
    QTest::newRow("https host") << QStringList() << "https://h:8443/"
                                << "https://h:8443/updates/vorbel/vorbel.INF";
}

void TestUpdateFormats::updateAddress() {
    QFETCH(QStringList, args);
    QFETCH(QString, host);
    QFETCH(QString, url);
    const QString address = updateAddressFor(QStringLiteral("/opt/x/Vorbel.exe"), args);
    // The address keeps "$" in place of the host. resolveUpdateAddress puts the host in, and a
    // host that brings its own scheme keeps that scheme.
    QVERIFY(address.startsWith(QStringLiteral("http://$/updates/vorbel/")));
    QCOMPARE(resolveUpdateAddress(address, host), url);
}

QTEST_GUILESS_MAIN(TestUpdateFormats)
#include "test_update_formats.moc"
