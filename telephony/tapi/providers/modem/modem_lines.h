#pragma once

// What a modem says, line by line: the line reader cuts its byte stream at CR, LF or CRLF, and
// classifyModemLine tells result codes, rings and caller-ID fields apart. Both are pure and
// allocation-light, so they can be fed a flood of junk without harm.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "telephony/tapi/service_provider.h"

namespace tapi::modem {

// Splits a byte stream into lines. A line longer than MaxLine bytes is cut there, the rest up
// to its end dropped; empty lines are skipped.
class LineReader {
public:
    static constexpr std::size_t MaxLine = 512;

    template <typename OnLine> void feed(const char* data, std::size_t size, OnLine&& onLine) {
        const char* p = data;
        const char* const end = data + size;
        while (p < end) {
            // Modem lines are short: a plain scan beats a library call per line.
            const char* eol = p;
            while (eol < end && *eol != '\n' && *eol != '\r')
                ++eol;
            if (eol == end) {
                append(p, static_cast<std::size_t>(end - p));
                return;
            }
            if (partial_.empty()) {
                const auto n = static_cast<std::size_t>(eol - p);
                if (n > 0)
                    onLine(std::string_view(p, n < MaxLine ? n : MaxLine));
            } else {
                append(p, static_cast<std::size_t>(eol - p));
                onLine(std::string_view(partial_));
                partial_.clear();
            }
            p = eol + 1;
            if (*eol == '\r' && p < end && *p == '\n')
                ++p; // CRLF is one line end
        }
    }

    void reset() { partial_.clear(); }

private:
    void append(const char* p, std::size_t n) {
        if (partial_.size() + n > MaxLine)
            n = MaxLine - partial_.size();
        partial_.append(p, n);
    }

    std::string partial_;
};

enum class LineKind { Other, Ok, Error, Ring, Connect, Field };
enum class Field { Date, Time, Number, Name, Message };

struct ModemLine {
    LineKind kind = LineKind::Other;
    Field field = Field::Date;
    std::string_view value; // a field's value, blanks trimmed; a view into the line
    std::string_view text;  // the line without leading junk and trailing blanks
};

// Leading control and non-ASCII bytes are skipped: line noise before a field or a RING must
// not hide it.
ModemLine classifyModemLine(std::string_view line);

// The longest caller-ID number and name a call carries, as TAPI's own limits for an address
// and a party name leave room for them with their terminating zero.
inline constexpr std::size_t MaxCallerNumber = 79;
inline constexpr std::size_t MaxCallerName = 39;

// One caller-ID block as it comes in, field by field, in any order.
class CallerIdBlock {
public:
    // False when the block has this field already: it belongs to the next block.
    bool add(Field field, std::string_view value);
    bool empty() const { return seen_ == 0; }
    bool has(Field field) const { return (seen_ & bit(field)) != 0; }
    // Number and name are both there: nothing more is worth waiting for.
    bool complete() const { return has(Field::Number) && has(Field::Name); }
    void clear(); // keeps the buffers for the next block

    // The caller as a party: number and name cut to TAPI's limits, "P" and "O" mapped to the
    // blocked and out-of-area flags.
    PartyData party() const;
    const std::string& number() const { return number_; }
    const std::string& name() const { return name_; }

private:
    static unsigned bit(Field f) { return 1u << static_cast<unsigned>(f); }
    unsigned seen_ = 0;
    std::string number_, name_;
};

} // namespace tapi::modem
