/*
 * A label styled from a LabelStyle record. It can size itself to its text or image and stretch a
 * background drawing. It also offers a drop shadow, hover colours, a dimmed alpha when disabled,
 * placeholder text, a mask that dims text after an index, and group lines beside the text. Mouse,
 * focus, visibility and enablement events all pass through refreshMouseOver or setMouseOverFlag,
 * which switch between the normal and mouse-over colour pairs. A label made clickable reports
 * clicks and edits through setStoredValue. paint replaces the base drawing and skips the text
 * while an editor is open.
 */
#include <widgets/TVXLabelComponent.h>

#include <cmath>

namespace dexlin
{
namespace
{
// The colour with its alpha multiplied by `a`, rounded, at most 255.
juce::Colour withAlphaScaled (juce::Colour c, float a)
{
    // For example, alpha 200 with a of 0.5 gives 100; results above 255 are capped.
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (c.getAlpha() * a)));
}

// A zero width or height of the placement is taken from the content's size.
juce::Rectangle<int> completePlacement (juce::Rectangle<int> placement, int width, int height)
{
    // For example, placement (10, 10, 0, 20) with content 64 by 32 becomes (10, 10, 64, 20).
    if (placement.getWidth() == 0)
        placement.setWidth (width);
    if (placement.getHeight() == 0)
        placement.setHeight (height);
    return placement;
}
} // namespace

TVXLabelComponent::TVXLabelComponent()
    : juce::Label (juce::String(), juce::String())
{
}

TVXLabelComponent::~TVXLabelComponent()
{
    // shadowEffect is a member that applyStyle sets as the component effect, so it is detached
    // here while the component still exists.
    setComponentEffect (nullptr);
}

void TVXLabelComponent::applyStyle (const LabelStyle& style)
{
    // An invalid style leaves the label unchanged.
    if (! style.valid)
        return;

    const auto hasImage = style.backgroundImage.isValid();
    auto width = style.bounds.getWidth();
    auto height = style.bounds.getHeight();

    // A zero width is taken from the image, or else from the text: text 37.2 pixels wide gives 38
    // plus 4, so 42.
    if (width == 0)
        width = hasImage ? style.backgroundImage.getWidth()
                         : (int) std::ceil (style.font.getStringWidthFloat (style.text)) + 4;
    // A zero height is likewise the image height, or the rounded font height plus 4.
    if (height == 0)
        height = hasImage ? style.backgroundImage.getHeight() : juce::roundToInt (style.font.getHeight()) + 4;

    setBounds (style.bounds.getX(), style.bounds.getY(), width, height);
    // A label made as wide as its text has two pixels each side of it: the framework's
    // usual five would leave the text less room than it needs and squeeze it.
    if (style.bounds.getWidth() == 0 && ! hasImage)
        setBorderSize ({ 1, 2, 1, 2 });

    setName (style.text);
    setText (style.text, juce::dontSendNotification);

    setFont (style.font);
    setJustificationType (juce::Justification (style.textJustify));
    setColour (juce::Label::textColourId, juce::Colour (style.fontColor));
    setMinimumHorizontalScale ((float) style.minHorzScale);
    setMaxLineCount (style.maxLineCount);

    // A non-negative border size from the style replaces the narrow border set just above, because
    // it is applied after it.
    if (style.borderSize >= 0)
        setBorderSize (juce::BorderSize<int> (style.borderSize));

    if (hasImage)
        setBackgroundImage (style.backgroundImage, style.backgroundPlacement);

    if (style.backgroundSvg != nullptr)
    {
        // The drawing is copied so the label owns it; a zero-sized placement takes the drawing's
        // own bounds.
        backgroundDrawing = style.backgroundSvg->createCopy();
        const auto b = style.backgroundSvg->getDrawableBounds();
        backgroundPlacement = completePlacement (style.backgroundPlacement, juce::roundToInt (b.getWidth()),
                                                 juce::roundToInt (b.getHeight()));
        repaint();
    }

    if (style.hasGroupLines)
        setGroupLines (true, style.groupLinesStyle, style.groupLinesColor, style.groupLinesWidth);

    if (style.useAlpha)
    {
        setUseDisabledAlpha (true);
        setDisabledAlpha (style.alpha);
    }

    if (style.useStateColours)
        setStateColours (style.normalTextColor, style.normalBgColor, style.selectedTextColor, style.selectedBgColor,
                         style.mouseOverTextColor, style.mouseOverBgColor);

    // Taken before the change, so a repaint happens only when the effect is switched on or off.
    auto* previousEffect = getComponentEffect();

    if (style.useDropshadow)
    {
        // shadow is kept as a member and handed to shadowEffect.
        shadow = juce::DropShadow (juce::Colour (style.dropshadowColor), style.dropshadowRadius, style.dropshadowOffset);
        shadowEffect.setShadowProperties (shadow);
        setComponentEffect (&shadowEffect);
    }
    else
    {
        setComponentEffect (nullptr);
    }

    if (previousEffect != getComponentEffect())
        repaint();

    // setCharMask and setEmptyText only store their values, which show at the next repaint.
    setCharMask (style.useCharMask, style.charMaskIndex, style.charMaskAlpha);
    setEmptyText (style.emptyText, style.emptyTextAlpha);
    setTooltip (style.tooltip);
}

