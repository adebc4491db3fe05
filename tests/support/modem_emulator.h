#pragma once

// A modem on a pseudo-terminal, for tests and for trying the modem provider without hardware.
// The provider opens linkPath(), a symbolic link to the pty's slave side; the emulator answers
// AT commands as its profile says and sends what a test or a timeline tells it to: RING lines,
// caller-ID blocks, junk. It can vanish (the pty closes and the link goes, as when a USB modem
// is pulled) and come back on a new pty behind the same link.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace modemtest {

enum class Profile {
    Vcid,       // takes AT+VCID=1, voice class 8, answers AT+GMM
    CidOnly,    // takes only AT#CID=1, data only, answers ATI but not AT+GMM
    NoCallerId, // takes no caller-ID command
    EchoSlow,   // echoes every command, ATE0 or not, and answers after 300 ms; takes AT+VCID=1
    Silent,     // never answers
    ErrorToAll, // answers ERROR to everything
};

using Fields = QList<QPair<QByteArray, QByteArray>>; // ("NMBR", "0612345678") ...

// A caller-ID block as modems send it: each field as NAME<separator>value, ended by eol.
QByteArray CallerIdBlock(const Fields& fields, const QByteArray& eol = "\r\n",
                         const QByteArray& separator = " = ");

class ModemEmulator final : public QObject {
public:
    static constexpr int SlowAnswerMs = 300;

    ModemEmulator(Profile profile, QString linkPath, QObject* parent = nullptr);
    ~ModemEmulator() override;

    bool start(); // false with errorString() when no pty can be had
    QString errorString() const { return error_; }
    QString linkPath() const { return link_; }
    QString ptyName() const { return ptyName_; }
    bool present() const { return master_ >= 0; }
    void setModel(const QByteArray& model) { model_ = model; }

    void vanish();
    bool reappear() { return start(); }

    // What the modem says by itself.
    void send(const QByteArray& bytes);
    void ring() { send("\r\nRING\r\n"); }
    void callerId(const Fields& fields, const QByteArray& eol = "\r\n") {
        send(CallerIdBlock(fields, eol));
    }

    // Steps one after another, each afterMs after the one before; a new play or vanish does
    // not cancel what is scheduled, stop() does.
    struct Step {
        int afterMs = 0;
        std::function<void(ModemEmulator&)> action;
    };
    void play(std::vector<Step> steps);
    void stop();

    // Every command received, as sent ("AT+VCID=1"), over all the pty's lifetimes.
    const QList<QByteArray>& commands() const { return commands_; }
    int count(const QByteArray& command) const {
        return static_cast<int>(commands_.count(command));
    }
    bool offHook() const { return offHook_; }
    qint64 bytesPending() const { return out_.size(); }

private:
    void onReadable();
    void onWritable();
    void handleCommand(const QByteArray& command);
    QByteArray answerTo(const QByteArray& command);
    void closePty();

    Profile profile_;
    QString link_;
    QString ptyName_;
    QString error_;
    QByteArray model_ = "VORBEL Emulated Modem";
    int master_ = -1;
    int slave_ = -1; // kept open: a master without any slave reads EIO
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QByteArray in_;
    QByteArray out_;
    QList<QByteArray> commands_;
    bool offHook_ = false;
    bool voiceClass_ = false;
    unsigned generation_ = 0; // of play() timelines
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace modemtest
