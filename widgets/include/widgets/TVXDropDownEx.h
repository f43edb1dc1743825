#pragma once
// An image-backed choice field with a caption and the selected item, up to four child
// buttons (previous, next, list and the alternate-action "M" button) and three popups:
// the item list, a secondary option list and a menu built from a menu table. Unlike
// the painted drop-down it changes its own selection, then posts actionPending.
#include <widgets/MenuTable.h>
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

#include <memory>
#include <vector>

namespace dexlin
{
class TVXDropDownEx : public juce::Component,
                      public juce::Button::Listener,
                      public TVXEffectParam_Impl,
                      public TVXResizableComponent
{
public:
    enum ButtonRole
    {
        previousButton = 0,
        nextButton = 1,
        listButton = 2,
        alternateButton = 3
    };

    struct Item
    {
        juce::String shortText;
        juce::String text;
        bool flag = false;  // drawn in the alternate item font
        juce::uint16 value = 0;
    };

    TVXDropDownEx();
    ~TVXDropDownEx() override;

    // Construction
    /** The background picture per state (0..3) is stretched into the field, which is
        also where the item is drawn and where a press opens the list. */
    void setField (juce::Rectangle<int> area, const juce::Image (&stateImages)[4]);
    void setState (int newState);
    void setPressed (bool on);
    void setCaption (const juce::String& text, juce::Rectangle<int> area, const juce::Font& font, juce::uint32 colour,
                     float fontSize, juce::int32 justification, int maxLines);
    void setItemStyle (const juce::Font& font, const juce::Font& alternateFont, juce::uint32 colour, float fontSize,
                       juce::int32 justification);
    void setItems (std::vector<Item> newItems);
    const std::vector<Item>& getItems() const noexcept { return items; }
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    void setNotifySameChoice (bool on) noexcept { notifySameChoice = on; }
    void setShortTextPrefix (bool on);
    /** The secondary option list; shown only while both lists are of one length. */
    void setOptions (const juce::StringArray& texts, const juce::Array<juce::uint16>& values);
    int getOptionIndex() const noexcept { return optionIndex; }
    /** Copies `count` records of the table (ending with its end marker); null clears it. */
    void setMenuTable (const MenuTableEntry* table, int count);
    void setCommandManager (juce::ApplicationCommandManager* manager) noexcept { commandManager = manager; }
    /** Takes the button, listens to it and places it at `area`. */
    void setButton (ButtonRole role, std::unique_ptr<juce::Button> button, juce::Rectangle<int> area);
    juce::Button* getButton (ButtonRole role) const noexcept { return buttons[role].get(); }

    /** The text painted for the selected item; empty when none. */
    juce::String getShownText() const;

    virtual void selectPrevious();
    virtual void selectNext();
    virtual void postAlternateAction();
    virtual void showList();
    virtual void showMenuTable();
    virtual void showOptionList();

    void mouseDown (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;

    void buttonClicked (juce::Button* button) override;

    void getValueText (juce::String& text) override;
    int getParamValue() override;
    int getSwitchValue() override;
    float getFloatValue() override;
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    void stateChanged() override;
    void appearanceChanged() override { repaint(); }
    void labelTextChanged() override { repaint(); }

    void applyScale (bool apply) override;

protected:
    /** Shows the menu and waits for it; returns the chosen id, 0 when dismissed. Tests
        answer in place of a user. */
    virtual int runMenu (juce::PopupMenu& menu, const juce::PopupMenu::Options& options);

private:
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < (int) items.size(); }
    bool isDisabledButton (ButtonRole role) const;
    void post (int action) { setStoredValue (action, false, 0); }

    juce::int32 pressed = 0;
    juce::int32 state = 0;
    juce::Image images[4];
    juce::Rectangle<int> buttonAreas[4];
    juce::Rectangle<int> fieldArea;
    juce::Rectangle<int> captionArea;
    juce::Font captionFont;
    juce::uint32 captionColour = 0xFFFFFFFF;
    float captionFontSize = 12.0f;
    juce::int32 captionJustification = juce::Justification::centredLeft;
    juce::int32 captionLines = 1;
    juce::String captionText;
    juce::Font itemFont, alternateItemFont;
    juce::uint32 itemColour = 0xFFFFFFFF;
    juce::int32 itemJustification = juce::Justification::centred;
    float itemFontSize = 14.0f;
    std::vector<Item> items;
    juce::int32 selectedIndex = -1;
    bool notifySameChoice = false;
    bool shortTextPrefix = false;
    juce::StringArray optionTexts;
    juce::Array<juce::uint16> optionValues;
    juce::int32 optionIndex = 0;
    std::vector<MenuTableEntry> menuTable;
    juce::ApplicationCommandManager* commandManager = nullptr;
    std::unique_ptr<juce::Button> buttons[4];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXDropDownEx)
};
} // namespace dexlin
