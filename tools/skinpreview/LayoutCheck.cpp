// The layout check: in every rendered section, each text (measured with the typeface and
// size it is drawn in) stays inside its widget and clear of every other widget, and
// entries stacked in one column stand at one x.
#include "PreviewSheet.h"

#include <widgets/TVXCheckBox.h>
#include <widgets/TVXMultiLineLabelComponent.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TVXPaintedDropDown.h>
#include <widgets/TVXSpinControl.h>

#include <optional>

namespace dexlin::skinpreview
{
namespace
{
/** Where a widget's text is drawn, and whether it fits the space it is given. */
struct TextPlace
{
    juce::Rectangle<int> area; // the text's ink, in the widget
    bool fits = true;
    juce::String detail;
    float squeeze = 1.0f; // below 1: drawn narrower than its natural width to fit
};

/** Lines the text takes in `width` when words wrap at their ends. */
juce::StringArray wrapped (const juce::String& text, const juce::Font& font, int width)
{
    juce::StringArray out;
    for (auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;
        for (auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            const auto longer = line.isEmpty() ? word : line + " " + word;
            if (line.isNotEmpty() && font.getStringWidthFloat (longer) > (float) width)
            {
                out.add (line);
                line = word;
            }
            else
                line = longer;
        }
        out.add (line);
    }
    return out;
}

/** The pixels the lines cover at `font`, as a block justified in `space`, each line at
    most `squeeze` of its natural width. */
juce::Rectangle<int> inkOf (const juce::StringArray& lines, const juce::Font& font, juce::Rectangle<int> space,
                            juce::Justification justification, float squeeze)
{
    float widest = 0.0f;
    for (auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line) * squeeze);
    const auto block = justification.appliedToRectangle (
        juce::Rectangle<float> (widest, font.getHeight() * (float) juce::jmax (1, lines.size())), space.toFloat());

    juce::GlyphArrangement glyphs;
    for (int i = 0; i < lines.size(); ++i)
        glyphs.addLineOfText (font.withHorizontalScale (font.getHorizontalScale() * squeeze), lines[i], block.getX(),
                              block.getY() + font.getAscent() + font.getHeight() * (float) i);
    juce::Path ink;
    glyphs.createPath (ink);
    return ink.getBounds().getSmallestIntegerContainer();
}

/** Text of at most `maxLines` lines in `space`: one line when it fits, else wrapped when
    lines are left, else squeezed down to `minSqueeze` as the widget's drawing does. */
TextPlace placeText (const juce::String& text, const juce::Font& font, juce::Rectangle<int> space, int maxLines,
                     juce::Justification justification, float minSqueeze = 1.0f)
{
    // Half a pixel of rounding is nothing anyone sees.
    const auto room = (float) space.getWidth() + 1.0f;
    auto lines = juce::StringArray::fromLines (text);
    float widest = 0.0f;
    juce::String widestLine;
    for (auto& line : lines)
        if (font.getStringWidthFloat (line) > widest)
        {
            widest = font.getStringWidthFloat (line);
            widestLine = line;
        }

    TextPlace place;
    if (widest > room && maxLines > lines.size())
    {
        const auto rewrapped = wrapped (text, font, space.getWidth());
        bool each = true;
        for (auto& line : rewrapped)
            each = each && font.getStringWidthFloat (line) <= room;
        const int linesRoom = juce::jmin (maxLines, (int) (((float) space.getHeight() + 1.0f) / font.getHeight()));
        if (each && rewrapped.size() <= linesRoom)
        {
            lines = rewrapped;
            widest = 0.0f;
        }
        else if (each)
        {
            place.fits = false;
            place.detail = "needs " + juce::String (rewrapped.size()) + " lines, room for " + juce::String (linesRoom);
        }
    }
    if (widest > room)
    {
        place.squeeze = room / widest;
        if (place.squeeze < minSqueeze)
        {
            place.fits = false;
            place.detail = "\"" + widestLine + "\" is " + juce::String (widest, 1) + " pixels wide in "
                           + juce::String (space.getWidth());
        }
    }
    place.area = inkOf (lines, font, space, justification, juce::jmax (place.squeeze, minSqueeze));
    return place;
}

/** How far the framework's tick-box toggles of the backup dialogs may squeeze their text
    to fit (their drawing squeezes; they have no font of their own to make smaller). */
constexpr float toggleSqueeze = 0.9f;

/** The text of a widget and where it goes; nothing for widgets without text. */
std::optional<TextPlace> textOf (juce::Component& c)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        if (label->getText().isEmpty())
            return {};
        const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        const auto font = label->getFont();
        const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
        return placeText (label->getText(), font, area, lines, label->getJustificationType());
    }
    if (auto* button = dynamic_cast<TVXPaintedButton*> (&c))
    {
        if (button->getLabelText().isEmpty())
            return {};
        const auto b = juce::roundToInt (button->getBorderThickness());
        auto space = button->getLabelBounds();
        if (space.isEmpty())
            space = button->getLocalBounds().reduced (b);
        auto font = button->getLabelFont();
        font.setHeight (button->getLabelFontSize());
        return placeText (button->getLabelText(), font, space, button->getLabelLineCount(),
                          juce::Justification (button->getLabelJustification()));
    }
    if (auto* box = dynamic_cast<TVXCheckBox*> (&c))
    {
        const auto size = (float) box->getStyle().fontSize;
        const auto textX = (int) (1.1f * size + 5.0f);
        const juce::Rectangle<int> space (textX, 0, juce::jmax (0, box->getWidth() - textX - 2), box->getHeight());
        return placeText (box->getButtonText(), box->getStyle().font.withHeight (size), space, 10,
                          juce::Justification (box->getStyle().textJustify));
    }
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
    {
        if (toggle->getButtonText().isEmpty())
            return {};
        // As the look-and-feels draw it: the tick box, then the text on up to two lines
        // (the skin-font toggles) or as the framework's toggle does.
        if (auto* twoLines = dynamic_cast<TwoLineToggleLookAndFeel*> (&toggle->getLookAndFeel()))
        {
            const int r = juce::roundToInt (juce::jmin (15.0f, (float) toggle->getHeight() * 0.75f) * 1.1f);
            const juce::Rectangle<int> space (r + 5, 0, juce::jmax (0, toggle->getWidth() - (r + 5) - 2), toggle->getHeight());
            return placeText (toggle->getButtonText(), twoLines->font, space, 2, juce::Justification::centredLeft);
        }
        const float fontSize = juce::jmin (15.0f, (float) toggle->getHeight() * 0.75f);
        const int textX = (int) (fontSize * 1.1f) + 5;
        const juce::Rectangle<int> space (textX, 0, juce::jmax (0, toggle->getWidth() - textX - 2), toggle->getHeight());
        return placeText (toggle->getButtonText(), juce::Font (fontSize), space, 1, juce::Justification::centredLeft,
                          toggleSqueeze);
    }
    if (auto* box = dynamic_cast<TVXMultiLineLabelComponent*> (&c))
    {
        if (box->getText().isEmpty())
            return {};
        const juce::Rectangle<int> space (box->getLeftIndent(), box->getTopIndent(),
                                          box->getWidth() - 2 * box->getLeftIndent(),
                                          box->getHeight() - box->getTopIndent());
        const auto lines = wrapped (box->getText(), box->getFont(), space.getWidth());
        auto place = placeText (lines.joinIntoString ("\n"), box->getFont(), space, lines.size(),
                                juce::Justification::topLeft);
        if ((float) lines.size() * box->getFont().getHeight() > (float) space.getHeight() + 1.0f)
        {
            place.fits = false;
            place.detail = "its " + juce::String (lines.size()) + " lines need "
                           + juce::String ((float) lines.size() * box->getFont().getHeight(), 0) + " pixels, it has "
                           + juce::String (space.getHeight());
        }
        return place;
    }
    return {};
}

