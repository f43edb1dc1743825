/*
 * A rotary knob whose value is the pointer's angle: `value` holds it, setValue stores it without
 * clamping, and getPointerTransform rotates the pointer drawing or picture by it. Mouse, wheel and
 * key handlers turn the knob, and post() reports each user action to the effect-parameter base
 * through setStoredValue. The knob owns its optional readout, name label and switch button, and
 * hands the label and button to that base through getAttachedComponent and getSwitchComponent. The
 * dragging flag lasts until mouseUp, which clears it whatever the pointer's position.
 */
#pragma once
// A parameter knob: a pointer (drawing or picture) rotated about its centre over
// background pictures, turned by dragging straight or around the centre, with a value
// readout, a name label and a switch button. User actions are posted as action codes.
#include <widgets/HalvexReadout.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>

namespace dexlin
{
/** How createReadout builds the knob's readout. */
struct ReadoutStyle
{
    // Readout bounds within the knob; all zero by default, so a style left at its defaults gives
    // an empty readout.
    int x = 0, y = 0, width = 0, height = 0;
    juce::Image backgroundImage;
    // Colours are packed ARGB words, as juce::Colour reads a uint32; the default background is
    // fully transparent and the default text opaque white.
    juce::uint32 backgroundColour = 0x00000000;
    juce::Font font;
    float fontHeight = 12.0f;
    juce::uint32 textColour = 0xFFFFFFFF;
    // Held as the int flags of juce::Justification, so styles can combine them.
    int justification = juce::Justification::centred;
    float minimumHorizontalScale = 1.0f;
    juce::Rectangle<int> textArea;
    bool popup = false;
};

class TVXRotaryKnob : public juce::Component,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public juce::SettableTooltipClient,
                      public TVXEffectParam_Impl,
                      public TVXResizableComponent
{
public:
    // Stored as a plain int in dragMode: straight drag moves by the pointer's offset, circular
    // drag by its angle about the centre.
    enum DragMode
    {
        straightDrag = 0,
        circularDrag = 1
    };

    TVXRotaryKnob();
    ~TVXRotaryKnob() override;

    // Construction
    void setAngleRange (float minimumAngle, float maximumAngle);
    // Any int is accepted here; values other than the two enum entries are not checked.
    void setDragMode (int mode) noexcept { dragMode = mode; }
    void setBackground (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour);
    void setOverlay (const juce::Image& image, juce::Rectangle<int> area);
    void setBackgroundDrawing (std::unique_ptr<juce::Drawable> drawing, juce::Rectangle<int> area);
    void setPointerDrawing (std::unique_ptr<juce::Drawable> drawing);
    /** Where the pointer is drawn and where a press starts a drag. */
    void setPointerArea (juce::Rectangle<int> area);
    /** The pictures used while the alternate-action flag is set. */
    void setRingImages (juce::Rectangle<int> area, const juce::Image& ringA, const juce::Image& ringB,
                        const juce::Image& pointer);
    /** A value text starting with `marker` disables the knob, any other enables it. */
    void setEnableByText (bool on, juce::juce_wchar marker);
    void setNameLabel (std::unique_ptr<TVXLabelComponent> label);
    void setSwitchButton (std::unique_ptr<TVXDrawableButton> button);
    void setReadoutEditing (bool on);
    void setReadoutAlpha (bool on, float alpha);
    void setHidePointerWhenDisabled (bool hide);

    // Virtual so subclasses can react to a new angle; the base stores it as given, even outside
    // the angle range.
    virtual void setValue (float angle) { value = angle; }
    float getValue() const noexcept { return value; }
    void setNormalisedValue (float x);
    float getNormalisedValue() const;
    static float normaliseSevenBit (juce::uint16 value);
    void setValueAndText (float x, const juce::String& text);
    void setValueText (const juce::String& text);

    virtual void createReadout (const ReadoutStyle& style);
    virtual void createReadout (juce::Rectangle<int> bounds, const juce::Image& image, const juce::Font& font,
                                float fontHeight, juce::uint32 textColour, int justification,
                                juce::Rectangle<int> textArea, float minimumHorizontalScale);
    bool openReadoutEditor();

    HalvexReadout* getReadout() const noexcept { return readout.get(); }
    TVXLabelComponent* getNameLabel() const noexcept { return nameLabel.get(); }
    TVXDrawableButton* getSwitchButton() const noexcept { return switchButton.get(); }
    bool isDragging() const noexcept { return dragging; }

    /** Rotate by the angle about the source's centre, scale the source onto the pointer
        area, move it there. */
    juce::AffineTransform getPointerTransform (float sourceWidth, float sourceHeight) const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    // Every release ends a drag, even one that began outside the pointer area.
    void mouseUp (const juce::MouseEvent& e) override { dragging = false; }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    void hideEditor() override;
    bool isBeingEdited() override;
    /** The top of the travel reports one step beyond the display maximum (0..10 gives 0..11). */
    int getParamValue() override;
    int getSwitchValue() override;
    float getFloatValue() override;
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    void setSwitchState (bool on) override;
    juce::Component* getSwitchComponent() override { return switchButton.get(); }
    juce::Component* getAttachedComponent() override { return nameLabel.get(); }
    void stateChanged() override { repaint(); }
    void unitsChanged() override;
    void rangeChanged() override;
    void appearanceChanged() override { repaint(); }
    void editableChanged() override;
    void labelTextChanged() override;

    void applyScale (bool apply) override;

private:
    bool isEnabledWithParent() const;
    // Action codes travel through the parameter's stored value, so the listener sees them as it
    // sees value changes.
    void post (int action) { setStoredValue (action, false, 0); }
    void applyEnableByText (const juce::String& text);

    juce::Image backgroundImage;
    juce::Rectangle<int> backgroundArea;
    juce::uint32 backgroundColour = 0;
    juce::Image overlayImage;
    juce::Rectangle<int> overlayArea;
    std::unique_ptr<juce::Drawable> backgroundDrawing;
    juce::Rectangle<int> backgroundDrawingArea;
    std::unique_ptr<juce::Drawable> pointerDrawing;
    juce::Rectangle<int> pointerArea;
    juce::Rectangle<int> ringArea;
    juce::Image ringImageA, ringImageB, pointerImage;
    // Off by default, so the value text alone never enables or disables the knob until
    // setEnableByText turns it on.
    bool enableByText = false;
    // With the default marker, a value text such as "-" or "-12" disables the knob once
    // enable-by-text is on.
    juce::juce_wchar markerCharacter = '-';
    std::unique_ptr<HalvexReadout> readout;
    std::unique_ptr<TVXLabelComponent> nameLabel;
    std::unique_ptr<TVXDrawableButton> switchButton;
    bool readoutEditing = false;
    bool useReadoutAlpha = false;
    float readoutAlpha = 1.0f;
    // Pointer position and reference kept between mouse events for the drag in progress.
    int lastMouseX = 0, lastMouseY = 0;
    float value = 0.0f;
    float dragReference = 0.0f;
    bool dragging = false;
    // Both zero until setAngleRange is called, so the knob has no travel by default.
    float minimumAngle = 0.0f, maximumAngle = 0.0f;
    // Straight drag unless setDragMode chooses otherwise.
    int dragMode = straightDrag;
    bool hidePointerWhenDisabled = false;
    juce::int64 lastWheelTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXRotaryKnob)
};
} // namespace dexlin
