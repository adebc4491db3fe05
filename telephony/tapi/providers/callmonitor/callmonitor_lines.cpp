#include "telephony/tapi/providers/callmonitor/callmonitor_lines.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tapi::callmonitor {

namespace {

constexpr std::size_t MaxFields = 8;

// The fields of a line, kept as the offsets where each ends (at its ";" or the line's end): one
// small store per field while splitting. Left uninitialised until the split writes them, as
// zeroing them per line cost more than the split itself. Room for a whole block of ";" beyond
// the fields an event has, so the split checks the count once per block.
struct Fields {
    const char* line;
    std::array<std::uint32_t, MaxFields + 16> end;

    std::string_view operator[](std::size_t i) const {
        const std::uint32_t from = i == 0 ? 0 : end[i - 1] + 1;
        return {line + from, end[i] - from};
    }
};

// Splits at ";"; a final empty field (the line's closing ";") does not count. Answers the number
// of fields, or MaxFields + 1 when there are more than any event has.
std::size_t splitFields(std::string_view line, Fields& fields) {
    fields.line = line.data();
    std::size_t n = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t semi = line.find(';', start);
        const std::string_view field = line.substr(
            start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        if (semi == std::string_view::npos) {
            if (!field.empty()) {
                if (n == MaxFields)
                    return MaxFields + 1;
                fields.end[n++] = static_cast<std::uint32_t>(line.size());
            }
            return n;
        }
        if (n == MaxFields)
            return MaxFields + 1;
        fields.end[n++] = static_cast<std::uint32_t>(semi);
        start = semi + 1;
    }
}

#if defined(__SSE2__)
// splitFields for lines of 16 bytes or more, 16 bytes at a time, which also tells whether every
// byte is printable ASCII (then the fields need only their lengths checked). When there are too
// many fields it stops early and `printable` means nothing; the line is refused for its count.
std::size_t splitPrintableFields(std::string_view line, Fields& fields, bool& printable) {
    const char* const p = line.data();
    const std::size_t size = line.size();
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i belowBlank = _mm_set1_epi8(0x1f);
    const __m128i del = _mm_set1_epi8(0x7f);
    fields.line = p;
    std::size_t n = 0;
    unsigned plain = 0xffff;
    // `seen`: leading bytes of the block that an earlier block covered already.
    const auto block = [&](std::size_t at, unsigned seen) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        // Signed compare: bytes from 0x80 up are negative, so only 0x20..0x7f pass, then not 0x7f.
        const __m128i ok = _mm_andnot_si128(_mm_cmpeq_epi8(v, del), _mm_cmpgt_epi8(v, belowBlank));
        const unsigned fresh = (0xffffu << seen) & 0xffffu;
        plain &= static_cast<unsigned>(_mm_movemask_epi8(ok)) | (~fresh & 0xffffu);
        unsigned semis =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, semicolon))) & fresh;
        while (semis != 0) {
            const std::size_t at2 = at + static_cast<std::size_t>(__builtin_ctz(semis));
            semis &= semis - 1;
            fields.end[n++] = static_cast<std::uint32_t>(at2);
        }
        return n <= MaxFields;
    };
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16)
        if (!block(at, 0))
            return MaxFields + 1;
    if (at < size && !block(size - 16, static_cast<unsigned>(16 - (size - at))))
        return MaxFields + 1;
    // The last field, unless the line ends with its closing ";".
    if (n == 0 || fields.end[n - 1] + 1 < size) {
        if (n == MaxFields)
            return MaxFields + 1;
        fields.end[n++] = static_cast<std::uint32_t>(size);
    }
    printable = plain == 0xffff;
    return n;
}

// splitPrintableFields for lines of 16 to 64 bytes, most lines: blocks of 16 that may overlap
// (the last one ends with the line) make one mask of the ";" of the whole line, and as every
// block lies inside the line, their printable checks need no place and are kept as one vector.
std::size_t splitShortFields(std::string_view line, Fields& fields, bool& printable) {
    const char* const p = line.data();
    const std::size_t size = line.size();
    std::uint64_t semis = 0;
    __m128i ok = _mm_set1_epi8(-1);
    const auto block = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        semis |= static_cast<std::uint64_t>(static_cast<unsigned>(
                     _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')))))
                 << at;
        // One more, compared signed: 0x20..0x7e become 0x21..0x7f, the only bytes above 0x20;
        // 0x7f and up wrap to negative or small.
        ok = _mm_and_si128(ok,
                           _mm_cmpgt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x20)));
    };
    block(0);
    for (std::size_t at = 16; at + 16 < size; at += 16)
        block(at);
    block(size - 16);
    fields.line = p;
    std::size_t n = 0;
    while (semis != 0 && n <= MaxFields) {
        fields.end[n++] = static_cast<std::uint32_t>(__builtin_ctzll(semis));
        semis &= semis - 1u;
    }
    if (n > MaxFields)
        return MaxFields + 1;
    // The last field, unless the line ends with its closing ";".
    if (p[size - 1] != ';') {
        if (n == MaxFields)
            return MaxFields + 1;
        fields.end[n++] = static_cast<std::uint32_t>(size);
    }
    printable = _mm_movemask_epi8(ok) == 0xffff;
    return n;
}

#endif

