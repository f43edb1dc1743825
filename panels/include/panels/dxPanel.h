#pragma once
// The panels the main dialog lays over its own controls, one at a time: a fixed
// 550 x 465 area at (250, 50) with OK and Cancel checks and one listener that is told
// when a click goes through. dxBackupPanel adds OK and Cancel from the skin, the grey
// strip behind them, the connected device's replies, and the skin conventions that
// every backup dialog shares (toggles, group buttons, texts, number entries, dividers
// and mutually exclusive choices).
#include <comm/protocol/SysExParsers.h>
#include <skin/SkinManager.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXMultiLineLabelComponent.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TVXSpinControl.h>

#include <vector>

namespace dexlin
{
class dxPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void panelOkayClicked() = 0;
        virtual void panelCancelClicked() = 0;
    };

    static constexpr juce::uint32 backgroundColour = 0xffd2d2d2;

    dxPanel();
    ~dxPanel() override;

    void paint (juce::Graphics& g) override;

    /** Called when OK (or the firmware panel's Download) is clicked: true lets it through
        to the listener; a refusal shows its own warning first. */
    virtual bool handleOkay() = 0;
    /** The same for Cancel (Skip). */
    virtual bool handleCancel() = 0;

    void setListener (Listener* newListener) noexcept { listener = newListener; }
    void removeListener() noexcept { listener = nullptr; }
    Listener* getListener() const noexcept { return listener; }

    /** Called by whoever has just shown the panel. The presses that make a double or triple
        click of the last press (near it, and within the double-click interval of the press
        before by their own event times, however late the program handles them) are taken
        by the panel itself and do nothing: the second click of a double-click on the button
        that opened the panel never chooses whatever lies under the pointer in it. Presses
        anywhere else, and the first press on that spot that is not part of the click,
        reach the panel's controls as always. */
    void ignorePressesOfOpeningClick();
    /** True until a press on the opening click's spot has come that is not part of it. */
    bool isIgnoringOpeningClick() const noexcept;

protected:
    Listener* listener = nullptr;

private:
    std::unique_ptr<juce::Component> openingClickGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (dxPanel)
};

class dxBackupPanel : public dxPanel, public juce::Button::Listener
{
public:
    static constexpr juce::uint32 stripColour = 0xffb0b0b0;
    static constexpr int stripTop = 430;

    dxBackupPanel();
    ~dxBackupPanel() override;

    /** OK and Cancel from the skin section "dxBackupPanel"; a family's loadSkin calls this
        first and then reads its own section. */
    virtual void loadSkin (SkinManager* skin);
    /** The family adapts its choices to the device info just stored. */
    virtual void deviceInfoChanged() = 0;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;

    /** Stores both replies, then calls deviceInfoChanged once. The main dialog calls it when
        it shows the panel and again whenever the unit's answers change while it is shown. */
    void setDeviceInfo (const FirmwareVersionReply& firmware, const StatusQueryReply& status);
    const FirmwareVersionReply& getFirmwareReply() const noexcept { return firmwareReply; }
    const StatusQueryReply& getStatusReply() const noexcept { return statusReply; }
    /** What OK says, refusing, while the unit has not given the answers a dialog reads (a
        dialog that reads them asks checkAnswered first); empty once it has, and for a panel
        no unit is asked for. */
    void setUnansweredText (const juce::String& text) { unansweredText = text; }

    TVXDrawableButton* getOkayButton() const noexcept { return btnOkay; }
    TVXDrawableButton* getCancelButton() const noexcept { return btnCancel; }

    /** One mutually exclusive choice: its leading toggle and the controls that belong to it. */
    struct Choice
    {
        juce::ToggleButton* toggle = nullptr;
        juce::Array<juce::Component*> controls;
    };

    int addChoice (juce::ToggleButton* toggle, juce::Array<juce::Component*> controls = {});
    Choice* getChoice (int index);
    int getSelectedChoice() const noexcept { return selectedChoice; }
    /** Ticks the choice's toggle and unticks the others without notification, enables its
        controls, disables the others' and gives its first control the keyboard focus. */
    void selectChoice (int index);
    /** The choice a component leads or belongs to; -1 when none. */
    int findChoiceOf (const juce::Component* component) const;

