#pragma once
// The few device-registry operations the macOS port listing needs, behind an interface so
// the listing's rules can run over any registry (the system's, or an in-memory tree).

#include <serial/Serial.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace serial::detail
{
class DeviceRegistry
{
public:
    using Entry = std::uintptr_t;
    static constexpr Entry none = 0;

    virtual ~DeviceRegistry() = default;

    /** Connects to the registry; false when it cannot be reached. */
    virtual bool open() = 0;

    /** Services of a class whose text property key equals value, in registry order, each
        holding a reference. False when the query fails. */
    virtual bool matchingServices (const std::string& className, const std::string& key,
                                   const std::string& value, std::vector<Entry>& services) = 0;

    /** The parent in a plane, holding a reference; none at the top. */
    virtual Entry parent (Entry entry, const std::string& plane) = 0;

    virtual std::string className (Entry entry) = 0;

    /** A text property; nothing when missing or not a text. */
    virtual std::optional<std::string> textProperty (Entry entry, const std::string& name) = 0;

    /** A number property; nothing when missing or not a number. */
    virtual std::optional<std::int64_t> numberProperty (Entry entry, const std::string& name) = 0;

    /** Drops a reference taken by matchingServices or parent. */
    virtual void release (Entry entry) = 0;
};

/** The macOS listing rules over a registry. */
std::vector<SerialPortEntry> listRegistrySerialPorts (DeviceRegistry& registry);
} // namespace serial::detail
