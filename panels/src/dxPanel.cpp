/*
 * Gives the panels a shared base in two parts: a fixed-size opaque panel, and a backup panel built
 * from skin XML. The opaque panel can cover itself so that the remaining presses of the click that
 * showed it do nothing. The backup panel owns the widgets its helpers make and groups each leading
 * toggle with the controls it enables into a numbered choice. Selecting one choice enables its
 * controls and disables those of every other choice. Okay and Cancel reach the listener only after
 * handleOkay or handleCancel agrees.
 */
#include <panels/dxPanel.h>

#include <widgets/Alerts.h>
#include <widgets/ToggleGroups.h>
#include <skin/SkinValues.h>

namespace dexlin
{
namespace
{
// Returns null when there is no skin, when it is not loaded or when it has no XML; otherwise
// returns the first child with that tag, or null if there is none.
const juce::XmlElement* skinSection (SkinManager* skin, const juce::String& name)
{
    if (skin == nullptr || ! skin->isLoaded() || skin->getSkinXml() == nullptr)
        return nullptr;
    return skin->getSkinXml()->getChildByName (name);
}

/** An invisible cover over a panel just shown by a click, hit only within a few pixels of
    that click's press. A press that lands on it is judged by its own time against the
    opening press's, both as the display stamped them: within the double-click interval it
    is the second (or third) press of the click that showed the panel and does nothing;
    otherwise it is a press of its own, and the cover steps aside and makes it again where
    the pointer is, so that it reaches the control there. However long the program is held
    between the two presses (a busy moment, a slow machine), the presses' times do not
    change, so neither does the decision: no clock of this machine takes part. */
class OpeningClickGuard : public juce::Component
{
public:
    // A press on the cover never takes keyboard focus, so the control that had focus keeps it.
    OpeningClickGuard()
    {
        setWantsKeyboardFocus (false);
        setMouseClickGrabsKeyboardFocus (false);
    }

    // Call this once the panel is shown: it takes the main mouse source's last press position and
    // time, then covers the whole panel in front of its other children without taking focus.
    void arm (juce::Component& panel)
    {
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        if (mouse.isDragging())
            return; // a press still held is no finished click
        // Shown from the keyboard long after the last press, the cover still lies on that
        // press's spot; the next press there comes long after it and goes through.
        pressAt = mouse.getLastMouseDownPosition();
        pressTime = mouse.getLastMouseDownTime();
        setBounds (panel.getLocalBounds());
        setVisible (true);
        toFront (false);
    }

    // The cover is armed exactly while it is visible; passOn hides it, so it hands on at most one
    // press per arming.
    bool isArmed() const noexcept { return isVisible(); }

    // Both points are compared in screen coordinates, as the recorded press is; a press outside
    // the 8-pixel square falls through to whatever lies beneath.
    bool hitTest (int x, int y) override { return isNearPress (localPointToGlobal (juce::Point<int> (x, y)).toFloat()); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto sinceLast = (e.eventTime - pressTime).inMilliseconds();
        // Where the press itself was, not where the pointer is by now.
        const auto at = localPointToGlobal (e.position);
        // Example with a 400 ms timeout: a press 250 ms later and 3 pixels away is swallowed,
        // while one 600 ms later is passed on, as is an event stamped before the recorded press.
        if (sinceLast >= 0 && sinceLast < juce::MouseEvent::getDoubleClickTimeout() && isNearPress (at))
        {
            // Part of the opening click; a further press of it (a triple click) is counted
            // from this one.
            pressTime = e.eventTime;
            pressAt = at;
            return;
        }
        passOn (e);
    }

private:
    /** Ends the press the cover took and makes it again, with the cover out of the way, so
        the control under the pointer gets it as its own press. */
    void passOn (const juce::MouseEvent& e)
    {
        // The cover is hidden first, or the press made again would land on it and come back here;
        // it stays hidden until the next arm.
        setVisible (false);
        auto* peer = getPeer();
        if (peer == nullptr)
            return;
        const auto within = e.getEventRelativeTo (&peer->getComponent()).position;
        const auto source = e.source.getType();
        // The press made again is stamped just past the interval after the one the cover
        // took, so that the framework does not count the two as a double click.
        const auto time = e.eventTime.toMilliseconds() + juce::MouseEvent::getDoubleClickTimeout() + 1;
        // A buttonless event first brings the pointer to the spot, then the same event with the
        // original buttons makes the press.
        peer->handleMouseEvent (source, within, e.mods.withoutMouseButtons(), e.pressure, e.orientation, time);
        peer->handleMouseEvent (source, within, e.mods, e.pressure, e.orientation, time);
    }