    const std::vector<juce::Point<float>>& getDividers() const noexcept { return dividers; }

protected:
    /** A toggle from a node: "text", "focusedOutlineColor", "buttonColor" (hexadecimal
        ARGB) and "toggleRect"; a width of 0 fits the text. The panel listens to it and
        owns it; it is a visible child. */
    juce::ToggleButton* addToggle (const juce::XmlElement& node);
    /** A painted group button ("Select All", "Deselect All", "Invert") heard by `listener`. */
    TVXPaintedButton* addGroupButton (SkinManager* skin, const juce::XmlElement& node, juce::ChangeListener* listener);
    /** A read-only text from "positionX", "positionY", "width", "height", "text",
        "fontColor" and "backgroundColor". */
    TVXMultiLineLabelComponent* addDescription (SkinManager* skin, const juce::XmlElement& node,
                                                const juce::String& fontName = {});
    /** A number entry from "width", "interval" and "spinControlRect", and "minVal",
        "maxVal", "initialValue" and "maxChars" where given, else the values passed. */
    TVXSpinControl* addNumberEntry (SkinManager* skin, const juce::XmlElement& node, juce::ChangeListener* listener,
                                    int minimum, int maximum, int initialValue, int maxChars,
                                    const juce::String& allowedCharacters = "1234567890");
    /** One of the dialog's choices: a toggle of radio group `group`, not ticked. */
    juce::ToggleButton* addChoiceToggle (const juce::XmlElement& node, int group);
    /** An option within a choice: a toggle ticked from the start, enabled as asked. */
    juce::ToggleButton* addTickedToggle (const juce::XmlElement& node, bool enabled = true);
    /** A number entry heard by `listener`, disabled until its choice is made, its range,
        start and width from the node alone. */
    TVXSpinControl* addChoiceNumberEntry (SkinManager* skin, const juce::XmlElement& node, juce::ChangeListener* listener,
                                          const juce::String& allowedCharacters);
    /** A number entry of digits heard by `listener`, disabled until its choice is made,
        its range and start the dialog's own: the node gives only "width", "interval"
        (`unnamedInterval` where it names none) and "spinControlRect". */
    TVXSpinControl* addFixedRangeEntry (SkinManager* skin, const juce::XmlElement& node, juce::ChangeListener* listener,
                                        int minimum, int maximum, int initialValue, int unnamedInterval);
    /** A divider from "point": a black line drawn by paint. */
    void addDivider (const juce::XmlElement& node);

    /** OK and Cancel from the skin, then the family's own section of it; null when the
        skin is not loaded or has no such section. */
    const juce::XmlElement* loadSkinSection (SkinManager* skin, const juce::String& sectionName);

    /** True while deviceInfoChanged runs for replies that differ from those the panel held:
        a dialog that reads them offers and ticks afresh what a new dialog does for them, as
        what was ticked for other answers (or for none) says nothing of this unit. */
    bool repliesChanged() const noexcept { return repliesNew; }
    /** OK's first check in a dialog that reads the unit's answers: while they have not come,
        the unanswered text is shown and nothing is begun; false then. */
    bool checkAnswered();

    /** Shows a refusal's warning; false, for OK's checks to return. */
    static bool refuse (const juce::String& text);
    /** Refuses a number outside the entry's range ("Please enter a valid `what` number
        between min and max") and gives the entry the focus; false. */
    static bool refuseEntry (TVXSpinControl& entry, const juce::String& what);

    /** Puts a widget made for a skin name in its slot; one made before for that name goes. */
    template <typename Slot, typename Made>
    void replaceWidget (Slot*& slot, Made* made)
    {
        if (slot != nullptr)
            ownedWidgets.removeObject (slot);
        slot = made;
    }
    /** The slot among `buttons` (select all, deselect all, invert) for the skin names
        "selectAllButton", "deselectAllButton" and "invertSelectionButton"; null for others. */
    static TVXPaintedButton** groupButtonSlot (const juce::String& name, TVXPaintedButton* (&buttons)[3]);

    /** What the group buttons do with their group. */
    static void selectAll (const juce::Array<juce::Button*>& group);
    static void deselectAll (const juce::Array<juce::Button*>& group);
    static void invert (const juce::Array<juce::Button*>& group);
    /** A change message from one of the three group buttons (select all, deselect all,
        invert) applied to `group`; false when it came from none of them. */
    static bool applyGroupButton (const juce::ChangeBroadcaster* source, TVXPaintedButton* const (&buttons)[3],
                                  const juce::Array<juce::Button*>& group);

    /** A number entry's change message: true (and the entry's choice selected) when it came
        from a click on the disabled entry. */
    bool handleNumberEntryClick (TVXSpinControl* entry);

    juce::OwnedArray<juce::Component> ownedWidgets;

private:
    TVXDrawableButton* btnOkay = nullptr;
    TVXDrawableButton* btnCancel = nullptr;
    FirmwareVersionReply firmwareReply {};
    StatusQueryReply statusReply {};
    bool repliesNew = false;
    juce::String unansweredText;
    std::vector<Choice> choices;
    int selectedChoice = -1;
    std::vector<juce::Point<float>> dividers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (dxBackupPanel)
};

/** Enables or disables a control of a choice; a number entry settles its value as it does so. */
void setChoiceControlEnabled (juce::Component& control, bool enabled);
/** Gives a choice's control the keyboard focus: a number entry's editor, or the control
    itself; nothing for null. */
void focusChoiceControl (juce::Component* control);
/** A new range for a number entry; a value outside it shows the minimum instead. */
void setEntryRange (TVXSpinControl& entry, int minimum, int maximum);
/** "Preset Bank A (0-127)" for bank 0 starting at 0; the numbers padded with zeros to
    `digits`. */
juce::String presetBankLabel (int bank, int first, int digits = 0);
} // namespace dexlin
