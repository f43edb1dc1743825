/*
 * Tests TVXLabelComponent built from a LabelStyle read off a widget node: its size, border, group
 * lines, text alpha, character mask, background choice, state colours, posted actions and input
 * restriction. Most tests render the label to an image and take the highest alpha in a region,
 * often counting only the pixels that pass a colour test. This checks where things are drawn
 * rather than exact pixel values. Actions arrive as posted change messages, so the queue is pumped
 * before the ActionRecorder is read.
 */
#include <gtest/gtest.h>
#include "ActionRecorder.h"
#include <widgets/TVXLabelComponent.h>

#include <cmath>

#include "WidgetTestSupport.h"
#include "support/OnScreen.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Reads the attributes into a fresh style and builds a label from it; the unique_ptr takes
// ownership of the returned pointer.
std::unique_ptr<TVXLabelComponent> labelFrom (const char* attributes)
{
    LabelStyle style;
    auto node = widgetNode (attributes);
    readLabelStyle (&builtInSkin(), node.get(), style);
    return std::unique_ptr<TVXLabelComponent> (TVXLabelComponent::createFromStyle (style));
}

// Loose thresholds, so that antialiased edge pixels still count as the colour.
bool isWhite (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
bool isRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }

} // namespace

TEST (LabelWidget, SizeFromTextOrBackgroundImage)
{
    // Zero width and height make the label size itself from the text: ceil of the string width
    // plus 4 by the rounded font height plus 4. For example, a 30.2-wide string at height 15 gives
    // 35 by 19.
    auto label = labelFrom (R"(bounds="10,20,0,0" text="Hello" font="_lug.stf" fontSize="15")");
    const auto font = label->getFont();
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (10, 20, (int) std::ceil (font.getStringWidthFloat ("Hello")) + 4,
                                                         juce::roundToInt (font.getHeight()) + 4));
    // The text fits the room the border leaves it, unsqueezed.
    const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
    EXPECT_GE ((float) room, font.getStringWidthFloat ("Hello"));
    EXPECT_EQ (label->getText(), "Hello");
    EXPECT_EQ (label->getName(), "Hello");
    EXPECT_EQ (label->getJustificationType().getFlags(), 0);

    // The 32 x 32 missing-image picture stands in for an unknown image name.
    label = labelFrom (R"(bounds="10,20,0,0" text="Hello" backgroundImage="unknown.png")");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (10, 20, 32, 32));

    // An invalid record changes nothing.
    std::unique_ptr<TVXLabelComponent> empty (TVXLabelComponent::createFromStyle (LabelStyle()));
    EXPECT_EQ (empty->getBounds(), juce::Rectangle<int>());

    // The form taking the label: applies a valid record, and tolerates no label.
    LabelStyle style;
    auto node = widgetNode (R"(bounds="1,2,30,40" text="Moved")");
    readLabelStyle (&builtInSkin(), node.get(), style);
    TVXLabelComponent::applyStyle (empty.get(), style);
    EXPECT_EQ (empty->getBounds(), juce::Rectangle<int> (1, 2, 30, 40));
    EXPECT_EQ (empty->getText(), "Moved");
    // A null label is ignored.
    TVXLabelComponent::applyStyle (nullptr, style);
}

TEST (LabelWidget, BorderSizeZeroRemovesTheGap)
{
    // 0 clears the border entirely, while -1 keeps juce::Label's own default border.
    auto label = labelFrom (R"(bounds="0,0,50,20" borderSize="0")");
    EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (0));
    label = labelFrom (R"(bounds="0,0,50,20" borderSize="-1")");
    EXPECT_EQ (label->getBorderSize(), juce::Label().getBorderSize());
}

