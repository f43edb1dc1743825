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

TEST (HoverTooltips, ComeWithThePointerAndGoWhenItLeavesEveryWindow)
{
    const juce::Point<int> away { 2, 2 };
    moveTo (away);

    HoverTooltips tooltips;
    juce::DocumentWindow window ("tooltips", juce::Colours::darkgrey, 0, true);
    juce::TextButton button ("Begin");
    button.setTooltip ("Start the transfer.");
    button.setSize (120, 30);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&button, true);
    window.setBounds (300, 300, 240, 90);
    tooltips.watch (window);
    window.setVisible (true);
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
} // namespace
