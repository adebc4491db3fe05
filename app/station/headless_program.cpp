/*
 * Runs the call station without a window: it takes the data folder lock, builds the station and
 * its MQTT link, and turns their signals into printed lines, with calls on standard output and
 * status texts on standard error. It then runs the event loop until a termination signal. The
 * termination handler is connected before anything else exists, so it checks whether the station
 * has been created yet. After the loop, MQTT is finished and the station's files are saved, and
 * the station is destroyed while the application object still exists. The exit code is 1 when
 * another process holds the folder or a file fails to save.
 */
#include "app/station/headless_program.h"

#include "app/station/call_station.h"
#include "app/station/station_mqtt.h"
#include "app/station/termination_signals.h"

#include "app/core/data_folder.h"
#include "app/core/data_folder_lock.h"
#include "app/core/ready_file.h"
#include "app/core/stderr_dialog_service.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
const char* const Switch = "--headless";

void printLine(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
    std::fflush(stream);
}
} // namespace

bool HeadlessRequested(int argc, char* argv[]) {
    // The scan starts at 1 to skip the program name. Only an exact match counts, so "--headless=1"
    // does not select this mode.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], Switch) == 0)
            return true;
    return false;
}

QString HeadlessCallLine(const LogRow& row, const QString& source) {
    // A tab or line break in a field would split the line; they become blanks.
    const auto field = [](QString text) {
        for (QChar& c : text)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
        return text;
    };
    // The columns come out in this order: date, time, direction, line, number, name, source. For
    // example, a name "A\tB" is printed as "A B", so it stays in one column.
    return QStringList{field(row.date),   field(row.time), field(row.direction), field(row.line),
                       field(row.number), field(row.name), field(source)}
        .join(QLatin1Char('\t'));
}

int RunHeadless(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VORBEL"));

    // Installed first: a signal during start-up waits for the event loop.
    bool terminating = false;
    std::unique_ptr<CallStation> station;
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [&terminating, &station] {
                         // station is captured by reference and stays null until the station is
                         // built, so the handler must check it before calling stop().
                         terminating = true;
                         // Also ends a poll that waits for the phone.
                         if (station)
                             station->stop();
                         QCoreApplication::quit();
                     });

    QStringList args = QCoreApplication::arguments().mid(1);
    // Every copy of the switch is removed, so the station only sees the other parameters.
    args.removeAll(QString::fromLatin1(Switch));

    const QString folder = CommonDataFolder();
    DataFolderLock lock(folder);
    switch (lock.acquire()) {
    case DataFolderLock::Outcome::Locked:
        break;
    case DataFolderLock::Outcome::HeldByOther:
        std::fprintf(stderr,
                     "VORBEL: VORBEL is already running for this folder: %s (process %lld)\n",
                     qUtf8Printable(QDir::toNativeSeparators(folder)),
                     static_cast<long long>(lock.holder()));
        std::fflush(stderr);
        return 1;
    case DataFolderLock::Outcome::Unavailable:
        qWarning("VORBEL: no lock file in %s", qUtf8Printable(folder));
        // Without a lock file the program still runs, with only a warning.
        break;
    }

    station = std::make_unique<CallStation>(std::make_shared<StderrDialogService>(), args, folder);
    QObject::connect(station.get(), &CallStation::callLogged, &app,
                     [](const LogRow& row, const QString& source) {
                         printLine(stdout, HeadlessCallLine(row, source));
                     });
    QObject::connect(station.get(), &CallStation::statusText, &app, [](const QString& text) {
        printLine(stderr, QStringLiteral("VORBEL: ") + text);
    });
    // Calls of other stations over MQTT are printed like the station's own, from "mqtt".
    StationMqtt mqtt(*station);
    QObject::connect(&mqtt, &StationMqtt::statusChanged, &app, [](const QString& text) {
        if (!text.isEmpty())
            printLine(stderr, QStringLiteral("VORBEL: ") + text);
    });
    QObject::connect(&mqtt, &StationMqtt::callReceived, &app, [](const LogRow& row) {
        printLine(stdout, HeadlessCallLine(row, QStringLiteral("mqtt")));
    });
    station->start();
    mqtt.start();
    announceReadyWhenRunning();
    // If the handler has already run by this point, the loop is skipped and the result is 0.
    const int result = terminating ? 0 : QCoreApplication::exec();
    mqtt.finish();
    const QStringList failures = station->saveFiles();
    station.reset(); // the line closes and the session ends before the program does
    // A failed save turns even a clean exit into 1.
    return failures.isEmpty() ? result : 1;
}