TVXLabelComponent* TVXLabelComponent::createFromStyle (const LabelStyle& style)
{
    // The caller owns the label; an invalid style still yields a plain empty label rather than
    // nullptr.
    auto* label = new TVXLabelComponent();
    label->applyStyle (style);
    return label;
}

void TVXLabelComponent::setClickable()
{
    clickable = true;
}

void TVXLabelComponent::setStateColours (juce::uint32 nText, juce::uint32 nBackground, juce::uint32 sText,
                                         juce::uint32 sBackground, juce::uint32 moText, juce::uint32 moBackground)
{
    useStateColours = true;
    // The state-colour flag is set even when nothing changed, but colours are pushed to the label
    // only on a change.
    const auto changed = nText != normalText || nBackground != normalBackground || sText != selectedText
                         || sBackground != selectedBackground || moText != mouseOverText
                         || moBackground != mouseOverBackground;
    normalText = nText;
    normalBackground = nBackground;
    selectedText = sText;
    selectedBackground = sBackground;
    mouseOverText = moText;
    mouseOverBackground = moBackground;

    if (changed)
        updateStateColours();
}

void TVXLabelComponent::updateStateColours()
{
    if (! useStateColours)
        return;

    // Only the normal and mouse-over pairs are applied here; the selected pair is only stored by
    // setStateColours.
    setColour (juce::Label::textColourId, juce::Colour (mouseOver ? mouseOverText : normalText));
    setColour (juce::Label::backgroundColourId, juce::Colour (mouseOver ? mouseOverBackground : normalBackground));
}

void TVXLabelComponent::setBackgroundImage (const juce::Image& image, juce::Rectangle<int> placement)
{
    if (image.isValid())
    {
        auto drawing = std::make_unique<juce::DrawableImage>();
        drawing->setImage (image);
        backgroundDrawing = std::move (drawing);
    }

    // A zero-sized placement takes the image's own width and height.
    backgroundPlacement = completePlacement (placement, image.isValid() ? image.getWidth() : 0,
                                             image.isValid() ? image.getHeight() : 0);
    repaint();
}

void TVXLabelComponent::setBackgroundDrawable (const juce::Drawable* drawing, juce::Rectangle<int> placement)
{
    // A null drawing clears the background.
    backgroundDrawing.reset();
    juce::Rectangle<float> b;

    if (drawing != nullptr)
    {
        backgroundDrawing = drawing->createCopy();
        b = drawing->getDrawableBounds();
    }

    backgroundPlacement = completePlacement (placement, juce::roundToInt (b.getWidth()), juce::roundToInt (b.getHeight()));
    repaint();
}

void TVXLabelComponent::setGroupLines (bool on, juce::int32 style, juce::uint32 colour, float thickness)
{
    groupLinesOn = on;
    groupLinesStyle = style;
    groupLinesColour = colour;
    groupLinesThickness = thickness;
    repaint();
}

void TVXLabelComponent::setMaxLineCount (juce::int32 count)
{
    if (count == maxLineCount)
        return;

    maxLineCount = count;
    repaint();
}

void TVXLabelComponent::setEmptyText (const juce::String& text, float alpha)
{
    if (text != emptyText || alpha != emptyTextAlpha)
    {
        emptyText = text;
        emptyTextAlpha = alpha;
    }
}

