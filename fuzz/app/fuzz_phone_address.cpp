// The phone address cleaner on any text: what it gives is host[:port] only (no blanks around
// it, no scheme, user information, path, query or fragment), and cleaning it again changes
// nothing.

#include "app/core/phone_address.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString typed =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString host = PhoneAddress::clean(typed);
    for (const char* part : {"://", "/", "?", "#", "\\", "@"}) {
        if (host.contains(QLatin1String(part)))
            std::abort();
    }
    if (!host.isEmpty() && (host.front().unicode() <= 0x20 || host.back().unicode() <= 0x20))
        std::abort();
    if (PhoneAddress::clean(host) != host)
        std::abort();
    return 0;
}
