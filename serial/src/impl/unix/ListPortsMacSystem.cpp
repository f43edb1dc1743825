// The macOS listing over the system's device registry. Built only for macOS; elsewhere the
// listing's rules run over the in-memory registry of the tests.
#if defined(__APPLE__)

#include "DeviceRegistry.h"
#include "../../PortListing.h"

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/IOKitLib.h>

namespace serial
{
namespace detail
{
namespace
{
/** A CFString made from UTF-8 text, released when it goes out of scope. */
struct ScopedCFString
{
    explicit ScopedCFString (const std::string& text)
        : ref (CFStringCreateWithCString (kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8)) {}
    ~ScopedCFString() { if (ref != nullptr) CFRelease (ref); }
    ScopedCFString (const ScopedCFString&) = delete;
    ScopedCFString& operator= (const ScopedCFString&) = delete;
    // ref is null when the text could not be converted, and every user checks for that.
    CFStringRef ref;
};

/** A registry property, released when it goes out of scope. */
struct ScopedProperty
{
    // ref stays null when the key cannot be made or the entry has no such property. A created
    // property belongs to this object, which is why the destructor releases it.
    ScopedProperty (io_registry_entry_t entry, const std::string& name)
    {
        ScopedCFString key (name);
        if (key.ref != nullptr)
            ref = IORegistryEntryCreateCFProperty (entry, key.ref, kCFAllocatorDefault, 0);
    }
    ~ScopedProperty() { if (ref != nullptr) CFRelease (ref); }
    ScopedProperty (const ScopedProperty&) = delete;
    ScopedProperty& operator= (const ScopedProperty&) = delete;
    CFTypeRef ref = nullptr;
};

// Each Entry holds an IOKit object handle cast to an integer. The none value, 0, matches IOKit's
// empty handle.
class SystemRegistry final : public DeviceRegistry
{
public:
    // There is no connection to set up; each query goes to the default port itself.
    bool open() override { return true; }

    bool matchingServices (const std::string& className, const std::string& key,
                           const std::string& value, std::vector<Entry>& services) override
    {
        // The dictionary is released by hand on the early failure below. After
        // IOServiceGetMatchingServices has been called it belongs to that call, even when the call
        // fails.
        CFMutableDictionaryRef matching = IOServiceMatching (className.c_str());
        if (matching == nullptr)
            return false;
        ScopedCFString cfKey (key), cfValue (value);
        if (cfKey.ref == nullptr || cfValue.ref == nullptr)
        {
            CFRelease (matching);
            return false;
        }
        CFDictionarySetValue (matching, cfKey.ref, cfValue.ref);

        io_iterator_t iterator = 0;
        // IOServiceGetMatchingServices consumes the matching dictionary.
        if (IOServiceGetMatchingServices (kIOMasterPortDefault, matching, &iterator) != KERN_SUCCESS)
            return false;
        // IOIteratorNext returns 0 after the last service. Each service it returns holds a
        // reference that the caller drops through release.
        while (io_object_t service = IOIteratorNext (iterator))
            services.push_back ((Entry) service);
        IOObjectRelease (iterator);
        return true;
    }

    Entry parent (Entry entry, const std::string& plane) override
    {
        io_registry_entry_t result = 0;
        // The parent comes with a reference of its own. When the top has no parent, none ends
        // findAncestor's walk.
        if (IORegistryEntryGetParentEntry ((io_registry_entry_t) entry, plane.c_str(), &result) != KERN_SUCCESS)
            return none;
        return (Entry) result;
    }

    std::string className (Entry entry) override
    {
        io_name_t name {};
        // An unreadable class gives an empty name, which matches no wanted class, so the walk
        // moves on to the parent.
        if (IOObjectGetClass ((io_object_t) entry, name) != KERN_SUCCESS)
            return {};
        return name;
    }

    std::optional<std::string> textProperty (Entry entry, const std::string& name) override
    {
        ScopedProperty property ((io_registry_entry_t) entry, name);
        if (property.ref == nullptr || CFGetTypeID (property.ref) != CFStringGetTypeID())
            return std::nullopt;
        char buffer[1024] {};
        // The conversion fails for text that is not ASCII or that needs more than 1023 characters;
        // such values come back as nothing.
        if (! CFStringGetCString ((CFStringRef) property.ref, buffer, sizeof (buffer), kCFStringEncodingASCII))
            return std::nullopt;
        return std::string (buffer);
    }

    std::optional<std::int64_t> numberProperty (Entry entry, const std::string& name) override
    {
        ScopedProperty property ((io_registry_entry_t) entry, name);
        if (property.ref == nullptr || CFGetTypeID (property.ref) != CFNumberGetTypeID())
            return std::nullopt;
        std::int64_t value = 0;
        // CFNumberGetValue returns false when the number cannot be held exactly as a signed 64-bit
        // value.
        if (! CFNumberGetValue ((CFNumberRef) property.ref, kCFNumberSInt64Type, &value))
            return std::nullopt;
        return value;
    }

    void release (Entry entry) override
    {
        // Skipping none lets callers release the result of parent or findAncestor without checking
        // it first.
        if (entry != none)
            IOObjectRelease ((io_object_t) entry);
    }
};
} // namespace
} // namespace detail

std::vector<SerialPortEntry> enumerateSerialPorts()
{
    detail::SystemRegistry registry;
    // Ports found in the registry come first, followed by those from extraSerialPorts in their own
    // order.
    auto ports = detail::listRegistrySerialPorts (registry);
    for (auto& extra : detail::extraSerialPorts())
        ports.push_back (std::move (extra));
    return ports;
}
} // namespace serial

#endif
