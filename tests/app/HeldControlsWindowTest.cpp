// The main screen's controls follow what the program is doing, through the real window
// against the simulated devices: while the device programs the firmware it was sent
// ("Please wait...") nothing starts, neither by the mouse nor by the keyboard, and it all
// works again once the wait is over; the port buttons name the port the program has open
// after the device was unplugged and plugged in again, whatever the order in which the port
// check and the dialog's tick see it.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"
#include "support/ui/WindowManager.h"

#include <app/WindowEvents.h>

#include <X11/keysym.h>

namespace dexlin::test
{
namespace
{
class HeldControls : public SimulatedWindow
{
protected:
    /** A click of the mouse on the component's centre, as the pointer's events reach the
        window: moved there, pressed and released. */
    void mouseClick (juce::Component& c)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    void mouseClick (const char* name)
    {
        auto* c = widget (name);
        ASSERT_NE (c, nullptr) << name;
        mouseClick (*c);
    }

    /** A key pressed and released on the keyboard, as the display hands it to the window:
        to the component with the focus; Tab moves the focus on, Space and Return press a
        button. */
    void press (unsigned long keySymbol)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto handle = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
        sendKey (handle, keySymbol, true);
        sendKey (handle, keySymbol, false);
    }

    /** Every component that takes the keyboard focus while it lives. */
    struct FocusLog : juce::FocusChangeListener
    {
        FocusLog() { juce::Desktop::getInstance().addFocusChangeListener (this); }
        ~FocusLog() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
        void globalFocusChanged (juce::Component* focused) override
        {
            if (focused != nullptr)
                names.addIfNotAlreadyThere (focused->getComponentID().isNotEmpty() ? focused->getComponentID() : focused->getName());
        }
        juce::StringArray names;
    };

    static constexpr const char* starters[] = { "checkHideLegacyDevices", "labelCheckUpdate", "labelCopyright",
                                                "btnManual", "btnVideo", "btnForum", "btnSupport", "btnShowFile" };
};

TEST_F (HeldControls, NothingStartsWhileTheDeviceProgramsItsFirmwareAndAllWorksAfter)
{
    auto& d = connectForSending ("kt4", "KT4");
    ASSERT_TRUE (dropFile (writeTestFile ("firmware.syx", fixture::firmwareMessages (0x08))));
    ASSERT_EQ (d.getLoadedKind(), FileKind::Firmware);
    auto* hide = d.getHideLegacyBox();
    ASSERT_NE (hide, nullptr);
    ASSERT_TRUE (hide->isShowing());

    // The user ticked the box and unticked it again: it keeps the keyboard focus.
    mouseClick (*hide);
    mouseClick (*hide);
    ASSERT_TRUE (hide->hasKeyboardFocus (false));
    const bool hidden = d.isHideLegacy();

    ModalDriver driver;
    // The firmware's notice at the end of the wait, and no other box.
    driver.then ([] (juce::Component& box) { box.exitModalState (0); });
    click ("btnBegin");
    ASSERT_TRUE (pumpUntil ([&] { return d.isPostTransferWait(); }, 20000));
    // The tick that shows "Please wait..." has brought the controls into line.
    ASSERT_TRUE (pumpUntil ([&] {
        auto* label = widget<juce::Label> ("labelProgress");
        return label->isVisible() && label->getText() == "Please wait...";
    }, 5000));
    // The wait ends on a tick once its time has passed by the wall clock: the tick is held back
    // until the keys and clicks have all been tried, however slowly a loaded machine takes them.
    d.stopTimer();

    // Space and Return on the box that had the focus; Tab and Return over and over, wherever
    // the focus goes; a click on each control that starts something.
    {
        FocusLog focus;
        press (XK_space);
        press (XK_Return);
        for (int i = 0; i < 30; ++i)
        {
            press (XK_Tab);
            press (XK_Return);
        }
        pumpFor (600);
        // Keys already read off the display connection wait for the tick to be handed on.
        ASSERT_TRUE (pumpUntil ([] { return ! dispatchQueuedWindowEvents(); }));
        for (const auto* name : starters)
            EXPECT_FALSE (focus.names.contains (name)) << "Tab reached " << name;
    }
    EXPECT_EQ (d.isHideLegacy(), hidden) << "a key toggled the box";
    for (const auto* name : starters)
    {
        EXPECT_FALSE (widget (name)->isEnabled()) << name << " is enabled during \"Please wait...\"";
        mouseClick (name);
    }
    pumpFor (200);
    ASSERT_TRUE (d.isPostTransferWait()) << "the wait ended before the test was through";
    snapshot ("held-controls-please-wait.png");
    EXPECT_EQ (d.isHideLegacy(), hidden) << "a click toggled the box";
    EXPECT_EQ (d.getSoftwareUpdater(), nullptr) << "an update check ran";
    EXPECT_EQ (d.getReleaseNotesEditor(), nullptr) << "the release notes opened";
    d.startTimer (100); // the dialog's own tick

    ASSERT_TRUE (pumpUntil ([&] { return ! d.isPostTransferWait(); }, 30000));
    ASSERT_TRUE (pumpUntil ([&] { return widget ("labelCheckUpdate")->isEnabled(); }, 5000));
    // Nothing was opened during the wait: the openers started then have long since said so.
    EXPECT_TRUE (home.getLaunches().isEmpty()) << home.getLaunches().joinIntoString (" | ");
    ASSERT_TRUE (pumpUntil ([&] { return driver.getAlerts().size() == 1 && juce::Component::getCurrentlyModalComponent() == nullptr; }, 10000));
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (driver.getAlerts().size(), 1u) << "only the firmware's notice";
    for (const auto* name : starters)
        EXPECT_TRUE (widget (name)->isEnabled()) << name;

    // After the wait the box toggles by the mouse and by the keyboard. The notice's window has
    // gone: the window manager hands the keyboard back to the main window in its own time, and
    // the window then gives it to the control that had it last. A user's click comes after
    // that; the test's own click, which never reaches the window manager, waits for it.
    window->toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && window->getPeer()->isFocused() && window->isActiveWindow(); }, 10000));
    mouseClick (*hide);
    EXPECT_EQ (d.isHideLegacy(), ! hidden);
    ASSERT_TRUE (hide->hasKeyboardFocus (false));
    press (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return d.isHideLegacy() == hidden; }, 10000));

    // Tab reaches the manual's button, and Return opens the manual.
    for (int i = 0; i < 60 && ! widget ("btnManual")->hasKeyboardFocus (false); ++i)
    {
        const auto before = juce::Component::getCurrentlyFocusedComponent();
        press (XK_Tab);
        pumpUntil ([&] { return juce::Component::getCurrentlyFocusedComponent() != before; }, 5000);
    }
    ASSERT_TRUE (widget ("btnManual")->hasKeyboardFocus (false));
    press (XK_Return);
    EXPECT_TRUE (pumpUntil ([&] { return ! home.getLaunches().isEmpty(); }, 20000));
    EXPECT_EQ (home.getLaunches().joinIntoString (" | "), DexlinDialog::manualAddress);

    // A click on "Check for New Version." runs the check.
    mouseClick ("labelCheckUpdate");
    EXPECT_TRUE (pumpUntil ([&] { return d.getSoftwareUpdater() != nullptr; }, 10000));
}

