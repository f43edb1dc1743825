#pragma once
// An in-memory device registry: entries with a class, a parent and text and number
// properties. It counts the references it hands out so a test can see that all came back.

#include "DeviceRegistry.h"

#include <map>

namespace serial::detail
{
class MemoryRegistry : public DeviceRegistry
{
public:
    struct Node
    {
        std::string className;
        Entry parent = none;
        std::map<std::string, std::string> texts;
        std::map<std::string, std::int64_t> numbers;
    };

    /** Adds an entry under parent (none for the top) and answers its id. */
    Entry add (const std::string& className, Entry parentEntry = none);
    Node& node (Entry entry) { return nodes.at (entry); }

    /** A serial stream service with its call-out path under parent. */
    Entry addSerialService (const std::string& calloutPath, Entry parentEntry);

    bool reachable = true;
    bool queryWorks = true;
    int outstandingReferences() const { return references; }

    bool open() override { return reachable; }
    bool matchingServices (const std::string& className, const std::string& key,
                           const std::string& value, std::vector<Entry>& services) override;
    Entry parent (Entry entry, const std::string& plane) override;
    std::string className (Entry entry) override;
    std::optional<std::string> textProperty (Entry entry, const std::string& name) override;
    std::optional<std::int64_t> numberProperty (Entry entry, const std::string& name) override;
    void release (Entry entry) override;

private:
    std::map<Entry, Node> nodes;
    int references = 0;
};
} // namespace serial::detail
