/*
 * Reads colours, fonts and title-bar button images from named sections of the skin's XML, and
 * paints alert buttons, disabled combo boxes, slider thumbs, popup menus, the menu bar and the
 * document window's title bar with them. Each reader stores what it finds either as a framework
 * colour id or in its own field, and the drawing methods read those back. readAllSkins must run
 * after the skin has loaded: until then findSection gives null and every reader returns without
 * touching anything. An alert button is painted here only when the alert section gave a valid
 * button style; everything else falls through to LookAndFeel_V2. Title-bar buttons use fixed
 * slots: 0 for close, 1 for maximise, 2 for minimise.
 */
#include <app/DexlinLookAndFeel.h>

#include <app/AppInfo.h>

#include <tuple>

namespace dexlin
{
namespace
{
// A missing attribute gives 0. The value is read as ARGB, so the top byte is alpha: a six-digit
// value such as FF0000 has alpha 0 and is fully transparent, and eight digits are needed for an
// opaque colour.
juce::uint32 hexColour (const juce::XmlElement& node, const char* key)
{
    return (juce::uint32) node.getStringAttribute (key).getHexValue32();
}
} // namespace

DexlinLookAndFeel::DexlinLookAndFeel (SkinManager* skinManager) : skin (skinManager)
{
    setUsingNativeAlertWindows (true);
}

// The readers do not depend on each other. A section missing from the skin skips only its own
// reader and leaves its colours and fonts as they were.
void DexlinLookAndFeel::readAllSkins()
{
    readPopupMenuSkin();
    readMenuBarSkin();
    readAlertWindowSkin();
    readTitlebarSkin();
}

// Null when there is no skin manager, its skin has not loaded, or it has no XML. Otherwise it is
// the first child element with that tag, or null if there is none.
const juce::XmlElement* DexlinLookAndFeel::findSection (const char* name) const
{
    if (skin == nullptr || ! skin->isLoaded() || skin->getSkinXml() == nullptr)
        return nullptr;
    return skin->getSkinXml()->getChildByName (name);
}

void DexlinLookAndFeel::readFont (const juce::XmlElement& node, const char* fontKey, const char* sizeKey,
                                  juce::Font& font) const
{
    applySkinTypeface (skin, node.getStringAttribute (fontKey), font);
    // A missing size attribute reads as 0, so the font's height becomes 0.
    font.setHeight ((float) node.getStringAttribute (sizeKey).getDoubleValue());
}

void DexlinLookAndFeel::readPopupMenuSkin()
{
    auto* section = findSection ("PopupMenuSkin");
    if (section == nullptr)
        return;

    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (hexColour (*section, "menuBackgroundColor")));
    // Popup menus have no framework colour id for a border, so this is kept in a field and drawn
    // by drawPopupMenuBackground.
    popupMenuBorderColour = hexColour (*section, "menuBorderColor");
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (hexColour (*section, "fontHeaderColor")));
    setColour (juce::PopupMenu::textColourId, juce::Colour (hexColour (*section, "fontColor")));
    setColour (juce::PopupMenu::highlightedBackgroundColourId,
               juce::Colour (hexColour (*section, "itemHighlightedColor")));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (hexColour (*section, "fontHighlightedColor")));
    // This comes from the same attribute as the height readFont gives popupMenuFont, but it is
    // kept as a plain number of its own.
    popupMenuFontSize = (float) section->getStringAttribute ("fontSize").getDoubleValue();
    readFont (*section, "font", "fontSize", popupMenuFont);
}

void DexlinLookAndFeel::readMenuBarSkin()
{
    auto* section = findSection ("MenuBarSkin");
    if (section == nullptr)
        return;

    menuBarTextColour = hexColour (*section, "topLevelTextColor");
    menuBarSelectedTextColour = hexColour (*section, "topLevelTextColorSelected");
    readFont (*section, "font", "fontSize", menuBarFont);
}

void DexlinLookAndFeel::readAlertWindowSkin()
{
    auto* section = findSection ("AlertWindowSkin");
    if (section == nullptr)
        return;

    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (hexColour (*section, "backgroundColor")));
    setColour (juce::AlertWindow::textColourId, juce::Colour (hexColour (*section, "fontColor")));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (hexColour (*section, "borderColor")));
    readFont (*section, "font", "fontSize", alertFont);
    readFont (*section, "msgFont", "msgFontSize", alertMessageFont);
    // Every Widget child named "button" is passed in turn into the same alertButton, so a later
    // one is applied after an earlier one.
    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
        if (node->getStringAttribute ("name") == "button")
            readPaintedButtonStyle (skin, node, alertButton);
}

