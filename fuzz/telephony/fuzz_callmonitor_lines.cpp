// The call monitor provider's reader of router output: bytes cut into lines (the first byte of
// the input sets the chunk size, as a socket delivers them in pieces) and each line parsed. The
// reader and the parser both work on blocks of bytes at a time: the lines must be those of a
// byte-by-byte reading of the whole input, every view of an event must lie inside its line, and
// the parser must agree with a plain byte-by-byte reading of its rules, also when its result is
// kept from line to line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "telephony/tapi/providers/callmonitor/callmonitor_lines.h"

using namespace tapi::callmonitor;

namespace {

void inside(std::string_view part, std::string_view line) {
    if (!part.empty() &&
        (part.data() < line.data() || part.data() + part.size() > line.data() + line.size()))
        std::abort();
}

bool printable(std::string_view text, std::size_t maxSize) {
    if (text.size() > maxSize)
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return false;
    return true;
}

bool digits(std::string_view text) {
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The rules read one byte at a time: the problem, or nullptr for an event with these fields.
const char* reference(std::string_view line, std::vector<std::string_view>& f) {
    f.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == ';') {
            f.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    if (f.back().empty())
        f.pop_back(); // the closing ";"
    if (f.size() < 4)
        return "too few fields";
    if (f.size() > 8)
        return "too many fields";
    if (!printable(f[0], 32))
        return "bad date";
    std::size_t expected = 0;
    if (f[1] == "RING")
        expected = 6;
    else if (f[1] == "CALL")
        expected = 7;
    else if (f[1] == "CONNECT")
        expected = 5;
    else if (f[1] == "DISCONNECT")
        expected = 4;
    else
        return "unknown event";
    if (f.size() != expected)
        return f.size() < expected ? "too few fields" : "too many fields";
    if (!digits(f[2]))
        return "bad connection id";
    switch (expected) {
    case 6:
        return printable(f[3], MaxNumber) && printable(f[4], MaxNumber) && printable(f[5], 32)
                   ? nullptr
                   : "bad field";
    case 7:
        return printable(f[3], 32) && printable(f[4], MaxNumber) && printable(f[5], MaxNumber) &&
                       printable(f[6], 32)
                   ? nullptr
                   : "bad field";
    case 5:
        return printable(f[3], 32) && printable(f[4], MaxNumber) ? nullptr : "bad field";
    default:
        return digits(f[3]) ? nullptr : "bad duration";
    }
}

void same(std::string_view a, std::string_view b) {
    if (a.data() != b.data() && !(a.empty() && b.empty()))
        std::abort();
    if (a.size() != b.size())
        std::abort();
}

void agrees(const ParseResult& r, std::string_view line) {
    std::vector<std::string_view> f;
    const char* problem = reference(line, f);
    if (r.ok != (problem == nullptr))
        std::abort();
    if (!r.ok) {
        if (std::strcmp(r.problem, problem) != 0)
            std::abort();
        return;
    }
    const CallMonitorEvent& e = r.event;
    same(e.date, f[0]);
    if (e.connection !=
        static_cast<std::uint32_t>(std::strtoul(std::string(f[2]).c_str(), nullptr, 10)))
        std::abort();
    switch (e.kind) {
    case EventKind::Ring:
        same(e.caller, f[3]), same(e.own, f[4]), same(e.line, f[5]);
        break;
    case EventKind::Call:
        same(e.extension, f[3]), same(e.own, f[4]), same(e.called, f[5]), same(e.line, f[6]);
        break;
    case EventKind::Connect:
        same(e.extension, f[3]), same(e.number, f[4]);
        break;
    case EventKind::Disconnect:
        if (e.seconds !=
            static_cast<std::uint32_t>(std::strtoul(std::string(f[3]).c_str(), nullptr, 10)))
            std::abort();
        break;
    }
}

struct ReferenceLine {
    std::string_view text;
    bool cut;
};

// The lines of the whole input read one byte at a time, as the reader must hand them out in any
// chunking: cut at "\n", a line longer than the reader's cut cut there, a "\r" before the "\n" of
// any other dropped, empty lines skipped.
std::vector<ReferenceLine> referenceLines(std::string_view text) {
    std::vector<ReferenceLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        std::string_view line = text.substr(start, i - start);
        const bool cut = line.size() > LineReader::MaxLine;
        if (cut)
            line = line.substr(0, LineReader::MaxLine);
        else if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back({line, cut});
        start = i + 1;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 97;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    const std::vector<ReferenceLine> expected = referenceLines(std::string_view(bytes, length));
    std::size_t seen = 0;
    LineReader reader;
    ParseResult kept;
    for (std::size_t at = 0; at < length; at += chunk) {
        const std::size_t n = length - at < chunk ? length - at : chunk;
        reader.feed(bytes + at, n, [&](std::string_view line, bool cut) {
            if (line.empty() || line.size() > LineReader::MaxLine)
                std::abort();
            if (seen == expected.size() || line != expected[seen].text || cut != expected[seen].cut)
                std::abort();
            ++seen;
            const ParseResult r = parseCallMonitorLine(line);
            agrees(r, line);
            parseCallMonitorLine(line, kept);
            agrees(kept, line);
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
    if (seen != expected.size())
        std::abort();
    return 0;
}
