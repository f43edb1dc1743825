/*
 * Paints a toggle button as a tick box with its text beside it. The button is outlined when it or
 * a child of it has keyboard focus, and the text is drawn at half opacity when the button is
 * disabled.
 */
#include <panels/dxFirmwarePanelLnF.h>

namespace dexlin
{
void dxFirmwarePanelLnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, w, h);
    }

    // Example: a height of 16 gives a 13.2-pixel box at y 1.4, and its rounded width of 13 puts
    // the text at x 18.
    const auto tick = juce::jmin (15.0f, (float) h * 0.75f) * 1.1f;
    drawTickBox (g, button, 4.0f, ((float) h - tick) * 0.5f, tick, tick, button.getToggleState(), button.isEnabled(),
                 highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (toggleFont);
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const auto r = juce::roundToInt (tick);
    g.drawFittedText (button.getButtonText(), r + 5, 0, juce::jmax (0, w - (r + 5) - 2), h,
                      juce::Justification::centredLeft, 2);
}
} // namespace dexlin
