// vorbel-line [--device N|NAME] [--no-stamps] SCRIPT|-: opens the line component on a device of
// the current providers, runs a script of property writes, operations and waits against it, and
// prints the component's log lines and one line per fired event.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "line_script.h"
#include "telephony/call/call.h"
#include "telephony/line/line.h"
#include "telephony/line/line_device.h"
#include "telephony/line/line_settings.h"
#include "telephony/line/transfer_conference.h"

namespace {

using linescript::Command;

// Each call writes one line in the local 8-bit encoding. stdout stays buffered; main flushes it
// after every command and before writing an error to stderr.
void Out(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

// Exit code 2 is shared with parse and script errors. Code 1 is kept for failures of the session,
// the device or a wait-event.
int Usage() {
    std::fputs("usage: vorbel-line [--device N|NAME] [--no-stamps] SCRIPT|-\n"
               "Runs a script against the line component on a line device of the current\n"
               "providers (the simulator reads VORBEL_TAPI_SIM).\n",
               stderr);
    return 2;
}

// A failed script line: the line, the command and why. Exit code 2.
struct ScriptError {
    // The message main prints after the line number and the line's trimmed text.
    QString text;
};

// Without stamps the output is meant to compare byte for byte between runs: the clock times of a
// call and the callback instance (an address) are written as placeholders too.
QString Steady(const QString& text) {
    // Both patterns are anchored to the whole log text, so they rewrite only a line that is
    // exactly one such property line. "  Call.Began = 09:15:02" becomes "  Call.Began = hh:mm:ss".
    static const QRegularExpression clock(QStringLiteral(
        "^(\\s*Call\\.(Began|Connected|Disconnected|Ended) = )\\d\\d:\\d\\d:\\d\\d$"));
    static const QRegularExpression instance(
        QStringLiteral("^(\\s*CallBackInstance = )[0-9A-F]{8}$"));
    QString out = text;
    // \1 keeps the captured indentation and property name; only the time or the eight hex digits
    // are replaced.
    out.replace(clock, QStringLiteral("\\1hh:mm:ss"));
    out.replace(instance, QStringLiteral("\\1########"));
    return out;
}

class Console {
public:
    explicit Console(bool stamps) {
        // Logging is switched on first, so that messages from enabling and opening are printed
        // too.
        line_.Log()->setActive(true);
        // With stamps, log lines are printed exactly as the component writes them. Without stamps,
        // each line first passes through Steady.
        line_.OnLog = [stamps](TetSharedControl*, const QString& text) {
            Out(stamps ? text : Steady(text));
        };
        if (stamps)
            line_.Log()->setTimeStamp(true);
        // Handlers are attached here, before Open, so events fired while the device opens are
        // already counted.
        AttachEvents();
    }

    // Enables the component and opens the device; false (with a message) when that fails.
    bool Open(const QString& device) {
        // The setter may leave the component disabled, so Enabled is read back to detect a session
        // that did not start.
        line_.setEnabled(true);
        if (!line_.Enabled()) {
            std::fprintf(stderr, "vorbel-line: the telephony session did not start: %s\n",
                         qPrintable(line_.Error()->Text()));
            return false;
        }
        const QStringList& list = line_.Device()->List();
        bool numeric = false;
        // A numeric argument is taken as a device index. Any other text is looked up in the device
        // list by exact name; a name that is not found gives -1, which the range check rejects.
        // "--device 1" selects index 1 even if some device is named "1".
        int32_t id = device.toInt(&numeric);
        if (!numeric)
            id = static_cast<int32_t>(list.indexOf(device));
        if (id < 0 || id >= line_.Device()->Count()) {
            std::fprintf(stderr, "vorbel-line: no line device '%s' (%d device(s))\n",
                         qPrintable(device), line_.Device()->Count());
            return false;
        }
        line_.Device()->setID(id);
        // The device is chosen by ID and then activated. Active is read back because activation
        // reports failure only through that state and the error text.
        line_.Device()->setActive(true);
        if (!line_.Device()->Active()) {
            std::fprintf(stderr, "vorbel-line: cannot open '%s': %s\n",
                         qPrintable(line_.Device()->Name()), qPrintable(line_.Error()->Text()));
            return false;
        }
        return true;
    }

    // Runs one command; throws ScriptError for a command the component does not know or
    // arguments it cannot take. False when a wait-event did not see its event.
    bool Run(const Command& c) {
        // Each kind maps to one action. Only WaitEvent can return false; Write and Operate report
        // errors by throwing.
        switch (c.kind) {
        case Command::Kind::Nothing:
            return true;
        case Command::Kind::Dump:
            line_.LogProperties(QStringLiteral("vorbel-line"));
            return true;
        case Command::Kind::Wait:
            // The condition never holds, so a wait always processes events for its full duration.
            RunEvents(c.milliseconds, [] { return false; });
            return true;
        case Command::Kind::WaitEvent:
            return WaitEvent(c.name, c.milliseconds);
        case Command::Kind::Write:
            Write(c.name, c.value);
            return true;
        case Command::Kind::Operation:
            Operate(c.name, c.args);
            return true;
        }
        // Reached only for a value outside the listed kinds.
        return true;
    }

private:
    // done is checked before each pass, so a condition that already holds returns without
    // processing any event, and with ms 0 the loop body never runs. Each pass gives the event loop
    // at most about 10 ms, so a wait can end slightly after ms.
    static void RunEvents(qint64 ms, const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    bool WaitEvent(const QString& name, qint64 ms) {
        // Only names registered in AttachEvents have keys in fired_, so a misspelt event name
        // fails here instead of waiting out its time.
        if (!fired_.contains(name))
            throw ScriptError{QStringLiteral("unknown event '%1'").arg(name)};
        // Firings are counted, not awaited afresh: an event that fired earlier and was not taken
        // by a previous wait-event satisfies this wait at once. For example, if OnConnected fired
        // twice and one wait-event took it, fired 2 > taken 1, so the next wait-event returns
        // immediately.
        RunEvents(ms, [this, &name] { return fired_.value(name) > taken_.value(name); });
        // The condition is tested again because RunEvents also returns on timeout.
        if (fired_.value(name) <= taken_.value(name))
            return false;
        // Each wait takes exactly one firing, so two wait-event lines for the same event need two
        // firings.
        taken_[name] += 1;
        return true;
    }

    void Fired(const QString& name, const QString& details) {
        // Every event is counted and printed as "* " plus its name and details, whether or not a
        // script waits for it.
        fired_[name] += 1;
        Out(QStringLiteral("* ") + name + details);
    }

    void AttachEvents() {
        TetLine& l = line_;
        // All these events share one handler shape that receives a call handle. A table of names
        // and member pointers therefore lets one loop attach them all.
        const std::pair<const char*, TET_CallNotifyEvent TetLineInternal::*> callEvents[] = {
            {"OnBusy", &TetLineInternal::OnBusy},
            {"OnCallBegin", &TetLineInternal::OnCallBegin},
            {"OnCallEnd", &TetLineInternal::OnCallEnd},
            {"OnCalledID", &TetLineInternal::OnCalledID},
            {"OnCallerID", &TetLineInternal::OnCallerID},
            {"OnCallMediaModeChange", &TetLineInternal::OnCallMediaModeChange},
            {"OnCallOwnerChange", &TetLineInternal::OnCallOwnerChange},
            {"OnConferenced", &TetLineInternal::OnConferenced},
            {"OnConnected", &TetLineInternal::OnConnected},
            {"OnConnectedID", &TetLineInternal::OnConnectedID},
            {"OnDialing", &TetLineInternal::OnDialing},
            {"OnDialtone", &TetLineInternal::OnDialtone},
            {"OnDigitsSent", &TetLineInternal::OnDigitsSent},
            {"OnDisconnected", &TetLineInternal::OnDisconnected},
            {"OnHold", &TetLineInternal::OnHold},
            {"OnHoldPendingConference", &TetLineInternal::OnHoldPendingConference},
            {"OnHoldPendingTransfer", &TetLineInternal::OnHoldPendingTransfer},
            {"OnIdle", &TetLineInternal::OnIdle},
            {"OnOffering", &TetLineInternal::OnOffering},
            {"OnProceeding", &TetLineInternal::OnProceeding},
            {"OnRedirectingID", &TetLineInternal::OnRedirectingID},
            {"OnRedirectionID", &TetLineInternal::OnRedirectionID},
            {"OnRingBack", &TetLineInternal::OnRingBack},
            {"OnSilence", &TetLineInternal::OnSilence},
            {"OnSpecialInfo", &TetLineInternal::OnSpecialInfo},
            {"OnToneSent", &TetLineInternal::OnToneSent},
        };
        for (const auto& [name, event] : callEvents) {
            const QString n = QString::fromLatin1(name);
            // Setting the count to 0 registers the name as one that wait-event accepts.
            fired_[n] = 0;
            // n is captured by value, so each handler reports its own event name; the handle is
            // printed through HexBr.
            l.*event = [this, n](TetSharedControl*, int32_t handle) {
                Fired(n,
                      QStringLiteral(" ") + TetLineInternal::HexBr(static_cast<uint32_t>(handle)));
            };
        }
        // These three events have their own handler shapes. They are registered by name here and
        // attached one by one below.
        for (const char* name : {"OnCallState", "OnRing", "OnError"})
            fired_[QString::fromLatin1(name)] = 0;
        // Prints the call handle, state, mode and privilege, each through HexBr.
        l.OnCallState = [this](TetSharedControl*, int32_t h, uint32_t state, uint32_t mode,
                               uint32_t privilege) {
            Fired(QStringLiteral("OnCallState"),
                  QStringLiteral(" %1 %2 %3 %4")
                      .arg(TetLineInternal::HexBr(static_cast<uint32_t>(h)),
                           TetLineInternal::HexBr(state), TetLineInternal::HexBr(mode),
                           TetLineInternal::HexBr(privilege)));
        };
        l.OnRing = [this](TetSharedControl*, uint32_t count, uint32_t mode) {
            // count and mode are printed in decimal, e.g. " (2, 1)".
            Fired(QStringLiteral("OnRing"), QStringLiteral(" (%1, %2)").arg(count).arg(mode));
        };
        l.OnError = [this](TetSharedControl*) {
            // Reads the component's current error at the moment the event fires: its hex code in
            // brackets, then its text.
            Fired(QStringLiteral("OnError"), QStringLiteral(" [") + line_.Error()->Hex() +
                                                 QStringLiteral("] ") + line_.Error()->Text());
        };
    }

    // The thrown message names the property path and the rejected value. ParseBool decides which
    // texts count as valid.
    static bool Bool(const QString& path, const QString& value) {
        if (const std::optional<bool> b = linescript::ParseBool(value))
            return *b;
        throw ScriptError{QStringLiteral("%1 takes True or False, not '%2'").arg(path, value)};
    }

    // Accepts decimal, or hexadecimal after "0x" or "$", within 32 bits, exactly as ParseInt
    // defines.
    static qint32 Int(const QString& path, const QString& value) {
        if (const std::optional<qint32> n = linescript::ParseInt(value))
            return *n;
        throw ScriptError{QStringLiteral("%1 takes a 32-bit number, not '%2'").arg(path, value)};
    }

    // Handles and bit sets: any 32-bit value, usually written in hexadecimal (0x00030000).
    static quint32 Handle(const QString& path, const QString& value) {
        // Int already reinterprets hexadecimal bit patterns, so the cast to unsigned recovers
        // them. "0xFFFFFFFF" gives 4294967295, and "-1" gives the same value.
        return static_cast<quint32>(Int(path, value));
    }

    void Write(const QString& path, const QString& value) {
        // These references are captured by the setters below, which are called only within this
        // method.
        TetCall& call = *line_.Call();
        TetCallParameters& params = *call.Parameters();
        TetLineDevice& device = *line_.Device();
        TetTransfer& transfer = *line_.Transfer();
        TetConference& conference = *line_.Conference();
        using Setter = std::function<void(const QString&)>;
        // The table is rebuilt on every write, and paths match exactly and case-sensitively. Each
        // setter converts its text before calling the component, so a value that does not convert
        // throws and nothing is written.
        const std::map<QString, Setter> setters{
            {QStringLiteral("Call.PhoneNumber"), [&](const QString& v) { call.setPhoneNumber(v); }},
            {QStringLiteral("Call.Owner"), [&](const QString& v) { call.setOwner(Bool(path, v)); }},
            {QStringLiteral("Call.Active"),
             [&](const QString& v) { call.setActive(Bool(path, v)); }},
            {QStringLiteral("Call.Handle"),
             [&](const QString& v) { call.setHandle(static_cast<uint32_t>(Int(path, v))); }},
            {QStringLiteral("Call.Tag"), [&](const QString& v) { call.setTag(Int(path, v)); }},
            {QStringLiteral("Call.MediaMode"),
             [&](const QString& v) { call.setMediaMode(static_cast<uint32_t>(Int(path, v))); }},
            {QStringLiteral("Call.Parameters.Defaults"),
             [&](const QString& v) { params.setDefaults(Bool(path, v)); }},
            {QStringLiteral("Call.Parameters.AddressID"),
             [&](const QString& v) { params.setAddressID(Int(path, v)); }},
            {QStringLiteral("Call.Parameters.BearerMode"),
             [&](const QString& v) { params.setBearerMode(Int(path, v)); }},
            {QStringLiteral("Call.Parameters.Flags"),
             [&](const QString& v) { params.setFlags(Int(path, v)); }},
            {QStringLiteral("Call.Parameters.MediaMode"),
             [&](const QString& v) { params.setMediaMode(Int(path, v)); }},
            {QStringLiteral("Call.Parameters.NoAnswerTimeout"),
             [&](const QString& v) { params.setNoAnswerTimeout(Int(path, v)); }},
            {QStringLiteral("Device.Active"),
             [&](const QString& v) { device.setActive(Bool(path, v)); }},
            {QStringLiteral("Device.ID"), [&](const QString& v) { device.setID(Int(path, v)); }},
            {QStringLiteral("Device.IdleDelay"),
             [&](const QString& v) { device.setIdleDelay(Int(path, v)); }},
            {QStringLiteral("Device.TranslatePhoneNumber"),
             [&](const QString& v) { device.setTranslatePhoneNumber(Bool(path, v)); }},
            {QStringLiteral("Device.UnformatPhoneNumber"),
             [&](const QString& v) { device.setUnformatPhoneNumber(Bool(path, v)); }},
            {QStringLiteral("TAPI.ReplyTimeout"),
             [&](const QString& v) { line_.TAPI()->setReplyTimeout(Int(path, v)); }},
            {QStringLiteral("Transfer.PhoneNumber"),
             [&](const QString& v) { transfer.setPhoneNumber(v); }},
            {QStringLiteral("Transfer.PrimaryCall"),
             [&](const QString& v) { transfer.setPrimaryCall(Handle(path, v)); }},
            {QStringLiteral("Transfer.ConsultCall"),
             [&](const QString& v) { transfer.setConsultCall(Handle(path, v)); }},
            {QStringLiteral("Conference.PhoneNumber"),
             [&](const QString& v) { conference.setPhoneNumber(v); }},
            {QStringLiteral("Conference.PrimaryCall"),
             [&](const QString& v) { conference.setPrimaryCall(Handle(path, v)); }},
            {QStringLiteral("Conference.ConsultCall"),
             [&](const QString& v) { conference.setConsultCall(Handle(path, v)); }},
            {QStringLiteral("GatherDigits.Active"),
             [&](const QString& v) { call.GatherDigits()->setActive(Bool(path, v)); }},
            {QStringLiteral("GatherDigits.Count"),
             [&](const QString& v) { call.GatherDigits()->setCount(Int(path, v)); }},
            {QStringLiteral("GatherDigits.Terminate"),
             [&](const QString& v) { call.GatherDigits()->setTerminate(v); }},
            {QStringLiteral("GatherDigits.Timeout"),
             [&](const QString& v) { call.GatherDigits()->setTimeout(Int(path, v)); }},
            {QStringLiteral("MonitorDigits.Active"),
             [&](const QString& v) { call.MonitorDigits()->setActive(Bool(path, v)); }},
            {QStringLiteral("MonitorMediaModes.Active"),
             [&](const QString& v) { call.MonitorMediaModes()->setActive(Bool(path, v)); }},
            {QStringLiteral("MonitorMediaModes.MediaModes"),
             [&](const QString& v) { call.MonitorMediaModes()->setMediaModes(Handle(path, v)); }},
            {QStringLiteral("MonitorSilence.Active"),
             [&](const QString& v) { call.MonitorSilence()->setActive(Bool(path, v)); }},
            {QStringLiteral("MonitorSilence.Duration"),
             [&](const QString& v) { call.MonitorSilence()->setDuration(Int(path, v)); }},
        };
        // An unknown path throws before any setter runs.
        const auto it = setters.find(path);
        if (it == setters.end())
            throw ScriptError{QStringLiteral("no property '%1' to write").arg(path)};
        // Text properties such as Call.PhoneNumber and GatherDigits.Terminate receive the value as
        // written, without conversion.
        it->second(value);
    }

    void Operate(const QString& path, const QStringList& args) {
        TetCall& call = *line_.Call();
        // The argument range, inclusive at both ends, is checked before run is called. run can
        // therefore index its arguments up to maxArgs - 1 without checking.
        struct Operation {
            int minArgs;
            int maxArgs;
            std::function<bool(const QStringList&)> run;
        };
        // Durations go through Int, so hexadecimal is accepted and an error message names the
        // operation path.
        const auto duration = [&path](const QString& text) { return Int(path, text); };
        TetTransfer& transfer = *line_.Transfer();
        TetConference& conference = *line_.Conference();
        // Wraps a call without arguments into an operation that takes exactly none.
        const auto plain = [](std::function<bool()> run) {
            return Operation{0, 0, [run = std::move(run)](const QStringList&) { return run(); }};
        };
        // Built per call, like the setters. Call.Pickup's second argument is optional: a.value(1)
        // gives an empty text when it is missing.
        const std::map<QString, Operation> operations{
            {QStringLiteral("Transfer.Dial"), plain([&] { return transfer.Dial(); })},
            {QStringLiteral("Transfer.SwapHold"), plain([&] { return transfer.SwapHold(); })},
            {QStringLiteral("Transfer.Complete"), plain([&] { return transfer.Complete(); })},
            {QStringLiteral("Transfer.ThreeWay"), plain([&] { return transfer.ThreeWay(); })},
            {QStringLiteral("Conference.Dial"), plain([&] { return conference.Dial(); })},
            {QStringLiteral("Conference.SwapHold"), plain([&] { return conference.SwapHold(); })},
            {QStringLiteral("Conference.AddCall"), plain([&] { return conference.AddCall(); })},
            {QStringLiteral("Conference.RemoveCall"),
             plain([&] { return conference.RemoveCall(); })},
            {QStringLiteral("Call.Dial"), {0, 0, [&](const QStringList&) { return call.Dial(); }}},
            {QStringLiteral("Call.Answer"),
             {0, 0, [&](const QStringList&) { return call.Answer(); }}},
            {QStringLiteral("Call.Hangup"),
             {0, 0, [&](const QStringList&) { return call.Hangup(); }}},
            {QStringLiteral("Call.Hold"), {0, 0, [&](const QStringList&) { return call.Hold(); }}},
            {QStringLiteral("Call.Unhold"),
             {0, 0, [&](const QStringList&) { return call.Unhold(); }}},
            {QStringLiteral("Call.Transfer"),
             {0, 0, [&](const QStringList&) { return call.Transfer(); }}},
            {QStringLiteral("Call.Redirect"),
             {1, 1, [&](const QStringList& a) { return call.Redirect(a[0]); }}},
            {QStringLiteral("Call.Park"),
             {1, 1, [&](const QStringList& a) { return call.Park(a[0]); }}},
            {QStringLiteral("Call.Unpark"),
             {1, 1, [&](const QStringList& a) { return call.Unpark(a[0]); }}},
            {QStringLiteral("Call.Pickup"),
             {1, 2, [&](const QStringList& a) { return call.Pickup(a[0], a.value(1)); }}},
            {QStringLiteral("Call.Handoff"),
             {1, 1, [&](const QStringList& a) { return call.Handoff(a[0]); }}},
            {QStringLiteral("Call.SendDigits"),
             {2, 2, [&](const QStringList& a) { return call.SendDigits(a[0], duration(a[1])); }}},
            {QStringLiteral("Call.SendTone"),
             {2, 2,
              [&](const QStringList& a) {
                  // The mode is parsed only after the count check, so a wrong count is reported
                  // before a wrong mode. "Call.SendTone BEEP, 200" gives mode 0x8 and duration
                  // 200.
                  const std::optional<quint32> mode = linescript::ParseToneMode(a[0]);
                  if (!mode)
                      throw ScriptError{QStringLiteral("not a tone mode: '%1'").arg(a[0])};
                  return call.SendTone(*mode, duration(a[1]));
              }}},
        };
        const auto it = operations.find(path);
        if (it == operations.end())
            throw ScriptError{QStringLiteral("unknown operation '%1'").arg(path)};
        const Operation& op = it->second;
        // For example, "Call.Pickup a, b, c" fails with "Call.Pickup takes 1 or 2 argument(s), not
        // 3".
        if (args.size() < op.minArgs || args.size() > op.maxArgs)
            throw ScriptError{
                QStringLiteral("%1 takes %2 argument(s), not %3")
                    .arg(path)
                    .arg(op.minArgs == op.maxArgs
                             ? QString::number(op.minArgs)
                             : QStringLiteral("%1 or %2").arg(op.minArgs).arg(op.maxArgs))
                    .arg(args.size())};
        // A false result is printed after "= " and the path, and the script continues; only
        // exceptions and failed waits stop it.
        const bool result = op.run(args);
        Out(QStringLiteral("= ") + path + QStringLiteral(" ") + TetLineInternal::Bool(result));
    }

    // The single component the script drives, owned by the Console.
    TetLine line_;
    // Number of firings per event name. The keys are set once by AttachEvents and are the only
    // names wait-event accepts.
    QHash<QString, int> fired_;
    // Number of firings of each event already taken by wait-event lines; a missing key counts as
    // 0.
    QHash<QString, int> taken_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString device = QStringLiteral("0");
    bool stamps = true;
    // Options are read only before the script argument, and the first word not starting with "--"
    // ends them. "--device" as the last word, with no value, is a usage error.
    while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--no-stamps")) {
            stamps = false;
        } else if (option == QLatin1String("--device") && !args.isEmpty()) {
            device = args.takeFirst();
        } else {
            return Usage();
        }
    }
    // Exactly one script argument must remain after the options.
    if (args.size() != 1)
        return Usage();

    QFile file;
    const QString path = args.first();
    // "-" reads the script from standard input. Otherwise the comma expression sets the file name
    // before opening.
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        std::fprintf(stderr, "vorbel-line: cannot read '%s': %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return 2;
    }
    // Empty parts are kept, so index i always matches line i + 1. A trailing newline adds one
    // empty line, which parses as a Nothing command.
    const QStringList lines =
        QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::KeepEmptyParts);

