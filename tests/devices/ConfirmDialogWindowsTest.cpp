// The confirmation dialogs in real windows: the framework's dialog window and modal
// loop, the user's clicks posted to the real buttons while the loop runs. Each dialog
// is also rendered to a PNG beside the test binary, to be looked at.
#include "support/DeviceTestSupport.h"

#include <devices/UtilityDevice.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXPaintedDropDown.h>

#include <gtest/gtest.h>

namespace dexlin
{
namespace
{
using test::AlertRecorder;
using test::childNamed;

/** Runs one step per tick while a dialog's modal loop runs; when the steps are used up
    and the dialog is still open a minute later, it is closed with -1 so that no test hangs.
    A wait step is repeated until it answers true, for up to a minute: a bound against a
    hang, which a loaded machine's slow X server and window manager must not reach. The
    last step's click is delivered as a message of its own, which a loaded machine may not
    handle before the next tick: closing on that tick raced it. */
class Script : private juce::Timer
{
public:
    struct Step
    {
        template <typename F>
        Step (F f) : run ([f]() mutable { f(); return true; })
        {
        }
        static Step waitUntil (std::function<bool()> done)
        {
            Step s ([] {});
            s.run = std::move (done);
            return s;
        }
        std::function<bool()> run;
    };

    Script (juce::Component& c, std::vector<Step> s) : content (c), steps (std::move (s)) { startTimer (250); }
    ~Script() override { stopTimer(); }

    juce::DialogWindow* window() const { return content.findParentComponentOfClass<juce::DialogWindow>(); }

private:
    void timerCallback() override
    {
        if (window() == nullptr)
            return; // not shown yet
        if (next < steps.size())
        {
            if (steps[next].run() || ++repeats > hangTicks)
            {
                ++next;
                repeats = 0;
            }
        }
        else if (++repeats > hangTicks)
        {
            if (auto* w = window())
                w->exitModalState (-1);
        }
    }

    static constexpr int hangTicks = 240; // a minute of 250 ms ticks