TEST_F (HeldControls, ThePortButtonNamesThePortOpenAfterAReplugWhateverOrderTheChecksSeeItIn)
{
    auto& d = open ("utility");
    ASSERT_TRUE (setup->isSerial());
    choose ("btnDevice", "Utility");
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnOutput", setup->outputPortText);
    ASSERT_TRUE (pumpUntil ([&] { return buttonLabel ("btnOutput") == setup->outputPortText; }, 5000));
    const juce::String prompt = "Select an Output Port";

    // The test runs the dialog's ticks itself from here, each at the moment it chooses. The
    // device goes; plugged in again, the port check opens the line anew by itself, and reads
    // it present only at its next pass: the clock stops before that pass, and the dialog's
    // tick comes in between, as a loaded machine may order them.
    d.stopTimer();
    const auto losses = comm->getPortLossCount();
    setup->unplug();
    ASSERT_TRUE (pumpUntil ([&] { return comm->getPortLossCount() != losses; }, 10000));
    // From here the port check runs only when the test moves the line's clock on: once a
    // check due now has run (on the device still away), it is plugged in and listed again
    // (the listing's refresh comes every 2 s), and a second on the clock brings the one
    // check that opens the line.
    lineClock->hold();
    ASSERT_TRUE (lineClock->seenByTheLine());
    setup->plugIn();
    comm->refreshPortLists (true);
    lineClock->advance (1001);
    ASSERT_TRUE (pumpUntil ([&] { return comm->getPortManager().isOutputWorking(); }, 15000));
    ASSERT_FALSE (comm->isOutputPresent()) << "the port check's next pass came first";
    juce::String open;
    ASSERT_TRUE (comm->getOutputName (false, open));

    // Whether this tick takes the port up again itself (more than a second after its last
    // try) or leaves it to the port check, the button names the port open.
    d.timerCallback();
    EXPECT_EQ (buttonLabel ("btnOutput"), open) << "the button lags the port open";
    d.timerCallback();
    EXPECT_EQ (buttonLabel ("btnOutput"), open);

    lineClock->release();
    d.startTimer (100);
    pumpFor (1200); // a port check later the port is still open and named
    EXPECT_TRUE (comm->isOutputPresent());
    EXPECT_EQ (buttonLabel ("btnOutput"), setup->outputPortText);

    // Once the device is gone again the button asks for a port, its line dead.
    setup->unplug();
    EXPECT_TRUE (pumpUntil ([&] { return buttonLabel ("btnOutput") == prompt; }, 10000));
}
} // namespace
} // namespace dexlin::test
