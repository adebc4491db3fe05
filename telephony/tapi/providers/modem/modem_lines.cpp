#include "telephony/tapi/providers/modem/modem_lines.h"

#include <algorithm>
#include <array>

namespace tapi::modem {

namespace {

bool isJunk(unsigned char c) {
    return c < 0x20 || c >= 0x7F;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != b[i])
            return false;
    return true;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || isJunk(static_cast<unsigned char>(s.front()))))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || isJunk(static_cast<unsigned char>(s.back()))))
        s.remove_suffix(1);
    return s;
}

struct FieldName {
    std::string_view name;
    Field field;
};

constexpr std::array<FieldName, 5> FieldNames{{{"DATE", Field::Date},
                                               {"TIME", Field::Time},
                                               {"NMBR", Field::Number},
                                               {"NAME", Field::Name},
                                               {"MESG", Field::Message}}};

// Printable ASCII only, cut to a limit: a field becomes part of a TAPI structure.
std::string cleanValue(std::string_view value, std::size_t limit) {
    std::string out;
    out.reserve(std::min(value.size(), limit));
    for (char c : value) {
        if (out.size() == limit)
            break;
        if (!isJunk(static_cast<unsigned char>(c)))
            out += c;
    }
    while (!out.empty() && isBlank(out.back()))
        out.pop_back();
    return out;
}

bool isMarker(std::string_view value, char marker) {
    return value.size() == 1 && upper(value[0]) == marker;
}

} // namespace

ModemLine classifyModemLine(std::string_view line) {
    ModemLine out;
    out.text = trimBlanks(line);
    const std::string_view t = out.text;
    if (equalsNoCase(t, "OK")) {
        out.kind = LineKind::Ok;
    } else if (equalsNoCase(t, "ERROR")) {
        out.kind = LineKind::Error;
    } else if (equalsNoCase(t, "RING")) {
        out.kind = LineKind::Ring;
    } else if (equalsNoCase(t.substr(0, 7), "CONNECT") || equalsNoCase(t, "VCON")) {
        out.kind = LineKind::Connect;
    } else if (t.size() >= 5) {
        for (const FieldName& f : FieldNames) {
            if (!equalsNoCase(t.substr(0, 4), f.name))
                continue;
            std::string_view rest = t.substr(4);
            while (!rest.empty() && isBlank(rest.front()))
                rest.remove_prefix(1);
            if (rest.empty() || rest.front() != '=')
                break;
            out.kind = LineKind::Field;
            out.field = f.field;
            out.value = trimBlanks(rest.substr(1));
            break;
        }
    }
    return out;
}

bool CallerIdBlock::add(Field field, std::string_view value) {
    if (has(field))
        return false;
    seen_ |= bit(field);
    switch (field) {
    case Field::Number:
        number_ = cleanValue(value, MaxCallerNumber);
        break;
    case Field::Name:
        name_ = cleanValue(value, MaxCallerName);
        break;
    case Field::Date:
        date_ = cleanValue(value, 16);
        break;
    case Field::Time:
        time_ = cleanValue(value, 16);
        break;
    case Field::Message:
        message_ = cleanValue(value, MaxCallerNumber);
        break;
    }
    return true;
}

PartyData CallerIdBlock::party() const {
    PartyData p;
    p.flags = 0;
    if (isMarker(number_, 'P') || isMarker(name_, 'P'))
        p.flags |= LINECALLPARTYID_BLOCKED;
    if (isMarker(number_, 'O') || isMarker(name_, 'O'))
        p.flags |= LINECALLPARTYID_OUTOFAREA;
    if (!number_.empty() && !isMarker(number_, 'P') && !isMarker(number_, 'O')) {
        p.number = number_;
        p.flags |= LINECALLPARTYID_ADDRESS;
    }
    if (!name_.empty() && !isMarker(name_, 'P') && !isMarker(name_, 'O')) {
        p.name = name_;
        p.flags |= LINECALLPARTYID_NAME;
    }
    if (p.flags == 0)
        p.flags = LINECALLPARTYID_UNKNOWN;
    return p;
}

} // namespace tapi::modem
