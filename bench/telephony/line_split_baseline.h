#pragma once

// Shared by the line parsers' benchmarks: the yardstick — a plain memchr split of the same bytes
// at "\n" in the same run — and the size of the pieces the parsers are fed in, as a socket or
// serial port hands them over. Throughput is reported as bytes per second of the text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace benchlines {

constexpr std::size_t PieceSize = 4096;

inline void CountBytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

inline void MemchrLineSplit(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        std::size_t lines = 0;
        std::size_t longest = 0;
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            const char* eol =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!eol)
                eol = end;
            longest = std::max(longest, static_cast<std::size_t>(eol - p));
            ++lines;
            p = eol + 1;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(longest);
    }
    CountBytes(state, text);
}

} // namespace benchlines
