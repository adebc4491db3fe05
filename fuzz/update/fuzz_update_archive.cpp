// Any bytes as a release archive (CAB, zip, tar, gzip, xz), listed through the entry checks
// and small limits: every path that passes is a safe relative path, and the limits hold.

#include "app/update/archive_unpacker.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ArchiveUnpacker unpacker;
    unpacker.limits.maxBytes = 4 << 20;
    unpacker.limits.maxEntries = 200;
    QStringList names;
    unpacker.list(bytes, &names);
    if (names.size() > unpacker.limits.maxEntries)
        std::abort();
    for (const QString& name : names) {
        if (!isSafeRelativePath(name))
            std::abort();
    }
    return 0;
}
