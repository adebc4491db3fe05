// The desk options in config.cfg's "Opties" section and the log-in start entry.

#include "app/core/autostart_entry.h"
#include "app/core/desktop_options.h"
#include "app/core/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened reads as empty bytes, so a missing file compares as empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY in this void helper returns from the helper only, not from the calling test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestDesktopOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A missing file loads without error and gives the defaults: melding and geluid on, systeemvak
    // and autostart off. Keys missing from an existing section read as those same defaults.
    void defaultsForAMissingFileOrKey() {
        QTemporaryDir dir;
        DesktopOptions options;
        QVERIFY(options.load(dir.filePath("config.cfg")));
        QVERIFY(options.melding && options.geluid && !options.systeemvak && !options.autostart);
        writeAll(dir.filePath("config.cfg"), "[Opties]\r\ngeluid=0\r\nsysteemvak=1\r\n");
        QVERIFY(options.load(dir.filePath("config.cfg")));
        QVERIFY(options.melding && !options.geluid && options.systeemvak && !options.autostart);
    }

    // save changes only its own keys in [Opties]. geluid is set in place. landcode, and
    // telefoonwachtwoord with '=' in its value, keep their place and text. melding, systeemvak and
    // autostart, which were absent, are added at the end of the section before [MQTT], and
    // [Settings] is left alone.
    void savingKeepsOtherKeysAndSections() {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.cfg");
        // Keys of the section that belong to other options, before and after ours.
        const QByteArray settings = "[Settings]\r\nURL=10.0.0.2\r\nINTERVAL=5\r\n";
        writeAll(path, settings + "[Opties]\r\nlandcode=31\r\ngeluid=1\r\n"
                                  "telefoonwachtwoord=a=b;c\r\n[MQTT]\r\nhost=x\r\n");
        DesktopOptions options;
        options.geluid = false;
        options.autostart = true;
        QVERIFY(options.save(path));
        QCOMPARE(readAll(path), settings + "[Opties]\r\nlandcode=31\r\ngeluid=0\r\n"
                                           "telefoonwachtwoord=a=b;c\r\nmelding=1\r\n"
                                           "systeemvak=0\r\nautostart=1\r\n[MQTT]\r\nhost=x\r\n");
        DesktopOptions back;
        QVERIFY(back.load(path));
        QVERIFY(back.melding && !back.geluid && !back.systeemvak && back.autostart);
    }

    // [Settings] stays first with all its keys (posheight among them), and saving Settings again
    // after DesktopOptions keeps [Opties] after them and the URL readable.
    void settingsStayFirstAndWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.cfg");
        Settings settings;
        settings.URL = QStringLiteral("192.168.1.20");
        QVERIFY(settings.save(path));
        QVERIFY(DesktopOptions{}.save(path));
        QVERIFY(settings.save(path)); // the next run's save leaves [Opties] where it is
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("[Settings]\r\nURL=192.168.1.20\r\n"));
        QVERIFY(bytes.indexOf("[Opties]") > bytes.indexOf("posheight="));
        Settings back;
        QVERIFY(back.load(path));
        QCOMPARE(back.URL, settings.URL);
    }

    void unreadableFileIsNotReplaced() {
        QTemporaryDir dir;
        // A folder where the file should be: neither read nor overwritten.
        QVERIFY(QDir(dir.path()).mkdir("config.cfg"));
        QString error;
        // Saving fails with an error text instead of replacing the folder.
        QVERIFY(!DesktopOptions{}.save(dir.filePath("config.cfg"), &error));
        QVERIFY(!error.isEmpty());
    }

    // The entry lives at XDG_CONFIG_HOME/autostart/vorbel.desktop when that variable holds an
    // absolute path.
    void autostartEntryFollowsXdgConfigHome() {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        const QString entry = dir.filePath("autostart/vorbel.desktop");
        QCOMPARE(AutostartEntry::path(), entry);
        QVERIFY(!AutostartEntry::exists());
        QVERIFY(AutostartEntry::disable()); // nothing to remove is no error
        // A program path with a blank, quotes and a $ checks the quoting of the Exec line.
        const QString program = dir.filePath("my \"bin\"/vor$bel");
        QVERIFY(AutostartEntry::enable(program));
        QVERIFY(AutostartEntry::exists());
        const QByteArray text = readAll(entry);
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("Type=Application\n"));
        // Quoted so blanks, quotes and $ in the path reach the program as one argument.
        QVERIFY2(
            text.contains("Exec=\"" + dir.path().toUtf8() + "/my \\\\\"bin\\\\\"/vor\\\\$bel\"\n"),
            text.constData());
        QVERIFY(AutostartEntry::disable());
        QVERIFY(!QFile::exists(entry));

        // A relative XDG_CONFIG_HOME is ignored.
        qputenv("XDG_CONFIG_HOME", "relative/dir");
        // The relative value falls back to .config under the home folder.
        QVERIFY(AutostartEntry::path().startsWith(QDir::homePath() + "/.config/"));
        // Removes the variable so it does not reach later tests.
        qunsetenv("XDG_CONFIG_HOME");
    }
};

QTEST_GUILESS_MAIN(TestDesktopOptions)
#include "test_desktop_options.moc"
