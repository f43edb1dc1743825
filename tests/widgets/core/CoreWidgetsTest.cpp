#include <gtest/gtest.h>
#include <widgets/TVXCheckBox.h>
#include <widgets/TVXMultiLineLabelComponent.h>
#include <widgets/TVXProgressBar.h>

#include <cstring>
#include <functional>
#include <new>

#include "WidgetTestSupport.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
bool isBlue (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 80 && c.getGreen() < 80; }
bool isNotBlue (juce::Colour c) { return c.getAlpha() > 0 && ! isBlue (c); }

struct CheckBoxFixture : ::testing::Test
{
    juce::LookAndFeel_V2 lookAndFeel;  // the application's look-and-feel keeps this tick box
    TVXCheckBox box { "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", juce::Font(), 15 };

    void SetUp() override
    {
        box.setLookAndFeel (&lookAndFeel);
        box.setBounds (0, 0, 200, 30);
        box.setColour (juce::ToggleButton::textColourId, juce::Colour (0xFF0000FF));
        box.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFFFF0000));
    }
    void TearDown() override { box.setLookAndFeel (nullptr); }
};
} // namespace

TEST_F (CheckBoxFixture, TickBoxAndTextAreaFollowTheFontSize)
{
    const auto image = render (box);
    // Tick box 16.5 wide from x 4, vertically centred; text from x 21 up to 2 pixels before the edge.
    EXPECT_LT (maxAlpha (image, { 0, 0, 3, 30 }), 40);                        // at most the box's soft edge
    EXPECT_GT (maxAlpha (image, { 5, 10, 8, 10 }, isNotBlue), 100);
    EXPECT_EQ (maxAlpha (image, { 0, 0, 21, 30 }, isBlue), 0);
    EXPECT_GT (maxAlpha (image, { 21, 0, 10, 30 }, isBlue), 200);
    EXPECT_EQ (maxAlpha (image, { 198, 0, 2, 30 }), 0);
}

TEST_F (CheckBoxFixture, DisabledTextUsesTheDisabledOpacity)
{
    box.setColour (juce::ToggleButton::textColourId, juce::Colour (0x330000FF));
    EXPECT_NEAR (maxAlpha (render (box), { 21, 0, 170, 30 }, isBlue), 0x33, 3);   // enabled: the colour's alpha

    box.setEnabled (false);
    EXPECT_NEAR (maxAlpha (render (box), { 21, 0, 170, 30 }, isBlue), 128, 3);
    box.setDisabledOpacity (0.8f);
    EXPECT_NEAR (maxAlpha (render (box), { 21, 0, 170, 30 }, isBlue), 204, 3);
}

TEST (CheckBox, FontSizeZeroDrawsNoBoxAndNoReadableText)
{
    juce::LookAndFeel_V2 lookAndFeel;
    TVXCheckBox box ("Text", juce::Font(), 0);
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 100, 20);
    box.setColour (juce::ToggleButton::textColourId, juce::Colours::blue);
    EXPECT_LT (maxAlpha (render (box), box.getLocalBounds()), 40);
    box.setLookAndFeel (nullptr);
}

TEST (MultiLineLabel, ReadOnlyWrappedTextInTheSkinTypeface)
{
    TVXMultiLineLabelComponent label (&builtInSkin(), 1, 2, 150, 60, "notes", "First line\nSecond", 0xFF101010, 0xFFEEEEEE,
                                      "_lug.stf");
    EXPECT_EQ (label.getName(), "notes");
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 2, 150, 60));
    EXPECT_EQ (label.getText(), "First line\nSecond");
    EXPECT_TRUE (label.isMultiLine());
    EXPECT_TRUE (label.isReadOnly());
    EXPECT_FALSE (label.isCaretVisible());
    EXPECT_EQ (label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (label.getFont().getTypefacePtr().get(), builtInSkin().getTypeface ("_lug.stf"));
    EXPECT_EQ (label.getFont().getHeight(), 14.0f);
    EXPECT_EQ (label.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xFF101010));
    EXPECT_EQ (label.findColour (juce::TextEditor::highlightedTextColourId), juce::Colour (0xFFEEEEEE));

    label.keyPressed (juce::KeyPress ('x', {}, 'x'));
    EXPECT_EQ (label.getText(), "First line\nSecond");

    // Unknown typeface or no skin: the widget still comes up with the default font.
    TVXMultiLineLabelComponent noFont (&builtInSkin(), 0, 0, 10, 10, "n", "t", 0, 0xFF000000, "_none.stf");
    EXPECT_EQ (noFont.getFont().getTypefaceName(), juce::Font().getTypefaceName());
    TVXMultiLineLabelComponent noSkin (nullptr, 0, 0, 40, 24, "n", "t", 0, 0xFF000000, "_lug.stf");
    EXPECT_EQ (noSkin.getFont().getHeight(), 14.0f);

    // A text taller than its box is drawn smaller until it fits.
    TVXMultiLineLabelComponent tall (&builtInSkin(), 0, 0, 150, 40, "tall", "One\nTwo\nThree", 0, 0xFF000000, "_lug.stf");
    EXPECT_LT (tall.getFont().getHeight(), 14.0f);
    EXPECT_GE (tall.getFont().getHeight(), TVXMultiLineLabelComponent::smallestFontHeight);
    EXPECT_LE (tall.getTextHeight() + tall.getTopIndent(), 40);
}

