#pragma once
// What the program itself sets up, for tests and benchmarks that run its windows without
// the application object: the skin it ships, loaded from the built-in archive, and the
// device objects' boxes shown as the program's own boxes.
#include <DexlinResources.h>
#include <app/DeviceAlertRoute.h>
#include <skin/SkinManager.h>
#include <widgets/Alerts.h>

#include <memory>

namespace dexlin::test
{
/** Loads the skin the program ships (its document and resources from the built-in
    archive) into `skin`; false when either does not load. */
inline bool loadShippedSkin (SkinManager& skin)
{
    juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                       (size_t) DexlinResources::resources_zipSize, false),
                           true);
    juce::MemoryBlock document;
    if (auto* entry = archive.getEntry ("__components.xml"))
        std::unique_ptr<juce::InputStream> (archive.createStreamForEntry (*entry))->readIntoMemoryBlock (document);
    return skin.loadFromMemory (document, 2.0).wasOk() && skin.loadResources (archive).wasOk();
}

/** The skin the program ships, on its own; null when it does not load. */
inline std::unique_ptr<SkinManager> shippedSkin()
{
    auto skin = std::make_unique<SkinManager>();
    return loadShippedSkin (*skin) ? std::move (skin) : nullptr;
}

/** The device objects' boxes become the program's own boxes, as the application routes
    them; `routeDeviceAlerts ({})` restores the device layer's default. */
inline void routeDeviceAlertsAsTheProgram()
{
    routeDeviceAlerts ([] (bool warning, const juce::String& title, const juce::String& text, bool blocking) {
        showAlert (warning ? AlertBox::warning (title, text, blocking) : AlertBox::information (title, text, blocking));
    });
}
} // namespace dexlin::test
