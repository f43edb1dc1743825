// Where windows open under a window manager, as the X server has them: every message box
// and every confirmation dialog opens centred on the main window, each of 20 times, and
// the main window opens where it was last. The positions are read from the X server, not
// from the framework, which can believe a window stands where it does not.
#include <app/DexlinLookAndFeel.h>
#include <app/MainAppWindow.h>
#include <devices/HalvexIIIDevice.h>
#include <widgets/Alerts.h>

#include "AppTestSupport.h"
#include "support/ui/WindowManager.h"
#include "update/ShippedLook.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
constexpr int openings = 20;

/** Watches, from the message loop, for a mapped X window of a title; once it has stood
    still for a few ticks, records where it is and ends the modal run that shows it. */
class PlacementProbe : private juce::Timer
{
public:
    explicit PlacementProbe (juce::String windowTitle) : title (std::move (windowTitle)) { startTimer (30); }
    ~PlacementProbe() override { stopTimer(); }

    std::vector<juce::Rectangle<int>> areas;
    int timeouts = 0;

private:
    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        if (modal == nullptr)
            return;
        if (++ticks > 300) // about 9 s without a settled window
        {
            ++timeouts;
            finish (*modal);
            return;
        }
        const auto window = findWindow (title);
        if (window == 0)
            return;
        const auto area = windowArea (window);
        steady = area == last ? steady + 1 : 0;
        last = area;
        // The window manager may still move it after mapping: wait until it stays put.
        if (steady >= 5 && ! area.isEmpty())
        {
            areas.push_back (area);
            finish (*modal);
        }
    }

    void finish (juce::Component& modal)
    {
        ticks = steady = 0;
        last = {};
        if (auto* window = modal.findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
        else
            modal.exitModalState (0);
    }

    juce::String title;
    juce::Rectangle<int> last;
    int ticks = 0, steady = 0;
};

class WindowPlacement : public ::testing::Test
{
protected:
    ShippedLook look;
    std::unique_ptr<juce::DocumentWindow> mainWindow;

    void SetUp() override { ASSERT_TRUE (look.install()); }

    void TearDown() override
    {
        mainWindow.reset();
        look.remove();
    }

    /** The main window where a user left it, off the screen's centre; its area on X. */
    juce::Rectangle<int> showMainWindow()
    {
        mainWindow = std::make_unique<juce::DocumentWindow> ("DEXLIN", juce::Colour (0xff444444),
                                                             juce::DocumentWindow::allButtons, true);
        mainWindow->setUsingNativeTitleBar (false);
        mainWindow->setBounds (40, 60, 850, 565);
        mainWindow->setVisible (true);
        EXPECT_TRUE (pumpUntil ([this] { return mainWindow->isShowing() && findWindow ("DEXLIN") != 0; }));
        // Where the window manager has put it: the same area at several looks in a row.
        juce::Rectangle<int> last;
        int steady = 0;
        pumpUntil ([&] {
            const auto area = windowArea (findWindow ("DEXLIN"));
            steady = area == last ? steady + 1 : 0;
            last = area;
            return steady >= 5;
        });
        return last;
    }

    static void expectCentredOn (const std::vector<juce::Rectangle<int>>& areas, juce::Rectangle<int> main,
                                 const char* what)
    {
        EXPECT_EQ ((int) areas.size(), openings) << what;
        int off = 0;
        for (auto area : areas)
            if (std::abs (area.getCentreX() - main.getCentreX()) > 2 || std::abs (area.getCentreY() - main.getCentreY()) > 2)
            {
                ++off;
                ADD_FAILURE() << what << " opened at " << area.toString() << ", main window at " << main.toString();
            }
        EXPECT_EQ (off, 0) << what << ": " << off << " of " << areas.size() << " off centre";
    }
};

TEST_F (WindowPlacement, MessageBoxesOpenCentredOnTheMainWindow)
{
    const auto main = showMainWindow();
    ASSERT_FALSE (main.isEmpty());

    PlacementProbe probe ("Dexlin");
    for (int i = 0; i < openings; ++i)
        showAlert (i % 2 == 0 ? AlertBox::warning ("Dexlin", "Transfer could not be canceled.\nPress 'OK' to force quit.")
                              : AlertBox::okCancel ("Dexlin", "Do you want to close?"));
    EXPECT_EQ (probe.timeouts, 0);
    expectCentredOn (probe.areas, main, "message box");
}

TEST_F (WindowPlacement, ConfirmationDialogsOpenCentredOnTheMainWindow)
{
    const auto main = showMainWindow();
    ASSERT_FALSE (main.isEmpty());

    HalvexIIIDevice device;
    device.createDialogs (look.skin);

    {
        PlacementProbe probe ("Transmit Bank File");
        for (int i = 0; i < openings; ++i)
        {
            int chosen = -1;
            device.confirmBankTransmit (0x05, FileKind::PresetBank, "Factory Bank A.syx", "Info", { "A", "B" }, chosen, {});
        }
        EXPECT_EQ (probe.timeouts, 0);
        expectCentredOn (probe.areas, main, "bank dialog");
    }
    {
        PlacementProbe probe ("Transmit System File");
        for (int i = 0; i < openings; ++i)
            device.confirmSystemTransmit (0x05, "System.syx", "Info");
        EXPECT_EQ (probe.timeouts, 0);
        expectCentredOn (probe.areas, main, "system dialog");
    }
}

// The main window centred on the first start, then where the user left it, every time;
// read as soon as X has it mapped and again once it stays put, so a window that shows
// at a corner first and moves later counts as misplaced too.
TEST_F (WindowPlacement, TheMainWindowOpensWhereItWasLastOrCentred)
{
    TestHome home;
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    const auto openMainWindow = [&] (juce::Rectangle<int>& firstSeen) {
        auto window = std::make_unique<MainAppWindow> (nullptr, &look.skin);
        unsigned long handle = 0;
        EXPECT_TRUE (pumpUntil ([&] { return (handle = findWindow ("DEXLIN")) != 0; }, 10000));
        firstSeen = handle != 0 ? windowArea (handle) : juce::Rectangle<int>();
        juce::Rectangle<int> last;
        int steady = 0;
        pumpUntil ([&] {
            const auto area = windowArea (handle);
            steady = area == last ? steady + 1 : 0;
            last = area;
            return steady >= 5;
        }, 10000);
        return std::make_pair (std::move (window), last);
    };

    {
        juce::Rectangle<int> first;
        auto [window, area] = openMainWindow (first);
        EXPECT_LE (std::abs (area.getCentreX() - screen.getCentreX()), 2) << area.toString();
        EXPECT_LE (std::abs (area.getCentreY() - screen.getCentreY()), 2) << area.toString();
        EXPECT_EQ (first, area);

        // The user moves it, a moment after it showed; the program keeps the window's
        // state at exit.
        pumpFor (500);
        window->setTopLeftPosition (130, 70);
        pumpFor (200);
        window->getDialog()->getUserSettings()->setValue ("MAIN_WINDOW_STATE3", window->getWindowStateAsString());
    }

    int misplaced = 0;
    for (int i = 0; i < openings; ++i)
    {
        juce::Rectangle<int> first;
        auto [window, area] = openMainWindow (first);
        if (area.getTopLeft() != juce::Point<int> (130, 70) || first != area)
        {
            ++misplaced;
            ADD_FAILURE() << "opening " << i << ": first seen at " << first.toString() << ", then " << area.toString();
        }
    }
    EXPECT_EQ (misplaced, 0);
}
} // namespace
