#pragma once
// The main dialog in a real window against the simulated device of one family: the
// fixture the window tests of every family share (menus answered through
// setMenuAnswerer, widgets by their skin names, snapshots).
#include "AppTestSupport.h"

#include <app/DexlinLookAndFeel.h>
#include <app/MainAppWindow.h>
#include <comm/runtime/MidiProcessing.h>
#include <devices/dxDevice.h>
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

inline juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text);
    return texts;
}

inline int itemWithText (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().itemID;
    return 0;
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
        loadTestSkin (*skin);
        lookAndFeel = std::make_unique<DexlinLookAndFeel> (skin.get());
        lookAndFeel->readAllSkins();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }

    void TearDown() override
    {
        setMenuAnswerer ({});
        window.reset();
        comm.reset();
        setup.reset();
        extraFamilies.clear();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
        skin.reset();
        folder.deleteRecursively();
    }

    /** `pacedLine`: a serial family's line is as slow as a 9600-baud line. */
    DexlinDialog& open (const std::string& family, bool pacedLine = false)
    {
        setup = sim::makeSimulatedSetup (family, folder, pacedLine);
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

    bool portsListed()
    {
        PortList in, out;
        comm->getInputList (in);
        comm->getOutputList (out);
        auto has = [] (const PortList& l, const juce::String& text) {
            return std::any_of (l.begin(), l.end(), [&] (auto& e) { return e.identifier == text; });
        };
        return has (in, setup->inputPortText) && has (out, setup->outputPortText);
    }

    void snapshot (const char* name)
    {
        pumpFor (150);
        writeSnapshot (*window, pictureFile (name));
    }
};
} // namespace dexlin::test
