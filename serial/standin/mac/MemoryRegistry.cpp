/*
 * Keeps the device registry in memory as a map from entry ids to nodes, each with a class name, a
 * parent and text and number properties. Tests build a tree with add and addSerialService and then
 * query it through the DeviceRegistry calls. matchingServices and parent add one to a reference
 * count for each entry they hand out, and release takes one off, so a balanced caller leaves
 * outstandingReferences at zero.
 */
#include "MemoryRegistry.h"

namespace serial::detail
{
DeviceRegistry::Entry MemoryRegistry::add (const std::string& cls, Entry parentEntry)
{
    // Entries are never removed, so the ids run 1, 2, 3 and so on and are never reused.
    const Entry id = nodes.size() + 1;
    nodes[id] = Node { cls, parentEntry, {}, {} };
    return id;
}

DeviceRegistry::Entry MemoryRegistry::addSerialService (const std::string& calloutPath, Entry parentEntry)
{
    const auto id = add ("IOSerialBSDClient", parentEntry);
    nodes[id].texts["IOSerialBSDClientType"] = "IOSerialStream";
    if (! calloutPath.empty())
        nodes[id].texts["IOCalloutDevice"] = calloutPath;
    return id;
}

bool MemoryRegistry::matchingServices (const std::string& cls, const std::string& key,
                                       const std::string& value, std::vector<Entry>& services)
{
    if (! queryWorks)
        return false;
    for (const auto& [id, n] : nodes)
    {
        const auto it = n.texts.find (key);
        // Found entries are appended to services without clearing it first. Each one counts as a
        // reference the caller must release.
        if (n.className == cls && it != n.texts.end() && it->second == value)
        {
            services.push_back (id);
            ++references;
        }
    }
    return true;
}

DeviceRegistry::Entry MemoryRegistry::parent (Entry entry, const std::string& plane)
{
    // Only the IOService plane has parents. Any other plane answers none and counts no reference.
    // For an unknown entry, at throws std::out_of_range.
    const auto p = plane == "IOService" ? nodes.at (entry).parent : none;
    if (p != none)
        ++references;
    return p;
}

std::string MemoryRegistry::className (Entry entry) { return nodes.at (entry).className; }

std::optional<std::string> MemoryRegistry::textProperty (Entry entry, const std::string& name)
{
    const auto& texts = nodes.at (entry).texts;
    const auto it = texts.find (name);
    return it == texts.end() ? std::nullopt : std::optional<std::string> (it->second);
}

std::optional<std::int64_t> MemoryRegistry::numberProperty (Entry entry, const std::string& name)
{
    const auto& numbers = nodes.at (entry).numbers;
    const auto it = numbers.find (name);
    return it == numbers.end() ? std::nullopt : std::optional<std::int64_t> (it->second);
}

void MemoryRegistry::release (Entry entry)
{
    // Releasing none changes no count, which matches parent handing none out without counting it.
    if (entry != none)
        --references;
}
} // namespace serial::detail
