// Router call monitor output through the provider's line reader and event parser, against a
// plain memchr line split of the same bytes in the same run: bytes per second of each.

#include "line_split_baseline.h"

#include <algorithm>
#include <string>

#include "telephony/tapi/providers/callmonitor/callmonitor_lines.h"

namespace {

using namespace tapi::callmonitor;

// About 8 MB of a busy office: incoming calls answered and missed, withheld callers, outgoing
// calls, and now and then a line the parser refuses.
const std::string& RouterOutput() {
    static const std::string text = [] {
        std::string out;
        unsigned n = 0;
        while (out.size() < 8u << 20) {
            const std::string id = std::to_string(n % 8);
            const std::string number = "06" + std::to_string(10000000 + (n * 7919u) % 89999999u);
            switch (n % 4) {
            case 0:
                out += "12.12.26 15:30:01;RING;" + id + ";" + number + ";0201110000;SIP0;\n" +
                       "12.12.26 15:30:09;CONNECT;" + id + ";1;" + number + ";\n" +
                       "12.12.26 15:31:40;DISCONNECT;" + id + ";91;\n";
                break;
            case 1:
                out += "12.12.26 15:32:01;RING;" + id + ";;0201110000;SIP0;\r\n" +
                       "12.12.26 15:32:20;DISCONNECT;" + id + ";0;\r\n";
                break;
            case 2:
                out += "12.12.26 15:35:12;CALL;" + id + ";2;0201110000;" + number + ";SIP1;\n" +
                       "12.12.26 15:35:19;CONNECT;" + id + ";2;" + number + ";\n" +
                       "12.12.26 15:39:02;DISCONNECT;" + id + ";223;\n";
                break;
            default:
                out += "12.12.26 15:40:00;HANGUP;" + id + ";\n";
                break;
            }
            ++n;
        }
        return out;
    }();
    return text;
}

void BM_MemchrLineSplit(benchmark::State& state) {
    benchlines::MemchrLineSplit(state, RouterOutput());
}
BENCHMARK(BM_MemchrLineSplit)->Unit(benchmark::kMillisecond);

void BM_CallMonitorReaderAndParser(benchmark::State& state) {
    const std::string& text = RouterOutput();
    for (auto _ : state) {
        LineReader reader;
        ParseResult r; // kept from line to line, as the provider does
        std::size_t events = 0;
        std::size_t refused = 0;
        // In socket-sized pieces, as the provider reads them.
        for (std::size_t at = 0; at < text.size(); at += benchlines::PieceSize) {
            const std::size_t n = std::min(benchlines::PieceSize, text.size() - at);
            reader.feed(text.data() + at, n, [&](std::string_view line, bool) {
                parseCallMonitorLine(line, r);
                if (r.ok) {
                    benchmark::DoNotOptimize(r.event.connection);
                    ++events;
                } else {
                    ++refused;
                }
            });
        }
        benchmark::DoNotOptimize(events);
        benchmark::DoNotOptimize(refused);
    }
    benchlines::CountBytes(state, text);
}
BENCHMARK(BM_CallMonitorReaderAndParser)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
