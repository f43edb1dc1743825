#pragma once
// The program's own skin from the built-in resource archive and its look-and-feel as the
// default one, set up as the application does at start-up, for the window tests.
#include <DexlinResources.h>
#include <app/DexlinApplication.h>
#include <app/DexlinLookAndFeel.h>

#include <memory>

namespace dexlin::test
{
class ShippedLook
{
public:
    ~ShippedLook() { remove(); }

    /** Loads the skin and installs the look-and-feel; false when the skin does not load. */
    bool install()
    {
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                           (size_t) DexlinResources::resources_zipSize, false),
                               true);
        if (! loadSkinFromArchive (skin, archive))
            return false;
        lookAndFeel = std::make_unique<DexlinLookAndFeel> (&skin);
        lookAndFeel->readAllSkins();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
        return true;
    }

    /** Restores the framework's default; the windows using the look-and-feel must be gone. */
    void remove()
    {
        if (lookAndFeel == nullptr)
            return;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
    }

    DexlinLookAndFeel& getLookAndFeel() { return *lookAndFeel; }

    SkinManager skin;

private:
    std::unique_ptr<DexlinLookAndFeel> lookAndFeel;
};
} // namespace dexlin::test
