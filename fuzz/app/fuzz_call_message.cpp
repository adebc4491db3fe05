// The decoder of call messages from other stations on any bytes: it must not fail on memory,
// an accepted message keeps its texts within the limit and free of control characters, and
// its row has no line break that would split a line of the log file.

#include "app/mqtt/call_message.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString& text) {
    if (text.size() > CallMessage::MaxFieldLength)
        std::abort();
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CallMessage::Decoded d = CallMessage::decode(bytes);
    if (!d.message)
        return 0;
    const CallMessage& m = *d.message;
    for (const QString* t :
         {&m.direction, &m.line, &m.number, &m.name, &m.source, &m.station, &m.id})
        check(*t);
    if (!m.time.isValid())
        std::abort();
    for (const QString& cell : m.toRow().cells())
        check(cell);
    // What is encoded again decodes to the same fields.
    const CallMessage::Decoded again = CallMessage::decode(m.toJson());
    if (!again.message || again.message->number != m.number || again.message->name != m.name)
        std::abort();
    return 0;
}
