// Modem output through the modem provider's line reader and caller-ID parser, against a plain
// memchr line split of the same bytes in the same run: bytes per second of each.

#include "line_split_baseline.h"

#include <string>

#include "telephony/tapi/providers/modem/modem_lines.h"

namespace {

using namespace tapi::modem;

// About 8 MB of what a busy modem says: result codes, rings, caller-ID blocks in both orders
// and line endings, and some noise.
const std::string& ModemOutput() {
    static const std::string text = [] {
        std::string out;
        unsigned n = 0;
        while (out.size() < 8u << 20) {
            const std::string number = "06" + std::to_string(10000000 + (n * 7919u) % 89999999u);
            if (n % 2 == 0) {
                out += "\r\nDATE = 1212\r\nTIME = 1650\r\nNMBR = " + number +
                       "\r\nNAME = J JANSEN\r\n\r\nRING\r\n\r\nRING\r\n";
            } else {
                out += "RING\nDATE=1212\nTIME=1650\nNAME=ACME CORP\nNMBR=" + number +
                       "\nMESG = 030801\nRING\n\x01\x7fnoise here\r\nOK\r\n";
            }
            ++n;
        }
        return out;
    }();
    return text;
}

void BM_MemchrLineSplit(benchmark::State& state) {
    benchlines::MemchrLineSplit(state, ModemOutput());
}
BENCHMARK(BM_MemchrLineSplit)->Unit(benchmark::kMillisecond);

// The line reader alone: how much of the parser's time is cutting lines.
void BM_ModemLineReader(benchmark::State& state) {
    const std::string& text = ModemOutput();
    for (auto _ : state) {
        LineReader reader;
        std::size_t lines = 0;
        for (std::size_t at = 0; at < text.size(); at += benchlines::PieceSize) {
            const std::size_t n = std::min(benchlines::PieceSize, text.size() - at);
            reader.feed(text.data() + at, n,
                        [&](std::string_view line) { lines += line.size() > 0; });
        }
        benchmark::DoNotOptimize(lines);
    }
    benchlines::CountBytes(state, text);
}
BENCHMARK(BM_ModemLineReader)->Unit(benchmark::kMillisecond);

void BM_ModemLineReaderAndCallerIdParser(benchmark::State& state) {
    const std::string& text = ModemOutput();
    for (auto _ : state) {
        LineReader reader;
        CallerIdBlock block;
        std::size_t rings = 0;
        std::size_t callers = 0;
        // In port-sized pieces, as the provider reads them.
        for (std::size_t at = 0; at < text.size(); at += benchlines::PieceSize) {
            const std::size_t n = std::min(benchlines::PieceSize, text.size() - at);
            reader.feed(text.data() + at, n, [&](std::string_view line) {
                const ModemLine m = classifyModemLine(line);
                if (m.kind == LineKind::Field) {
                    if (!block.add(m.field, m.value)) {
                        block.clear();
                        block.add(m.field, m.value);
                    }
                    if (block.complete()) {
                        benchmark::DoNotOptimize(block.party());
                        ++callers;
                        block.clear();
                    }
                } else if (m.kind == LineKind::Ring) {
                    ++rings;
                }
            });
        }
        benchmark::DoNotOptimize(rings);
        benchmark::DoNotOptimize(callers);
    }
    benchlines::CountBytes(state, text);
}
BENCHMARK(BM_ModemLineReaderAndCallerIdParser)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
