#pragma once
// An indicator lamp lit while it is enabled, and a parameter-bound bar meter whose bar
// image grows from one edge with the value scaled by the display range.
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

namespace dexlin
{
class TVXLedComponent : public juce::Component, public TVXResizableComponent, public juce::SettableTooltipClient
{
public:
    TVXLedComponent() = default;
    ~TVXLedComponent() override = default;

    void setImages (const juce::Image& on, const juce::Image& off);
    /** Drawn as a filled ellipse with an outline instead of the images. */
    void setColours (juce::uint32 on, juce::uint32 off, juce::uint32 outline, float outlineThickness);
    void setUseImages (bool use);
    void setText (const juce::String& newText) { text = newText; }
    const juce::String& getText() const noexcept { return text; }

    /** Whether the lamp shows its "on" look: it and its parent are enabled. */
    bool isLit() const;

    void enablementChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;
    void applyScale (bool apply) override;

private:
    juce::String text;
    bool useImages = false;
    juce::Image onImage, offImage;
    float outlineThickness = 1.0f;
    juce::uint32 outlineColour = 0xFF000000, onColour = 0xFF20E020, offColour = 0xFF204020;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXLedComponent)
};

class TVXMeterComponent : public juce::Component, public TVXEffectParam_Impl, public TVXResizableComponent
{
public:
    enum Direction
    {
        leftToRight = 0,
        rightToLeft = 1,
        topToBottom = 2,
        bottomToTop = 3
    };

    TVXMeterComponent() = default;
    ~TVXMeterComponent() override = default;

    /** Both images are drawn with their top left corner at `position`. */
    void setImages (const juce::Image& background, const juce::Image& bar, juce::Point<int> position);
    void setDirection (int direction);
    void setCaption (bool show, const juce::String& text, const juce::Font& font, juce::uint32 colour,
                     juce::int32 justification, juce::Rectangle<int> area);

    double getFillFraction() const noexcept { return fillFraction; }
    /** Where the bar goes (component coordinates) and which part of the bar image; all 0
        without a bar image or for an unknown direction. */
    void getBarRectangles (juce::Rectangle<int>& destination, juce::Rectangle<int>& source) const;

    int getParamValue() override { return value; }
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    void rangeChanged() override;
    void labelTextChanged() override { repaint(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void applyScale (bool apply) override;

private:
    void updateFraction();

    juce::Image background, bar;
    juce::Point<int> position;
    int direction = leftToRight;
    juce::uint16 value = 0;
    double fillFraction = 0.0;
    bool showCaption = false;
    juce::Font captionFont;
    juce::uint32 captionColour = 0xFFFFFFFF;
    juce::int32 captionJustification = juce::Justification::centred;
    juce::Rectangle<int> captionArea;
    juce::String captionText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXMeterComponent)
};
} // namespace dexlin
