#pragma once
// The look of a check box whose text uses a skin typeface and may wrap onto a second
// line: the firmware notice's skip box and the main screen's hide-legacy box.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
class dxFirmwarePanelLnF : public juce::LookAndFeel_V2
{
public:
    void setToggleFont (const juce::Font& font) { toggleFont = font; }
    const juce::Font& getToggleFont() const noexcept { return toggleFont; }

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;

private:
    juce::Font toggleFont;
};
} // namespace dexlin
