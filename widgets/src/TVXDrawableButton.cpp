/*
 * Builds image buttons from skin XML and adds label, opacity and mouse-button rules to the
 * framework's drawable button. readDrawableButtonStyle fills a DrawableButtonStyle, using
 * loadLayeredImage to stack named SVG or PNG pictures into one drawing per state, and
 * createFromStyle turns that style into a button. The button tints its optional label on hover and
 * press, sets the shown picture's alpha per state when opacity is on, can ignore right-button
 * presses, and after a click polls the modal state to refresh itself once it changes. Its
 * parameter value is 0 in the normal state and 1 otherwise.
 */
#include <widgets/TVXDrawableButton.h>
#include <skin/SkinValues.h>

namespace dexlin
{
namespace
{
// Whether some modal window blocked the last drawable button that looked: shared by
// all of them, so a refresh follows only a real change of the modal state.
bool lastSeenModal = true;

void setImagesFrom (juce::DrawableButton& button, const juce::Drawable* normal, const juce::Drawable* over,
                    const juce::Drawable* down, const juce::Drawable* normalOn, const juce::Drawable* overOn,
                    const juce::Drawable* downOn)
{
    // The normal pictures double as the disabled ones, off and on.
    button.setImages (normal, over, down, normal, normalOn, overOn, downOn, normalOn);
}
} // namespace

// Case-insensitive lookup; an unknown name, e.g. "Fitted", falls back to ImageRaw.
juce::int32 parseDrawableButtonStyle (const juce::String& text)
{
    static const struct
    {
        const char* name;
        juce::int32 style;
    } names[] = {
        { "ImageFitted", juce::DrawableButton::ImageFitted },
        { "ImageRaw", juce::DrawableButton::ImageRaw },
        { "ImageAboveTextLabel", juce::DrawableButton::ImageAboveTextLabel },
        { "ImageOnButtonBackground", juce::DrawableButton::ImageOnButtonBackground },
        { "ImageStretched", juce::DrawableButton::ImageStretched },
    };

    for (const auto& entry : names)
        if (text.equalsIgnoreCase (entry.name))
            return entry.style;

    return juce::DrawableButton::ImageRaw;
}

// Names are split on commas or semicolons, trimmed and cleared of blanks; each becomes a layer
// added in order, so later ones lie on top. target is left as it was when there is no skin, no
// names or only blank tokens.
void loadLayeredImage (SkinManager* skin, const juce::String& names, std::unique_ptr<juce::Drawable>& target)
{
    if (skin == nullptr || names.isEmpty())
        return;

    juce::StringArray tokens;
    tokens.addTokens (names, ",;", "");
    tokens.trim();
    tokens.removeEmptyStrings();

    if (tokens.isEmpty())
        return;

    auto composite = std::make_unique<juce::DrawableComposite>();

    for (const auto& token : tokens)
    {
        std::unique_ptr<juce::Drawable> layer;

        // A token containing ".svg" is taken as a drawing even if it also contains ".png"; names
        // with neither give no layer. PNGs come from the image store by the 64-bit hash of the
        // whole token.
        if (token.contains (".svg"))
            layer.reset (skin->getDrawable (token, true));  // a drawing the skin lacks is skipped
        else if (token.contains (".png"))
            layer = std::make_unique<juce::DrawableImage> (SkinManager::getImage (token.hashCode64()));

        if (layer != nullptr)
            composite->addAndMakeVisible (layer.release());
    }

    // The composite owns its layers from here: Drawable children are deleted with it.
    composite->resetContentAreaAndBoundingBoxToFitChildren();
    target = std::move (composite);
}

void readDrawableButtonStyle (SkinManager* skin, const juce::XmlElement* node, DrawableButtonStyle& style)
{
    // Reset first, so a missing skin, node or attribute leaves defaults.
    style = DrawableButtonStyle();

    if (skin == nullptr || node == nullptr)
        return;

    const auto& n = *node;
    const auto layered = [&] (const char* key, std::unique_ptr<juce::Drawable>& target) {
        if (hasSkinValue (n, key))
            loadLayeredImage (skin, n.getStringAttribute (key), target);
    };

    layered ("imageNormal", style.imageNormal);
    // The normal drawing's size is kept to fill in a zero width or height below.
    const auto normalBounds = style.imageNormal != nullptr ? style.imageNormal->getDrawableBounds()
                                                           : juce::Rectangle<float>();
    layered ("imageOver", style.imageOver);
    layered ("imageDown", style.imageDown);
    layered ("imageNormalOn", style.imageNormalOn);
    layered ("imageOverOn", style.imageOverOn);
    layered ("imageDownOn", style.imageDownOn);

    if (hasSkinValue (n, "bounds"))
        style.bounds = parseSkinRectangle (n.getStringAttribute ("bounds"));
    else
        style.bounds = { n.getIntAttribute ("positionX"), n.getIntAttribute ("positionY"), 0, 0 };

    // E.g. no bounds, positionX 10, positionY 20 and a 48 by 32 normal drawing give (10, 20, 48,
    // 32).
    if (style.bounds.getWidth() == 0)
        style.bounds.setWidth (juce::roundToInt (normalBounds.getWidth()));
    if (style.bounds.getHeight() == 0)
        style.bounds.setHeight (juce::roundToInt (normalBounds.getHeight()));

    if (hasSkinValue (n, "style"))
        style.style = parseDrawableButtonStyle (n.getStringAttribute ("style"));

    // Missing attributes give an empty tooltip, opacity off and full opacity for each state.
    style.toolTip = n.getStringAttribute ("toolTip");
    style.useOpacity = n.getBoolAttribute ("useOpacity", false);
    style.opacityNormal = (float) n.getDoubleAttribute ("opacityNormal", 1.0);
    style.opacityDown = (float) n.getDoubleAttribute ("opacityDown", 1.0);
    style.opacityOver = (float) n.getDoubleAttribute ("opacityOver", 1.0);
}

TVXDrawableButton::TVXDrawableButton (const juce::String& name, juce::int32 buttonStyle)
    : juce::DrawableButton (name, (juce::DrawableButton::ButtonStyle) buttonStyle)
{
}

TVXDrawableButton::~TVXDrawableButton()
{
    stopTimer();
}

TVXDrawableButton* TVXDrawableButton::createFromStyle (const DrawableButtonStyle& style)
{
    // Allocated with new and returned as a raw pointer; the caller must own and delete it.
    auto* button = new TVXDrawableButton ({}, style.style);
    button->setBounds (style.bounds);
    setImagesFrom (*button, style.imageNormal.get(), style.imageOver.get(), style.imageDown.get(),
                   style.imageNormalOn.get(), style.imageOverOn.get(), style.imageDownOn.get());
    button->setTooltip (style.toolTip);
    button->setOpacitySettings (style.useOpacity, style.opacityNormal, style.opacityDown, style.opacityOver);
    return button;
}

void TVXDrawableButton::setOpacitySettings (bool use, float normal, float down, float over)
{
    // Stops early only when every argument equals what is stored; the stored values are clamped to
    // 0..1.
    if (use == useOpacity && normal == opacityNormal && down == opacityDown && over == opacityOver)
        return;

    useOpacity = use;
    opacityNormal = juce::jlimit (0.0f, 1.0f, normal);
    opacityDown = juce::jlimit (0.0f, 1.0f, down);
    opacityOver = juce::jlimit (0.0f, 1.0f, over);
    // Re-runs the state handler so the shown picture takes the new alpha at once.
    buttonStateChanged();
}

void TVXDrawableButton::setTextLabel (juce::Rectangle<int> area, juce::int32 justification, const juce::Font* font,
                                      juce::uint32 colour, float fontSize)
{
    // A zero width or height takes the button's current size, e.g. (5, 5, 0, 20) on an 80 px wide
    // button becomes (5, 5, 80, 20).
    if (area.getWidth() == 0)
        area.setWidth (getWidth());
    if (area.getHeight() == 0)
        area.setHeight (getHeight());

    // All three states start with one colour; setTextLabelColours can split them.
    labelColourNormal = labelColourOver = labelColourDown = colour;

    if (textLabel == nullptr)
    {
        textLabel = std::make_unique<juce::Label> ("label", juce::String());
        // The label lets clicks through to the button and stays above its pictures.
        textLabel->setInterceptsMouseClicks (false, true);
        textLabel->setAlwaysOnTop (true);
        addAndMakeVisible (*textLabel);
    }

    textLabel->setBounds (area);
    textLabelBounds = area;
    textLabelFontSize = fontSize;

    auto labelFont = font != nullptr ? *font : juce::Font();
    labelFont.setHeight (juce::jlimit (0.1f, 10000.0f, fontSize));
    textLabel->setFont (labelFont);
    textLabel->setJustificationType (juce::Justification (justification));
    textLabel->setColour (juce::Label::textColourId, juce::Colour (labelColourNormal));
    textLabel->setText (getLabelText(), juce::dontSendNotification);
}

void TVXDrawableButton::setTextLabelColours (juce::uint32 normal, juce::uint32 over, juce::uint32 down)
{
    if (normal == labelColourNormal && over == labelColourOver && down == labelColourDown)
        return;

    labelColourNormal = normal;
    labelColourOver = over;
    labelColourDown = down;
    repaint();
}

void TVXDrawableButton::setLeftButtonOnly()
{
    acceptLeft = true;
    acceptRight = false;
}

bool TVXDrawableButton::acceptsPress (const juce::ModifierKeys& mods) const
{
    if (! isEditable())
        return false;

    // With both buttons accepted any press passes; after setLeftButtonOnly a right-button press is
    // dropped. Nothing passes while not editable.
    return (acceptLeft && acceptRight) || (acceptLeft && mods.isLeftButtonDown())
           || (acceptRight && mods.isRightButtonDown());
}

void TVXDrawableButton::setLabelColour (juce::uint32 colour)
{
    if (textLabel != nullptr)
        textLabel->setColour (juce::Label::textColourId, juce::Colour (colour));
}

void TVXDrawableButton::mouseEnter (const juce::MouseEvent& e)
{
    setLabelColour (labelColourOver);
    juce::DrawableButton::mouseEnter (e);
}

void TVXDrawableButton::mouseExit (const juce::MouseEvent& e)
{
    setLabelColour (labelColourNormal);
    juce::DrawableButton::mouseExit (e);
}

void TVXDrawableButton::mouseDown (const juce::MouseEvent& e)
{
    // The down colour is set even for a press that is then ignored.
    setLabelColour (labelColourDown);

    if (acceptsPress (e.mods))
        juce::DrawableButton::mouseDown (e);
}

void TVXDrawableButton::mouseDrag (const juce::MouseEvent& e)
{
    if (acceptsPress (e.mods))
        juce::DrawableButton::mouseDrag (e);
}

void TVXDrawableButton::mouseUp (const juce::MouseEvent& e)
{
    if (acceptsPress (e.mods))
        juce::DrawableButton::mouseUp (e);
}

void TVXDrawableButton::focusGained (FocusChangeType cause)
{
    // A press this button ignores still takes focus; it then shows the hover state instead of the
    // framework's focus handling.
    if (cause == focusChangedByMouseClick && ! acceptsPress (juce::ModifierKeys::getCurrentModifiersRealtime()))
    {
        setState (buttonOver);
        repaint();
        return;
    }

    juce::DrawableButton::focusGained (cause);
}

void TVXDrawableButton::clicked (const juce::ModifierKeys& mods)
{
    // Polls every 100 ms after a click; timerCallback stops the timer once the modal state differs
    // from the shared flag.
    startTimer (100);
    juce::DrawableButton::clicked (mods);
}

void TVXDrawableButton::timerCallback()
{
    const auto blocked = isCurrentlyBlockedByAnotherModalComponent();

    // While the state matches the flag, the timer keeps running.
    if (blocked == lastSeenModal)
        return;

    lastSeenModal = blocked;
    stopTimer();
    // Refreshes the button as the framework does when enablement changes.
    juce::DrawableButton::enablementChanged();
}

void TVXDrawableButton::buttonStateChanged()
{
    juce::DrawableButton::buttonStateChanged();

    // Disabled buttons, or opacity off, keep the alpha the framework left.
    if (! isEnabled() || ! useOpacity)
        return;

    if (auto* shown = getCurrentImage())
    {
        const auto state = getState();
        // Down wins over hover; any other state uses the normal opacity.
        shown->setAlpha (state == buttonDown ? opacityDown : state == buttonOver ? opacityOver : opacityNormal);
    }
}

void TVXDrawableButton::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}

int TVXDrawableButton::getParamValue()
{
    // Hover counts as on: only buttonNormal reads 0.
    return getState() == buttonNormal ? 0 : 1;
}

void TVXDrawableButton::setParamValue (juce::uint16 state, juce::uint16, const juce::String&)
{
    // Any non-zero value shows the down state; the other arguments are unused.
    setState (state != 0 ? buttonDown : buttonNormal);
}

void TVXDrawableButton::labelTextChanged()
{
    if (textLabel != nullptr)
        textLabel->setText (getLabelText(), juce::dontSendNotification);
}

void setEnabledWithAlpha (juce::Component& component, bool enabled, float alphaWhenDisabled, float alphaWhenEnabled)
{
    component.setAlpha (enabled ? alphaWhenEnabled : alphaWhenDisabled);
    component.setEnabled (enabled);
}
} // namespace dexlin