TEST (LabelWidget, GroupLinesBesideTheText)
{
    // A transparent font colour leaves only the red lines in the image. tw is the width of the
    // text plus two spaces, which is where the line begins.
    auto label = labelFrom (R"(bounds="0,0,200,20" text="Group" textJustify="left" fontColor="00000000"
                               groupLinesColor="ffff0000" groupLinesStyle="up" groupLinesWidth="2")");
    const auto image = render (*label);
    const auto tw = (int) std::ceil (label->getFont().getStringWidthFloat ("Group  "));

    EXPECT_GT (maxAlpha (image, { tw + 2, 9, 4, 2 }, isRed), 200);          // line at half height from tw
    EXPECT_EQ (maxAlpha (image, { 0, 8, tw - 2, 4 }, isRed), 0);            // nothing before tw
    EXPECT_GT (maxAlpha (image, { 198, 1, 2, 6 }, isRed), 200);             // tick up at the right edge
    EXPECT_EQ (maxAlpha (image, { 190, 13, 10, 7 }, isRed), 0);             // no tick below the line

    // Centred text: both lines stop at the same distance from the text.
    label = labelFrom (R"(bounds="0,0,200,20" text="Group" textJustify="centred" fontColor="00000000"
                          groupLinesColor="ffff0000" groupLinesStyle="none" groupLinesWidth="2")");
    const auto centred = render (*label);
    // Centred text spans about 100 ± tw/2; for example, tw 50 gives 75 to 125. The lines must lie
    // outside that span and nothing red inside it.
    const auto left = 100 - tw / 2, right = 100 + tw / 2;
    EXPECT_GT (maxAlpha (centred, { left - 4, 9, 2, 2 }, isRed), 200);
    EXPECT_GT (maxAlpha (centred, { right + 2, 9, 2, 2 }, isRed), 200);
    EXPECT_EQ (maxAlpha (centred, { left + 2, 0, right - left - 4, 20 }, isRed), 0);
    EXPECT_EQ (maxAlpha (centred, { 0, 0, 200, 7 }, isRed), 0);             // style none: no ticks
}

TEST (LabelWidget, TextAlphaRules)
{
    // Measured inside a 2-pixel inset of the label.
    const auto textAlpha = [] (TVXLabelComponent& label) {
        return maxAlpha (render (label), label.getLocalBounds().reduced (2));
    };

    auto label = labelFrom (R"(bounds="0,0,120,24" text="Hello" fontColor="ffffffff")");
    EXPECT_GT (textAlpha (*label), 240);
    label->setEnabled (false);
    // Disabled text is drawn at half alpha: 255 × 0.5 ≈ 128.
    EXPECT_NEAR (textAlpha (*label), 128, 3);                                // the widget's own 0.5

    // useAlpha with alpha 1 cancels the disabled dimming.
    label = labelFrom (R"(bounds="0,0,120,24" text="Hello" fontColor="ffffffff" useAlpha="1" alpha="1")");
    label->setEnabled (false);
    EXPECT_GT (textAlpha (*label), 240);

    // The placeholder of an empty text, also on a disabled label.
    label = labelFrom (R"(bounds="0,0,120,24" emptyText="Search" emptyTextAlpha="0.4" fontColor="ffffffff")");
    EXPECT_NEAR (textAlpha (*label), 102, 3);
    label->setEnabled (false);
    EXPECT_NEAR (textAlpha (*label), 102, 3);

    // A state background alone leaves the text colour at 0: invisible text.
    label = labelFrom (R"(bounds="0,0,120,24" text="Hello" normalBgColor="ffaaaaaa")");
    const auto image = render (*label);
    EXPECT_EQ (image.getPixelAt (60, 12), juce::Colour (0xFFAAAAAA));
    EXPECT_EQ (maxAlpha (image, label->getLocalBounds().reduced (1), [] (juce::Colour c) { return c != juce::Colour (0xFFAAAAAA); }), 0);
}

TEST (LabelWidget, CharacterMaskOnOneLineOnly)
{
    // Characters from index 3 on are drawn at charMaskAlpha (255 × 0.25 ≈ 64). The split falls at
    // the width of the first three characters.
    auto label = labelFrom (R"(bounds="0,0,150,20" text="123456" textJustify="centredLeft" fontColor="ffffffff"
                               borderSize="0" useCharMask="1" charMaskIndex="3" charMaskAlpha="0.25")");
    const auto split = juce::roundToInt (label->getFont().getStringWidthFloat ("123"));
    const auto end = (int) std::ceil (label->getFont().getStringWidthFloat ("123456"));
    auto image = render (*label);
    EXPECT_GT (maxAlpha (image, { 0, 0, split - 1, 20 }), 240);
    EXPECT_NEAR (maxAlpha (image, { split + 1, 0, end - split, 20 }), 64, 3);

    // Allowing two lines turns the mask off, so the masked part is drawn at full alpha again.
    label->setMaxLineCount (2);
    image = render (*label);
    EXPECT_GT (maxAlpha (image, { split + 1, 0, end - split, 20 }), 240);
}

