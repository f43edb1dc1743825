/*
 * Declares a vector-painted push and toggle button and the pieces that decide its look.
 * readPaintedButtonStyle fills a PaintedButtonStyle from a skin node, and createFromStyle or
 * applyStyle turns that record into button settings. At paint time the button's state is gathered
 * by getLookInput into a ButtonLookInput. choosePaintedButtonLook turns that into a
 * ButtonLookChoice, and choosePaintedButtonDrawing picks the drawing. Colours and drawings are
 * held in three-entry arrays indexed by ButtonLook, so the enum's order and the arrays' order must
 * agree.
 */
#pragma once
// The vector-painted push and toggle button: a rounded rectangle (or an ellipse) with
// a border, a flat or gradient fill per state, an optional drawing per state and a
// text label. A click posts actionButton with the toggle state after the click.
#include <skin/SkinManager.h>
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

#include <optional>

namespace dexlin
{
/** A painted button's look read from the skin. Drawings are borrowed from the skin manager. */
struct PaintedButtonStyle
{
    PaintedButtonStyle() = default;
    ~PaintedButtonStyle() = default;

    // Stays false after readPaintedButtonStyle when it has no skin or no node; such a record makes
    // createFromStyle return null.
    bool valid = false;
    juce::Rectangle<int> bounds;
    bool toggleMode = false;
    // Carried into ButtonLookInput::overColoursGiven, where the look chooser reads it.
    bool overColoursGiven = false;
    bool useFocusRect = false;
    juce::String toolTip;
    float cornerSize = 0.0f;
    float borderThickness = 0.0f;
    juce::uint32 borderColourNormal = 0, borderColourOver = 0, borderColourDown = 0;
    bool normalGradient = false;
    juce::uint32 normalColour1 = 0, normalColour2 = 0;
    bool overGradient = false;
    juce::uint32 overColour1 = 0, overColour2 = 0;
    bool downGradient = false;
    juce::uint32 downColour1 = 0, downColour2 = 0;
    juce::uint32 labelColourNormal = 0, labelColourOver = 0, labelColourDown = 0;
    juce::String labelText;
    juce::int32 labelJustification = juce::Justification::centred;
    juce::Font labelFont;
    float labelFontSize = 0.0f;
    juce::int32 labelLineCount = 1;
    juce::Rectangle<int> labelBounds;
    const juce::Drawable* drawingNormal = nullptr;
    const juce::Drawable* drawingOver = nullptr;
    const juce::Drawable* drawingDown = nullptr;
    juce::Rectangle<float> imageBounds;
    bool useOpacity = false;
    // Listed in the order normal, down, over, the same order setOpacities takes them.
    float opacityNormal = 0.0f, opacityDown = 0.0f, opacityOver = 0.0f;
    bool useAlpha = false;
    float alphaEnabled = 0.0f, alphaDisabled = 0.0f;
    // Carried into ButtonLookInput::mouseOverChangesLabelOnly for the look chooser.
    bool mouseOverChangesLabelOnly = false;
};

/** Resets `style`, then reads the node; stays invalid without a skin or a node. */
void readPaintedButtonStyle (SkinManager* skin, const juce::XmlElement* node, PaintedButtonStyle& style);

/** Which state's colours a part of the painted button takes. */
enum class ButtonLook
{
    // The enumerators are 0, 1 and 2 and index colours[] and drawings[]; reordering them changes
    // which entry each state reads.
    normal,
    over,
    down
};

/** What decides the painted button's look. */
struct ButtonLookInput
{
    // Mirrors the button's int32 toggle state, so values other than 0 and 1 can reach the
    // choosers.
    bool toggleMode = false;
    juce::int32 toggleState = 0;
    bool useOpacity = false;
    bool mouseOver = false;
    bool mouseDown = false;
    bool overColoursGiven = false;
    bool mouseOverChangesLabelOnly = false;
};

/** The chosen look: the state of each part and, with opacities in use, the opacity's state. */
struct ButtonLookChoice
{
    ButtonLook border = ButtonLook::normal, fill = ButtonLook::normal, label = ButtonLook::normal;
    // Filled in whether or not opacities are in use.
    ButtonLook opacity = ButtonLook::normal;

