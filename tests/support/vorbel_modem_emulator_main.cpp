// vorbel-modem-emulator: a caller-ID modem on a pseudo-terminal, for trying the modem provider
// without a modem. It makes LINK point at the pty, answers AT commands and plays a call every
// few seconds until it is stopped.

#include "modem_emulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <QDate>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// Maps the command line name to a profile; any other name gives nullopt, and main then stops with
// exit code 2.
std::optional<modemtest::Profile> profileByName(const QString& name) {
    using modemtest::Profile;
    if (name == QLatin1String("vcid"))
        return Profile::Vcid;
    if (name == QLatin1String("cid"))
        return Profile::CidOnly;
    if (name == QLatin1String("none"))
        return Profile::NoCallerId;
    if (name == QLatin1String("slow"))
        return Profile::EchoSlow;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Emulates a caller-ID modem on a pseudo-terminal and plays a call every few seconds."));
    options.addHelpOption();
    options.addOptions({
        {QStringLiteral("link"),
         QStringLiteral("Path of the link to the pty (port= in telephony.conf)."),
         QStringLiteral("path"), QStringLiteral("/tmp/vorbel-modem")},
        {QStringLiteral("profile"), QStringLiteral("vcid, cid, none or slow."),
         QStringLiteral("name"), QStringLiteral("vcid")},
        {QStringLiteral("number"), QStringLiteral("Caller number (P: withheld, O: out of area)."),
         QStringLiteral("number"), QStringLiteral("0612345678")},
        {QStringLiteral("name"), QStringLiteral("Caller name."), QStringLiteral("name"),
         QStringLiteral("J JANSEN")},
        {QStringLiteral("order"),
         QStringLiteral("etsi (caller ID before the first ring) or na (after it)."),
         QStringLiteral("order"), QStringLiteral("etsi")},
        {QStringLiteral("every"), QStringLiteral("Seconds between calls."),
         QStringLiteral("seconds"), QStringLiteral("20")},
        {QStringLiteral("rings"), QStringLiteral("Rings per call."), QStringLiteral("count"),
         QStringLiteral("3")},
    });
    options.process(app);
    const auto profile = profileByName(options.value(QStringLiteral("profile")));
    if (!profile) {
        std::fprintf(stderr, "vorbel-modem-emulator: unknown profile (vcid, cid, none, slow)\n");
        return 2;
    }
    // Calls are at least 5 seconds apart; a value that is not a number converts to 0 and so also
    // becomes 5.
    const int every = std::max(5, options.value(QStringLiteral("every")).toInt());
    // Rings are kept from 1 to 20: "0" or a non-number gives one ring, "50" gives twenty.
    const int rings = std::clamp(options.value(QStringLiteral("rings")).toInt(), 1, 20);
    // Only the exact value "na" selects caller ID after the first ring; any other value, a typo
    // included, keeps the ETSI order.
    const bool etsi = options.value(QStringLiteral("order")) != QLatin1String("na");
    // DATE is today's month and day, so the 7th of March gives "0307", and TIME is always "1200";
    // number and name are converted to Latin-1.
    const modemtest::Fields fields{{"DATE", QDate::currentDate().toString("MMdd").toLatin1()},
                                   {"TIME", "1200"},
                                   {"NMBR", options.value(QStringLiteral("number")).toLatin1()},
                                   {"NAME", options.value(QStringLiteral("name")).toLatin1()}};

    modemtest::ModemEmulator modem(*profile, options.value(QStringLiteral("link")));
    if (!modem.start()) {
        std::fprintf(stderr, "vorbel-modem-emulator: %s\n", qPrintable(modem.errorString()));
        return 1;
    }
    std::printf("modem on %s (link %s); a call every %d s\n", qPrintable(modem.ptyName()),
                qPrintable(modem.linkPath()), every);
    std::fflush(stdout);

    // Builds one call's steps afresh each time it is played; with three rings in ETSI order the
    // step numbers are 0 (caller ID), 500, 2000 and 2000.
    const auto call = [&] {
        std::vector<modemtest::ModemEmulator::Step> steps;
        if (etsi)
            steps.push_back({0, [&](modemtest::ModemEmulator& m) { m.callerId(fields); }});
        for (int i = 0; i < rings; ++i) {
            steps.push_back({i == 0 ? 500 : 2000, [](modemtest::ModemEmulator& m) { m.ring(); }});
            // In "na" order the caller ID step goes right after the first ring, with 500 as its
            // step number.
            if (!etsi && i == 0)
                steps.push_back({500, [&](modemtest::ModemEmulator& m) { m.callerId(fields); }});
        }
        // The vector is moved in, so each call of this lambda hands play a list of its own.
        modem.play(std::move(steps));
    };
    QTimer calls;
    QObject::connect(&calls, &QTimer::timeout, &app, call);
    // The repeating timer plays a call every "every" seconds.
    calls.start(every * 1000);
    // The first call comes after 2 seconds instead of a whole interval.
    QTimer::singleShot(2000, &app, call);

    // SIGINT and SIGTERM end the event loop, so main returns normally and its objects, the modem
    // among them, are destroyed.
    for (int sig : {SIGINT, SIGTERM})
        std::signal(sig, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
