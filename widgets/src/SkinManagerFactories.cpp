// The skin manager's widget factories. They live with the widgets so that the skin
// library stays below the widget library.
#include <skin/SkinManager.h>
#include <skin/SkinValues.h>
#include <widgets/TVXCheckBox.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TextEditorStyle.h>

namespace dexlin
{
namespace
{
/** The font of the skin typeface under `key`, or the default font when absent or not loaded. */
juce::Font readFont (const SkinManager* skin, const juce::XmlElement& node, const char* key)
{
    juce::Font font;

    if (hasSkinValue (node, key))
        applySkinTypeface (skin, node.getStringAttribute (key), font);

    return font;
}

/** Normal, over and down colours: the normal one 0 when empty, the others the normal one when empty. */
struct ColourTriple
{
    juce::uint32 normal = 0, over = 0, down = 0;
};

ColourTriple readColourTriple (const juce::XmlElement& node, const char* normalKey, const char* overKey,
                               const char* downKey)
{
    ColourTriple c;

    if (hasSkinValue (node, normalKey))
        c.normal = readSkinColour (node, normalKey);

    // Over and down fall back to normal separately, so setting only the normal key gives three
    // equal colours.
    c.over = hasSkinValue (node, overKey) ? readSkinColour (node, overKey) : c.normal;
    c.down = hasSkinValue (node, downKey) ? readSkinColour (node, downKey) : c.normal;
    return c;
}

std::unique_ptr<juce::Drawable> imageFor (const juce::String& name)
{
    // An empty name gives a null drawable, which the button factory treats as "no image for this
    // state".
    if (name.isEmpty())
        return nullptr;

    return std::make_unique<juce::DrawableImage> (SkinManager::getImage (name.hashCode64()));
}
} // namespace

// Returns a new box for the caller to own. Colours are set only for the keys that are present, so
// the look and feel keeps the others.
TVXCheckBox* SkinManager::createCheckBox (const juce::XmlElement* node)
{
    if (node == nullptr)
        return nullptr;

    const auto& n = *node;
    const auto bounds = readSkinPosition (n);
    const auto text = n.getStringAttribute ("text");
    const auto font = readFont (this, n, "font");
    const auto fontSize = n.getIntAttribute ("fontSize", 0);
    const auto disabledOpacity = (float) n.getDoubleAttribute ("disabledOpacity", 0.5);

    auto* box = new TVXCheckBox (text, font, fontSize);
    box->setBounds (bounds);
    box->setDisabledOpacity (disabledOpacity);

    // Each present key sets one framework colour id on the box, for example "tickColor" sets
    // ToggleButton::tickColourId.
    const struct
    {
        const char* key;
        int colourId;
    } colourKeys[] = {
        { "fontColor", juce::ToggleButton::textColourId },
        { "focusedOutlineColor", juce::TextEditor::focusedOutlineColourId },
        { "buttonColor", juce::TextButton::buttonColourId },
        { "tickColor", juce::ToggleButton::tickColourId },
    };

    for (const auto& entry : colourKeys)
        if (hasSkinValue (n, entry.key))
            box->setColour (entry.colourId, juce::Colour (readSkinColour (n, entry.key)));

    return box;
}

TVXPaintedButton* SkinManager::createPaintedButton (const juce::XmlElement* node, bool)
{
    if (node == nullptr)
        return nullptr;

    const auto& n = *node;
    const auto toolTip = n.getStringAttribute ("toolTip");
    const auto bounds = readSkinPosition (n);
    const auto toggleMode = n.getBoolAttribute ("toggleMode");
    const auto cornerSize = (float) n.getDoubleAttribute ("buttonCornerSize", 0.0);
    const auto borderThickness = (float) n.getDoubleAttribute ("borderThickness", 0.0);
    const auto border = readColourTriple (n, "borderNormalColor", "borderOverColor", "borderDownColor");
    const auto normalGradient = n.getBoolAttribute ("fillNormalGradient");
    const auto downGradient = n.getBoolAttribute ("fillDownGradient");
    const auto overGradient = n.getBoolAttribute ("fillOverGradient");
    const auto fill1 = readColourTriple (n, "fillNormalColor1", "fillOverColor1", "fillDownColor1");
    const auto fill2 = readColourTriple (n, "fillNormalColor2", "fillOverColor2", "fillDownColor2");
    const auto label = readColourTriple (n, "labelNormalColor", "labelOverColor", "labelDownColor");
    const auto labelText = n.getStringAttribute ("labelText");
    const auto labelFont = readFont (this, n, "labelFont");
    const auto labelFontSecondary = readFont (this, n, "labelFontSecondary");
    // Centred is used only when labelJustify is absent.
    const auto justification = hasSkinValue (n, "labelJustify")
                                   ? parseSkinJustification (n.getStringAttribute ("labelJustify"))
                                   : (int) juce::Justification::centred;
    const auto labelFontSize = (float) n.getDoubleAttribute ("labelFontSize", 0.0);
    const auto useOpacity = n.getBoolAttribute ("useOpacity");
    const auto opacityNormal = (float) n.getDoubleAttribute ("opacityNormal", 1.0);
    const auto opacityDown = (float) n.getDoubleAttribute ("opacityDown", 1.0);
    const auto opacityOver = (float) n.getDoubleAttribute ("opacityOver", 1.0);
    const auto useAlpha = n.getBoolAttribute ("useAlpha");
    const auto alphaEnabled = (float) n.getDoubleAttribute ("alphaEnabled", 0.0);
    const auto alphaDisabled = (float) n.getDoubleAttribute ("alphaDisabled", 0.0);
    const auto useFocusRect = n.getBoolAttribute ("useFocusRect");
    // Any over key turns on the hover look. The over colours that are absent then equal the normal
    // ones, through readColourTriple's fallback.
    const auto hoverLook = hasSkinValue (n, "borderOverColor") || hasSkinValue (n, "fillOverColor1")
                           || hasSkinValue (n, "fillOverColor2") || hasSkinValue (n, "labelOverColor");

    auto* button = new TVXPaintedButton (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    button->setToggleMode (toggleMode);
    button->setOpacities (useOpacity, opacityNormal, opacityDown, opacityOver);
    button->setAlphas (useAlpha, alphaEnabled, alphaDisabled);
    button->setCornerSize (cornerSize);
    button->setBorderThickness (borderThickness);
    // Only the normal and down colours go to these setters; the over colours go through
    // setOverColours below.
    button->setBorderColours (border.normal, border.down);
    button->setFillColours (fill1.normal, fill1.down);
    button->setLabelColours (label.normal, label.down);
    button->setLabelFont (&labelFont, labelFontSize, justification);
    button->setSecondaryLabelFont (&labelFont);
    button->setTertiaryLabelFont (&labelFontSecondary);
    button->setLabelText (labelText);

    if (hoverLook)
        button->setOverColours (border.over, fill1.over, label.over);

    // Each gradient runs from colour 1 to colour 2 of the same state. A missing over or down
    // colour falls back to that colour's normal value.
    if (normalGradient)
        button->setNormalGradient (fill1.normal, fill2.normal);
    if (downGradient)
        button->setDownGradient (fill1.down, fill2.down);
    if (overGradient)
        button->setOverGradient (fill1.over, fill2.over);

    button->setUseFocusRect (useFocusRect);

    if (toolTip.isNotEmpty())
        button->setTooltip (toolTip);

    // Painted buttons from the skin never take keyboard focus.
    button->setWantsKeyboardFocus (false);
    return button;
}

// Colours are kept as strings and parsed only in createTextEditorFromStyle, where empty ones are
// skipped. Every string and flag field is overwritten, becoming empty text or false when absent.
// The font changes only when "font" is present.
void SkinManager::readTextEditorStyle (const juce::XmlElement* node, TextEditorStyle& style)
{
    if (node == nullptr)
        return;

    const auto& n = *node;
    readSkinRectangle (n, "bounds", style.bounds);

    style.colorBackground = n.getStringAttribute ("colorBackground");
    style.colorText = n.getStringAttribute ("colorText");
    style.colorHighlight = n.getStringAttribute ("colorHighlight");
    style.colorHighlightText = n.getStringAttribute ("colorHighlightText");
    style.colorBoxOutline = n.getStringAttribute ("colorBoxOutline");
    style.colorFocusOutline = n.getStringAttribute ("colorFocusOutline");
    style.colorBoxShadow = n.getStringAttribute ("colorBoxShadow");
    style.toolTip = n.getStringAttribute ("toolTip");
    style.emptyText = n.getStringAttribute ("emptyText");
    style.emptyTextColor = n.getStringAttribute ("emptyTextColor");

    if (hasSkinValue (n, "font"))
        applySkinTypeface (this, n.getStringAttribute ("font"), style.font);

    // The framework keeps a height within 0.1 .. 10000: no "fontSize" gives a 0.1 high font.
    style.fontSize = (float) n.getDoubleAttribute ("fontSize", 0.0);
    style.font.setHeight (style.fontSize);

    style.multiline = n.getBoolAttribute ("multiline");
    style.caretVisible = n.getBoolAttribute ("caretVisible");
    style.readOnly = n.getBoolAttribute ("readOnly");
    style.selectAllWhenFocused = n.getBoolAttribute ("selectAllWhenFocused");
}

juce::TextEditor* SkinManager::createTextEditor (const juce::XmlElement* node, const juce::String& name)
{
    if (node == nullptr)
        return nullptr;

    TextEditorStyle style;
    readTextEditorStyle (node, style);
    // The name is set after the editor is built, since the style has no name field.
    auto* editor = createTextEditorFromStyle (style);
    editor->setName (name);
    return editor;
}

int singleLineTopIndent (int editorHeight, float fontHeight)
{
    // Centres one line vertically: a 30-high editor with a 14-high font gives 15 - 7 = 8. The
    // result truncates toward zero and goes negative when the font is taller than the editor.
    return (int) ((float) editorHeight * 0.5f - fontHeight * 0.5f);
}

juce::TextEditor* createTextEditorFromStyle (const TextEditorStyle& style)
{
    // The editor starts with an empty name and no password character.
    auto* editor = new juce::TextEditor ({}, 0);
    editor->setMultiLine (style.multiline, true);
    editor->setCaretVisible (style.caretVisible);
    editor->setReadOnly (style.readOnly);
    editor->setSelectAllWhenFocused (style.selectAllWhenFocused);
    // Tab moves focus instead of typing, and escape and return are passed on to other key
    // listeners.
    editor->setTabKeyUsedAsCharacter (false);
    editor->setEscapeAndReturnKeysConsumed (false);
    editor->setTooltip (style.toolTip);

    // Empty text is shown only when an empty-text colour is given; emptyText without a colour is
    // ignored.
    if (style.emptyTextColor.isNotEmpty())
        editor->setTextToShowWhenEmpty (style.emptyText, juce::Colour (parseSkinColour (style.emptyTextColor)));

    editor->setFont (style.font);
    // Bounds must be set before the indents, because the top indent is computed from getHeight().
    editor->setBounds (style.bounds);

    // Multi-line editors take return as a new line. Single-line ones get a 4-pixel left indent and
    // a top indent that centres the text.
    if (style.multiline)
        editor->setReturnKeyStartsNewLine (true);
    else
        editor->setIndents (4, singleLineTopIndent (editor->getHeight(), style.font.getHeight()));

    // Each non-empty string sets all of its ids, so colorText also colours the caret. The
    // references bind to the style's strings, which outlive this loop.
    const struct
    {
        const juce::String& text;
        std::initializer_list<int> colourIds;
    } colours[] = {
        { style.colorBackground, { juce::TextEditor::backgroundColourId } },
        { style.colorText, { juce::TextEditor::textColourId, juce::CaretComponent::caretColourId } },
        { style.colorHighlight, { juce::TextEditor::highlightColourId } },
        { style.colorHighlightText, { juce::TextEditor::highlightedTextColourId } },
        { style.colorBoxOutline, { juce::TextEditor::outlineColourId } },
        { style.colorFocusOutline, { juce::TextEditor::focusedOutlineColourId } },
        { style.colorBoxShadow, { juce::TextEditor::shadowColourId } },
    };

    for (const auto& entry : colours)
        if (entry.text.isNotEmpty())
            for (auto id : entry.colourIds)
                editor->setColour (id, juce::Colour (parseSkinColour (entry.text)));

    return editor;
}

TVXDrawableButton* SkinManager::createDrawableButton (const juce::XmlElement* node, const juce::String& name,
                                                      juce::Button::Listener* listener, bool)
{
    if (node == nullptr)
        return nullptr;

    const auto& n = *node;
    // Each missing image name gives null, and the fallbacks below fill most of the gaps.
    const auto up = imageFor (n.getStringAttribute ("upImage"));
    const auto over = imageFor (n.getStringAttribute ("overImage"));
    const auto down = imageFor (n.getStringAttribute ("downImage"));
    const auto disabled = imageFor (n.getStringAttribute ("disabledImage"));
    const auto upOn = imageFor (n.getStringAttribute ("upImageOn"));
    const auto overOn = imageFor (n.getStringAttribute ("overImageOn"));
    const auto downOn = imageFor (n.getStringAttribute ("downImageOn"));
    const auto disabledOn = imageFor (n.getStringAttribute ("disabledImageOn"));
    const auto toolTip = n.getStringAttribute ("toolTip");
    const auto position = readSkinPosition (n);
    const auto style = hasSkinValue (n, "style") ? parseDrawableButtonStyle (n.getStringAttribute ("style"))
                                                 : (juce::int32) juce::DrawableButton::ImageStretched;

    const auto labelRectText = n.getStringAttribute ("labelTextRect");
    juce::Rectangle<int> labelRect;
    int labelJustify = 0;
    juce::Font labelFont;
    float labelFontSize = 0.0f;
    ColourTriple labelColours;

    // Label settings are read only when labelTextRect is present; otherwise the button gets no
    // text label.
    if (labelRectText.isNotEmpty())
    {
        labelRect = parseSkinRectangle (labelRectText);
        if (hasSkinValue (n, "labelTextJustify"))
            labelJustify = parseSkinJustification (n.getStringAttribute ("labelTextJustify"));
        labelFont = readFont (this, n, "labelFont");
        labelFontSize = (float) n.getDoubleAttribute ("labelFontSize", 0.0);
        labelColours = readColourTriple (n, "labelFontColor", "labelFontColorOver", "labelFontColorDown");
    }

    auto* button = new TVXDrawableButton (name, style);
    // A button the skin gives no up image draws nothing in its normal state; the framework
    // wants a normal image all the same (it asserts without one), so it gets an empty one.
    const juce::DrawableComposite nothing;
    const juce::Drawable* normal = up != nullptr ? up.get() : &nothing;
    // Fallbacks: disabled uses down, and the "on" up, over and down images use the "off" ones.
    // Over, down and disabledOn stay null when neither image is given.
    button->setImages (normal, over.get(), down.get(), disabled != nullptr ? disabled.get() : down.get(),
                       upOn != nullptr ? upOn.get() : up.get(), overOn != nullptr ? overOn.get() : over.get(),
                       downOn != nullptr ? downOn.get() : down.get(), disabledOn.get());

    if (toolTip.isNotEmpty())
        button->setTooltip (toolTip);

    // A zero side in the skin position takes the up image's size, rounded. For example, 0x0 with a
    // 63.6x20.2 image gives 64x20. Without an up image, that side stays zero.
    const auto upBounds = up != nullptr ? up->getDrawableBounds() : juce::Rectangle<float>();
    button->setBounds (position.getX(), position.getY(),
                       position.getWidth() != 0 ? position.getWidth() : juce::roundToInt (upBounds.getWidth()),
                       position.getHeight() != 0 ? position.getHeight() : juce::roundToInt (upBounds.getHeight()));

    if (listener != nullptr)
        button->addListener (listener);

    if (labelRectText.isNotEmpty())
    {
        // The label starts with the normal colour, and the next line then sets all three state
        // colours.
        button->setTextLabel (labelRect, labelJustify, &labelFont, labelColours.normal, labelFontSize);
        button->setTextLabelColours (labelColours.normal, labelColours.over, labelColours.down);
    }

    button->setLeftButtonOnly();
    return button;
}
} // namespace dexlin
