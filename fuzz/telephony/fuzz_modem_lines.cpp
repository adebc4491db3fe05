// The modem provider's reader of modem output: bytes cut into lines (the first byte of the input
// sets the chunk size, as a port delivers them in pieces), lines classified, caller-ID fields
// gathered into blocks and made into a caller party. Nothing may overflow TAPI's limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "telephony/tapi/providers/modem/modem_lines.h"

using namespace tapi::modem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    LineReader reader;
    CallerIdBlock block;
    const auto check = [](const CallerIdBlock& b) {
        const tapi::PartyData party = b.party();
        if (party.number.size() > MaxCallerNumber || party.name.size() > MaxCallerName ||
            party.flags == 0)
            std::abort();
    };
    for (std::size_t at = 0; at < length; at += chunk) {
        const std::size_t n = length - at < chunk ? length - at : chunk;
        reader.feed(bytes + at, n, [&](std::string_view line) {
            if (line.empty() || line.size() > LineReader::MaxLine)
                std::abort();
            const ModemLine m = classifyModemLine(line);
            if (m.kind != LineKind::Field)
                return;
            if (!block.add(m.field, m.value)) {
                check(block);
                block.clear();
                block.add(m.field, m.value);
            }
        });
    }
    check(block);
    return 0;
}
