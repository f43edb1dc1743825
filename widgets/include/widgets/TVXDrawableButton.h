#pragma once
// The image button: one drawing per state (each also in an "on" form), an optional
// text label whose colour follows the mouse, per-state fading of the drawing, a choice
// of accepted mouse buttons, and a refresh of its look once a modal window it opened
// has come or gone. Clicks reach the dialogs through juce::Button::Listener.
#include <skin/SkinManager.h>
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

namespace dexlin
{
/** A button's look read from the skin; owns its drawings (moved, never copied). */
struct DrawableButtonStyle
{
    DrawableButtonStyle() = default;
    ~DrawableButtonStyle() = default;
    DrawableButtonStyle (DrawableButtonStyle&&) = default;
    DrawableButtonStyle& operator= (DrawableButtonStyle&&) = default;

    juce::Rectangle<int> bounds;
    std::unique_ptr<juce::Drawable> imageNormal, imageOver, imageDown;
    std::unique_ptr<juce::Drawable> imageNormalOn, imageOverOn, imageDownOn;
    juce::int32 style = juce::DrawableButton::ImageRaw;
    juce::String toolTip;
    bool useOpacity = false;
    float opacityNormal = 0.0f, opacityDown = 0.0f, opacityOver = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (DrawableButtonStyle)
};

/** The button style named by `text`, compared without regard to case; an unknown name gives ImageRaw. */
juce::int32 parseDrawableButtonStyle (const juce::String& text);

/** Resets `style`, then reads the node when both skin and node are given. */
void readDrawableButtonStyle (SkinManager* skin, const juce::XmlElement* node, DrawableButtonStyle& style);

/** One drawing layered from a comma or semicolon separated list of skin files, the first
    at the back: ".svg" names copy the skin's drawing, ".png" names its picture at 0, 0. A
    list of separators only leaves `target` alone. */
void loadLayeredImage (SkinManager* skin, const juce::String& names, std::unique_ptr<juce::Drawable>& target);

class TVXDrawableButton : public juce::DrawableButton,
                          public juce::Timer,
                          public TVXResizableComponent,
                          public TVXEffectParam_Impl
{
public:
    TVXDrawableButton (const juce::String& name, juce::int32 buttonStyle);
    ~TVXDrawableButton() override;

    /** A new button with the record's style, bounds, drawings (copied), tooltip and opacities. */
    static TVXDrawableButton* createFromStyle (const DrawableButtonStyle& style);

    /** Stores the settings when any differs, each opacity limited to 0 .. 1. */
    void setOpacitySettings (bool use, float normal, float down, float over);
    bool isUsingOpacity() const noexcept { return useOpacity; }
    float getOpacityNormal() const noexcept { return opacityNormal; }
    float getOpacityDown() const noexcept { return opacityDown; }
    float getOpacityOver() const noexcept { return opacityOver; }

    /** Adds (or reuses) a text label child over `area`; a 0 width or height takes the button's. */
    void setTextLabel (juce::Rectangle<int> area, juce::int32 justification, const juce::Font* font,
                       juce::uint32 colour, float fontSize);
    void setTextLabelColours (juce::uint32 normal, juce::uint32 over, juce::uint32 down);
    juce::Label* getTextLabel() const noexcept { return textLabel.get(); }
    juce::uint32 getTextLabelColourNormal() const noexcept { return labelColourNormal; }
    juce::uint32 getTextLabelColourOver() const noexcept { return labelColourOver; }
    juce::uint32 getTextLabelColourDown() const noexcept { return labelColourDown; }

    void setLeftButtonOnly();
    /** Whether a press with these modifiers is taken by this button. */
    bool acceptsPress (const juce::ModifierKeys& mods) const;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void focusGained (FocusChangeType cause) override;
    void clicked (const juce::ModifierKeys& mods) override;
    void buttonStateChanged() override;
    void timerCallback() override;
    void applyScale (bool apply) override;

    int getParamValue() override;
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    void labelTextChanged() override;

private:
    void setLabelColour (juce::uint32 colour);

    bool acceptLeft = true, acceptRight = true;
    std::unique_ptr<juce::Label> textLabel;
    juce::Rectangle<int> textLabelBounds;
    float textLabelFontSize = 10.0f;
    juce::uint32 labelColourNormal = 0xFF000000, labelColourOver = 0xFF000000, labelColourDown = 0xFF000000;
    bool useOpacity = false;
    float opacityNormal = 0.0f, opacityDown = 0.0f, opacityOver = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXDrawableButton)
};

/** Sets the component's alpha for its new state, then enables or disables it. */
void setEnabledWithAlpha (juce::Component& component, bool enabled, float alphaWhenDisabled, float alphaWhenEnabled);
} // namespace dexlin