    // Compares all four parts, opacity included, so two choices that differ only in an unused
    // opacity state still count as unequal.
    bool operator== (const ButtonLookChoice& o) const
    {
        return border == o.border && fill == o.fill && label == o.label && opacity == o.opacity;
    }
};

ButtonLookChoice choosePaintedButtonLook (const ButtonLookInput& in);

/** The drawing shown: a state, or none (toggle states other than 0 and 1). */
std::optional<ButtonLook> choosePaintedButtonDrawing (const ButtonLookInput& in);

class TVXPaintedButton : public juce::Component,
                         public juce::Timer,
                         public juce::SettableTooltipClient,
                         public TVXEffectParam_Impl,
                         public TVXResizableComponent
{
public:
    TVXPaintedButton (int x, int y, int width, int height);
    ~TVXPaintedButton() override;

    /** Null for an invalid style; the caller owns the button. */
    static TVXPaintedButton* createFromStyle (const PaintedButtonStyle& style);
    void applyStyle (const PaintedButtonStyle& style);

    void triggerClick();

    // Takes any int32 rather than a bool; for states other than 0 and 1 choosePaintedButtonDrawing
    // yields no drawing.
    void setToggleState (juce::int32 state);
    juce::int32 getToggleState() const noexcept { return toggleState; }
    void setToggleMode (bool on) noexcept { toggleMode = on; }
    bool isToggleMode() const noexcept { return toggleMode; }

    void setCornerSize (float size);
    void setBorderThickness (float thickness);
    // Sets only the normal and down entries; the over entry comes from setOverColours.
    void setBorderColours (juce::uint32 normal, juce::uint32 down);
    void setLabelColours (juce::uint32 normal, juce::uint32 down);
    void setFillColours (juce::uint32 normal, juce::uint32 down);
    // Gives the over state one flat fill colour for each part; an over gradient needs
    // setOverGradient.
    void setOverColours (juce::uint32 border, juce::uint32 fill, juce::uint32 label);
    void setNormalGradient (juce::uint32 colour1, juce::uint32 colour2);
    void setOverGradient (juce::uint32 colour1, juce::uint32 colour2);
    void setDownGradient (juce::uint32 colour1, juce::uint32 colour2);
    void setLabelFont (const juce::Font* font, float size, juce::int32 justification);
    void setSecondaryLabelFont (const juce::Font* font);
    void setTertiaryLabelFont (const juce::Font* font);
    void setLabelBounds (juce::Rectangle<int> bounds);
    // The arguments come in the order normal, down, over, while the drawings array is ordered
    // normal, over, down by ButtonLook.
    void setImages (const juce::Drawable* normal, const juce::Drawable* down, const juce::Drawable* over,
                    juce::Rectangle<float> bounds);
    // Same argument order as setImages: normal, down, over.
    void setOpacities (bool use, float normal, float down, float over);
    void setAlphas (bool use, float whenEnabled, float whenDisabled);
    void setUseFocusRect (bool use);
    void setMouseOverChangesLabelOnly (bool labelOnly);
    void setLabelLineCount (juce::int32 count) noexcept { labelLineCount = count; }

    /** The colours of one state: border, fill colours with the gradient flag, label. */
    struct StateColours
    {
        juce::uint32 border, fill1, fill2;
        bool gradient;
        juce::uint32 label;
    };
    // Indexes colours by the enum's value, so ButtonLook::over reads entry 1 and ButtonLook::down
    // entry 2.
    const StateColours& getColours (ButtonLook state) const noexcept { return colours[(int) state]; }

    float getCornerSize() const noexcept { return cornerSize; }
    float getBorderThickness() const noexcept { return borderThickness; }
    bool areOverColoursGiven() const noexcept { return overColoursGiven; }
    const juce::Font& getLabelFont() const noexcept { return labelFont; }
    const juce::Font& getSecondaryLabelFont() const noexcept { return secondaryFont; }
    const juce::Font& getTertiaryLabelFont() const noexcept { return tertiaryFont; }
    float getLabelFontSize() const noexcept { return labelFontSize; }
    juce::int32 getLabelJustification() const noexcept { return labelJustification; }
    juce::int32 getLabelLineCount() const noexcept { return labelLineCount; }
    juce::Rectangle<int> getLabelBounds() const noexcept { return labelBounds; }
    bool isUsingOpacity() const noexcept { return useOpacity; }
    float getOpacityNormal() const noexcept { return opacityNormal; }
    float getOpacityDown() const noexcept { return opacityDown; }
    float getOpacityOver() const noexcept { return opacityOver; }
    bool isUsingAlpha() const noexcept { return useAlpha; }
    float getAlphaEnabled() const noexcept { return alphaEnabled; }
    float getAlphaDisabled() const noexcept { return alphaDisabled; }
    bool isUsingFocusRect() const noexcept { return useFocusRect; }
    bool doesMouseOverChangeLabelOnly() const noexcept { return mouseOverChangesLabelOnly; }
    const juce::Drawable* getImage (ButtonLook state) const noexcept { return drawings[(int) state].get(); }
    juce::Rectangle<float> getImageBounds() const noexcept { return imageBounds; }
    bool isMouseOverState() const noexcept { return mouseOver; }
    bool isMouseDownState() const noexcept { return mousePressed; }
    // Collects the toggle mode and state, the opacity flag, the mouse flags and the two look
    // options. The result is the record the free chooser functions take.
    ButtonLookInput getLookInput() const;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    void timerCallback() override;

    int getParamValue() override;
    float getFloatValue() override;
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    void stateChanged() override { repaint(); }
    void appearanceChanged() override { repaint(); }
    void labelTextChanged() override { repaint(); }

    void applyScale (bool apply) override;

protected:
    /** Whether the focus ring is due: the keyboard focus is on the button or inside it. */
    virtual bool isFocusShown() const { return hasKeyboardFocus (true); }

private:
    void setGradient (ButtonLook look, juce::uint32 colour1, juce::uint32 colour2);
    // The extra value defaults to 0; a click passes the toggle state after the click instead.
    void post (int action, int extra = 0);

    float cornerSize = 6.0f;
    float borderThickness = 2.0f;
    // Entries are ordered normal, over, down. All three start equal, so until colours are set the
    // states look alike.
    StateColours colours[3] = {
        { 0xFF00674C, 0xFF113A2F, 0xFF113A2F, false, 0xFFF5F5F5 },
        { 0xFF00674C, 0xFF113A2F, 0xFF113A2F, false, 0xFFF5F5F5 },
        { 0xFF00674C, 0xFF113A2F, 0xFF113A2F, false, 0xFFF5F5F5 },
    };
    bool overColoursGiven = false;
    juce::int32 labelJustification = juce::Justification::centred;
    juce::Font labelFont, secondaryFont, tertiaryFont;
    float labelFontSize = 12.0f;
    juce::int32 labelLineCount = 1;
    juce::Rectangle<int> labelBounds;
    // Reported by isMouseOverState and isMouseDownState and copied into ButtonLookInput's
    // mouseOver and mouseDown.
    bool mouseOver = false, mousePressed = false;
    bool toggleMode = false;
    juce::int32 toggleState = 0;
    bool useOpacity = false;
    // Full opacity by default, whereas a fresh PaintedButtonStyle holds 0 for each opacity and
    // alpha.
    float opacityNormal = 1.0f, opacityDown = 1.0f, opacityOver = 1.0f;
    bool useAlpha = false;
    float alphaEnabled = 1.0f, alphaDisabled = 1.0f;
    bool useFocusRect = false, mouseOverChangesLabelOnly = false;
    // One owned drawing per ButtonLook, indexed like colours; an entry is null when that state has
    // no drawing, which getImage returns as is.
    std::unique_ptr<juce::Drawable> drawings[3];
    juce::Rectangle<float> imageBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXPaintedButton)
};
} // namespace dexlin