TEST (LabelWidget, BackgroundDrawingWinsOverTheImage)
{
    // With both given, the drawing is what gets painted.
    auto label = labelFrom (R"(bounds="0,0,64,64" backgroundImage="missing_image_release.png"
                               backgroundSvg="svg/dexlin_logo.svg")");
    const auto image = render (*label);
    // The drawing's outline is yellow; the missing picture holds no yellow at all.
    EXPECT_GT (maxAlpha (image, image.getBounds(), [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 150 && c.getBlue() < 60; }), 200);
}

TEST (LabelWidget, StateColoursFollowTheMouse)
{
    // Entering swaps textColourId to the mouse-over colour and exiting restores it. A disabled
    // label ignores the mouse.
    auto label = labelFrom (R"(bounds="0,0,100,20" text="Link" normalTextColor="ff828282" mouseOverTextColor="white")");
    label->setVisible (true);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xFF828282));

    label->mouseEnter (mouseEvent (*label, { 5, 5 }));
    EXPECT_TRUE (label->isMouseOverState());
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_GT (maxAlpha (render (*label), label->getLocalBounds(), isWhite), 200);

    label->mouseExit (mouseEvent (*label, { 150, 5 }));
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xFF828282));

    label->setEnabled (false);
    label->mouseEnter (mouseEvent (*label, { 5, 5 }));
    EXPECT_FALSE (label->isMouseOverState());
}

TEST (LabelWidget, PressesAndEditsPostActions)
{
    // A label that is not clickable posts nothing on a press. Once clickable, a press and release
    // together give exactly one actionClick, and a disabled label posts nothing.
    auto label = labelFrom (R"(bounds="0,0,100,20" text="Link")");
    label->setVisible (true);
    ActionRecorder counter;
    label->addChangeListener (&counter);

    label->mouseDown (mouseEvent (*label, { 5, 5 }));
    test::pumpMessages();
    EXPECT_TRUE (counter.seen.empty());                  // not clickable

    label->setClickable();
    label->mouseDown (mouseEvent (*label, { 5, 5 }));
    test::pumpMessages();
    label->mouseUp (mouseEvent (*label, { 5, 5 }));
    test::pumpMessages();
    EXPECT_EQ (counter.seen, std::vector<int> { actionClick });

    label->setEnabled (false);
    label->mouseDown (mouseEvent (*label, { 5, 5 }));
    test::pumpMessages();
    EXPECT_EQ (counter.seen.size(), 1u);
    label->setEnabled (true);

    // Closing the editor without discarding its contents posts actionTextEdited and keeps the
    // edited text.
    label->setEditable (true);
    const OnScreen shown (*label);
    label->showEditor();
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    label->getCurrentTextEditor()->setText ("Edited");
    label->hideEditor (false);
    test::pumpMessages();
    EXPECT_EQ (counter.seen, (std::vector<int> { actionClick, actionTextEdited }));
    EXPECT_EQ (label->getLabelText(), "Edited");

    // counter is destroyed before label, so it must be removed first, or the label would keep a
    // dangling listener.
    label->removeChangeListener (&counter);
}

TEST (LabelWidget, InputRestrictionLimitsTheEditor)
{
    TVXLabelComponent label;
    label.setBounds (0, 0, 100, 20);
    label.setInputRestriction ("0123456789");
    label.setEditable (true);
    const OnScreen shown (label);
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret ("1a2b3c45");
    EXPECT_EQ (editor->getText(), "1234");
    // true discards the editor's contents.
    label.hideEditor (true);
}
