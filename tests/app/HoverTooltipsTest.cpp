// The program's tooltips with a real pointer on a real display: the framework's tooltip
// window exists only while the pointer is over one of the program's windows.
#include <app/HoverTooltips.h>

#include "AppTestSupport.h"
#include "support/ui/PointerMotion.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
void moveTo (juce::Point<int> p)
{
    ASSERT_TRUE (movePointerTo (p.x, p.y));
}

juce::TooltipWindow* visibleTooltipWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)); tip != nullptr && tip->isVisible())
            return tip;
    return nullptr;
}

/** A window with a button that has a tip, beside a label that has none. */
struct TipWindow
{
    juce::DocumentWindow window { "tooltips", juce::Colours::darkgrey, 0, true };
    juce::Component content;
    juce::TextButton button { "Begin" };
    juce::Label label { {}, "no tip here" };

    explicit TipWindow (HoverTooltips& tooltips)
    {
        button.setTooltip ("Start the transfer.");
        button.setBounds (10, 10, 120, 30);
        label.setBounds (10, 50, 200, 30);
        content.addAndMakeVisible (button);
        content.addAndMakeVisible (label);
        content.setSize (240, 90);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (&content, true);
        window.setBounds (300, 300, 240, 90);
        tooltips.watch (window);
        window.setVisible (true);
    }
};

TEST (HoverTooltips, ComeWithThePointerAndGoWhenItLeavesEveryWindow)
{
    const juce::Point<int> away { 2, 2 };
    moveTo (away);

    HoverTooltips tooltips;
    TipWindow tipWindow (tooltips);
    auto& window = tipWindow.window;
    auto& button = tipWindow.button;
    ASSERT_TRUE (pumpUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; }));
    pumpFor (300);
    EXPECT_FALSE (tooltips.isShowingTips()) << "the pointer never came near";

    moveTo (button.getScreenBounds().getCentre());
    EXPECT_TRUE (pumpUntil ([&] { return tooltips.isShowingTips(); }));
    auto* tip = visibleTooltipWindow();
    EXPECT_TRUE (pumpUntil ([&] { return (tip = visibleTooltipWindow()) != nullptr; }));
    if (tip != nullptr)
    {
        EXPECT_EQ (tip->getTipFor (button), "Start the transfer.");
    }

    moveTo (away);
    EXPECT_TRUE (pumpUntil ([&] { return ! tooltips.isShowingTips(); }));
    EXPECT_EQ (visibleTooltipWindow(), nullptr);

    // And again: the watch outlives the tooltip window it brought up.
    moveTo (button.getScreenBounds().getCentre());
    EXPECT_TRUE (pumpUntil ([&] { return tooltips.isShowingTips() && visibleTooltipWindow() != nullptr; }));
    moveTo (away);
    EXPECT_TRUE (pumpUntil ([&] { return ! tooltips.isShowingTips(); }));
}

// Resting where no tip is, the framework's tooltip window would only ask where the pointer
// is, about eight times a second: it goes, and the next move brings it back. A tip that
// shows stays for as long as the pointer rests on it.
TEST (HoverTooltips, GoWhileThePointerRestsWhereNoTipIsAndStayWithATip)
{
    moveTo ({ 2, 2 });
    HoverTooltips tooltips;
    TipWindow tipWindow (tooltips);
    ASSERT_TRUE (pumpUntil ([&] { return tipWindow.window.isShowing() && tipWindow.window.getPeer() != nullptr; }));

    const auto onLabel = tipWindow.label.getScreenBounds().getCentre();
    moveTo (onLabel);
    ASSERT_TRUE (pumpUntil ([&] { return tooltips.isShowingTips(); }));
    EXPECT_TRUE (pumpUntil ([&] { return ! tooltips.isShowingTips(); }, 3 * HoverTooltips::settleMs))
        << "the tooltip window kept looking while the pointer rested where no tip is";
    EXPECT_TRUE (tooltips.isPointerOverTheProgram());

    // A move brings it back, and the button's tip shows as before.
    moveTo (tipWindow.button.getScreenBounds().getCentre());
    juce::TooltipWindow* tip = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (tip = visibleTooltipWindow()) != nullptr; }));
    EXPECT_EQ (tip->getTipFor (tipWindow.button), "Start the transfer.");

    // Resting on the button: the tip stays up past the settling time.
    pumpFor (HoverTooltips::settleMs + 500);
    EXPECT_NE (visibleTooltipWindow(), nullptr) << "the tip went while the pointer rested on its button";
    EXPECT_TRUE (tooltips.isShowingTips());

    // Onto the label: the tip goes at once, then the window once the pointer rests.
    moveTo (onLabel + juce::Point<int> (3, 0));
    EXPECT_TRUE (pumpUntil ([&] { return visibleTooltipWindow() == nullptr; }));
    EXPECT_TRUE (pumpUntil ([&] { return ! tooltips.isShowingTips(); }, 3 * HoverTooltips::settleMs));
}
} // namespace
