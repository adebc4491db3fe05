/*
 * Emulates a serial modem on a pseudo-terminal. start opens a raw pty, atomically points linkPath
 * at its slave, and watches the master with two notifiers: one for reading, and one for writing
 * that is enabled only while out_ holds unsent bytes. Input is split into commands at each
 * carriage return. handleCommand records every command and sends the reply that answerTo picks for
 * the profile, either at once or, for EchoSlow, after SlowAnswerMs. play schedules every step of a
 * timeline up front. The generation counter and a weak pointer to alive_ keep those timers from
 * acting after stop() or after the emulator is gone.
 */
#include "modem_emulator.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace modemtest {

QByteArray CallerIdBlock(const Fields& fields, const QByteArray& eol, const QByteArray& separator) {
    // The block opens with eol as well. With the defaults, {("NMBR", "0612345678")} gives
    // "\r\nNMBR = 0612345678\r\n".
    QByteArray block = eol;
    for (const auto& [name, value] : fields)
        block += name + separator + value + eol;
    return block;
}

ModemEmulator::ModemEmulator(Profile profile, QString linkPath, QObject* parent)
    : QObject(parent), profile_(profile), link_(std::move(linkPath)) {}

ModemEmulator::~ModemEmulator() {
    // The pty is closed before the link is removed.
    closePty();
    QFile::remove(link_);
}

bool ModemEmulator::start() {
    // Does nothing while a pty is open, so reappear() only builds a new pty after vanish().
    if (master_ >= 0)
        return true;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        error_ = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Raw mode on the slave keeps the line discipline from echoing or translating the carriage
    // returns. A non-blocking master lets the read and write loops stop instead of waiting.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    slave_ = slave;
    ptyName_ = QString::fromLocal8Bit(name);
    // Replaced in one step, so the provider never sees the link half made.
    const QString temporary = link_ + QStringLiteral(".new");
    // Removes a .new link left over from an earlier run, which would otherwise make symlink fail.
    // rename() then swaps the new link over the old one.
    QFile::remove(temporary);
    if (::symlink(name, temporary.toLocal8Bit().constData()) != 0 ||
        ::rename(temporary.toLocal8Bit().constData(), link_.toLocal8Bit().constData()) != 0) {
        error_ = QStringLiteral("cannot link %1: %2")
                     .arg(link_, QString::fromLocal8Bit(std::strerror(errno)));
        // On failure the pty is closed again, so present() stays false.
        closePty();
        return false;
    }
    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &ModemEmulator::onReadable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &ModemEmulator::onWritable);
    // Buffers, hook state and voice class start fresh for each pty lifetime; commands_ is kept.
    in_.clear();
    out_.clear();
    offHook_ = false;
    voiceClass_ = false;
    return true;
}

void ModemEmulator::closePty() {
    // The notifiers are destroyed before the descriptor they watch is closed.
    readNotifier_.reset();
    writeNotifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
    // Bytes that were never written are lost along with the pty.
    out_.clear();
}

void ModemEmulator::vanish() {
    QFile::remove(link_);
    closePty();
}

void ModemEmulator::send(const QByteArray& bytes) {
    // Sends made while the modem has vanished are dropped.
    if (master_ < 0)
        return;
    out_ += bytes;
    // Tries to write at once. Whatever the pty does not take stays in out_ for the write notifier
    // to finish.
    onWritable();
}

void ModemEmulator::onWritable() {
    while (master_ >= 0 && !out_.isEmpty()) {
        const ssize_t n = ::write(master_, out_.constData(), static_cast<size_t>(out_.size()));
        // A full pty buffer makes the non-blocking write fail. The rest waits for the next
        // writable signal.
        if (n <= 0)
            break;
        out_.remove(0, n);
    }
    if (writeNotifier_)
        writeNotifier_->setEnabled(!out_.isEmpty());
}