    juce::Component& content;
    std::vector<Step> steps;
    size_t next = 0;
    int repeats = 0;
};

void clickNamed (juce::Component& content, const char* name)
{
    if (auto* button = dynamic_cast<juce::Button*> (childNamed (content, name)))
        button->triggerClick();
}

void saveSnapshot (juce::Component& window, const juce::String& name)
{
    const auto image = window.createComponentSnapshot (window.getLocalBounds());
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** The test fragment always, the built-in skin once it carries the four sections. */
struct ConfirmDialogWindows : ::testing::TestWithParam<std::string>
{
    void SetUp() override
    {
        auto* skin = GetParam() == "fragment" ? &test::fragmentSkin() : test::shippedSkinWithDialogs();
        if (skin == nullptr)
            GTEST_SKIP() << "the built-in skin does not carry the dialog sections yet";
        device.createDialogs (*skin);
    }
    juce::Component& content (dxDevice::DialogId id) { return *device.getDialog (id)->content; }
    juce::String shot (const char* name) const { return juce::String ("dialog-") + name + "-" + GetParam(); }

    UtilityDevice device;
    AlertRecorder alerts;
};

TEST_P (ConfirmDialogWindows, BankDialogStaysOpenUntilABankIsChosen)
{
    auto& bank = content (dxDevice::DialogId::bank);
    juce::String title;
    bool openAfterFirstSend = false;
    size_t alertsAfterFirstSend = 0;

    Script script (bank, {
                             [&] {
                                 title = bank.findParentComponentOfClass<juce::DialogWindow>()->getName();
                                 saveSnapshot (*bank.findParentComponentOfClass<juce::DialogWindow>(), shot ("bank"));
                                 clickNamed (bank, "btnSend");
                             },
                             // The click and what it sets off are messages of their own: on a
                             // loaded machine the next tick can come between them.
                             Script::Step::waitUntil ([&] { return ! alerts.alerts.empty(); }),
                             [&] {
                                 openAfterFirstSend = bank.isShowing();
                                 alertsAfterFirstSend = alerts.alerts.size();
                                 device.chooseBankEntry (2);
                                 clickNamed (bank, "btnSend");
                             },
                         });
    int chosen = -5;
    const auto result = device.confirmBankTransmit (16, FileKind::PresetBank, "Bank A.syx",
                                                    "Warning!\n\nIf you continue, you will permanently overwrite 128 presets.",
                                                    { "Bank A", "Bank B", "Bank C" }, chosen);
    EXPECT_EQ (result, 1);
    EXPECT_EQ (chosen, 1);
    EXPECT_EQ (title, "Transmit Bank File");
    EXPECT_TRUE (openAfterFirstSend);
    ASSERT_EQ (alertsAfterFirstSend, 1u);
    EXPECT_EQ (alerts.alerts[0].message, "Please select a destination.");
    EXPECT_FALSE (bank.isShowing()); // the window is gone, the content stays the device's
}

TEST_P (ConfirmDialogWindows, CabSlotOutOfRangeThenTheCloseButton)
{
    auto& cab = content (dxDevice::DialogId::cab);
    auto* slot = childNamed (cab, "ddSlot");
    bool open = false;
    size_t warnings = 0;

    // Right after the warning the slot must hold the keyboard focus, whenever the X server
    // has given the window the focus (a busy server may not have yet).
    struct Focus
    {
        bool checked = false, window = false, slot = false;
    };
    auto focus = std::make_shared<Focus>();
    const auto previous = setDeviceAlertFunction ([&, focus] (const DeviceAlert& a) {
        alerts.alerts.push_back (a);
        juce::MessageManager::callAsync ([focus, safe = juce::Component::SafePointer<juce::Component> (slot)] {
            if (safe == nullptr)
                return;
            auto* peer = safe->getPeer();
            focus->checked = true;
            focus->window = peer != nullptr && peer->isFocused();
            focus->slot = safe->hasKeyboardFocus (true);
        });
    });

    Script script (cab, {
                            // The title bar's buttons take clicks only while the framework
                            // counts the window active, which it learns a moment after the X
                            // server has given the window the focus: on a busy machine the
                            // close button was still disabled when it was clicked.
                            Script::Step::waitUntil ([&] {
                                auto* window = cab.findParentComponentOfClass<juce::DialogWindow>();
                                window->toFront (true);
                                return window->getPeer() != nullptr && window->getPeer()->isFocused()
                                       && window->isActiveWindow();
                            }),
                            [&] {
                                saveSnapshot (*cab.findParentComponentOfClass<juce::DialogWindow>(), shot ("cab"));
                                dynamic_cast<TVXPaintedDropDown*> (slot)->setEnteredText ("0", true);
                            },
                            [&] { clickNamed (cab, "btnSend"); },
                            Script::Step::waitUntil ([&] { return ! alerts.alerts.empty(); }),
                            [&] {
                                open = cab.isShowing();
                                warnings = alerts.alerts.size();
                            },
                            Script::Step::waitUntil ([&] {
                                auto* close = cab.findParentComponentOfClass<juce::DocumentWindow>()->getCloseButton();
                                if (! close->isEnabled())
                                    return false;
                                close->triggerClick();
                                return true;
                            }),
                        });
    CabDestination destination { 1, 3, true };
    EXPECT_EQ (device.confirmCabTransmit (16, "Cab.syx", 4, { "User 1", "User 2" }, 64, destination), 0);
    setDeviceAlertFunction (previous);

    EXPECT_EQ (destination, (CabDestination { 1, 3, true }));
    EXPECT_TRUE (open);
    ASSERT_EQ (warnings, 1u);
    EXPECT_EQ (alerts.alerts[0].message, "Please enter a slot between 1 and 64.");
    ASSERT_TRUE (focus->checked);
    EXPECT_TRUE (focus->slot || ! focus->window);
}

TEST_P (ConfirmDialogWindows, SystemAndInformationDialogsAnswerSendAndCancel)
{
    auto& system = content (dxDevice::DialogId::system);
    Script sendScript (system, { [&] {
                                    saveSnapshot (*system.findParentComponentOfClass<juce::DialogWindow>(), shot ("system"));
                                    clickNamed (system, "btnSend");
                                } });
    EXPECT_EQ (device.confirmSystemTransmit (16, "III-260105-070809-System.syx",
                                             "Warning!\n\nIf you continue, the system settings of your Halvex III will be "
                                             "overwritten."),
               1);

    auto& info = content (dxDevice::DialogId::information);
    Script cancelScript (info, { [&] {
                                    saveSnapshot (*info.findParentComponentOfClass<juce::DialogWindow>(), shot ("information"));
                                    clickNamed (info, "btnCancel");
                                } });
    EXPECT_EQ (device.confirmFileTransmit (2, "WFK-Settings.syx",
                                           "1. Connect the foot controller.\n2. Hold the first switch while powering it on.\n"
                                           "3. Click Send."),
               0);
    EXPECT_TRUE (alerts.alerts.empty());
}
INSTANTIATE_TEST_SUITE_P (Skins, ConfirmDialogWindows, ::testing::Values ("fragment", "shipped"),
                          [] (const auto& info) { return info.param; });
} // namespace
} // namespace dexlin
