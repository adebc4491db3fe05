// A 50 MiB release (tar.gz, 50 files of 1 MiB, partly compressible): our check of the archive's
// SHA-256 plus unpacking with every file hashed and compared, against the command-line tools
// doing the same work in the same run: sha256sum of the archive, tar -xzf, sha256sum of every
// file. The counter "ours_vs_tools" is our time divided by theirs.

#include "app/update/archive_unpacker.h"
#include "app/update/archive_writer.h"
#include "app/update/sha256.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
// 50 files of 1 MiB make the 50 MiB release, which is also the byte count behind
// SetBytesProcessed.
constexpr int FileCount = 50;
constexpr qsizetype FileBytes = 1 << 20;

// Built once through release(): writes the archive into its own temporary folder. Each file is
// listed with its name, size and SHA-256, which the unpacker checks against.
struct Release {
    QTemporaryDir dir;
    // Uses dir, which is declared first and so is already constructed here.
    QString archive = dir.filePath(QStringLiteral("release.tar.gz"));
    QList<UpdateFile> files;
    QByteArray archiveHash;

    Release() {
        // A fixed seed gives the same contents, and so the same archive, on every run.
        QRandomGenerator random(42);
        QList<ArchiveItem> items;
        for (int i = 0; i < FileCount; ++i) {
            QByteArray data(FileBytes, Qt::Uninitialized);
            // Half random, half repeated text: compresses about as well as a program does.
            for (qsizetype at = 0; at < data.size(); at += 8) {
                // at / 4096 numbers 4 KiB blocks. Odd blocks get random words and even ones the
                // same fixed word, so at = 4096 (block 1) is random and at = 8192 is repeated.
                const quint64 word = (at / 4096) % 2 ? random.generate64() : 0x2e6c6562726f76ULL;
                std::memcpy(data.data() + at, &word, 8);
            }
            // The index is zero-padded to two digits: part00.bin to part49.bin.
            const QString name = QStringLiteral("lib/part%1.bin").arg(i, 2, 10, QLatin1Char('0'));
            items.append({name, data});
            files.append({name, data.size(), Sha256::of(data)});
        }
        QString error;
        if (!writeArchive(archive, items, &error))
            qFatal("%s", qPrintable(error));
        // The reference hash is taken once here, outside any timed stretch.
        archiveHash = Sha256::ofFile(archive);
    }
};

Release& release() {
    static Release r;
    return r;
}

// Carries our mean time to BM_Sha256sumAndTar. ours_vs_tools is meaningful only if
// BM_VerifyAndUnpack ran earlier in the same process; otherwise it stays 0.
double g_oursSeconds = 0;

void BM_VerifyAndUnpack(benchmark::State& state) {
    Release& r = release();
    double total = 0;
    for (auto _ : state) {
        // A fresh folder each iteration, removed when it goes out of scope, after the time has
        // been taken.
        QTemporaryDir staging(r.dir.filePath(QStringLiteral("ours-XXXXXX")));
        const auto start = std::chrono::steady_clock::now();
        if (Sha256::ofFile(r.archive) != r.archiveHash)
            state.SkipWithError("archive hash");
        const UnpackOutcome outcome = ArchiveUnpacker().unpack(r.archive, staging.path(), r.files);
        if (!outcome.ok())
            state.SkipWithError(qPrintable(outcome.text));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Manual time limits the measurement to hashing and unpacking; creating and removing the
        // folder are left out.
        state.SetIterationTime(took.count());
        total += took.count();
    }
    g_oursSeconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * FileCount * FileBytes);
}

void BM_Sha256sumAndTar(benchmark::State& state) {
    Release& r = release();
    double theirs = 0;
    for (auto _ : state) {
        QTemporaryDir target(r.dir.filePath(QStringLiteral("tools-XXXXXX")));
        // One shell runs all three tools, so a single process start is counted. Their output is
        // discarded, so only the work is timed.
        const QString script =
            QStringLiteral("sha256sum '%1' >/dev/null && tar -xzf '%1' -C '%2' && "
                           "cd '%2' && find . -type f -exec sha256sum {} + >/dev/null")
                .arg(r.archive, target.path());
        const auto start = std::chrono::steady_clock::now();
        if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script}) != 0)
            state.SkipWithError("sha256sum or tar failed");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        theirs += took.count();
    }
    theirs /= static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * FileCount * FileBytes);
    // Guards the division when every run failed or took no measurable time.
    if (theirs > 0)
        state.counters["ours_vs_tools"] = g_oursSeconds / theirs;
}
} // namespace

BENCHMARK(BM_VerifyAndUnpack)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha256sumAndTar)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