namespace
{
struct TextSpy : juce::LookAndFeel_V4
{
    juce::String shown;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int, int, double, const juce::String& text) override
    {
        shown = text;
    }
};

/** A bar drawn by the spy, so a test reads the text it would show. */
struct ProgressBarFixture : ::testing::Test
{
    TextSpy spy;
    TVXProgressBar bar;

    void SetUp() override
    {
        bar.setLookAndFeel (&spy);
        bar.setBounds (0, 0, 100, 10);
    }
    void TearDown() override { bar.setLookAndFeel (nullptr); }
};
} // namespace

TEST_F (ProgressBarFixture, PercentageUntilTheFirstText)
{
    EXPECT_EQ (bar.progress, 0.0);

    render (bar);
    EXPECT_EQ (spy.shown, "0%");

    bar.setText ("12 bytes received");
    render (bar);
    EXPECT_EQ (spy.shown, "12 bytes received");

    bar.setText ("");
    render (bar);
    EXPECT_EQ (spy.shown, "");
}

namespace
{
bool pumpUntil (std::function<bool()> done, int limitMs = 60000) // bounded against a hang only
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! done() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}
} // namespace

// The bar wakes only while it has something to show: an idle program keeps it still.
TEST_F (ProgressBarFixture, GlidesToANewValueAndThenRests)
{
    bar.setVisible (true);
    EXPECT_FALSE (bar.isGliding());

    bar.setProgress (0.5);
    EXPECT_TRUE (bar.isGliding());
    ASSERT_TRUE (pumpUntil ([&] { return ! bar.isGliding(); }));
    EXPECT_EQ (bar.getShownValue(), 0.5);
    render (bar);
    EXPECT_EQ (spy.shown, "50%");

    // Written directly and repainted, as an owner may: taken up all the same (a lower
    // value at once).
    bar.progress = 0.25;
    render (bar);
    ASSERT_TRUE (pumpUntil ([&] { return ! bar.isGliding() && bar.getShownValue() == 0.25; }));

    // An indeterminate value keeps the bar moving; a hidden bar stops.
    bar.setProgress (-1.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (bar.isGliding());
    bar.setVisible (false);
    EXPECT_FALSE (bar.isGliding());
}

// The main dialog sets the bar's state on every tick, changed or not; only a change may
// ask for a repaint, or an idle program draws its bar once a second for nothing. The bar's
// repaint requests are seen where the framework hands them to a cached image.
TEST_F (ProgressBarFixture, AsksForARepaintOnlyWhenWhatItShowsChanges)
{
    // The image keeps its own count: it lives as long as the bar, past this body (the
    // fixture's TearDown changes the look, and the bar asks for a repaint then).
    struct RepaintRequests : juce::CachedComponentImage
    {
        int count = 0;
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return ++count > 0; }
        bool invalidate (const juce::Rectangle<int>&) override { return ++count > 0; }
        void releaseResources() override {}
    };
    auto* image = new RepaintRequests();
    int& requests = image->count;
    bar.setVisible (true);
    bar.setCachedComponentImage (image); // owned by the bar

    // The same state again, in each form: nothing to draw.
    const auto sameAgain = [&] (const juce::String& what) {
        requests = 0;
        bar.setProgress (bar.progress);
        if (what.isEmpty())
            bar.setPercentageDisplay (true);
        else
            bar.setTextToDisplay (what);
        return requests;
    };
    EXPECT_EQ (sameAgain ({}), 0) << "the percentage";
    bar.setTextToDisplay ("12 bytes received");
    EXPECT_EQ (sameAgain ("12 bytes received"), 0) << "a text";
    bar.setPercentageDisplay (false); // the text stays
    EXPECT_EQ (requests, 0);

    // A change is drawn.
    bar.setPercentageDisplay (true);
    EXPECT_GT (requests, 0);
    requests = 0;
    bar.setTextToDisplay ("13 bytes received");
    EXPECT_GT (requests, 0);
}

TEST (ProgressBar, ValueIsInitialisedBeforeTheFrameworkBarReadsIt)
{
    // Construct over memory full of garbage: the bar must still start at 0%.
    TextSpy spy;
    alignas (TVXProgressBar) unsigned char storage[sizeof (TVXProgressBar)];
    std::memset (storage, 0xFF, sizeof (storage));
    auto* bar = new (storage) TVXProgressBar();
    bar->setLookAndFeel (&spy);
    bar->setBounds (0, 0, 100, 10);
    render (*bar);
    EXPECT_EQ (spy.shown, "0%");
    bar->setLookAndFeel (nullptr);
    bar->~TVXProgressBar();
}
