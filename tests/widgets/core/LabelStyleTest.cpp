/*
 * Tests readLabelStyle, which fills a LabelStyle record from a widget node's attributes using the
 * built-in skin. Each test builds a node from an attribute string, reads it, and checks the
 * resulting fields: defaults, group lines, the order in which colour keys override each other,
 * fonts, backgrounds and the drop shadow. A failed read still resets the record, so values from
 * before the call never survive it.
 */
#include <gtest/gtest.h>
#include <widgets/LabelStyle.h>

#include "WidgetTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
// Shorthand for the record read from a node made of the given attribute text against the built-in
// skin.
LabelStyle read (const char* attributes)
{
    return readStyle<LabelStyle> (readLabelStyle, builtInSkin(), attributes);
}
} // namespace

TEST (LabelStyle, MissingNodeOrSkinLeavesTheRecordResetAndInvalid)
{
    // The record is filled with non-default values first, so the checks below show that a read
    // without a node resets them.
    LabelStyle style;
    style.text = "old";
    style.dropshadowRadius = 9;
    readLabelStyle (&builtInSkin(), nullptr, style);
    EXPECT_FALSE (style.valid);
    EXPECT_TRUE (style.text.isEmpty());
    // A reset record holds radius 4, while an empty node reads as 0 (see DefaultsOfAnEmptyNode),
    // so reading a node sets the radius itself.
    EXPECT_EQ (style.dropshadowRadius, 4);

    // A node without a skin is rejected as well: valid stays false even though the node carries a
    // text.
    auto node = widgetNode ("text=\"x\"");
    readLabelStyle (nullptr, node.get(), style);
    EXPECT_FALSE (style.valid);
}

TEST (LabelStyle, DefaultsOfAnEmptyNode)
{
    // An empty attribute string still gives a valid record; these are the values a node falls back
    // to when it names nothing.
    const auto style = read ("");
    EXPECT_TRUE (style.valid);
    EXPECT_EQ (style.textJustify, 0);
    EXPECT_EQ (style.minHorzScale, 0.7);
    EXPECT_EQ (style.maxLineCount, -1);
    EXPECT_EQ (style.borderSize, -1);
    EXPECT_FALSE (style.hasGroupLines);
    EXPECT_FALSE (style.useStateColours);
    EXPECT_EQ (style.dropshadowRadius, 0);
    EXPECT_EQ (style.dropshadowColor, 0xFF000000u);
    EXPECT_EQ (style.font.getHeight(), juce::Font().getHeight());
}

TEST (LabelStyle, GroupLinesAreReadOnlyWithTheirColour)
{
    // Group lines are on only when groupLinesColor is given. The style is matched without regard
    // to case ("UP" gives 1, "None" 2, "down" 0), and a number is taken as it is. Without a
    // colour, the style and width attributes are not read at all, so the record keeps style 2 and
    // width 0.
    const struct { const char* attributes; bool on; int style; } cases[] = {
        { R"(groupLinesColor="ff00ff00" groupLinesStyle="UP" groupLinesWidth="1.5")", true, 1 },
        { R"(groupLinesColor="ff00ff00" groupLinesStyle="None")", true, 2 },
        { R"(groupLinesColor="ff00ff00" groupLinesStyle="down")", true, 0 },
        { R"(groupLinesColor="ff00ff00" groupLinesStyle="5")", true, 5 },
        { R"(groupLinesStyle="up" groupLinesWidth="3")", false, 2 },
    };

    for (const auto& c : cases)
    {
        const auto style = read (c.attributes);
        EXPECT_EQ (style.hasGroupLines, c.on) << c.attributes;
        EXPECT_EQ (style.groupLinesStyle, c.style) << c.attributes;
    }

    EXPECT_EQ (read (cases[0].attributes).groupLinesWidth, 1.5f);
    EXPECT_EQ (read (cases[4].attributes).groupLinesWidth, 0.0f);
}