    // This is a square test: a press 7 pixels off in both x and y, about 9.9 pixels away, still
    // counts as near.
    bool isNearPress (juce::Point<float> at) const
    {
        return std::abs (at.x - pressAt.x) < tolerance && std::abs (at.y - pressAt.y) < tolerance;
    }

    // The framework's distance for presses of one multiple click, in either direction.
    static constexpr float tolerance = 8.0f;
    juce::Point<float> pressAt;
    // Each swallowed press moves this and pressAt forward.
    juce::Time pressTime;
};
} // namespace

dxPanel::dxPanel()
{
    setOpaque (true);
    setBounds (250, 50, 550, 465);
}

dxPanel::~dxPanel() = default;

void dxPanel::paint (juce::Graphics& g) { g.fillAll (juce::Colour (backgroundColour)); }

// The cover is made once and reused; each call re-arms it with the latest press, so a panel shown
// again is guarded afresh.
void dxPanel::ignorePressesOfOpeningClick()
{
    if (openingClickGuard == nullptr)
    {
        openingClickGuard = std::make_unique<OpeningClickGuard>();
        addChildComponent (openingClickGuard.get());
    }
    static_cast<OpeningClickGuard&> (*openingClickGuard).arm (*this);
}

bool dxPanel::isIgnoringOpeningClick() const noexcept
{
    // False before the first arming and after the cover has stepped aside.
    return openingClickGuard != nullptr && static_cast<const OpeningClickGuard&> (*openingClickGuard).isArmed();
}

//==============================================================================
dxBackupPanel::dxBackupPanel() = default;

dxBackupPanel::~dxBackupPanel()
{
    delete btnCancel;
    delete btnOkay;
}

void dxBackupPanel::loadSkin (SkinManager* skin)
{
    auto* section = skinSection (skin, "dxBackupPanel");
    if (section == nullptr)
        return;

    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        // Only widgets named btnOkay or btnCancel are taken; any other Widget node is skipped.
        TVXDrawableButton** slot = name == "btnOkay" ? &btnOkay : name == "btnCancel" ? &btnCancel : nullptr;
        if (slot == nullptr)
            continue;

        // A repeated name replaces the earlier button, which is deleted before its successor is
        // made.
        delete *slot;
        *slot = skin->createDrawableButton (node, name, nullptr, false);
        // A failed creation leaves the slot null, which buttonClicked then never matches.
        if (*slot != nullptr)
        {
            (*slot)->addListener (this);
            addAndMakeVisible (*slot);
        }
    }
}

const juce::XmlElement* dxBackupPanel::loadSkinSection (SkinManager* skin, const juce::String& sectionName)
{
    // The call is qualified, so this class's own buttons load even where a subclass has its own
    // loadSkin; the section returned may be null.
    dxBackupPanel::loadSkin (skin);
    return skinSection (skin, sectionName);
}

void dxBackupPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (stripColour));
    g.fillRect (0, stripTop, 550, 35);

    g.setColour (juce::Colours::black);
    for (const auto& p : dividers)
    {
        const auto x = p.x;
        // Each divider runs from x to its mirror point 550 - x: x 20 draws from 20 to 530, 510
        // wide, and from x 275 on nothing is drawn.
        const auto right = 550.0f - x;
        if (x < right)
            g.fillRect (juce::Rectangle<float> (x, (float) (int) p.y, right - x, 1.0f));
    }
}

void dxBackupPanel::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == btnOkay)
    {
        // The listener hears of the click only when handleOkay returns true; Cancel follows the
        // same rule through handleCancel.
        if (handleOkay() && listener != nullptr)
            listener->panelOkayClicked();
    }
    else if (button == btnCancel)
    {
        if (handleCancel() && listener != nullptr)
            listener->panelCancelClicked();
    }
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (button))
    {
        // A click on a choice's leading toggle selects that choice.
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].toggle == toggle)
                selectChoice ((int) i);
    }
}

