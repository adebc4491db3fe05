// config.cfg is readable by its owner only once it holds a password, whichever part of the
// program writes it, and stays as readable as before while it holds none.

#include "app/core/config_file.h"
#include "app/core/desktop_options.h"
#include "app/core/options.h"
#include "app/core/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>

namespace {

using Saver = std::function<bool(const QString& path)>;

// Returns the file's permission bits with the file-type bits masked off, or -1 when stat fails,
// for example on a missing file.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

} // namespace

class TestConfigFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownerOnlyOnceItHoldsAPassword_data() {
        QTest::addColumn<QByteArray>("before");
        // Each row picks which part of the program writes the file, so the same rule is checked
        // for every writer.
        QTest::addColumn<Saver>("save");
        QTest::addColumn<int>("mode");

        const Saver settings = [](const QString& p) { return Settings{}.save(p); };
        const Saver desktop = [](const QString& p) { return DesktopOptions{}.save(p); };
        const Saver phonePassword = [](const QString& p) {
            Options o;
            o.telefoongebruiker = u"admin"_qs;
            o.telefoonwachtwoord = u"geheim"_qs;
            return o.save(p);
        };
        // Only a non-empty value under a password key counts: the MQTT password, the phone
        // password under Opties, or one that Options writes itself.
        const QByteArray plain = "[Settings]\r\nURL=\r\n";
        const QByteArray mqttPassword = plain + "[MQTT]\r\nhost=broker\r\npassword=s3cret\r\n";
        const QByteArray phone = plain + "[Opties]\r\ntelefoonwachtwoord=x\r\n";
        const QByteArray emptyPassword = plain + "[MQTT]\r\nhost=broker\r\npassword=\r\n";

        // 0644 means the mode is left as it was; 0600 means owner read and write only.
        QTest::newRow("settings, no password") << plain << settings << 0644;
        QTest::newRow("settings, MQTT password in the file") << mqttPassword << settings << 0600;
        QTest::newRow("desk options, phone password in the file") << phone << desktop << 0600;
        QTest::newRow("options writing the phone password") << plain << phonePassword << 0600;
        QTest::newRow("empty password is none") << emptyPassword << settings << 0644;
        QTest::newRow("new file with a password") << QByteArray() << phonePassword << 0600;
    }
    void ownerOnlyOnceItHoldsAPassword() {
        QFETCH(QByteArray, before);
        QFETCH(Saver, save);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.cfg"_qs);
        // With umask 022 a new file would otherwise be created as 0644; the mask is restored
        // before any QVERIFY, so a failing check cannot leave it changed.
        const mode_t oldMask = ::umask(022);
        if (!before.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
            f.close();
            // The existing file starts at 0644, so the test shows whether saving tightens it.
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                     QFile::ReadOther));
        }
        const bool saved = save(path);
        ::umask(oldMask);
        QVERIFY(saved);
        QCOMPARE(modeOf(path), mode);
        // What was in the file stays in it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        // Each earlier line, with its CR trimmed, must still be somewhere in the saved file.
        for (const QByteArray& line : before.split('\n'))
            QVERIFY2(after.contains(line.trimmed()), line.constData());
    }

    void holdsPassword() {
        IniFile ini;
        ini.parse("[Settings]\r\npassword=x\r\n[MQTT]\r\nuser=u\r\n");
        // A password key under [Settings] does not count.
        QVERIFY(!ConfigHoldsPassword(ini)); // only the keys that are passwords count
        // The section and key differ in case from the parsed file and still count.
        ini.writeString(u"mqtt", u"PASSWORD", u"y"_qs);
        QVERIFY(ConfigHoldsPassword(ini));
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "test_config_file.moc"
