// The call monitor provider's reader of router output: bytes cut into lines (the first byte of
// the input sets the chunk size, as a socket delivers them in pieces) and each line parsed. No
// line may exceed its cut, and every view of an event must lie inside its line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "telephony/tapi/providers/callmonitor/callmonitor_lines.h"

using namespace tapi::callmonitor;

namespace {

void inside(std::string_view part, std::string_view line) {
    if (!part.empty() &&
        (part.data() < line.data() || part.data() + part.size() > line.data() + line.size()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 97;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    LineReader reader;
    for (std::size_t at = 0; at < length; at += chunk) {
        const std::size_t n = length - at < chunk ? length - at : chunk;
        reader.feed(bytes + at, n, [&](std::string_view line, bool) {
            if (line.empty() || line.size() > LineReader::MaxLine)
                std::abort();
            const ParseResult r = parseCallMonitorLine(line);
            if (!r.ok)
                return;
            const CallMonitorEvent& e = r.event;
            for (std::string_view part :
                 {e.date, e.extension, e.caller, e.own, e.called, e.number, e.line})
                inside(part, line);
            if (e.caller.size() > MaxNumber || e.called.size() > MaxNumber ||
                e.own.size() > MaxNumber || e.number.size() > MaxNumber)
                std::abort();
        });
    }
    return 0;
}
