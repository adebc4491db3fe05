// The modem provider's configuration reader on arbitrary file contents.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "telephony/tapi/providers/modem/telephony_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto config = tapi::modem::parseTelephonyConfig(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Any input, empty included, must parse without crashing, and every modem entry the reader
    // returns must have a port, a positive speed and a positive ring timeout, else the run aborts.
    for (const auto& m : config.modems)
        if (m.port.isEmpty() || m.speed <= 0 || m.ringTimeoutSeconds <= 0)
            std::abort();
    return 0;
}
