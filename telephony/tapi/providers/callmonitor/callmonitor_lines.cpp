#include "telephony/tapi/providers/callmonitor/callmonitor_lines.h"

#include <array>

namespace tapi::callmonitor {

namespace {

constexpr std::size_t MaxFields = 8;

// Splits at ";"; a final empty field (the line's closing ";") does not count. Answers the number
// of fields, or MaxFields + 1 when there are more than any event has.
std::size_t splitFields(std::string_view line, std::array<std::string_view, MaxFields>& fields) {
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
                fields[n++] = field;
            }
            return n;
        }
        if (n == MaxFields)
            return MaxFields + 1;
        fields[n++] = field;
        start = semi + 1;
    }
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

// Printable ASCII without blanks at the ends; phone numbers, extensions and line names are never
// anything else.
bool plainText(std::string_view text, std::size_t maxSize) {
    if (text.size() > maxSize)
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            return false;
    return true;
}

bool plainNumber(std::string_view text) {
    return plainText(text, MaxNumber);
}

} // namespace

ParseResult parseCallMonitorLine(std::string_view line) {
    ParseResult r;
    std::array<std::string_view, MaxFields> f;
    const std::size_t n = splitFields(line, f);
    if (n < 4) {
        r.problem = "too few fields";
        return r;
    }
    if (n > MaxFields) {
        r.problem = "too many fields";
        return r;
    }
    CallMonitorEvent& e = r.event;
    e.date = f[0];
    if (!plainText(e.date, 32)) {
        r.problem = "bad date";
        return r;
    }
    const std::string_view type = f[1];
    std::size_t expected = 0;
    if (type == "RING") {
        e.kind = EventKind::Ring;
        expected = 6;
    } else if (type == "CALL") {
        e.kind = EventKind::Call;
        expected = 7;
    } else if (type == "CONNECT") {
        e.kind = EventKind::Connect;
        expected = 5;
    } else if (type == "DISCONNECT") {
        e.kind = EventKind::Disconnect;
        expected = 4;
    } else {
        r.problem = "unknown event";
        return r;
    }
    if (n != expected) {
        r.problem = n < expected ? "too few fields" : "too many fields";
        return r;
    }
    if (!parseNumber(f[2], e.connection)) {
        r.problem = "bad connection id";
        return r;
    }
    bool fieldsOk = true;
    switch (e.kind) {
    case EventKind::Ring:
        e.caller = f[3];
        e.own = f[4];
        e.line = f[5];
        fieldsOk = plainNumber(e.caller) && plainNumber(e.own) && plainText(e.line, 32);
        break;
    case EventKind::Call:
        e.extension = f[3];
        e.own = f[4];
        e.called = f[5];
        e.line = f[6];
        fieldsOk = plainText(e.extension, 32) && plainNumber(e.own) && plainNumber(e.called) &&
                   plainText(e.line, 32);
        break;
    case EventKind::Connect:
        e.extension = f[3];
        e.number = f[4];
        fieldsOk = plainText(e.extension, 32) && plainNumber(e.number);
        break;
    case EventKind::Disconnect:
        if (!parseNumber(f[3], e.seconds)) {
            r.problem = "bad duration";
            return r;
        }
        break;
    }
    if (!fieldsOk) {
        r.problem = "bad field";
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace tapi::callmonitor
