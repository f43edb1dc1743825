#pragma once
// The skinned choice box: a painted field with a title label and a value label, and a
// popup list of items. User choices do not change the selection: the chosen item waits
// as the pending item (actionPending) until the listener selects it. In free-entry mode
// the value label is edited as text and the arrow keys post step actions instead.
#include <widgets/LabelStyle.h>
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXLabelComponent.h>
#include <widgets/TVXResizableComponent.h>
#include <skin/SkinValues.h>

#include <vector>

namespace dexlin
{
struct DropDownStyle
{
    DropDownStyle() = default;
    ~DropDownStyle() = default;

    juce::Rectangle<int> bounds;
    juce::String tooltip;
    ShapeStyle field;
    ShapeStyle disabledField;
    LabelStyle titleLabel;
    LabelStyle valueLabel;
};

/** Resets `style`, then reads the node and its child Widget nodes "label", "labelValue",
    "field" and "fieldDisabled" when both skin and node are given. */
void readDropDownStyle (SkinManager* skin, const juce::XmlElement* node, DropDownStyle& style);

struct DropDownItem
{
    juce::String shortText;
    juce::String text;
    bool flag = false;
    juce::int32 value = 0;
};

/** The item the Down key proposes from `selected` among `count` items. */
int dropDownIndexBelow (int selected, int count);
/** The item the Up key proposes: wraps to the last item (-1 with an empty list). */
int dropDownIndexAbove (int selected, int count);

class TVXPaintedDropDown : public juce::Component,
                           public juce::Label::Listener,
                           public juce::SettableTooltipClient,
                           public juce::Timer,
                           public TVXEffectParam_Impl,
                           public TVXResizableComponent
{
public:
    TVXPaintedDropDown();
    ~TVXPaintedDropDown() override;

    /** A new drop-down (never null) with the record's bounds, tooltip, shapes and labels. */
    static TVXPaintedDropDown* createFromStyle (const DropDownStyle& style);
    void setValueLabelStyle (const LabelStyle& style);
    void setTitleLabelStyle (const LabelStyle& style);
    void setFieldShape (const ShapeStyle& shape, bool enabledShape);

    /** Replaces the items; false (and an empty list) when texts and values differ in number.
        Selects the first item. */
    bool setItems (const juce::StringArray& shortTexts, const juce::StringArray& texts,
                   const juce::Array<juce::int32>& values, const juce::Array<bool>& flags);
    /** Items of value 0, 1, ... with short texts "01  ", "02  ", ... numbered to the list's length. */
    bool setItemTexts (const juce::StringArray& texts);
    void clearItems();
    const std::vector<DropDownItem>& getItems() const noexcept { return items; }

    bool setSelectedIndex (juce::int32 index);
    juce::int32 getSelectedIndex() const noexcept { return selectedIndex; }
    bool selectItemByValue (juce::int32 value);
    bool selectItemByText (const juce::String& text);
    juce::int32 getPendingValue() const;
    juce::int32 getPendingIndex() const noexcept { return pendingIndex; }
    juce::int32 getSelectedValue() const;
    void setPendingIndex (juce::int32 index);
    void setValueText (const juce::String& text);
    void setEnteredText (const juce::String& text, bool post);
    const juce::String& getEnteredText() const noexcept { return enteredText; }
    juce::int32 getEnteredNumber() const noexcept { return enteredNumber; }
    void selectNext();
    void selectPrevious();

    void setFreeEntry();
    bool isFreeEntry() const noexcept { return freeEntry; }
    void setShowShortText (bool show) noexcept { showShortText = show; }
    void setEntryCharacters (const juce::String& allowedCharacters);
    void showPopupOrEdit();

    /** Opens the list at the value label and waits for it; a choice becomes the pending
        item. Tests answer it without opening a menu. */
    virtual void showPopup();
    /** The list as the popup shows it: ids from 1, the selected item ticked. */
    juce::PopupMenu buildPopupMenu() const;
    /** What a closed popup's result does: above 0 proposes that item, 0 nothing. */
    void handlePopupResult (int result);

    TVXLabelComponent* getTitleLabel() const noexcept { return titleLabel.get(); }
    TVXLabelComponent* getValueLabel() const noexcept { return valueLabel.get(); }
    const ShapeStyle& getFieldShape() const noexcept { return fieldShape; }
    const ShapeStyle& getDisabledFieldShape() const noexcept { return disabledFieldShape; }

    void mouseDown (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void resized() override {}

    void labelTextChanged (juce::Label* label) override;
    void setTooltip (const juce::String& text) override;
    void timerCallback() override;

    void getValueText (juce::String& text) override;
    int getParamValue() override;
    float getFloatValue() override;
    void setParamValue (juce::uint16 state, juce::uint16 value, const juce::String& text) override;
    juce::Component* getAttachedComponent() override { return titleLabel.get(); }
    void labelTextChanged() override;

    void applyScale (bool apply) override;

private:
    void post (int action);
    /** The entry above (`up`) or below the chosen one, or the free entry's step. */
    void selectStep (bool up);
    std::unique_ptr<TVXLabelComponent> makeLabel (const LabelStyle& style);
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < (int) items.size(); }

    bool freeEntry = false;
    bool showShortText = false;
    std::vector<DropDownItem> items;
    juce::int32 selectedIndex = -1;
    juce::int32 pendingIndex = -1;
    juce::int32 enteredNumber = -1;
    juce::String enteredText;
    ShapeStyle fieldShape;
    ShapeStyle disabledFieldShape;
    std::unique_ptr<TVXLabelComponent> titleLabel;
    std::unique_ptr<TVXLabelComponent> valueLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXPaintedDropDown)
};
} // namespace dexlin
