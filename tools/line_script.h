#pragma once

// The script language of vorbel-line, one command a line:
//   # a comment                      (blank lines too)
//   Call.PhoneNumber := 0301234567   a property write in the component's own names
//   Call.Redirect 0201234567         an operation, arguments separated by commas
//   wait 500                         runs the event loop for 500 ms
//   wait-event OnConnected 5000      runs it until an event fires that no wait-event took yet
//   dump                             the component's property dump
// Texts may be written in single quotes to keep blanks or commas.

#include <optional>

#include <QString>
#include <QStringList>

namespace linescript {

// The longest wait a script may ask for: ten minutes.
inline constexpr qint64 MaxWaitMs = 600000;

struct Command {
    enum class Kind { Nothing, Write, Operation, Wait, WaitEvent, Dump };
    Kind kind = Kind::Nothing;
    QString name;     // property path, operation path or event name
    QString value;    // the written value (quotes removed)
    QStringList args; // operation arguments (quotes removed)
    qint64 milliseconds = 0;
};

// A parsed line, or the reason it is not a command.
struct Parsed {
    std::optional<Command> command;
    QString error;
};

Parsed ParseLine(const QString& line);

// "True"/"False" in any case.
std::optional<bool> ParseBool(const QString& text);
// A 32-bit signed number: decimal, or hexadecimal after "0x" or "$".
std::optional<qint32> ParseInt(const QString& text);
// A tone mode: a number, "BEEP" or "LINETONEMODE_BEEP" and the other tone mode names.
std::optional<quint32> ParseToneMode(const QString& text);

} // namespace linescript
