// The main window built from the shipped skin: every entry of the main screen becomes
// its widget, and both tabs are drawn (pictures in the build folder).
#include <app/DexlinApplication.h>

#include "AppTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Builds the main window from the skin held in the program's embedded resources and checks that
// each listed entry became a widget, which widgets show at start, the drop colour, and the receive
// tab's step text, saving a picture of each tab.
TEST (ShippedSkin, BuildsEveryMainScreenEntryAndBothTabs)
{
    TestHome home;
    SkinManager skin;
    {
        // The stream reads the embedded bytes without copying them, and the zip file owns and
        // deletes it; the block ends the archive once the skin has been read from it.
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                           (size_t) DexlinResources::resources_zipSize, false),
                               true);
        ASSERT_TRUE (loadSkinFromArchive (skin, archive));
    }
    // Made the default so the window's widgets draw with the skin; the window's own scope closes
    // before the default is reset and before this object is destroyed.
    DexlinLookAndFeel lookAndFeel (&skin);
    lookAndFeel.readAllSkins();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    {
        MainAppWindow window (nullptr, &skin);
        // The extra 300 ms lets queued messages run after the window first shows, before any
        // widget is looked up.
        ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
        pumpFor (300);
        auto& dialog = *window.getDialog();

        const char* widgets[] = {
            "btnLogo", "svgHelpBalloon", "btnManual", "btnVideo", "btnForum", "btnSupport", "svgBot", "svgBotEyes",
            "svgBotEyeLids", "svgTitle", "btnTabSend", "btnTabRecv", "labelStep1", "labelStep2", "labelStep3",
            "labelStep4", "labelDescription1", "labelDescription2", "labelDescription3", "labelDescription4",
            "checkHideLegacyDevices", "btnDevice", "btnInput", "btnOutput", "checkConnected", "checkInput",
            "checkOutput", "labelConnected", "labelBufDelay", "sliderBufDelay", "btnFirmwareAvailable", "btnBrowse",
            "editorDirectory", "btnShowFile", "btnFirmwareReady", "btnBegin", "progressBar", "btnCancel",
            "checkTransmit", "labelProgress", "btnRecvHelp", "labelCopyright", "labelCheckUpdate",
        };
        // EXPECT rather than ASSERT, so every missing entry is reported in one run.
        for (auto* name : widgets)
            EXPECT_NE (dialog.findWidget (name), nullptr) << name << " was not built from the shipped skin";
        EXPECT_EQ (dialog.getDropColour(), juce::Colour (0xff2f68af));

        const char* shownAtStart[] = { "btnTabSend", "labelDescription2", "btnDevice", "btnBegin", "labelCopyright",
                                       "checkHideLegacyDevices" };
        for (auto* name : shownAtStart)
            EXPECT_TRUE (dialog.findWidget (name)->isVisible()) << name;
        const char* hiddenAtStart[] = { "svgBotEyes", "checkConnected", "labelConnected", "btnFirmwareAvailable",
                                        "btnRecvHelp", "labelProgress", "sliderBufDelay" };
        for (auto* name : hiddenAtStart)
            EXPECT_FALSE (dialog.findWidget (name)->isVisible()) << name;

        EXPECT_TRUE (writeSnapshot (window, pictureFile ("shipped-send-tab.png")));
        // ASSERT so the receive-tab checks never run when the click did not land.
        ASSERT_TRUE (clickComponent (*dialog.findWidget ("btnTabRecv")));
        // The switch goes through the message loop, so it is pumped for up to 3000 ms; the next
        // line reports it if it never came.
        pumpUntil ([&] { return dialog.getTab() == DexlinDialog::Tab::receive; }, 3000);
        EXPECT_EQ (dialog.getTab(), DexlinDialog::Tab::receive);
        EXPECT_EQ (dynamic_cast<juce::Label*> (dialog.findWidget ("labelDescription2"))->getText(),
                   "CHOOSE WHERE TO SAVE FILES");
        EXPECT_TRUE (writeSnapshot (window, pictureFile ("shipped-receive-tab.png")));
    }
    // Clears the default before the look and feel it points to is destroyed at the end of the
    // test.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace
