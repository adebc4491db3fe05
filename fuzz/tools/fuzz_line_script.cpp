// Feeds arbitrary lines to vorbel-line's script reader: every line is a command or an error with
// a reason, never a crash, and a wait is never longer than the script may ask for.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "line_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const linescript::Parsed parsed = linescript::ParseLine(line);
        if (!parsed.command && parsed.error.isEmpty())
            std::abort(); // a refused line must say why
        if (parsed.command && (parsed.command->milliseconds < 0 ||
                               parsed.command->milliseconds > linescript::MaxWaitMs))
            std::abort();
    }
    linescript::ParseInt(text);
    linescript::ParseToneMode(text);
    return 0;
}
