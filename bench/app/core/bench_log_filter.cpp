// The search in the log: one keystroke over a log of 1,000,000 rows (VORBEL_BENCH_ROWS
// overrides), the first letter of a search (every row looked at) and each further one (only the
// rows the shorter text found), and clearing the field. The target is at most 100 ms a
// keystroke.
//
//   bench_log_filter

#include "app/core/call_log_filter.h"
#include "app/core/call_log_model.h"
#include "app/core/csv_form.h"
#include "bench/support/benchmark_run.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

int benchRows() {
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("VORBEL_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : 1'000'000;
}

// A log as a long run leaves it, loaded from its file as the window does.
CallLogModel& benchLog() {
    static CallLogModel* log = [] {
        auto* model = new CallLogModel;
        QByteArray bytes = "In/Out,Inkomend,Tijd,Nummer,Naam,Datum\r\n";
        static const char* const names[] = {
            "\"\"", "Jansen", "\"Jansen, P.\"", "Bakker B.V.", "\"de Vries, Kees\"", "Müller"};
        static const char* const lines[] = {"Receptie", "\"\"", "lijn 2", "Tapi"};
        const int rows = benchRows();
        bytes.reserve(qsizetype{rows} * 56);
        for (int i = 0; i < rows; ++i) {
            bytes += i % 3 ? "IN," : "OUT,";
            bytes += lines[i % 4];
            bytes += ",09:15,06";
            bytes += QByteArray::number(10'000'000 + (i * 7919) % 89'999'999);
            bytes += ',';
            bytes += names[i % 6];
            bytes += ",12-12-2026\r\n";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log2.csv"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the benchmark log");
        f.close();
        if (!model->load(path))
            qFatal("cannot read the benchmark log");
        return model;
    }();
    return *log;
}

// The first keystroke of a search: every row is looked at.
void BM_FirstKeystroke(benchmark::State& state) {
    CallLogModel& log = benchLog();
    CallLogFilter filter;
    filter.setSourceModel(&log);
    int found = 0;
    for (auto _ : state) {
        filter.setFilterText(QStringLiteral("j"));
        found = filter.rowCount();
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        filter.setFilterText(QString());
        state.ResumeTiming();
    }
    state.counters["rows"] = log.rowCount();
    state.counters["found"] = found;
}
BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

// A first keystroke that finds almost nothing: the worst case of the byte search.
void BM_FirstKeystrokeRare(benchmark::State& state) {
    CallLogModel& log = benchLog();
    CallLogFilter filter;
    filter.setSourceModel(&log);
    for (auto _ : state) {
        filter.setFilterText(QStringLiteral("Q"));
        benchmark::DoNotOptimize(filter.rowCount());
        state.PauseTiming();
        filter.setFilterText(QString());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstKeystrokeRare)->Unit(benchmark::kMillisecond)->Iterations(10);

// Typing a number digit by digit: each keystroke after the first looks at what was found.
void BM_TypingANumber(benchmark::State& state) {
    CallLogModel& log = benchLog();
    CallLogFilter filter;
    filter.setSourceModel(&log);
    const QString number = QStringLiteral("0612345");
    for (auto _ : state) {
        for (qsizetype n = 1; n <= number.size(); ++n)
            filter.setFilterText(number.left(n));
        benchmark::DoNotOptimize(filter.rowCount());
        state.PauseTiming();
        filter.setFilterText(QString());
        state.ResumeTiming();
    }
    state.counters["seconds_per_keystroke"] = benchmark::Counter(
        static_cast<double>(number.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypingANumber)->Unit(benchmark::kMillisecond)->Iterations(10);

// Deleting the last letter widens the search: every row is looked at again.
void BM_Backspace(benchmark::State& state) {
    CallLogModel& log = benchLog();
    CallLogFilter filter;
    filter.setSourceModel(&log);
    for (auto _ : state) {
        state.PauseTiming();
        filter.setFilterText(QStringLiteral("jans"));
        state.ResumeTiming();
        filter.setFilterText(QStringLiteral("jan"));
        benchmark::DoNotOptimize(filter.rowCount());
    }
}
BENCHMARK(BM_Backspace)->Unit(benchmark::kMillisecond)->Iterations(10);

// Clearing the field: the whole log again.
void BM_Clearing(benchmark::State& state) {
    CallLogModel& log = benchLog();
    CallLogFilter filter;
    filter.setSourceModel(&log);
    for (auto _ : state) {
        state.PauseTiming();
        filter.setFilterText(QStringLiteral("jansen"));
        state.ResumeTiming();
        filter.setFilterText(QString());
        benchmark::DoNotOptimize(filter.rowCount());
    }
}
BENCHMARK(BM_Clearing)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runSpecifiedBenchmarks(argc, argv);
}