TEST (LabelStyle, ColourKeysOverrideInOrder)
{
    // normalTextColor overrides fontColor and also fills the selected and mouse-over text colours,
    // which turns the state colours on.
    auto style = read (R"(fontColor="black" normalTextColor="ff828282")");
    EXPECT_EQ (style.fontColor, 0xFF828282u);
    EXPECT_EQ (style.normalTextColor, 0xFF828282u);
    EXPECT_EQ (style.selectedTextColor, 0xFF828282u);
    EXPECT_EQ (style.mouseOverTextColor, 0xFF828282u);
    EXPECT_TRUE (style.useStateColours);

    // fontColor alone fills the mouse-over colour too, but it leaves the state colours off.
    style = read (R"(fontColor="black")");
    EXPECT_EQ (style.mouseOverTextColor, 0xFF000000u);
    EXPECT_FALSE (style.useStateColours);

    // An explicit mouseOverTextColor wins over the copy taken from normalTextColor.
    // selectedBgColor is filled from normalBgColor.
    style = read (R"(normalTextColor="ff828282" mouseOverTextColor="white" normalBgColor="ffaaaaaa" mouseOverBgColor="ff000001")");
    EXPECT_EQ (style.normalTextColor, 0xFF828282u);
    EXPECT_EQ (style.mouseOverTextColor, 0xFFFFFFFFu);
    EXPECT_EQ (style.selectedBgColor, 0xFFAAAAAAu);
    EXPECT_EQ (style.mouseOverBgColor, 0xFF000001u);

    // A background state colour alone also turns the state colours on, and it leaves
    // normalTextColor at 0.
    style = read (R"(normalBgColor="ffaaaaaa")");
    EXPECT_TRUE (style.useStateColours);
    EXPECT_EQ (style.normalTextColor, 0u);
}

TEST (LabelStyle, FontsBackgroundsAndShadow)
{
    auto style = read (R"(font="_lug.stf" fontSize="18" bounds="1,2,3,4" positionX="9")");
    EXPECT_EQ (style.font.getTypefacePtr().get(), builtInSkin().getTypeface ("_lug.stf"));
    EXPECT_EQ (style.font.getHeight(), 18.0f);
    EXPECT_EQ (style.bounds, juce::Rectangle<int> (1, 2, 3, 4));

    // A typeface the skin lacks keeps the default font; the size still applies.
    style = read (R"(font="_no_such_font.stf" fontSize="11")");
    EXPECT_EQ (style.font.getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_EQ (style.font.getHeight(), 11.0f);

    // When both a drawing and an image are given, the record's backgroundPlacement holds the
    // image's placement.
    style = read (R"(backgroundSvg="svg/dexlin_logo.svg" backgroundSvgPlacement="1,1,5,5"
                     backgroundImage="missing_image_release.png" backgroundImagePlacement="2,2,6,6")");
    EXPECT_EQ (style.backgroundSvg, builtInSkin().getDrawable ("svg/dexlin_logo.svg", false));
    EXPECT_TRUE (style.backgroundImage.isValid());
    EXPECT_EQ (style.backgroundPlacement, juce::Rectangle<int> (2, 2, 6, 6));

    // An unknown drawing gives nullptr. An unknown image gives the missing-image picture, which is
    // the same pixel data the skin manager returns for that name's hash.
    style = read (R"(backgroundSvg="svg/none.svg" backgroundImage="none.png")");
    EXPECT_EQ (style.backgroundSvg, nullptr);
    EXPECT_EQ (style.backgroundImage.getPixelData(), SkinManager::getImage (juce::String ("missing_image_release.png").hashCode64()).getPixelData());

    style = read (R"(useDropshadow="true")");
    EXPECT_TRUE (style.useDropshadow);
    EXPECT_EQ (style.dropshadowRadius, 0);
    EXPECT_EQ (style.dropshadowColor, 0xFF000000u);
    EXPECT_EQ (style.dropshadowOffset, juce::Point<int>());

    // "1" counts as true, the colour is read as ARGB hex, and the offset is separated by a
    // semicolon.
    style = read (R"(useDropshadow="1" dropshadowRadius="6" dropshadowColor="80ff0000" dropshadowOffset="2;3")");
    EXPECT_EQ (style.dropshadowRadius, 6);
    EXPECT_EQ (style.dropshadowColor, 0x80FF0000u);
    EXPECT_EQ (style.dropshadowOffset, juce::Point<int> (2, 3));
}