bool DexlinLookAndFeel::isPaintedAlertButton (const juce::Button& button) const
{
    // Both conditions are needed: the skin gave a usable style, and the button sits inside an
    // AlertWindow. Buttons anywhere else keep the base look.
    return alertButton.valid && button.findParentComponentOfClass<juce::AlertWindow>() != nullptr;
}

void DexlinLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    if (! isPaintedAlertButton (button))
    {
        LookAndFeel_V2::drawButtonBackground (g, button, backgroundColour, highlighted, down);
        return;
    }

    const auto& s = alertButton;
    // Inset by half the border thickness, so the stroke, which is centred on the rectangle's edge,
    // stays inside the button. A thickness of 2 gives an inset of 1.
    const auto area = button.getLocalBounds().toFloat().reduced (s.borderThickness * 0.5f);
    const bool over = highlighted && s.overColoursGiven;
    // A pressed button wins over hover. Hover counts only when the skin gave hover colours;
    // otherwise a hovered button paints as normal.
    const auto [gradient, c1, c2] = down ? std::tuple (s.downGradient, s.downColour1, s.downColour2)
                                  : over ? std::tuple (s.overGradient, s.overColour1, s.overColour2)
                                         : std::tuple (s.normalGradient, s.normalColour1, s.normalColour2);
    if (gradient)
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (c1), area.getY(), juce::Colour (c2),
                                                           area.getBottom()));
    else
        g.setColour (juce::Colour (c1));
    g.fillRoundedRectangle (area, s.cornerSize);

    const auto border = down ? s.borderColourDown : over ? s.borderColourOver : s.borderColourNormal;
    g.setColour (juce::Colour (border));
    g.drawRoundedRectangle (area, s.cornerSize, s.borderThickness);

    // The button that Return presses, or the one with the keyboard focus, wears a
    // second, lighter ring inside the border.
    if (button.hasKeyboardFocus (false) || button.getCommandID() == 1)
    {
        g.setColour (juce::Colour (s.borderColourOver));
        // The ring sits 2 pixels inside, and its corner radius shrinks by the same amount, floored
        // at zero: corner 3 gives 1, corner 1 gives 0.
        g.drawRoundedRectangle (area.reduced (2.0f), juce::jmax (0.0f, s.cornerSize - 2.0f), 1.0f);
    }
}

juce::Font DexlinLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    if (! isPaintedAlertButton (button))
        return LookAndFeel_V2::getTextButtonFont (button, buttonHeight);
    // The skin's label size is used whatever the button's height.
    return alertButton.labelFont.withHeight (alertButton.labelFontSize);
}

void DexlinLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isMouseButtonDown, int buttonX,
                                      int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    LookAndFeel_V2::drawComboBox (g, width, height, isMouseButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    if (box.isEnabled())
        return;

    // The base class leaves the arrows out while disabled; draw them faded instead.
    const auto x = (float) buttonX, y = (float) buttonY, w = (float) buttonW, h = (float) buttonH;
    juce::Path arrows;
    // Both triangles span 30% to 70% of the arrow area's width. The upper one points up from 45%
    // to 25% of the height, the lower one down from 55% to 75%, leaving a gap in the middle. In a
    // 20×20 area at the origin, the upper one is (10,5), (14,9), (6,9).
    arrows.addTriangle (x + w * 0.5f, y + h * 0.25f, x + w * 0.7f, y + h * 0.45f, x + w * 0.3f, y + h * 0.45f);
    arrows.addTriangle (x + w * 0.5f, y + h * 0.75f, x + w * 0.7f, y + h * 0.55f, x + w * 0.3f, y + h * 0.55f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (0.4f));
    g.fillPath (arrows);
}

void DexlinLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    if (! isPaintedAlertButton (button))
    {
        LookAndFeel_V2::drawButtonText (g, button, highlighted, down);
        return;
    }
    const auto& s = alertButton;
    const auto colour = down ? s.labelColourDown : highlighted && s.overColoursGiven ? s.labelColourOver
                                                                                     : s.labelColourNormal;
    // A disabled button's label keeps its state colour at half alpha.
    g.setColour (juce::Colour (colour).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // Fitted on a single line with 4 pixels of margin at each side, shrinking or truncating if the
    // text is too wide.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (4, 0), juce::Justification::centred, 1);
}