bool isEntry (juce::Component& c)
{
    return dynamic_cast<TVXSpinControl*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr
           || dynamic_cast<TVXPaintedDropDown*> (&c) != nullptr;
}

juce::String widgetName (juce::Component& c)
{
    return c.getProperties()["skinName"].toString();
}

/** Pixels kept clear between a text and a widget beside it. */
constexpr int clearance = 3;
} // namespace

/** What is wrong with the layout of the visible widgets of one rendered section. */
juce::StringArray layoutProblems (const juce::String& section, Sheet& sheet, juce::StringArray& notes)
{
    juce::StringArray problems;
    std::vector<juce::Component*> shown;
    for (auto* w : sheet.widgets)
        if (w->isVisible() && ! w->getBounds().isEmpty())
            shown.push_back (w);

    for (auto* w : shown)
    {
        const auto place = textOf (*w);
        if (! place)
            continue;
        const auto where = section + ": " + widgetName (*w) + ": ";
        if (! place->fits)
            problems.add (where + "its text runs past its bounds (" + place->detail + ")");
        else if (place->squeeze < 1.0f)
            notes.add (where + "text shrunk to fit, to " + juce::String (juce::roundToInt (place->squeeze * 100.0f)) + "%");

        const auto text = place->area.translated (w->getX(), w->getY()).getIntersection (w->getBounds());
        for (auto* other : shown)
        {
            // A widget behind the whole of this one is its ground, not a neighbour.
            if (other == w || other->getBounds().contains (w->getBounds()) || w->getBounds().contains (other->getBounds()))
                continue;
            // A text that touches its neighbour reads as running into it: keep a few pixels clear.
            if (text.expanded (clearance, 0).intersects (other->getBounds()))
                problems.add (where + "its text " + text.toString() + " runs into " + widgetName (*other) + " "
                              + other->getBounds().toString());
        }
    }

    // Entries a row or two apart whose x differ a little were meant to stand in a column.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
        {
            auto* a = shown[i];
            auto* b = shown[j];
            if (! isEntry (*a) || ! isEntry (*b))
                continue;
            const int dx = std::abs (a->getX() - b->getX());
            const int dy = std::abs (a->getY() - b->getY());
            if (dx > 0 && dx <= 60 && dy > 0 && dy <= 100)
                problems.add (section + ": " + widgetName (*a) + " at x " + juce::String (a->getX()) + " and "
                              + widgetName (*b) + " at x " + juce::String (b->getX()) + " do not line up");
        }
    return problems;
}
} // namespace dexlin::skinpreview