void TVXLabelComponent::setCharMask (bool on, juce::int32 index, float maskedAlpha)
{
    charMaskOn = on;
    charMaskIndex = index;
    charMaskAlpha = maskedAlpha;
}

void TVXLabelComponent::setUseDisabledAlpha (bool use)
{
    if (use == useDisabledAlpha)
        return;

    useDisabledAlpha = use;
    repaint();
}

void TVXLabelComponent::setDisabledAlpha (float alpha)
{
    if (alpha == disabledAlpha)
        return;

    disabledAlpha = alpha;
    repaint();
}

void TVXLabelComponent::setInputRestriction (const juce::String& allowed)
{
    inputRestricted = true;
    // The 4-character limit and the allowed set reach an editor only in createEditorComponent, so
    // an editor that is already open keeps its earlier rules.
    inputMaxLength = 4;
    allowedCharacters = allowed;
}

bool TVXLabelComponent::canShowMouseOver() const
{
    // A disabled, hidden or modal-blocked label never shows the mouse-over look.
    return isEnabled() && isVisible() && ! isCurrentlyBlockedByAnotherModalComponent();
}

void TVXLabelComponent::setMouseOverFlag (bool on)
{
    if (on == mouseOver)
        return;

    mouseOver = on;
    updateStateColours();
}

void TVXLabelComponent::refreshMouseOver()
{
    // The true argument makes the pointer count as over the label when it is over a child, such as
    // the text editor.
    updateMouseOver (isMouseOver (true), isMouseButtonDown());
}

void TVXLabelComponent::updateMouseOver (bool pointerOver, bool buttonDown)
{
    // A held mouse button keeps the over look while the pointer is dragged outside.
    setMouseOverFlag (canShowMouseOver() && (pointerOver || buttonDown));
}

void TVXLabelComponent::postAction (int action)
{
    // synchronousNotification decides whether listeners run before this returns or later from the
    // message loop.
    setStoredValue (action, synchronousNotification, 0);
}

void TVXLabelComponent::mouseEnter (const juce::MouseEvent&)
{
    setMouseOverFlag (canShowMouseOver());
}

void TVXLabelComponent::mouseExit (const juce::MouseEvent&)
{
    setMouseOverFlag (false);
}

void TVXLabelComponent::mouseDown (const juce::MouseEvent&)
{
    setMouseOverFlag (canShowMouseOver());

    // The hover look is set even when the label is not clickable; only posting the action needs
    // clickable.
    if (isEnabled() && clickable)
        postAction (actionClick);
}

void TVXLabelComponent::mouseUp (const juce::MouseEvent& e)
{
    // Releasing the button outside after a drag clears the over look.
    const auto overItself = e.eventComponent == this && getLocalBounds().contains (e.getPosition());
    setMouseOverFlag (canShowMouseOver() && overItself);
    juce::Label::mouseUp (e);
}

void TVXLabelComponent::visibilityChanged()
{
    juce::Label::visibilityChanged();
    // Visibility feeds canShowMouseOver, so hover is worked out again.
    refreshMouseOver();
}

void TVXLabelComponent::enablementChanged()
{
    juce::Label::enablementChanged();
    refreshMouseOver();
    // The repaint also applies or removes the disabled alpha on the text.
    repaint();
}

void TVXLabelComponent::focusGained (FocusChangeType cause)
{
    refreshMouseOver();
    juce::Label::focusGained (cause);
}

void TVXLabelComponent::focusLost (FocusChangeType cause)
{
    juce::Label::focusLost (cause);
    refreshMouseOver();
}

juce::TextEditor* TVXLabelComponent::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();

    // The base class may return no editor, and the restriction applies only once
    // setInputRestriction was called.
    if (inputRestricted && editor != nullptr)
        editor->setInputRestrictions (inputMaxLength, allowedCharacters);

    return editor;
}

void TVXLabelComponent::textWasEdited()
{
    // Mirrors the editor's text into the stored label text; setLabelText skips equal text, so no
    // extra change hook fires.
    if (getText() != getLabelText())
        setLabelText (getText());

    // Only clickable labels report edits.
    if (clickable)
        postAction (actionTextEdited);
}

void TVXLabelComponent::textWasChanged()
{
    if (getText() != getLabelText())
        setLabelText (getText());
}

void TVXLabelComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));

    // The background colour goes down first, then the drawing stretched into backgroundPlacement
    // with the component's alpha.
    if (backgroundDrawing != nullptr)
        backgroundDrawing->drawWithin (g, backgroundPlacement.toFloat(), juce::RectanglePlacement::stretchToFit, getAlpha());

    // While an editor is open it shows the text, so only the frame is drawn here.
    if (getCurrentTextEditor() == nullptr)
    {
        auto c = (! isEnabled() && useDisabledAlpha) ? disabledAlpha : 1.0f;
        const auto area = getBorderSize().subtractedFrom (getLocalBounds());
        const auto font = getFont();
        // A negative maxLineCount fits as many lines as the height allows, at least 1: a 40-pixel
        // area with a 14-pixel font gives 2.
        const auto lines = maxLineCount >= 0 ? maxLineCount : juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));

        auto text = getText();

        // Placeholder text is drawn at emptyTextAlpha instead of the disabled alpha.
        if (text.isEmpty() && emptyText.isNotEmpty())
        {
            text = emptyText;
            c = emptyTextAlpha;
        }

        const auto textColour = findColour (juce::Label::textColourId);
        g.setFont (font);

        // The mask works only on a single line: with index 2, "abcde" draws "ab" at alpha c and
        // "cde" at charMaskAlpha, shifted right by the width of "ab". An index of 0 or less dims
        // the whole text.
        if (charMaskOn && lines == 1)
        {
            const auto first = charMaskIndex > 0 ? text.substring (0, charMaskIndex) : juce::String();
            const auto rest = charMaskIndex > 0 ? text.substring (charMaskIndex) : text;
            g.setColour (withAlphaScaled (textColour, c));
            g.drawText (first, area, getJustificationType(), false);
            g.setColour (withAlphaScaled (textColour, charMaskAlpha));
            g.drawText (rest, area.translated (juce::roundToInt (font.getStringWidthFloat (first)), 0),
                        getJustificationType(), false);
        }
        else
        {
            g.setColour (withAlphaScaled (textColour, c));
            g.drawFittedText (text, area, getJustificationType(), lines, getMinimumHorizontalScale());
        }

        g.setColour (withAlphaScaled (findColour (juce::Label::outlineColourId), c));
    }
    else if (isEnabled())
    {
        g.setColour (findColour (juce::Label::outlineColourId, false));
    }

    g.drawRect (getLocalBounds(), 1);
    paintGroupLines (g);
}

void TVXLabelComponent::paintGroupLines (juce::Graphics& g)
{
    if (! groupLinesOn)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto mid = h * 0.5f;
    const auto text = getText();
    // The two added spaces leave a gap between lines and text; empty text adds no gap, so centred
    // lines meet in the middle.
    const auto tw = std::ceil (getFont().getStringWidthFloat (text.isEmpty() ? text : text + "  "));
    const auto thickness = groupLinesThickness;

    g.setColour (juce::Colour (groupLinesColour));

    const auto tick = [&] (float x) {
        // Style 2 draws no end ticks, style 1 draws them from the top down to the middle, and any
        // other style from the bottom up.
        if (groupLinesStyle == 2)
            return;
        g.drawLine (x, groupLinesStyle == 1 ? 0.0f : h, x, mid, thickness);
    };
    const auto leftLine = [&] (float end) {
        tick (0.0f);
        g.drawLine (0.0f, mid, end, mid, thickness);
    };
    const auto rightLine = [&] (float start) {
        g.drawLine (start, mid, w, mid, thickness);
        tick (w);
    };

    const auto flags = getJustificationType().getFlags();

    // For centred text with width 200 and tw 60, lines run from 0 to 70 and from 130 to 200. Right
    // or left text gets one line on the side away from it; with no horizontal flag, no lines are
    // drawn.
    if ((flags & juce::Justification::horizontallyCentred) != 0)
    {
        leftLine (w * 0.5f - tw * 0.5f);
        rightLine (w * 0.5f + tw * 0.5f);
    }
    else if ((flags & juce::Justification::right) != 0)
    {
        leftLine (w - tw);
    }
    else if ((flags & juce::Justification::left) != 0)
    {
        rightLine (tw);
    }
}

void TVXLabelComponent::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}
} // namespace dexlin