    // The whole script is read first: a line that is no command stops it before anything ran.
    std::vector<Command> commands;
    // Blank and comment lines also push a command, so commands[i] stays aligned with lines[i] for
    // the messages below.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const linescript::Parsed parsed = linescript::ParseLine(lines[i]);
        if (!parsed.command) {
            std::fprintf(stderr, "vorbel-line: line %lld: %s: %s\n", static_cast<long long>(i + 1),
                         qPrintable(lines[i].trimmed()), qPrintable(parsed.error));
            return 2;
        }
        commands.push_back(*parsed.command);
    }

    // The component is created and the device opened only after every line has parsed.
    Console console(stamps);
    if (!console.Open(device))
        return 1;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        try {
            // A wait-event that timed out ends the run with exit code 1, and the remaining
            // commands do not run.
            if (!console.Run(commands[i])) {
                // stdout is flushed first so the component's output appears ahead of the error
                // when both streams go to one place.
                std::fflush(stdout);
                std::fprintf(stderr, "vorbel-line: line %zu: %s: the event did not fire\n", i + 1,
                             qPrintable(lines[static_cast<qsizetype>(i)].trimmed()));
                return 1;
            }
        } catch (const ScriptError& error) {
            std::fflush(stdout);
            std::fprintf(stderr, "vorbel-line: line %zu: %s: %s\n", i + 1,
                         qPrintable(lines[static_cast<qsizetype>(i)].trimmed()),
                         qPrintable(error.text));
            // Script errors exit with code 2, like parse errors, but every command before this
            // line has already run.
            return 2;
        }
        // Flushing after every command makes the output appear as the script progresses.
        std::fflush(stdout);
    }
    return 0;
}
