#pragma once
// An image on/off switch bound to a parameter: off and on pictures in a hit area, an
// optional second picture, up to four text lines whose colours follow the hover,
// pressed and on states, and an optional rounded background.
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

namespace dexlin
{
/** One text line of a toggle button. */
struct ToggleTextStyle
{
    juce::Rectangle<int> area;
    juce::int32 justification = juce::Justification::centred;
    juce::Font font;
    juce::uint32 colour = 0xFFFFFFFF;  // used without state colours
    float fontHeight = 12.0f;
    juce::String text;
    bool stateColours = false;
    juce::uint32 normalColour = 0xFFFFFFFF, hoverColour = 0xFFFFFFFF, pressedColour = 0xFFFFFFFF,
                 onColour = 0xFFFFFFFF;
};

class TVXToggleButton : public juce::Component,
                        public juce::SettableTooltipClient,
                        public TVXEffectParam_Impl,
                        public TVXResizableComponent
{
public:
    TVXToggleButton();
    ~TVXToggleButton() override = default;

    // Construction
    /** The first record's text follows the parameter's label text. */
    void setTextStyle (int index, const ToggleTextStyle& style);
    ToggleTextStyle& getTextStyle (int index) { return texts[(size_t) juce::jlimit (0, 3, index)]; }
    /** Setting the images makes the button clickable. */
    void setImages (juce::Rectangle<int> hitArea, const juce::Image& off, const juce::Image& on);
    void setSecondImages (juce::Rectangle<int> hitArea, const juce::Image& a, const juce::Image& b);
    void setClickable (bool on) noexcept { clickable = on; }
    /** Left-button flag: left presses count (right ones too with any-button); without it
        only right presses count, and only with any-button. */
    void setAcceptedButtons (bool left, bool any) noexcept { leftButton = left; anyButton = any; }
    void setInverted (bool on) noexcept { inverted = on; }
    void setKeys (bool arrows, bool space, bool enter) noexcept { arrowKeys = arrows; spaceKey = space; returnKey = enter; }
    void setFadeWhenDisabled (bool on) noexcept { fadeWhenDisabled = on; }
    void setBackground (bool on, juce::uint32 colour);

    bool getState() const noexcept { return on; }
    void setState (bool on);
    bool isHovered() const noexcept { return hover; }
    bool isPressed() const noexcept { return pressed; }

    bool isAcceptedButton (const juce::ModifierKeys& mods) const;
    juce::uint32 getTextColour (const ToggleTextStyle& record) const;
    bool handleClick (bool inside, bool rightButton, bool plainDoubleClick);
    bool handlePress (const juce::MouseEvent& e);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;

    int getParamValue() override;
    float getFloatValue() override { return (float) getParamValue(); }
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    bool isEventFromThis (const juce::MouseEvent& e) override;
    void stateChanged() override { repaint(); }
    void appearanceChanged() override { repaint(); }
    void labelTextChanged() override;

    void applyScale (bool apply) override;

private:
    bool isEnabledWithParent() const;
    bool isInsideHitArea (juce::Point<int> p) const;
    void refreshHover();
    void post (int action) { setStoredValue (action, false, 0); }

    ToggleTextStyle texts[4];
    bool hover = false, pressed = false, on = false;
    juce::Rectangle<int> mainArea;
    juce::Image offImage, onImage;
    bool clickable = false;
    bool leftButton = true, anyButton = false;
    juce::Rectangle<int> secondArea;
    juce::Image secondImageA, secondImageB;
    bool inverted = false;
    bool arrowKeys = false, spaceKey = false, returnKey = false, fadeWhenDisabled = false;
    bool background = false;
    juce::uint32 backgroundColour = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXToggleButton)
};
} // namespace dexlin