void ModemEmulator::onReadable() {
    char buffer[4096];
    for (;;) {
        // Reads until the non-blocking master has nothing left.
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        // EchoSlow echoes the raw bytes immediately; its answer follows only later.
        if (profile_ == Profile::EchoSlow)
            send(QByteArray(buffer, n));
        in_.append(buffer, n);
    }
    // Each carriage return ends one command. With "AT\rATI" in the buffer, "AT" is handled and
    // "ATI" waits for its own carriage return. trimmed() strips a line feed left from a previous
    // CRLF.
    for (qsizetype end = in_.indexOf('\r'); end >= 0; end = in_.indexOf('\r')) {
        const QByteArray command = in_.left(end).trimmed();
        in_.remove(0, end + 1);
        if (!command.isEmpty())
            handleCommand(command);
    }
    // Input over 4096 bytes without any carriage return is discarded, so junk cannot grow in_
    // forever.
    if (in_.size() > 4096)
        in_.clear();
}

void ModemEmulator::handleCommand(const QByteArray& command) {
    // Kept exactly as received, so count() must match the case that was sent. Replies are chosen
    // on the upper-cased form.
    commands_ << command;
    const QByteArray answer = answerTo(command.toUpper());
    if (answer.isEmpty())
        return;
    if (profile_ != Profile::EchoSlow) {
        send(answer);
        return;
    }
    // The weak pointer lets the delayed reply find out that the emulator is gone before it sends.
    std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(SlowAnswerMs, this, [this, alive, answer] {
        if (alive.lock())
            send(answer);
    });
}

QByteArray ModemEmulator::answerTo(const QByteArray& c) {
    static const QByteArray ok = "\r\nOK\r\n";
    static const QByteArray error = "\r\nERROR\r\n";
    switch (profile_) {
    case Profile::Silent:
        return {};
    case Profile::ErrorToAll:
        return error;
    default:
        break;
    }
    // Every profile that reaches this point has voice except CidOnly. Each profile accepts one
    // caller-ID command, and NoCallerId accepts none.
    const bool voice = profile_ != Profile::CidOnly;
    const QByteArray cid = profile_ == Profile::CidOnly      ? "AT#CID=1"
                           : profile_ == Profile::NoCallerId ? QByteArray()
                                                             : "AT+VCID=1";
    if (c == "AT" || c == "ATZ" || c == "AT&F" || c == "ATE0" || c == "ATE1" || c == "ATV1")
        return ok;
    if (c == "AT+GMM")
        return profile_ == Profile::CidOnly ? error : "\r\n" + model_ + "\r\n" + ok;
    if (c == "ATI")
        return "\r\n" + model_ + "\r\n" + ok;
    if (c == "AT+FCLASS=?")
        return voice ? "\r\n0,1,8\r\n" + ok : "\r\n0,1\r\n" + ok;
    // Switching to class 8 sets voiceClass_ only for voice profiles; data-only profiles get ERROR.
    if (c == "AT+FCLASS=8") {
        voiceClass_ = voice;
        return voice ? ok : error;
    }
    if (c == "AT+FCLASS=0") {
        voiceClass_ = false;
        return ok;
    }
    // For NoCallerId cid is empty, so any caller-ID command falls through to ERROR.
    if (!cid.isEmpty() && c == cid)
        return ok;
    if (c == "ATA") {
        offHook_ = true;
        // Answering reports VCON in voice class and a data CONNECT otherwise.
        return voiceClass_ ? "\r\nVCON\r\n" : "\r\nCONNECT 33600\r\n";
    }
    if (c == "ATH0" || c == "ATH") {
        offHook_ = false;
        return ok;
    }
    // Only a voice dial ending in ';' is accepted and takes the line off hook; without the ';' it
    // ends in ERROR.
    if (c.startsWith("ATDT") && c.endsWith(';')) {
        offHook_ = true;
        return ok;
    }
    return error;
}

void ModemEmulator::play(std::vector<Step> steps) {
    // Every step is scheduled now, with delays added up. Delays of 100, 0 and 50 fire at 100, 100
    // and 150 ms. Timelines from earlier plays keep running alongside.
    const unsigned generation = generation_;
    std::weak_ptr<int> alive = alive_;
    int at = 0;
    for (Step& step : steps) {
        at += step.afterMs;
        QTimer::singleShot(at, this, [this, alive, generation, action = std::move(step.action)] {
            if (alive.lock() && generation == generation_)
                action(*this);
        });
    }
}

void ModemEmulator::stop() {
    // Every step already scheduled holds an older generation and is skipped.
    ++generation_;
}

} // namespace modemtest