void dxBackupPanel::setDeviceInfo (const FirmwareVersionReply& firmware, const StatusQueryReply& status)
{
    const auto& f = firmwareReply;
    const auto& s = statusReply;
    // True only when some field differs from the stored replies, and only while deviceInfoChanged
    // runs, so that call can tell fresh data from a repeat.
    repliesNew = f.modelId != firmware.modelId || f.major != firmware.major || f.minor != firmware.minor
                 || f.value2 != firmware.value2 || f.value3 != firmware.value3 || f.value4 != firmware.value4
                 || f.value5 != firmware.value5 || s.value0 != status.value0 || s.value1 != status.value1
                 || s.userCabCount != status.userCabCount || s.value3 != status.value3 || s.presetCount != status.presetCount;
    firmwareReply = firmware;
    statusReply = status;
    deviceInfoChanged();
    repliesNew = false;
}

bool dxBackupPanel::checkAnswered()
{
    // An empty text means nothing is pending; otherwise the warning shows and the answer is false.
    return unansweredText.isEmpty() || refuse (unansweredText);
}

//==============================================================================
int dxBackupPanel::addChoice (juce::ToggleButton* toggle, juce::Array<juce::Component*> controls)
{
    choices.push_back ({ toggle, std::move (controls) });
    return (int) choices.size() - 1;
}

dxBackupPanel::Choice* dxBackupPanel::getChoice (int index)
{
    // Returns null outside 0 to size - 1; the pointer points into the vector, so a later addChoice
    // may move the choice.
    return index >= 0 && index < (int) choices.size() ? &choices[(size_t) index] : nullptr;
}

void setChoiceControlEnabled (juce::Component& control, bool enabled)
{
    // juce::Component::setEnabled is not virtual, so a spin control is called through its own
    // type.
    if (auto* entry = dynamic_cast<TVXSpinControl*> (&control))
        entry->setEnabled (enabled);
    else
        control.setEnabled (enabled);
}

void focusChoiceControl (juce::Component* control)
{
    if (auto* entry = dynamic_cast<TVXSpinControl*> (control))
        entry->grabEditorFocus();
    else if (control != nullptr)
        control->grabKeyboardFocus();
}

void setEntryRange (TVXSpinControl& entry, int minimum, int maximum)
{
    const auto value = entry.getValue();
    entry.setRange (minimum, maximum);
    // A value still inside the range stays; otherwise the minimum is shown, so a range of 1 to 128
    // with 0 showing becomes 1.
    if (value < minimum || value > maximum)
        entry.showValue (minimum);
}

juce::String presetBankLabel (int bank, int first, int digits)
{
    const auto number = [digits] (int n) { return juce::String (n).paddedLeft ('0', digits); };
    // Bank 1, first 0 and digits 3 give Preset Bank B (000-127); the span always covers 128
    // numbers.
    return "Preset Bank " + juce::String::charToString ((juce::juce_wchar) ('A' + bank)) + " (" + number (first) + "-"
           + number (first + 127) + ")";
}

bool dxBackupPanel::refuse (const juce::String& text)
{
    showAlert (AlertBox::warning ("Dexlin", text, true));
    // Always false, so a check can end with return refuse (text).
    return false;
}

bool dxBackupPanel::refuseEntry (TVXSpinControl& entry, const juce::String& what)
{
    // The message quotes the entry's current range, such as between 1 and 128, and focus then goes
    // back to the entry's editor.
    refuse ("Please enter a valid " + what + " number between " + juce::String (entry.getMinimum()) + " and "
            + juce::String (entry.getMaximum()));
    entry.grabEditorFocus();
    return false;
}

void dxBackupPanel::selectChoice (int index)
{
    if (getChoice (index) == nullptr)
        return;

    selectedChoice = index;
    for (size_t i = 0; i < choices.size(); ++i)
    {
        const bool on = (int) i == index;
        // Set without notification, so selecting a choice never re-enters buttonClicked.
        if (auto* toggle = choices[i].toggle)
            toggle->setToggleState (on, juce::dontSendNotification);
        // Other choices' controls are disabled before the chosen one's are enabled, so a control
        // listed under two choices ends up enabled.
        if (! on)
            for (auto* c : choices[i].controls)
                if (c != nullptr)
                    setChoiceControlEnabled (*c, false);
    }

    auto& chosen = choices[(size_t) index];
    for (auto* c : chosen.controls)
        if (c != nullptr)
            setChoiceControlEnabled (*c, true);

    auto* first = chosen.controls.isEmpty() ? nullptr : chosen.controls.getFirst();
    // Focus moves only while the panel is showing, and only to a first control that takes focus or
    // is a spin control, whose editor then gets it.
    if (first != nullptr && isShowing() && (first->getWantsKeyboardFocus() || dynamic_cast<TVXSpinControl*> (first) != nullptr))
        focusChoiceControl (first);
}

