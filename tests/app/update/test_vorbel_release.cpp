// The release tool: keygen and make give a description, signature and archive that the update
// component accepts; wrong use fails with a message.

#include "update_fixture.h"

#include "app/update/archive_unpacker.h"

#include <QProcess>
#include <QTest>

namespace {
// Runs the release tool named by VORBEL_RELEASE with args, waits up to 60 seconds, and returns its
// exit code, or -1 when the process did not exit normally. When output is given it receives stdout
// followed by stderr, so a check can search both.
int runTool(const QStringList& args, QByteArray* output = nullptr) {
    QProcess tool;
    tool.start(QStringLiteral(VORBEL_RELEASE), args);
    tool.waitForFinished(60'000);
    if (output)
        *output = tool.readAllStandardOutput() + tool.readAllStandardError();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}
} // namespace

class TestVorbelRelease : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keygenAndMake_data();
    void keygenAndMake();
    void refusesWrongUse();
};

void TestVorbelRelease::keygenAndMake_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("tar.xz") << QStringLiteral("tar.xz");
    QTest::newRow("zip") << QStringLiteral("zip");
}

void TestVorbelRelease::keygenAndMake() {
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("release.key"));
    QByteArray out;
    // keygen writes the secret key to key and the public key beside it with a ".pub" suffix, and
    // prints a -D option carrying the public keys.
    QCOMPARE(runTool({QStringLiteral("keygen"), key}, &out), 0);
    QVERIFY(out.contains("-DVORBEL_UPDATE_PUBLIC_KEYS="));
    // The secret key file must be unreadable for group and others, so the masked permissions must
    // come out empty.
    QCOMPARE(QFileInfo(key).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    QList<UpdatePublicKey> keys;
    QVERIFY(parseUpdateKeys(UpdateFixture::readFile(key + QStringLiteral(".pub")), &keys));
    QCOMPARE(keys.size(), 1);
    // keygen never overwrites a key.
    QCOMPARE(runTool({QStringLiteral("keygen"), key}), 1);

    const QString base = dir.filePath(QStringLiteral("dist"));
    QDir().mkpath(base + QStringLiteral("/docs"));
    UpdateFixture::writeFile(base + QStringLiteral("/vorbel"), "program");
    UpdateFixture::writeFile(base + QStringLiteral("/docs/update.md"), "docs");
    const QString outDir = dir.filePath(QStringLiteral("out"));
    // base is passed twice: as --base and as the input path, so "dist/docs/update.md" is listed as
    // "docs/update.md".
    QCOMPARE(runTool({QStringLiteral("make"), QStringLiteral("--version"), QStringLiteral("1.2.0"),
                      QStringLiteral("--key"), key, QStringLiteral("--out"), outDir,
                      QStringLiteral("--format"), format, QStringLiteral("--base"), base, base},
                     &out),
             0);

    const QByteArray text = UpdateFixture::readFile(outDir + QStringLiteral("/vorbel.INF"));
    const QByteArray sig =
        parseSignatureFile(UpdateFixture::readFile(outDir + QStringLiteral("/vorbel.INF.sig")));
    // The description must verify against the public key from keygen, which ties the two
    // subcommands together.
    QVERIFY(verifyUpdateSignature(text, sig, keys));
    QString error;
    const auto d = UpdateDescription::parse(text, "WebUpdate", &error);
    QVERIFY2(d, qPrintable(error));
    QCOMPARE(d->version, QVersionNumber(1, 2, 0));
    // The archive name is built from version and format, e.g. "vorbel-1.2.0.zip" for the zip row.
    QCOMPARE(d->archiveName, QStringLiteral("vorbel-1.2.0.") + format);
    QCOMPARE(d->files.size(), 2);
    // Two files were placed under dist, and docs/update.md comes first in the listing, before
    // vorbel.
    QCOMPARE(d->files.at(0).name, QStringLiteral("docs/update.md"));
    QCOMPARE(d->files.at(0).sha256, Sha256::of("docs"));

    // The archive unpacks through the same checks the program uses.
    QTemporaryDir staging;
    // Unpacking into a fresh staging folder against the listed files checks that names, hashes and
    // archive layout all agree.
    const UnpackOutcome unpacked =
        ArchiveUnpacker().unpack(outDir + u'/' + d->archiveName, staging.path(), d->files);
    QVERIFY2(unpacked.ok(), qPrintable(unpacked.text));
    QCOMPARE(UpdateFixture::readFile(staging.filePath(QStringLiteral("vorbel"))),
             QByteArray("program"));
}

void TestVorbelRelease::refusesWrongUse() {
    QTemporaryDir dir;
    QByteArray out;
    // With no arguments the tool exits with 2 and prints its usage; 2 marks wrong use and 1 a
    // failure while running, as in the keygen overwrite above.
    QCOMPARE(runTool({}, &out), 2);
    QVERIFY(out.contains("usage"));
    // make without --key and --out is also wrong use.
    QCOMPARE(runTool({QStringLiteral("make"), QStringLiteral("--version"), QStringLiteral("1.0")}),
             2);
    const QString badKey = dir.filePath(QStringLiteral("bad.key"));
    UpdateFixture::writeFile(badKey, "not a key");
    // A file that is not a secret key passes the argument checks but fails at run time with exit
    // code 1.
    QCOMPARE(runTool({QStringLiteral("make"), QStringLiteral("--version"), QStringLiteral("1.0"),
                      QStringLiteral("--key"), badKey, QStringLiteral("--out"), dir.path(), badKey},
                     &out),
             1);
    QVERIFY(out.contains("not a secret key"));
}

QTEST_GUILESS_MAIN(TestVorbelRelease)
#include "test_vorbel_release.moc"
