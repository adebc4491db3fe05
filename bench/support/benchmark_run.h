#pragma once

// The body of Google Benchmark's own main, for benchmark programs that set up what their
// benchmarks need (an application object, a data folder, generated files) before running them.
// An argument the library does not know ends the program with 1 rather than being ignored.

#include <benchmark/benchmark.h>

inline int runSpecifiedBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