int dxBackupPanel::findChoiceOf (const juce::Component* component) const
{
    if (component == nullptr)
        return -1;

    for (size_t i = 0; i < choices.size(); ++i)
    {
        // The first choice holding the component wins; the const_cast is there only because
        // Array::contains takes the element type.
        if (choices[i].toggle == component || choices[i].controls.contains (const_cast<juce::Component*> (component)))
            return (int) i;
    }
    return -1;
}

bool dxBackupPanel::handleNumberEntryClick (TVXSpinControl* entry)
{
    // Only a click on the disabled entry (flag 0) selects its choice; Return or Escape
    // in the editor (flag 1) is the family's to handle.
    if (entry == nullptr || entry->keyCommitFlag != 0)
        return false;

    const auto index = findChoiceOf (entry);
    if (index < 0)
        return false;

    selectChoice (index);
    return true;
}

//==============================================================================
juce::ToggleButton* dxBackupPanel::addToggle (const juce::XmlElement& node)
{
    auto* toggle = new juce::ToggleButton (node.getStringAttribute ("text"));
    ownedWidgets.add (toggle);
    toggle->setComponentID (node.getStringAttribute ("name"));
    // Colours are read as hex strings; a missing attribute gives 0, which is fully transparent.
    toggle->setColour (juce::TextEditor::focusedOutlineColourId,
                       juce::Colour ((juce::uint32) node.getStringAttribute ("focusedOutlineColor").getHexValue32()));
    toggle->setColour (juce::TextButton::buttonColourId,
                       juce::Colour ((juce::uint32) node.getStringAttribute ("buttonColor").getHexValue32()));

    const auto r = parseSkinRectangle (node.getStringAttribute ("toggleRect"));
    toggle->setBounds (r);
    // A zero width lets the toggle size itself to its text.
    if (r.getWidth() == 0)
        toggle->changeWidthToFitText();

    toggle->addListener (this);
    addAndMakeVisible (toggle);
    return toggle;
}

TVXPaintedButton* dxBackupPanel::addGroupButton (SkinManager* skin, const juce::XmlElement& node,
                                                 juce::ChangeListener* changeListener)
{
    // A null skin, or a button the skin cannot build, gives null and adds nothing.
    if (skin == nullptr)
        return nullptr;

    std::unique_ptr<TVXPaintedButton> button (skin->createPaintedButton (&node));
    if (button == nullptr)
        return nullptr;

    button->setComponentID (node.getStringAttribute ("name"));
    if (changeListener != nullptr)
        button->addChangeListener (changeListener);
    addAndMakeVisible (button.get());
    // Ownership passes to ownedWidgets, and the base pointer that add returns is cast back to the
    // button's type.
    return static_cast<TVXPaintedButton*> (ownedWidgets.add (std::move (button)));
}

TVXMultiLineLabelComponent* dxBackupPanel::addDescription (SkinManager* skin, const juce::XmlElement& node,
                                                           const juce::String& fontName)
{
    auto label = std::make_unique<TVXMultiLineLabelComponent> (
        skin, node.getIntAttribute ("positionX"), node.getIntAttribute ("positionY"), node.getIntAttribute ("width"),
        node.getIntAttribute ("height"), node.getStringAttribute ("name"), node.getStringAttribute ("text"),
        (juce::uint32) node.getStringAttribute ("backgroundColor").getHexValue32(),
        (juce::uint32) node.getStringAttribute ("fontColor").getHexValue32(), fontName);
    addAndMakeVisible (label.get());
    return static_cast<TVXMultiLineLabelComponent*> (ownedWidgets.add (std::move (label)));
}

