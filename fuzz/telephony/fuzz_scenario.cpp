// Feeds arbitrary bytes to the simulator's scenario reader: it must answer a scenario or an
// error naming a place, never crash or run away. A scenario it accepts expands to no more than
// the cap, and the start of its timelines plays in time order.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "telephony/tapi/scenario.h"
#include "telephony/tapi/timeline_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tapi::sim::ParseResult result = tapi::sim::parseScenario(input, QStringLiteral("fuzz"));
    if (!result.scenario && !result.error.startsWith(QStringLiteral("fuzz: ")))
        std::abort(); // an error must name its file
    if (!result.scenario)
        return 0;
    qint64 total = 0;
    for (const auto& device : result.scenario->devices) {
        total += device.timeline.copySize;
        tapi::sim::TimelinePlayer player;
        player.start(device.timeline);
        qint64 last = 0;
        for (int played = 0; played < 10'000 && !player.finished(); ++played) {
            const auto due = player.takeDue(std::numeric_limits<qint64>::max());
            if (!due || due->at < last)
                std::abort();
            last = due->at;
        }
    }
    if (total > tapi::sim::MaxTimelineEvents)
        std::abort();
    return 0;
}
