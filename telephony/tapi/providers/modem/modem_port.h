#pragma once

// One modem on a serial port, driven from the event loop: opens the port, initialises the modem
// (reset, echo off, identification, caller ID on with the first command it takes), sends
// commands one at a time and hands on what the modem says by itself (rings, caller-ID fields).
// When the port fails or its device node goes away the port is closed and opened again every
// few seconds; once the modem answers again it is initialised again.

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

#include "telephony/tapi/providers/modem/modem_lines.h"
#include "telephony/tapi/providers/modem/telephony_config.h"

class QSerialPort;

namespace tapi::modem {

// The caller-ID commands tried in this order when the configuration names none.
inline constexpr const char* CallerIdCommands[] = {"AT+VCID=1", "AT#CID=1", "AT%CCID=1",
                                                   "AT+VRID=0"};

struct ModemIdentity {
    QString model;         // what AT+GMM or ATI answered; empty when neither did
    QString cidCommand;    // the caller-ID command the modem took; empty when none
    bool voice = false;    // AT+FCLASS=8 is offered
    bool answered = false; // the modem answered at all
};

class ModemPort final : public QObject {
public:
    static constexpr int CommandTimeoutMs = 2000;
    static constexpr int RetryIntervalMs = 2000;
    static constexpr int PresenceCheckMs = 1000;

    explicit ModemPort(ModemPortConfig config, QObject* parent = nullptr);
    ~ModemPort() override;

    void start();
    bool isUp() const { return up_; }
    // The first initialisation has ended, well or not.
    bool settled() const { return settled_; }
    const ModemIdentity& identity() const { return identity_; }
    const ModemPortConfig& config() const { return config_; }

    // Sends a command ("ATH0"); done gets true for OK, CONNECT or VCON and false for ERROR, a
    // time-out or a lost port, with the lines the modem answered in between.
    using Done = std::function<void(bool ok, const QStringList& response)>;
    void command(const QByteArray& command, Done done, int timeoutMs = CommandTimeoutMs);

    // What the modem says by itself: RING, caller-ID fields and any other line.
    std::function<void(const ModemLine&)> onUnsolicited;
    std::function<void()> onUp;      // initialised, first time or again
    std::function<void()> onDown;    // lost after it was up
    std::function<void()> onSettled; // the first initialisation ended

private:
    struct Pending {
        QByteArray command;
        Done done;
        int timeoutMs = CommandTimeoutMs;
    };

    void tryOpen();
    void initialise();
    void tryCallerId(std::size_t index);
    void finishInitialisation();
    void lost();
    void settle();
    void onReadyRead();
    void onLine(std::string_view line);
    void sendNext();
    void finishCommand(bool ok);

    ModemPortConfig config_;
    std::unique_ptr<QSerialPort> serial_;
    LineReader reader_;
    ModemIdentity identity_;
    std::deque<Pending> queue_;
    bool busy_ = false; // the front of the queue has been sent
    QStringList response_;
    QTimer commandTimer_;
    QTimer retryTimer_;
    QTimer presenceTimer_;
    unsigned generation_ = 0; // bumped when the port closes: late callbacks of it are ignored
    bool up_ = false;
    bool settled_ = false;
};

} // namespace tapi::modem
