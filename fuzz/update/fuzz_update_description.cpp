// The update description reader on any bytes: a description it accepts names only safe paths,
// and writing it out reads back to the same description.

#include "app/update/update_description.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto d = UpdateDescription::parse(bytes, "WebUpdate", &error);
    if (!d) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (d->files.isEmpty() || !isSafeRelativePath(d->archiveName))
        std::abort();
    for (const UpdateFile& f : d->files) {
        if (!isSafeRelativePath(f.name) || f.size < 0 || f.sha256.size() != 32)
            std::abort();
    }
    const auto again = UpdateDescription::parse(d->write("WebUpdate"), "WebUpdate", &error);
    if (!again || again->write("WebUpdate") != d->write("WebUpdate"))
        std::abort();
    return 0;
}
