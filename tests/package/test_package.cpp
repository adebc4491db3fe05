// The Debian package as a user gets it: the files it installs, the dependencies it declares, and
// the program taken out of it, started offscreen and ended with SIGTERM.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Globs vorbel_<version>_*.deb in the package folder and returns its path only when exactly one
// file matches. No package and several packages (for example one per architecture) both give an
// empty string.
QString packagePath() {
    const QDir dir(QStringLiteral(VORBEL_PACKAGE_DIR));
    const QStringList debs =
        dir.entryList({QStringLiteral("vorbel_" VORBEL_VERSION "_*.deb")}, QDir::Files);
    return debs.size() == 1 ? dir.filePath(debs.front()) : QString();
}

// Runs dpkg-deb and returns its standard output. A run that takes longer than 60 s or exits
// nonzero gives an empty string, the same as a run that prints nothing.
QString dpkgDeb(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("dpkg-deb"), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before any test. Every test reads deb, so a missing or ambiguous package stops the
    // run here rather than in each test.
    void initTestCase() {
        deb = packagePath();
        QVERIFY2(!deb.isEmpty(),
                 "no single vorbel_" VORBEL_VERSION "_<arch>.deb in the build folder");
    }

    // Gives one row per path, named after the path. The paths are written as dpkg-deb --contents
    // lists them: relative, with a leading "./".
    void installsTheDesktopFiles_data() {
        QTest::addColumn<QString>("file");
        for (const char* file : {"./usr/bin/vorbel", "./usr/share/applications/vorbel.desktop",
                                 "./usr/share/metainfo/vorbel.metainfo.xml",
                                 "./usr/share/icons/hicolor/scalable/apps/vorbel.svg",
                                 "./usr/share/icons/hicolor/16x16/apps/vorbel.png",
                                 "./usr/share/icons/hicolor/48x48/apps/vorbel.png",
                                 "./usr/share/icons/hicolor/256x256/apps/vorbel.png",
                                 "./usr/share/vorbel/sounds/oproep.wav"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void installsTheDesktopFiles() {
        QFETCH(QString, file);
        // The listing is fetched again for every row. The /usr check below is therefore repeated
        // for each path.
        const QString contents = dpkgDeb({QStringLiteral("--contents"), deb});
        QVERIFY(!contents.isEmpty());
        // Requiring a space before the path and a newline after it pins the path to a whole final
        // field. For example, "./usr/bin/vorbel" does not match a line ending in
        // "./usr/bin/vorbel-old".
        QVERIFY2(contents.contains(QLatin1Char(' ') + file + QLatin1Char('\n')), qPrintable(file));
        // Nothing outside /usr.
        for (const QString& line : contents.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(line.contains(QStringLiteral(" ./usr/")) ||
                         line.endsWith(QStringLiteral(" ./")),
                     qPrintable(line));
    }

    // trimmed() removes the newline that dpkg-deb prints after a field value.
    void declaresItsLibraries() {
        QCOMPARE(dpkgDeb({QStringLiteral("--field"), deb, QStringLiteral("Package")}).trimmed(),
                 QStringLiteral("vorbel"));
        QCOMPARE(dpkgDeb({QStringLiteral("--field"), deb, QStringLiteral("Version")}).trimmed(),
                 QStringLiteral(VORBEL_VERSION));
        // Each library is matched as "name (>=". The check therefore needs a versioned constraint
        // and passes wherever the entry sits in the list.
        const QString depends =
            dpkgDeb({QStringLiteral("--field"), deb, QStringLiteral("Depends")}).trimmed();
        // From dpkg-shlibdeps: versioned library packages, not hand-written names.
        for (const char* library : {"libc6 (>=", "libstdc++6 (>=", "libqt6core6 (>=",
                                    "libqt6gui6 (>=", "libqt6widgets6 (>=", "libqt6network6 (>=",
                                    "libqt6dbus6 (>=", "libqt6printsupport6 (>="})
            QVERIFY2(depends.contains(QLatin1String(library)), qPrintable(depends));
    }

    // Extracts the package into a temporary root and runs the binary from there. Its data and
    // config folders are temporary, it renders offscreen so no display is needed, and its session
    // bus address points at a socket path that cannot exist.
    void programFromThePackageStartsAndEndsOnSigterm() {
        QTemporaryDir root;
        QTemporaryDir data;
        // dpkg-deb -x prints nothing, so an empty result is expected here.
        QVERIFY(dpkgDeb({QStringLiteral("-x"), deb, root.path()}).isEmpty());
        const QString program = root.filePath(QStringLiteral("usr/bin/vorbel"));
        QVERIFY(QFileInfo(program).isExecutable());

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VORBEL_DATA_DIR"), data.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/vorbel-test-bus"));
        process.setProcessEnvironment(env);
        process.start(program, {});
        QVERIFY(process.waitForStarted(30000));
        // The lock file is taken once the program runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data.filePath(QStringLiteral("vorbel.lock"))),
                                 60000);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        // Gives the program up to 60 s to wind down after SIGTERM.
        QVERIFY(process.waitForFinished(60000));
        // A process ended by an unhandled SIGTERM reports CrashExit. NormalExit with code 0 means
        // the program caught the signal and quit on its own.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The settings file must be in VORBEL_DATA_DIR by the time the program has ended.
        QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("config.cfg"))));
    }

private:
    // Path of the single package found in initTestCase, shared by every test.
    QString deb;
};

// The test binary needs only a QCoreApplication; the GUI runs in the child process.
QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
