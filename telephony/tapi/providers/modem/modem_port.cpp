/*
 * Runs one modem on a QSerialPort from the event loop. tryOpen opens and configures the port or
 * schedules a retry; initialise then chains the reset, identification and caller-ID commands
 * through their completion callbacks. command() queues work, sendNext writes only the queue front,
 * and commandTimer_ fails it on time-out. Incoming bytes go through onReadyRead, the LineReader
 * and onLine, which either completes the front command or passes the line to onUnsolicited. lost()
 * closes the port, bumps generation_ so that late callbacks and lines from the old port are
 * ignored, fails every queued command and schedules a reopen.
 */
#include "telephony/tapi/providers/modem/modem_port.h"

#include <QFileInfo>
#include <QPointer>
#include <QSerialPort>

namespace tapi::modem {

ModemPort::ModemPort(ModemPortConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)) {
    commandTimer_.setSingleShot(true);
    // A time-out counts as a failure of the command at the front.
    connect(&commandTimer_, &QTimer::timeout, this, [this] { finishCommand(false); });
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &ModemPort::tryOpen);
    // A vanished device node is noticed even while the port has nothing to read.
    connect(&presenceTimer_, &QTimer::timeout, this, [this] {
        // Checked only while a port is open; presenceTimer_ repeats every PresenceCheckMs.
        if (serial_ && !QFileInfo::exists(config_.port))
            lost();
    });
}

ModemPort::~ModemPort() {
    // The handlers are dropped and the queue is discarded without calling any done callback, so no
    // outside code runs during destruction.
    onUnsolicited = nullptr;
    onUp = nullptr;
    onDown = nullptr;
    onSettled = nullptr;
    queue_.clear();
    if (serial_)
        serial_->close();
}

void ModemPort::start() {
    tryOpen();
}

void ModemPort::tryOpen() {
    if (serial_)
        return;
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(config_.port);
    // A failed open still settles the first initialisation, so a waiting session start is not held
    // up; the port is retried after RetryIntervalMs.
    if (!QFileInfo::exists(config_.port) || !serial->open(QIODevice::ReadWrite)) {
        settle();
        retryTimer_.start(RetryIntervalMs);
        return;
    }
    serial->setBaudRate(config_.speed);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    // serial_ is set only after configuration; on failure the local port is destroyed when it goes
    // out of scope.
    serial_ = std::move(serial);
    // Drops any partial line left from the previous port.
    reader_.reset();
    connect(serial_.get(), &QSerialPort::readyRead, this, &ModemPort::onReadyRead);
    connect(serial_.get(), &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) {
                if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                    e == QSerialPort::WriteError || e == QSerialPort::DeviceNotFoundError)
                    QTimer::singleShot(0, this,
                                       [this] { lost(); }); // not from inside the port's handler
            });
    presenceTimer_.start(PresenceCheckMs);
    initialise();
}

void ModemPort::initialise() {
    identity_.answered = false;
    identity_.voice = false;
    identity_.cidCommand.clear();
    const unsigned generation = generation_;
    // current() turns false once lost() has bumped generation_ or the port is gone, so the
    // callbacks of an abandoned initialisation do nothing.
    const auto current = [this, generation] { return generation == generation_ && serial_; };
    // The ATZ result is ignored: answered is set by any line received while a command is out, so
    // even ERROR proves the modem is alive.
    command("ATZ", [this, current](bool, const QStringList&) {
        if (!current())
            return;
        if (!identity_.answered) {
            // Not a word back: try again later, from a fresh open.
            lost();
            return;
        }
        // These commands are queued together and sent in order. An ATI fallback, queued later from
        // the AT+GMM callback, goes after AT+FCLASS=?, and the caller-ID commands go after that.
        command("ATE0", {});
        if (!config_.init.isEmpty()) {
            QByteArray init = config_.init.toLatin1();
            // "S0=0" is sent as "ATS0=0"; "ATS0=0" is left unchanged.
            if (!init.toUpper().startsWith("AT"))
                init.prepend("AT");
            command(init, {});
        }
        command("AT+GMM", [this, current](bool ok, const QStringList& lines) {
            if (!current())
                return;
            if (ok && !lines.isEmpty()) {
                identity_.model = lines.first().left(60);
                return;
            }
            command("ATI", [this, current](bool answered, const QStringList& info) {
                if (current() && answered && !info.isEmpty())
                    identity_.model = info.first().left(60);
            });
        });
        command("AT+FCLASS=?", [this, current](bool ok, const QStringList& lines) {
            if (!current())
                return;
            // A reply such as "0,1,8" offers class 8, so voice is set; a failed command leaves
            // voice false.
            for (const QString& line : ok ? lines : QStringList())
                for (const QString& cls : line.split(QLatin1Char(',')))
                    if (cls.trimmed() == QLatin1String("8"))
                        identity_.voice = true;
            if (!config_.cid.isEmpty()) {
                const QByteArray cid = config_.cid.toLatin1();
                // Initialisation finishes whether or not the configured command was taken; only a
                // taken one is recorded.
                command(cid, [this, current, cid](bool taken, const QStringList&) {
                    if (!current())
                        return;
                    if (taken)
                        identity_.cidCommand = QString::fromLatin1(cid);
                    finishInitialisation();
                });
            } else {
                tryCallerId(0);
            }
        });
    });
}

