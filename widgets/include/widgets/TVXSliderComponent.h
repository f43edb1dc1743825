#pragma once
// A parameter slider: a track drawing with a draggable thumb, optionally quantised into
// a number of steps, a caption box with the parameter's label text and a value readout.
// It takes one of two stored sizes depending on whether the parameter has a unit.
#include <widgets/HalvexReadout.h>

namespace dexlin
{
class TVXSliderComponent;

/** The thumb: an image button that moves its slider's value while dragged. */
class TVXSliderButton : public juce::DrawableButton, public TVXResizableComponent
{
public:
    /** A hot spot of -1 is half the thumb's width (or height, vertical). */
    TVXSliderButton (const juce::String& name, TVXSliderComponent* slider, bool vertical, int hotSpotX = -1,
                     int hotSpotY = -1);
    ~TVXSliderButton() override = default;

    bool isDragging() const noexcept { return dragging; }
    /** The point of the thumb that follows the pointer, along the slider's axis. */
    int getHotSpot() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void applyScale (bool apply) override;

private:
    bool isEnabledWithParent() const;

    TVXSliderComponent* slider;
    bool vertical;
    int hotSpotX, hotSpotY;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXSliderButton)
};

class TVXSliderComponent : public juce::Component,
                           public juce::ChangeListener,
                           public TVXEffectParam_Impl,
                           public TVXResizableComponent
{
public:
    TVXSliderComponent();
    ~TVXSliderComponent() override;

    // Construction
    /** The value grows upwards when vertical, else to the right. */
    void setVertical (bool on) noexcept { vertical = on; }
    bool isVertical() const noexcept { return vertical; }
    /** 0: continuous. */
    void setStepCount (juce::uint8 count) noexcept { stepCount = count; }
    void setSizes (juce::Rectangle<int> withUnits, juce::Rectangle<int> withoutUnits);
    /** Lowest and highest position of the thumb's left (or top) edge. */
    void setTravel (int low, int high);
    /** Where the pointer may go, relative to the track's origin; -1 for none. */
    void setPointerLimits (int low, int high);
    void setCaption (juce::Rectangle<int> area, juce::int32 justification, const juce::Font& font,
                     juce::uint32 textColour, float fontHeight, juce::uint32 backgroundColour);
    void setThumb (std::unique_ptr<TVXSliderButton> thumb);
    void setReadout (std::unique_ptr<HalvexReadout> readout);
    void setTrack (std::unique_ptr<juce::Drawable> drawing, juce::Rectangle<int> area);
    void setSecondDrawing (std::unique_ptr<juce::Drawable> drawing, juce::Rectangle<int> area);
    /** The track shown while the alternate-action flag is set: A with the force-update flag, else B. */
    void setAlternateTrack (std::unique_ptr<juce::Drawable> drawingA, juce::Rectangle<int> area,
                            std::unique_ptr<juce::Drawable> drawingB);

    TVXSliderButton* getThumb() const noexcept { return thumb.get(); }
    HalvexReadout* getReadout() const noexcept { return readout.get(); }

    float quantise (float x) const;
    float getStepInterval() const;
    void setThumbPosition (float x);
    float getThumbPosition() const;
    /** Moves the thumb so its hot spot follows pointer position `p` along the axis;
        true when the thumb moved. */
    bool moveThumbTo (int p);
    void getTrackRange (int& low, int& high) const;
    void getPointerLimits (int& low, int& high) const;
    static float normaliseSevenBit (juce::uint16 value);
    void setValueAndText (float x, const juce::String& text);
    void setValueText (const juce::String& text);
    float getTypedValue() const noexcept { return typedValue; }

    bool handlePress (const juce::MouseEvent& e);
    void handleDrag (const juce::MouseEvent& e);
    void handleRelease (const juce::MouseEvent& e);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void hideEditor() override;
    bool isBeingEdited() override;
    /** The top of the travel reports one step beyond the display maximum where the
        range is read without steps (-6..6 gives 0..13). */
    int getParamValue() override;
    float getFloatValue() override { return typedValue; }
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    bool isEventFromThis (const juce::MouseEvent& e) override;
    void stateChanged() override { repaint(); }
    void unitsChanged() override;
    void rangeChanged() override;
    void appearanceChanged() override { repaint(); }
    void editableChanged() override;
    void labelTextChanged() override { repaint(); }

    void applyScale (bool apply) override;

private:
    friend class TVXSliderButton;
    bool isEnabledWithParent() const;
    void post (int action) { setStoredValue (action, false, 0); }
    int axisPosition (const juce::MouseEvent& e) const { return vertical ? e.y : e.x; }

    bool vertical = false;
    juce::uint8 stepCount = 0;
    juce::Rectangle<int> sizeWithUnits, sizeWithoutUnits;
    float typedValue = 0.0f;
    int travelLow = 0, travelHigh = 0;
    int limitLow = -1, limitHigh = -1;
    juce::Rectangle<int> captionArea;
    juce::int32 captionJustification = juce::Justification::centred;
    juce::Font captionFont;
    juce::uint32 captionTextColour = 0xFFFFFFFF;
    float captionFontHeight = 12.0f;
    juce::uint32 captionBackgroundColour = 0;
    std::unique_ptr<TVXSliderButton> thumb;
    std::unique_ptr<HalvexReadout> readout;
    std::unique_ptr<juce::Drawable> trackDrawing;
    juce::Rectangle<int> trackArea;
    std::unique_ptr<juce::Drawable> secondDrawing;
    juce::Rectangle<int> secondArea;
    std::unique_ptr<juce::Drawable> alternateDrawingA;
    juce::Rectangle<int> alternateArea;
    std::unique_ptr<juce::Drawable> alternateDrawingB;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXSliderComponent)
};
} // namespace dexlin