void DexlinLookAndFeel::readButtonRecord (const juce::XmlElement& node, TitleButtonRecord& record) const
{
    const auto image = [&] (const char* key) {
        // Images are looked up by the 64-bit hash of the attribute's text, not by the text itself.
        return SkinManager::getImage (node.getStringAttribute (key).hashCode64());
    };
    record.normal.setImage (image ("upImage"));
    record.over.setImage (image ("overImage"));
    record.down.setImage (image ("downImage"));
    record.name = node.getStringAttribute ("toolTip");
    // positionDocumentWindowButtons adds the title bar's width to this, so positionX is measured
    // from the bar's right edge. Negative values place the button inside the bar.
    record.x = node.getIntAttribute ("positionX");
    record.y = node.getIntAttribute ("positionY");
}

void DexlinLookAndFeel::readTitlebarSkin()
{
    auto* section = findSection ("TitlebarSkin");
    if (section == nullptr)
        return;

    titleGradientTop = hexColour (*section, "gradientTop");
    titleGradientBottom = hexColour (*section, "gradientBtm");

    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        if (name == "trelvoxIcon")
        {
            readFont (*node, "font", "fontSize", titleFont);
            titleColourActive = hexColour (*node, "fontColorActive");
            titleColourInactive = hexColour (*node, "fontColorInactive");
        }
        else if (name == "closeButton")
        {
            // Only slots 0 and 2 are filled here; slot 1 keeps whatever images it already holds.
            readButtonRecord (*node, titleButtons[0]);
        }
        else if (name == "minimizeButton")
        {
            readButtonRecord (*node, titleButtons[2]);
        }
    }
}

juce::Colour DexlinLookAndFeel::inactiveTitleColour (juce::Colour active)
{
    // Each colour channel keeps about 87% of its distance below 255, then is truncated. 0 becomes
    // 33 and 100 becomes 120. Alpha is unchanged.
    const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - c) * 0.86956525); };
    return juce::Colour (lighten (active.getRed()), lighten (active.getGreen()), lighten (active.getBlue()),
                         active.getAlpha());
}

//==============================================================================
void DexlinLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPos, float minSliderPos, float maxSliderPos,
                                               const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Two pixels smaller than the radius the slider lays itself out with.
    const auto radius = (float) (getSliderThumbRadius (slider) - 2);
    // The thumb keeps its own colour: no shading for focus, hover or a pressed button.
    const auto knob = slider.findColour (juce::Slider::thumbColourId);
    const float outline = slider.isEnabled() ? 0.8f : 0.3f;

    using S = juce::Slider;
    if (style == S::LinearHorizontal || style == S::LinearVertical)
    {
        // The sphere sits at sliderPos along the track and on the track's centre line across it.
        const float kx = style == S::LinearVertical ? (float) x + (float) width * 0.5f : sliderPos;
        const float ky = style == S::LinearVertical ? sliderPos : (float) y + (float) height * 0.5f;
        drawGlassSphere (g, kx - radius, ky - radius, radius * 2.0f, knob, outline);
        return;
    }

    // A three-value slider gets the sphere for its middle value and then carries on to draw the
    // two pointers below. Two-value styles get pointers only.
    if (style == S::ThreeValueVertical)
        drawGlassSphere (g, (float) x + (float) width * 0.5f - radius, sliderPos - radius, radius * 2.0f, knob,
                         outline);
    else if (style == S::ThreeValueHorizontal)
        drawGlassSphere (g, sliderPos - radius, (float) y + (float) height * 0.5f - radius, radius * 2.0f, knob,
                         outline);

    if (style == S::TwoValueVertical || style == S::ThreeValueVertical)
    {
        // Caps the offset of the max pointer at 40% of the width, so a narrow slider's pointer
        // does not shift by the full radius.
        const auto sr = juce::jmin (radius, (float) width * 0.4f);
        // The min pointer sits left of the centre line, clamped at 0. The max pointer starts at
        // the centre, pulled left when needed so that its full width fits.
        drawGlassPointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - radius * 2.0f),
                          minSliderPos - radius, radius * 2.0f, knob, outline, 1);
        drawGlassPointer (g, juce::jmin ((float) x + (float) width - radius * 2.0f, (float) x + (float) width * 0.5f),
                          maxSliderPos - sr, radius * 2.0f, knob, outline, 3);
    }
    else if (style == S::TwoValueHorizontal || style == S::ThreeValueHorizontal)
    {
        const auto sr = juce::jmin (radius, (float) height * 0.4f);
        drawGlassPointer (g, minSliderPos - sr, juce::jmax (0.0f, (float) y + (float) height * 0.5f - radius * 2.0f),
                          radius * 2.0f, knob, outline, 2);
        drawGlassPointer (g, maxSliderPos - radius,
                          juce::jmin ((float) y + (float) height - radius * 2.0f, (float) y + (float) height * 0.5f),
                          radius * 2.0f, knob, outline, 4);
    }
}

void DexlinLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colour (popupMenuBorderColour));
    g.drawRect (0, 0, width, height);
    // The same one-pixel frame is drawn a second time in the text colour at alpha 0x99 (153 of
    // 255), so the visible border is a blend of the two colours.
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x99));
    g.drawRect (0, 0, width, height);
}

void DexlinLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    // A fully transparent fill paints nothing, so whatever lies behind the menu bar shows through.
    g.fillAll (juce::Colour (0x00000000));
}

void DexlinLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                         const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                         bool, juce::MenuBarComponent& bar)
{
    if (! bar.isEnabled())
    {
        // A disabled bar gets no highlight. Its text uses the popup text colour at half that
        // colour's alpha.
        const auto c = bar.findColour (juce::PopupMenu::textColourId);
        g.setColour (c.withAlpha (c.getFloatAlpha() * 0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (bar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (juce::Colour (menuBarSelectedTextColour));
    }
    else
    {
        g.setColour (juce::Colour (menuBarTextColour));
    }

    g.setFont (getMenuBarFont (bar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

void DexlinLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int, int, const juce::Image*, bool)
{
    const auto top = juce::Colour (titleGradientTop);
    const auto bottom = juce::Colour (titleGradientBottom);
    const bool active = window.isActiveWindow();
    const auto titleHeight = (float) window.getTitleBarHeight();

    // The gradient spans the title bar's height. An inactive window uses both ends passed through
    // inactiveTitleColour.
    g.setGradientFill (active ? juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, titleHeight, false)
                              : juce::ColourGradient (inactiveTitleColour (top), 0.0f, 0.0f,
                                                      inactiveTitleColour (bottom), 0.0f, titleHeight, false));
    g.fillAll();

    g.setFont (titleFont);
    g.setColour (juce::Colour (active ? titleColourActive : titleColourInactive));

    const auto name = window.getName();
    // The main window's title sits 15 pixels right of the centre, clear of the logo.
    const int left = name == AppInfo::applicationName ? 15 : 0;
    // The text box is as wide as the whole window, so moving its left edge by 15 moves the centred
    // text by the same amount.
    g.drawText (name, left, 0, window.getWidth(), h, juce::Justification::centred, true);
}

juce::Button* DexlinLookAndFeel::createDocumentWindowButton (int buttonType)
{
    const TitleButtonRecord* record = nullptr;
    if (buttonType == juce::DocumentWindow::closeButton)
        record = &titleButtons[0];
    else if (buttonType == juce::DocumentWindow::maximiseButton)
        record = &titleButtons[1];
    else if (buttonType == juce::DocumentWindow::minimiseButton)
        record = &titleButtons[2];

    // Button types without a slot are built by the base class.
    if (record == nullptr)
        return LookAndFeel_V2::createDocumentWindowButton (buttonType);

    auto* button = new juce::DrawableButton (record->name, juce::DrawableButton::ImageRaw);
    // Only maximise has separate images for its toggled-on state. Close and minimise reuse their
    // normal, over and down images for the on states.
    if (buttonType == juce::DocumentWindow::maximiseButton)
        button->setImages (&record->normal, &record->over, &record->down, &record->down, &record->normalOn,
                           &record->overOn, &record->downOn, nullptr);
    else
        button->setImages (&record->normal, &record->over, &record->down, &record->down, &record->normal,
                           &record->over, &record->down, nullptr);
    return button;
}

void DexlinLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int, int, int titleBarW, int,
                                                       juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                       juce::Button* closeButton, bool)
{
    const auto place = [titleBarW] (juce::Button* button, const TitleButtonRecord& record) {
        if (button == nullptr)
            return;
        // The button is sized from its normal image. A slot whose image was never set gets zero
        // width and height.
        const auto size = record.normal.getImage().getBounds();
        // For example, a 800-pixel title bar and a positionX of -30 put the button's left edge at
        // 770.
        button->setBounds (titleBarW + record.x, record.y, size.getWidth(), size.getHeight());
    };
    place (closeButton, titleButtons[0]);
    place (maximiseButton, titleButtons[1]);
    place (minimiseButton, titleButtons[2]);
}
} // namespace dexlin
