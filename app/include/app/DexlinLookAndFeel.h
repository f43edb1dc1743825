#pragma once
// The program's default look-and-feel: the main window's title bar and its buttons
// drawn from the skin, popup menus, menu bars and alert fonts from the skin, and the
// slider thumb in its plain colour. On this system the framework has no native message
// boxes: every box is drawn with the skin's alert fonts and colours, its buttons painted
// in the style of the skin's alert button.
#include <skin/SkinManager.h>
#include <widgets/TVXPaintedButton.h>

namespace dexlin
{
class DexlinLookAndFeel : public juce::LookAndFeel_V2
{
public:
    /** Images, name and position of one title-bar button; x counts from the title bar's
        right end (negative), y from its top. */
    struct TitleButtonRecord
    {
        juce::DrawableImage normal, over, down, normalOn, overOn, downOn;
        juce::String name;
        int x = 0, y = 0;
    };

    explicit DexlinLookAndFeel (SkinManager* skin);
    ~DexlinLookAndFeel() override = default;

    void readAllSkins();
    void readPopupMenuSkin();
    void readMenuBarSkin();
    void readAlertWindowSkin();
    void readTitlebarSkin();

    /** A colour channel of the inactive title bar: lighter by 1 - 1/1.15. */
    static juce::Colour inactiveTitleColour (juce::Colour active);

    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                juce::Slider&) override;

    juce::Font getAlertWindowMessageFont() override { return alertMessageFont; }
    juce::Font getAlertWindowFont() override { return alertFont; }

    /** The buttons of message boxes are painted from the skin's alert button style; every
        other text button keeps the base class's look. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    const PaintedButtonStyle& getAlertButtonStyle() const noexcept { return alertButton; }

    /** As the base class, but a disabled drop-down keeps its arrows, greyed, so that its
        button is not an empty box. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isMouseButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override { return popupMenuFont; }
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override
    {
        return menuBarFont;
    }
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                          juce::MenuBarComponent&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    // What the readers filled, for the tests.
    juce::uint32 getPopupMenuBorderColour() const noexcept { return popupMenuBorderColour; }
    float getPopupMenuFontSize() const noexcept { return popupMenuFontSize; }
    juce::uint32 getMenuBarTextColour() const noexcept { return menuBarTextColour; }
    juce::uint32 getMenuBarSelectedTextColour() const noexcept { return menuBarSelectedTextColour; }
    juce::uint32 getTitleGradientTop() const noexcept { return titleGradientTop; }
    juce::uint32 getTitleGradientBottom() const noexcept { return titleGradientBottom; }
    const juce::Font& getTitleFont() const noexcept { return titleFont; }
    const TitleButtonRecord& getTitleButtonRecord (int index) const { return titleButtons[index]; }

private:
    const juce::XmlElement* findSection (const char* name) const;
    /** The font of the typeface named by `fontKey`, at the height of `sizeKey`. */
    void readFont (const juce::XmlElement& node, const char* fontKey, const char* sizeKey, juce::Font& font) const;
    void readButtonRecord (const juce::XmlElement& node, TitleButtonRecord& record) const;
    /** True for a text button of a message box while the skin gives their style. */
    bool isPaintedAlertButton (const juce::Button& button) const;

    SkinManager* skin;

    juce::Font popupMenuFont;
    float popupMenuFontSize = 0.0f;
    juce::uint32 popupMenuBorderColour = 0;
    juce::Font menuBarFont;
    juce::uint32 menuBarSelectedTextColour = 0xffffcc00;
    juce::uint32 menuBarTextColour = 0xff909090;
    juce::Font alertFont;
    juce::Font alertMessageFont;
    PaintedButtonStyle alertButton;
    TitleButtonRecord titleButtons[3]; // close, maximise (never filled), minimise
    juce::uint32 titleGradientTop = 0, titleGradientBottom = 0;
    juce::Font titleFont;
    juce::uint32 titleColourActive = 0, titleColourInactive = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DexlinLookAndFeel)
};
} // namespace dexlin
