// vorbel-fake-router [--port N] [TIMELINE]: a router's call monitor on 127.0.0.1 for trying
// the call monitor provider. Each TIMELINE line is "<milliseconds after the one before> <event
// line>", e.g. "2000 12.12.26 15:30:01;RING;0;0301234567;0201110000;SIP0;"; the timeline is
// played to each new client. Without a TIMELINE, lines typed on standard input are sent.

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

#include "fake_router.h"

// Parses the arguments, turns the optional timeline file into steps, starts the router, and then
// both replays the timeline to each new client and sends standard input on as it arrives; the exit
// code is 2 for bad arguments or a bad timeline file and 1 when the port cannot be opened.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Port 1012 is used unless --port is given, and --port is only recognised as the very first
    // argument.
    quint16 port = 1012;
    if (args.size() >= 2 && args[0] == QLatin1String("--port")) {
        bool ok = false;
        // toUShort rejects anything that is not a number from 0 to 65535, so "--port 70000" stops
        // with exit code 2.
        port = args[1].toUShort(&ok);
        if (!ok) {
            std::fprintf(stderr, "vorbel-fake-router: bad port '%s'\n", qPrintable(args[1]));
            return 2;
        }
        args = args.mid(2);
    }
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: vorbel-fake-router [--port N] [TIMELINE]\n");
        return 2;
    }
    std::vector<routertest::FakeRouter::Step> steps;
    if (!args.isEmpty()) {
        QFile file(args[0]);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "vorbel-fake-router: %s: %s\n", qPrintable(args[0]),
                         qPrintable(file.errorString()));
            return 2;
        }
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            // Empty lines and lines starting with '#' are skipped, so a timeline file can carry
            // notes.
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const qsizetype blank = line.indexOf(' ');
            bool ok = false;
            // A line with no blank, or one that starts with a blank, leaves ok false and is
            // refused; "2000 12.12.26 15:30:01;RING;..." gives 2000.
            const int ms = blank > 0 ? line.left(blank).toInt(&ok) : 0;
            if (!ok || ms < 0) {
                std::fprintf(stderr, "vorbel-fake-router: bad timeline line: %s\n",
                             line.constData());
                return 2;
            }
            // Everything after the first blank is the event, inner blanks included, and a newline
            // is added so each step sends one whole line.
            const QByteArray event = line.mid(blank + 1) + '\n';
            // The event is captured by copy, because the lambda is called long after this loop's
            // local has gone.
            steps.push_back({ms, [event](routertest::FakeRouter& r) { r.send(event); }});
        }
    }
    routertest::FakeRouter router;
    if (!router.start(port)) {
        std::fprintf(stderr, "vorbel-fake-router: port %u: %s\n", port,
                     qPrintable(router.errorString()));
        return 1;
    }
    std::fprintf(stderr, "vorbel-fake-router: listening on 127.0.0.1:%u\n", router.port());
    // Number of accepted connections already served; the timeline is replayed whenever the
    // router's count moves away from it.
    int seen = 0;
    QTimer poll;
    if (!steps.empty()) {
        // Checked every 100 ms: two clients that connect within one interval share a single
        // replay.
        QObject::connect(&poll, &QTimer::timeout, &router, [&] {
            if (router.connectionsAccepted() != seen) {
                seen = router.connectionsAccepted();
                router.play(steps);
            }
        });
        poll.start(100);
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &router, [&] {
        char buffer[4096];
        // Reads at most 4096 bytes at a time, so a longer paste is sent in several pieces.
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error turns the notifier off; otherwise it would keep firing on a
        // closed descriptor.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        // Bytes go on exactly as read, without splitting into lines or adding a newline.
        router.send(QByteArray(buffer, static_cast<qsizetype>(n)));
    });
    return app.exec();
}
