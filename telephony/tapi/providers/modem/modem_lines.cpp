/*
 * Turns raw modem lines into typed results and gathers caller-ID fields into one party
 * description. classifyModemLine trims a line, uses its first letter to pick the candidate result
 * codes, and otherwise looks for a four-letter field name followed by '='. The views it returns
 * point into the caller's line, so that line must outlive the result. CallerIdBlock::add records
 * each field once in the seen_ bit set and keeps copies of only the number and the name, cleaned
 * and cut by cleanValue. party() then maps those two strings to TAPI party-ID flags.
 */
#include "telephony/tapi/providers/modem/modem_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tapi::modem {

namespace {

bool isJunk(unsigned char c) {
    // Space counts as printable here, unlike in Trimmed; tab and every byte from DEL upward are
    // junk.
    return c < 0x20 || c >= 0x7F;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only a is upper-cased, so b must already be upper case, as every literal passed here is.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != b[i])
            return false;
    return true;
}

// Blanks, control bytes and bytes above ASCII: what trimming drops at both ends.
constexpr std::array<bool, 256> Trimmed = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] = c <= 0x20 || c >= 0x7F;
    return t;
}();

inline bool trimmed(char c) {
    return Trimmed[static_cast<unsigned char>(c)];
}

// Returns a view into s without copying; a line made only of trimmed bytes gives an empty view.
inline std::string_view trimBlanks(std::string_view s) {
    std::size_t from = 0;
    std::size_t to = s.size();
    while (from < to && trimmed(s[from]))
        ++from;
    while (to > from && trimmed(s[to - 1]))
        --to;
    return s.substr(from, to - from);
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
void cleanValue(std::string_view value, std::size_t limit, std::string& out) {
    std::size_t junk = 0;
    for (char c : value)
        junk += isJunk(static_cast<unsigned char>(c));
    // Fast path: no junk and within the limit, so the value is copied whole.
    if (junk == 0 && value.size() <= limit) {
        out.assign(value.data(), value.size()); // the usual case: nothing to drop
        return;
    }
    out.clear();
    for (char c : value) {
        // The limit counts kept bytes, so a 100-byte number with limit 79 keeps its first 79
        // printable bytes.
        if (out.size() == limit)
            break;
        if (!isJunk(static_cast<unsigned char>(c)))
            out += c;
    }
    // A cut can end on a space, e.g. "SMITH JOHN" cut after "SMITH " leaves "SMITH".
    while (!out.empty() && isBlank(out.back()))
        out.pop_back();
}

bool isMarker(std::string_view value, char marker) {
    // Lower case counts too: "p" is the blocked marker just as "P" is.
    return value.size() == 1 && upper(value[0]) == marker;
}

} // namespace

ModemLine classifyModemLine(std::string_view line) {
    ModemLine out;
    out.text = trimBlanks(line);
    const std::string_view t = out.text;
    if (t.empty())
        return out;
    // One look at the first letter picks the only candidates worth comparing.
    switch (upper(t[0])) {
    case 'O':
        if (equalsNoCase(t, "OK"))
            out.kind = LineKind::Ok;
        return out;
    case 'E':
        if (equalsNoCase(t, "ERROR"))
            out.kind = LineKind::Error;
        return out;
    case 'R':
        if (equalsNoCase(t, "RING"))
            out.kind = LineKind::Ring;
        return out;
    case 'C':
        // A prefix match, so "CONNECT 9600" is a result too; a shorter line gives a shorter
        // substring and fails the size check.
        if (equalsNoCase(t.substr(0, 7), "CONNECT"))
            out.kind = LineKind::Connect;
        return out;
    case 'V':
        if (equalsNoCase(t, "VCON"))
            out.kind = LineKind::Connect;
        return out;
    case 'D':
    case 'T':
    case 'N':
    case 'M':
        break;
    default:
        return out;
    }
    // "NMBR=" is the shortest possible field line at five bytes.
    if (t.size() < 5)
        return out;
    const FieldName* match = nullptr;
    for (const FieldName& f : FieldNames)
        if (equalsNoCase(t.substr(0, 4), f.name)) {
            match = &f;
            break;
        }
    if (!match)
        return out;
    std::string_view rest = t.substr(4);
    // Blanks may stand between name and '=', e.g. "NMBR = 5551234" gives value "5551234".
    while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '=')
        return out;
    out.kind = LineKind::Field;
    out.field = match->field;
    // An empty value, as in "NAME=", still makes a Field line.
    out.value = trimBlanks(rest.substr(1));
    return out;
}

bool CallerIdBlock::add(Field field, std::string_view value) {
    // A repeated field is not recorded, and the false return tells the caller that a new block
    // starts with it.
    if (has(field))
        return false;
    // Marked as seen before cleaning, so even an empty or all-junk value counts as present.
    seen_ |= bit(field);
    switch (field) {
    case Field::Number:
        cleanValue(value, MaxCallerNumber, number_);
        break;
    case Field::Name:
        cleanValue(value, MaxCallerName, name_);
        break;
    case Field::Date:
    case Field::Time:
    case Field::Message:
        break; // nothing of the call's information: only that they were there
    }
    return true;
}

void CallerIdBlock::clear() {
    seen_ = 0;
    number_.clear();
    name_.clear();
}

PartyData CallerIdBlock::party() const {
    PartyData p;
    p.flags = 0;
    // Markers in either string set the flags, and blocked and out-of-area can both be set at once.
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
    // UNKNOWN is used only when no marker and no usable number or name was found.
    if (p.flags == 0)
        p.flags = LINECALLPARTYID_UNKNOWN;
    return p;
}

} // namespace tapi::modem
