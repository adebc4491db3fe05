/*
 * Keeps a process-wide, ordered list of named provider factories and maps `Operation` values to
 * and from their names. The list starts with the simulator, modem and call-monitor factories.
 * `registerProvider` and `unregisterProvider` change the list under one mutex. `createProvider`
 * looks a factory up under that mutex and runs it outside the lock. `registeredProviders` returns
 * the names in list order. The operation names form a table whose index is the enum value, checked
 * against `Operation::Count` at compile time.
 */
#include "telephony/tapi/provider_registry.h"

#include <QStringList>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace tapi {

namespace {

// Explicit, not self-registering: a static library would drop an unreferenced registrar.
// Kept in registration order, which is the order of the devices: the simulator's come first.
using Registry = std::vector<std::pair<QString, ProviderFactory>>;

// A function-local static, so the list is built on first use whatever the order of static
// initialisation across files.
Registry& registry() {
    static Registry factories{{QStringLiteral("simulator"), &createSimulatorProvider},
                              {QStringLiteral("modem"), &createModemProvider},
                              {QStringLiteral("callmonitor"), &createCallMonitorProvider}};
    return factories;
}

// Linear search by exact name; callers must hold `registryMutex()`, since the returned iterator is
// invalidated by any insert or erase.
Registry::iterator findProvider(const QString& name) {
    return std::find_if(registry().begin(), registry().end(),
                        [&](const auto& entry) { return entry.first == name; });
}

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

} // namespace

// Re-registering an existing name replaces its factory in place, keeping its position. A new name
// is appended, so it comes after every earlier provider.
void registerProvider(const QString& name, ProviderFactory factory) {
    std::lock_guard lock(registryMutex());
    if (const auto it = findProvider(name); it != registry().end())
        it->second = std::move(factory);
    else
        registry().emplace_back(name, std::move(factory));
}

// An unknown name is ignored.
void unregisterProvider(const QString& name) {
    std::lock_guard lock(registryMutex());
    if (const auto it = findProvider(name); it != registry().end())
        registry().erase(it);
}

QStringList registeredProviders() {
    std::lock_guard lock(registryMutex());
    QStringList names;
    for (const auto& entry : registry())
        names << entry.first;
    return names;
}

// The factory is copied under the lock and called after it is released. A slow factory therefore
// does not block registration, and replacing the entry meanwhile does not affect this call.
std::unique_ptr<Provider> createProvider(const QString& name) {
    ProviderFactory factory;
    {
        std::lock_guard lock(registryMutex());
        const auto it = findProvider(name);
        if (it == registry().end())
            return nullptr;
        factory = it->second;
    }
    // A registered but empty factory yields `nullptr`, the same as an unknown name.
    return factory ? factory() : nullptr;
}

namespace {
constexpr const char* OperationNames[] = {"makeCall",
                                          "dial",
                                          "answer",
                                          "drop",
                                          "hold",
                                          "unhold",
                                          "redirect",
                                          "blindTransfer",
                                          "park",
                                          "unpark",
                                          "pickup",
                                          "setupTransfer",
                                          "completeTransfer",
                                          "swapHold",
                                          "setupConference",
                                          "prepareAddToConference",
                                          "addToConference",
                                          "removeFromConference",
                                          "forward",
                                          "setTerminal",
                                          "gatherDigits",
                                          "monitorDigits",
                                          "monitorMedia",
                                          "monitorTones",
                                          "generateDigits",
                                          "generateTone",
                                          "setMediaMode",
                                          "setCallPrivilege",
                                          "handoff"};
// Adding an `Operation` without its name here, or the reverse, fails to compile, so the index
// mapping cannot drift.
static_assert(std::size(OperationNames) == static_cast<std::size_t>(Operation::Count));
} // namespace

const char* operationName(Operation op) {
    const auto i = static_cast<std::size_t>(op);
    // Values outside the table, including `Operation::Count` itself, give an empty string rather
    // than reading past the array.
    return i < std::size(OperationNames) ? OperationNames[i] : "";
}

// Case-insensitive linear match over the table. "HOLD" matches index 4 ("hold") and returns that
// `Operation`; an unmatched name gives `nullopt`.
std::optional<Operation> operationByName(const QString& name) {
    for (std::size_t i = 0; i < std::size(OperationNames); ++i)
        if (name.compare(QLatin1String(OperationNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<Operation>(i);
    return std::nullopt;
}

} // namespace tapi
