#pragma once

// What a router's call monitor sends: one event a line, fields separated by ";", ended by "\n".
//
//   date;RING;connection;caller;own number;line;
//   date;CALL;connection;extension;own number;called;line;
//   date;CONNECT;connection;extension;number;
//   date;DISCONNECT;connection;seconds;
//
// The reader cuts the stream into lines; parseCallMonitorLine makes one line an event or says
// why it is none. Both are pure and keep views into the input, so a flood of junk costs little.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tapi::callmonitor {

// The "\n"s in [p, end), at most `max` of them, into `ends` in order; answers how many.
std::size_t findLineEnds(const char* p, const char* end, const char** ends, std::size_t max);

// Splits a byte stream at "\n" (a "\r" before it is dropped). A line longer than MaxLine is cut
// there and the rest up to its end dropped; the callback learns that it was cut. Empty lines
// are skipped.
class LineReader {
public:
    static constexpr std::size_t MaxLine = 64 * 1024;

    // onLine(std::string_view line, bool cut)
    template <typename OnLine> void feed(const char* data, std::size_t size, OnLine&& onLine) {
        const char* p = data;
        const char* const end = data + size;
        if (!partial_.empty() || cut_) {
            // The line begun in an earlier piece, gathered.
            const auto* eol =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!eol) {
                append(p, static_cast<std::size_t>(end - p));
                return;
            }
            append(p, static_cast<std::size_t>(eol - p));
            emit(std::string_view(partial_), onLine);
            partial_.clear();
            cut_ = false;
            p = eol + 1;
        }
        // Lines wholly in the piece are handed out as views into it. Their ends are found a batch
        // at a time, so that finding the next line's end does not wait for this line's handling.
        std::array<const char*, 64> ends;
        while (p < end) {
            const std::size_t found = findLineEnds(p, end, ends.data(), ends.size());
            if (found == 0) {
                append(p, static_cast<std::size_t>(end - p));
                return;
            }
            for (std::size_t i = 0; i < found; ++i) {
                emit(std::string_view(p, static_cast<std::size_t>(ends[i] - p)), onLine);
                p = ends[i] + 1;
            }
        }
    }

    void reset() {
        partial_.clear();
        cut_ = false;
    }

private:
    template <typename OnLine> void emit(std::string_view line, OnLine& onLine) {
        bool cut = cut_;
        if (line.size() > MaxLine) {
            line = line.substr(0, MaxLine);
            cut = true;
        }
        if (!cut && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            onLine(line, cut);
    }

    void append(const char* p, std::size_t n) {
        if (partial_.size() + n > MaxLine) {
            n = MaxLine - partial_.size();
            cut_ = true;
        }
        partial_.append(p, n);
    }

    std::string partial_;
    bool cut_ = false;
};

enum class EventKind { Ring, Call, Connect, Disconnect };

struct CallMonitorEvent {
    EventKind kind = EventKind::Ring;
    std::string_view date;
    std::uint32_t connection = 0;
    std::string_view extension; // CALL and CONNECT
    std::string_view caller;    // RING: the caller, empty when withheld
    std::string_view own;       // RING: the number called; CALL: the number calling out
    std::string_view called;    // CALL: the number dialled
    std::string_view number;    // CONNECT: the other party
    std::string_view line;      // RING and CALL: the router's line, e.g. SIP0
    std::uint32_t seconds = 0;  // DISCONNECT: the call's length
};

struct ParseResult {
    bool ok = false;
    CallMonitorEvent event;
    const char* problem = ""; // why the line is no event, when !ok
};

// The longest number a party carries, as TAPI's limit for an address leaves room for it with its
// terminating zero. Longer numbers make the line bad rather than a wrong number.
inline constexpr std::size_t MaxNumber = 79;

ParseResult parseCallMonitorLine(std::string_view line);

// The same into a result the caller keeps from line to line, which spares building a fresh one
// per line. On success every field of the event is written; on failure only `ok` and `problem`
// say anything (the event keeps what an earlier line left).
void parseCallMonitorLine(std::string_view line, ParseResult& result);

} // namespace tapi::callmonitor