void ModemPort::tryCallerId(std::size_t index) {
    // Once the list is exhausted, the modem still comes up, with no caller-ID command.
    if (index >= std::size(CallerIdCommands)) {
        finishInitialisation();
        return;
    }
    const unsigned generation = generation_;
    // On failure the next command in CallerIdCommands is tried, e.g. after index 1 fails, index 2
    // is tried.
    command(CallerIdCommands[index], [this, index, generation](bool ok, const QStringList&) {
        if (generation != generation_ || !serial_)
            return;
        if (ok) {
            identity_.cidCommand = QString::fromLatin1(CallerIdCommands[index]);
            finishInitialisation();
        } else {
            tryCallerId(index + 1);
        }
    });
}

void ModemPort::finishInitialisation() {
    // onUp runs on every successful initialisation, while settle() reports only the first.
    up_ = true;
    settle();
    if (onUp)
        onUp();
}

void ModemPort::settle() {
    // settled_ is never reset, so onSettled runs at most once for each object.
    if (settled_)
        return;
    settled_ = true;
    if (onSettled)
        onSettled();
}

void ModemPort::lost() {
    if (!serial_)
        return;
    // Bumped first, so the done callbacks failed below see a stale generation and queue nothing.
    ++generation_;
    presenceTimer_.stop();
    commandTimer_.stop();
    serial_->disconnect(this);
    serial_->close();
    // We may be inside one of its signals: it goes once that has returned.
    serial_.release()->deleteLater();
    reader_.reset();
    const bool wasUp = up_;
    up_ = false;
    // Whoever waits for a command hears that it failed.
    std::deque<Pending> failed;
    // Swapped out before any callback runs; a callback that calls command() now finds no port and
    // gets an asynchronous failure.
    failed.swap(queue_);
    busy_ = false;
    response_.clear();
    // A callback may delete this object; the QPointer notices, and the loop returns before
    // touching any member.
    const QPointer<ModemPort> self(this);
    for (Pending& p : failed)
        if (p.done) {
            p.done(false, {});
            if (!self)
                return;
        }
    // Settles the first initialisation if the port was lost before it ended.
    settle();
    if (wasUp && onDown)
        onDown();
    if (self)
        retryTimer_.start(RetryIntervalMs);
}

void ModemPort::command(const QByteArray& command, Done done, int timeoutMs) {
    if (!serial_) {
        // The failure is reported from the event loop, never from inside command() itself.
        if (done)
            QTimer::singleShot(0, this, [done] { done(false, {}); });
        return;
    }
    queue_.push_back({command, std::move(done), timeoutMs});
    // While a command is out, the new one waits until finishCommand sends it.
    if (!busy_)
        sendNext();
}

void ModemPort::sendNext() {
    if (busy_ || queue_.empty() || !serial_)
        return;
    busy_ = true;
    response_.clear();
    // The modem takes a command ended by CR.
    serial_->write(queue_.front().command + '\r');
    commandTimer_.start(queue_.front().timeoutMs);
}

void ModemPort::finishCommand(bool ok) {
    // A stray OK or ERROR with no command out is ignored.
    if (!busy_ || queue_.empty())
        return;
    commandTimer_.stop();
    // Popped before done runs, so done may queue or send a new command. If done caused lost(), the
    // generation check skips sendNext.
    Pending done = std::move(queue_.front());
    queue_.pop_front();
    busy_ = false;
    const QStringList response = std::move(response_);
    response_.clear();
    const unsigned generation = generation_;
    if (done.done)
        done.done(ok, response);
    if (generation == generation_)
        sendNext();
}

void ModemPort::onReadyRead() {
    // Everything there is, in bounded chunks: a flood is read as fast as it comes, and a port
    // that closes in the middle (from a handler) ends the loop.
    const unsigned generation = generation_;
    char buffer[4096];
    while (serial_ && generation == generation_) {
        const qint64 n = serial_->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        reader_.feed(buffer, static_cast<std::size_t>(n), [&](std::string_view line) {
            // Lines from a port that closed during this read are dropped.
            if (generation == generation_)
                onLine(line);
        });
    }
}

void ModemPort::onLine(std::string_view raw) {
    const ModemLine line = classifyModemLine(raw);
    // Lines made only of blanks or junk are ignored.
    if (line.text.empty())
        return;
    // Any line while a command is out proves the modem answers, whatever its kind.
    if (busy_)
        identity_.answered = true;
    switch (line.kind) {
    case LineKind::Ok:
    case LineKind::Connect:
        finishCommand(true);
        return;
    case LineKind::Error:
        finishCommand(false);
        return;
    case LineKind::Ring:
    // Rings and caller-ID fields go out even while a command is pending and never join its
    // response.
    case LineKind::Field:
        if (onUnsolicited)
            onUnsolicited(line);
        return;
    case LineKind::Other:
        break;
    }
    if (busy_) {
        // An echoed command is not an answer.
        if (line.text.size() >= 2 && (line.text[0] == 'A' || line.text[0] == 'a') &&
            (line.text[1] == 'T' || line.text[1] == 't'))
            return;
        // At most 16 lines are kept for each command, so a chatty modem cannot grow the response
        // without bound.
        if (response_.size() < 16)
            response_ << QString::fromLatin1(line.text.data(),
                                             static_cast<qsizetype>(line.text.size()));
        return;
    }
    // Other lines with no command out are passed on as unsolicited.
    if (onUnsolicited)
        onUnsolicited(line);
}

} // namespace tapi::modem