TVXSpinControl* dxBackupPanel::addNumberEntry (SkinManager* skin, const juce::XmlElement& node,
                                               juce::ChangeListener* changeListener, int minimum, int maximum,
                                               int initialValue, int maxChars, const juce::String& allowedCharacters)
{
    // The arguments are only defaults: the node's minVal, maxVal, interval (else 1), initialValue
    // and maxChars attributes win, so minVal 1 over an argument of 0 gives a minimum of 1.
    auto entry = std::make_unique<TVXSpinControl> (
        skin, node.getIntAttribute ("width"), node.getIntAttribute ("minVal", minimum),
        node.getIntAttribute ("maxVal", maximum), node.getIntAttribute ("interval", 1),
        node.getIntAttribute ("initialValue", initialValue), allowedCharacters,
        node.getIntAttribute ("maxChars", maxChars));
    entry->setComponentID (node.getStringAttribute ("name"));
    entry->setBounds (parseSkinRectangle (node.getStringAttribute ("spinControlRect")));
    if (changeListener != nullptr)
        entry->addChangeListener (changeListener);
    addAndMakeVisible (entry.get());
    return static_cast<TVXSpinControl*> (ownedWidgets.add (std::move (entry)));
}

juce::ToggleButton* dxBackupPanel::addChoiceToggle (const juce::XmlElement& node, int group)
{
    auto* t = addToggle (node);
    // No notification is sent while building, and every toggle of the group starts off.
    t->setRadioGroupId (group, juce::dontSendNotification);
    t->setToggleState (false, juce::dontSendNotification);
    return t;
}

juce::ToggleButton* dxBackupPanel::addTickedToggle (const juce::XmlElement& node, bool enabled)
{
    auto* t = addToggle (node);
    t->setToggleState (true, juce::dontSendNotification);
    if (! enabled)
        t->setEnabled (false);
    return t;
}

TVXSpinControl* dxBackupPanel::addChoiceNumberEntry (SkinManager* skin, const juce::XmlElement& node,
                                                     juce::ChangeListener* listener, const juce::String& allowedCharacters)
{
    // With every default at 0, the range, start value and length come from the skin or stay 0; the
    // entry stays disabled until its choice is selected.
    auto* entry = addNumberEntry (skin, node, listener, 0, 0, 0, 0, allowedCharacters);
    entry->setEnabled (false);
    return entry;
}

TVXSpinControl* dxBackupPanel::addFixedRangeEntry (SkinManager* skin, const juce::XmlElement& node,
                                                   juce::ChangeListener* changeListener, int minimum, int maximum,
                                                   int initialValue, int unnamedInterval)
{
    // The range and start value are the caller's and ignore the skin; only the interval may come
    // from it, and only digits can be typed.
    auto entry = std::make_unique<TVXSpinControl> (skin, node.getIntAttribute ("width"), minimum, maximum,
                                                   node.getIntAttribute ("interval", unnamedInterval), initialValue,
                                                   "1234567890", 0);
    entry->setComponentID (node.getStringAttribute ("name"));
    entry->setBounds (parseSkinRectangle (node.getStringAttribute ("spinControlRect")));
    if (changeListener != nullptr)
        entry->addChangeListener (changeListener);
    addAndMakeVisible (entry.get());
    entry->setEnabled (false);
    return static_cast<TVXSpinControl*> (ownedWidgets.add (std::move (entry)));
}

void dxBackupPanel::addDivider (const juce::XmlElement& node)
{
    dividers.push_back (parseSkinPoint (node.getStringAttribute ("point")).toFloat());
}

void dxBackupPanel::selectAll (const juce::Array<juce::Button*>& group) { setAllToggles (group); }
void dxBackupPanel::deselectAll (const juce::Array<juce::Button*>& group) { clearToggles (group); }
void dxBackupPanel::invert (const juce::Array<juce::Button*>& group) { invertToggles (group); }

TVXPaintedButton** dxBackupPanel::groupButtonSlot (const juce::String& name, TVXPaintedButton* (&buttons)[3])
{
    // Indexes 0 to 2 match the order in which applyGroupButton tests the buttons; an unknown name
    // gives null.
    const char* const names[] = { "selectAllButton", "deselectAllButton", "invertSelectionButton" };
    for (int i = 0; i < 3; ++i)
        if (name == names[i])
            return &buttons[i];
    return nullptr;
}

bool dxBackupPanel::applyGroupButton (const juce::ChangeBroadcaster* source, TVXPaintedButton* const (&buttons)[3],
                                      const juce::Array<juce::Button*>& group)
{
    // True only when the source is one of the three buttons and its action ran.
    if (source == nullptr)
        return false;
    if (source == buttons[0])
        selectAll (group);
    else if (source == buttons[1])
        deselectAll (group);
    else if (source == buttons[2])
        invert (group);
    else
        return false;
    return true;
}
} // namespace dexlin
