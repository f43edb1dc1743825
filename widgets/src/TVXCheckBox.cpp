/*
 * A toggle button that draws its own tick box and label from a stored font and size, outlines
 * itself while it or a child has keyboard focus, and dims its text by a stored opacity while
 * disabled.
 */
#include <widgets/TVXCheckBox.h>

namespace dexlin
{
TVXCheckBox::TVXCheckBox (const juce::String& text, const juce::Font& font, juce::int32 fontSize)
    : juce::ToggleButton (text)
{
    style.font = font;
    style.fontSize = fontSize;
}

void TVXCheckBox::setDisabledOpacity (float opacity)
{
    if (opacity == style.disabledOpacity)
        return;

    style.disabledOpacity = opacity;
    repaint();
}

void TVXCheckBox::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = (float) style.fontSize;
    // Clamping keeps the font height usable when the size is zero or negative.
    const auto font = style.font.withHeight (juce::jlimit (0.1f, 10000.0f, s));
    // The box side is 1.1 times the font size, e.g. size 20 gives a 22 px box at x 4, centred
    // vertically.
    const auto box = 1.1f * s;
    const auto enabled = isEnabled();  // false as well while the parent is disabled

    if (hasKeyboardFocus (true))
    {
        g.setColour (findColour (focusedOutlineColourId));
        g.drawRect (0, 0, w, h, 1);
    }

    getLookAndFeel().drawTickBox (g, *this, 4.0f, ((float) h - box) * 0.5f, box, box, getToggleState(), enabled,
                                  highlighted, down);

    g.setColour (findColour (juce::ToggleButton::textColourId));
    if (! enabled)
        g.setOpacity (style.disabledOpacity);
    g.setFont (font);

    const auto textX = (int) (box + 5.0f);
    g.drawFittedText (getButtonText(), textX, 0, (int) ((float) w - (box + 5.0f) - 2.0f), h,
                      juce::Justification (style.textJustify), 10, 1.0f);
}

void TVXCheckBox::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
