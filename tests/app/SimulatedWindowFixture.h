#pragma once
// The main dialog in a real window against the simulated device of one family: the
// fixture that opens them, chooses from the menus as the user would and takes snapshots.
#include "AppTestSupport.h"

#include <app/DexlinLookAndFeel.h>
#include <app/MainAppWindow.h>
#include <comm/runtime/DeviceLock.h>
#include <comm/runtime/MidiProcessing.h>
#include <simapp/SimulatedSetup.h>
#include <widgets/TVXDrawableButton.h>

namespace dexlin::test
{
using sim::Frame;

inline juce::MemoryBlock blockOf (const std::vector<Frame>& frames)
{
    juce::MemoryBlock b;
    for (auto& f : frames)
        b.append (f.data(), f.size());
    return b;
}

class SimulatedWindow : public ::testing::Test
{
protected:
    TestHome home;
    juce::File folder = juce::File::createTempFile ("simwin");
    std::unique_ptr<SkinManager> skin = std::make_unique<SkinManager>();
    std::unique_ptr<DexlinLookAndFeel> lookAndFeel;
    std::unique_ptr<sim::SimulatedSetup> setup;
    std::unique_ptr<MidiProcessing> comm;
    std::unique_ptr<MainAppWindow> window;
    std::vector<std::unique_ptr<dxDevice>> extraFamilies;

    void SetUp() override
    {
        folder.createDirectory();
        // Device locks of this test's own, so that tests side by side never hold each other's device.
        folder.getChildFile ("locks").createDirectory();
        setDeviceLockFolder (folder.getChildFile ("locks"));
        loadSkinInto (*skin);
        lookAndFeel = std::make_unique<DexlinLookAndFeel> (skin.get());
        lookAndFeel->readAllSkins();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }

    /** The skin the window is built from; a family whose dialogs the test skin lacks
        takes the built-in one. */
    virtual void loadSkinInto (SkinManager& s) { loadTestSkin (s); }

    void TearDown() override
    {
        setMenuAnswerer ({});
        window.reset();
        comm.reset();
        setup.reset();
        extraFamilies.clear();
        setDeviceLockFolder ({});
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
        skin.reset();
        folder.deleteRecursively();
    }

    DexlinDialog& open (const std::string& family)
    {
        setup = sim::makeSimulatedSetup (family, folder);
        comm = std::make_unique<MidiProcessing> (setup->environment());
        window = std::make_unique<MainAppWindow> (comm.get(), skin.get());
        EXPECT_TRUE (pumpUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
        pumpFor (200);
        return *window->getDialog();
    }

    DexlinDialog& dialog() { return *window->getDialog(); }

    template <typename W = juce::Component>
    W* widget (const char* name)
    {
        return dynamic_cast<W*> (dialog().findWidget (name));
    }

    juce::String buttonLabel (const char* name) { return widget<TVXDrawableButton> (name)->getLabelText(); }

    void click (const char* name)
    {
        auto* c = dialog().findWidget (name);
        ASSERT_NE (c, nullptr) << name;
        ASSERT_TRUE (clickComponent (*c)) << name;
        pumpFor (150);
    }

    /** Clicks the button that opens a menu and chooses the item of this text there. */
    void choose (const char* button, const juce::String& itemText)
    {
        juce::StringArray shown;
        setMenuAnswerer ([&] (const juce::PopupMenu& menu, juce::Component*) {
            shown = itemTexts (menu);
            return itemWithText (menu, itemText);
        });
        click (button);
        setMenuAnswerer ({});
        EXPECT_TRUE (shown.contains (itemText)) << button << ": " << shown.joinIntoString (" | ");
    }

    bool portsListed() { return setup->isListedBy (*comm); }

    void snapshot (const char* name)
    {
        pumpFor (150);
        writeSnapshot (*window, pictureFile (name));
    }
};

} // namespace dexlin::test