// The fields of the line; `printable` is true only when every byte is known to be printable.
std::size_t split(std::string_view line, Fields& fields, bool& printable) {
    printable = false;
#if defined(__SSE2__)
    if (line.size() >= 16 && line.size() <= 64)
        return splitShortFields(line, fields, printable);
    if (line.size() >= 16)
        return splitPrintableFields(line, fields, printable);
#endif
    return splitFields(line, fields);
}

bool parseNumber(std::string_view text, std::uint32_t& value) {
    if (text.empty() || text.size() > 9)
        return false;
    std::uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    value = v;
    return true;
}

// Printable ASCII; phone numbers, extensions and line names are never anything else. On a line
// known to be printable only the length is left to check.
bool plainText(std::string_view text, std::size_t maxSize, bool printable) {
    if (text.size() > maxSize)
        return false;
    if (printable)
        return true;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return false;
    return true;
}

bool plainNumber(std::string_view text, bool printable) {
    return plainText(text, MaxNumber, printable);
}

// Fills the event from the `n` fields of a line and answers nullptr, or answers why the line is
// no event. Every field of the event is written on success, so a result kept from line to line
// carries nothing over.
const char* parseFields(const Fields& f, std::size_t n, bool printable, CallMonitorEvent& e) {
    if (n < 4)
        return "too few fields";
    if (n > MaxFields)
        return "too many fields";
    const std::string_view date = f[0];
    if (!plainText(date, 32, printable))
        return "bad date";
    const std::string_view type = f[1];
    EventKind kind = EventKind::Ring;
    std::size_t expected = 0;
    if (type == "RING") {
        kind = EventKind::Ring;
        expected = 6;
    } else if (type == "CALL") {
        kind = EventKind::Call;
        expected = 7;
    } else if (type == "CONNECT") {
        kind = EventKind::Connect;
        expected = 5;
    } else if (type == "DISCONNECT") {
        kind = EventKind::Disconnect;
        expected = 4;
    } else {
        return "unknown event";
    }
    if (n != expected)
        return n < expected ? "too few fields" : "too many fields";
    std::uint32_t connection = 0;
    if (!parseNumber(f[2], connection))
        return "bad connection id";
    std::uint32_t seconds = 0;
    switch (kind) {
    case EventKind::Ring:
        if (!plainNumber(f[3], printable) || !plainNumber(f[4], printable) ||
            !plainText(f[5], 32, printable))
            return "bad field";
        break;
    case EventKind::Call:
        if (!plainText(f[3], 32, printable) || !plainNumber(f[4], printable) ||
            !plainNumber(f[5], printable) || !plainText(f[6], 32, printable))
            return "bad field";
        break;
    case EventKind::Connect:
        if (!plainText(f[3], 32, printable) || !plainNumber(f[4], printable))
            return "bad field";
        break;
    case EventKind::Disconnect:
        if (!parseNumber(f[3], seconds))
            return "bad duration";
        break;
    }
    // Field by field: a whole event built aside and copied in stalled on its own stores.
    e.kind = kind;
    e.date = date;
    e.connection = connection;
    e.seconds = seconds;
    const bool ring = kind == EventKind::Ring;
    const bool call = kind == EventKind::Call;
    const bool connect = kind == EventKind::Connect;
    e.extension = call || connect ? std::string_view(f[3]) : std::string_view();
    e.caller = ring ? std::string_view(f[3]) : std::string_view();
    e.own = ring || call ? std::string_view(f[4]) : std::string_view();
    e.called = call ? std::string_view(f[5]) : std::string_view();
    e.number = connect ? std::string_view(f[4]) : std::string_view();
    e.line = ring ? std::string_view(f[5]) : call ? std::string_view(f[6]) : std::string_view();
    return nullptr;
}

void setResult(ParseResult& result, const char* problem) {
    result.ok = problem == nullptr;
    result.problem = problem ? problem : "";
}

} // namespace

std::size_t findLineEnds(const char* p, const char* end, const char** ends, std::size_t max) {
    std::size_t found = 0;
#if defined(__SSE2__)
    // 64 bytes at a time, one bit a byte where a "\n" is.
    const __m128i newline = _mm_set1_epi8('\n');
    const auto bits = [&](const char* at, unsigned shift) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<std::uint64_t>(
                   static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline))))
               << shift;
    };
    for (; end - p >= 64; p += 64) {
        std::uint64_t newlines =
            bits(p, 0) | bits(p + 16, 16) | bits(p + 32, 32) | bits(p + 48, 48);
        while (newlines != 0) {
            if (found == max)
                return found;
            ends[found++] = p + __builtin_ctzll(newlines);
            newlines &= newlines - 1u;
        }
    }
#endif
    while (found < max) {
        const auto* eol =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!eol)
            break;
        ends[found++] = eol;
        p = eol + 1;
    }
    return found;
}

ParseResult parseCallMonitorLine(std::string_view line) {
    ParseResult r;
    parseCallMonitorLine(line, r);
    return r;
}

void parseCallMonitorLine(std::string_view line, ParseResult& result) {
    Fields f;
    bool printable = false;
    const std::size_t n = split(line, f, printable);
    setResult(result, parseFields(f, n, printable, result.event));
}

} // namespace tapi::callmonitor
