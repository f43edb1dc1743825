#pragma once
// The program's main window built from a skin the test chooses, with the user's actions a
// test needs: widgets by name, clicks, menus answered through the program's menu seam,
// and snapshots for a person to look at.
#include "AppTestSupport.h"

#include <app/DexlinApplication.h>
#include <app/DexlinLookAndFeel.h>
#include <app/MainAppWindow.h>
#include <comm/runtime/MidiProcessing.h>
#include <widgets/TVXDrawableButton.h>

namespace dexlin::test
{
/** The skin and its look installed before a test, the window gone before them after it. */
class ProgramWindow : public ::testing::Test
{
protected:
    TestHome home;
    std::unique_ptr<SkinManager> skin = std::make_unique<SkinManager>();
    std::unique_ptr<DexlinLookAndFeel> lookAndFeel;
    std::unique_ptr<MainAppWindow> window;

    /** The skin the window is built from: the test skin unless a test says otherwise. */
    virtual void loadSkinInto (SkinManager& s) { loadTestSkin (s); }

    /** The skin the program ships, loaded by the program's own loader. */
    static void loadSkinAsTheProgramDoes (SkinManager& s)
    {
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                           (size_t) DexlinResources::resources_zipSize, false),
                               true);
        ASSERT_TRUE (loadSkinFromArchive (s, archive));
    }

    void SetUp() override
    {
        loadSkinInto (*skin);
        lookAndFeel = std::make_unique<DexlinLookAndFeel> (skin.get());
        lookAndFeel->readAllSkins();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }

    void TearDown() override
    {
        closeLeftBoxes();
        setMenuAnswerer ({});
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
        skin.reset();
    }

    /** Closes the boxes a test left open, and those still waiting their turn behind them:
        boxes come one at a time, and one left over would hold back the next test's. */
    static void closeLeftBoxes()
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangLimitMs;
        for (;;)
        {
            std::vector<juce::Component::SafePointer<juce::Component>> open;
            auto& modals = *juce::ModalComponentManager::getInstance();
            for (int i = 0; i < modals.getNumModalComponents(); ++i)
                if (auto* c = modals.getModalComponent (i); c != nullptr && c->getProperties().contains (alertProperty::text)
                                                           && ! (bool) c->getProperties()[alertProperty::modal])
                    open.emplace_back (c);
            if (open.empty() || juce::Time::getMillisecondCounter() > end)
                return;
            for (auto& c : open)
                if (c != nullptr)
                    c->exitModalState (0);
            pumpFor (50);
        }
    }

    /** The window on this communication object (none: no device at all), shown. */
    DexlinDialog& showWindow (MidiProcessing* comm)
    {
        window = std::make_unique<MainAppWindow> (comm, skin.get());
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

    void click (juce::Component* c, const char* name = "")
    {
        ASSERT_NE (c, nullptr) << name;
        ASSERT_TRUE (clickComponent (*c)) << name;
        pumpFor (150);
    }

    void click (const char* name) { click (dialog().findWidget (name), name); }

    /** Clicks the button that opens a menu and chooses the item of this text there; the
        texts the menu showed. */
    juce::StringArray choose (const char* button, const juce::String& itemText)
    {
        juce::StringArray shown;
        setMenuAnswerer ([&] (const juce::PopupMenu& menu, juce::Component*) {
            shown = itemTexts (menu);
            return itemWithText (menu, itemText);
        });
        click (button);
        setMenuAnswerer ({});
        EXPECT_TRUE (shown.contains (itemText)) << button << ": " << shown.joinIntoString (" | ");
        return shown;
    }

    /** Drops the file on the dialog as a user would; whether Begin is enabled in time. */
    bool dropFile (const juce::File& file, int timeoutMs = 2000)
    {
        dialog().filesDropped ({ file.getFullPathName() }, 5, 5);
        return pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, timeoutMs);
    }

    void snapshot (const char* name)
    {
        pumpFor (150);
        writeSnapshot (*window, pictureFile (name));
    }
};
} // namespace dexlin::test
