// The four confirmation dialogs every device owns, built once from the skin.
#include <devices/dxDevice.h>

#include <devices/DeviceAlerts.h>

#include <comm/protocol/ModelNames.h>
#include <skin/SkinValues.h>
#include <widgets/LabelStyle.h>
#include <widgets/TVXCheckBox.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>
#include <widgets/TVXPaintedDropDown.h>

namespace dexlin
{
// The order must match componentNames and targets in createDialogs, which index all three arrays
// with the same i.
const char* const dxDevice::sectionNames[4] = { "SendFileSystem", "SendFileBank", "SendFileCab", "InformationDlg" };

ConfirmDialog::ConfirmDialog() = default;

// Widgets are destroyed newest first while content still exists, and only then content, their
// parent.
ConfirmDialog::~ConfirmDialog()
{
    while (! widgets.empty())
        widgets.pop_back();
    content.reset();
}

// Linear search by component name that returns the first match, or nullptr.
juce::Component* ConfirmDialog::find (const juce::String& name) const
{
    for (const auto& w : widgets)
        if (w->getName() == name)
            return w.get();
    return nullptr;
}

namespace
{
// Looks only at direct children of root and returns the first section with that tag.
const juce::XmlElement* findSection (const juce::XmlElement& root, const juce::String& name)
{
    for (auto* child : root.getChildIterator())
        if (child->hasTagName (name))
            return child;
    return nullptr;
}

bool isLabelName (const juce::String& name)
{
    static const juce::StringArray names { "labelFileName", "labelFileType", "labelInfo",
                                           "labelBackground", "labelDirections", "labelWarning" };
    return names.contains (name);
}

bool isButtonName (const juce::String& name)
{
    return name == "btnSend" || name == "btnCancel" || name == "btnBank";
}
} // namespace

// Sizes the content from the section's width and height attributes, then creates one widget per
// Widget node, choosing its kind by name. Nodes whose names match none of the known sets produce
// no widget and are skipped. Each kept widget is given its name, because find, get and
// buttonClicked all locate widgets by name.
std::unique_ptr<ConfirmDialog> dxDevice::buildDialog (SkinManager& skin, const juce::XmlElement& section,
                                                      const juce::String& componentName)
{
    auto dialog = std::make_unique<ConfirmDialog>();
    dialog->content = std::make_unique<juce::Component> (componentName);
    dialog->content->setSize (section.getIntAttribute ("width"), section.getIntAttribute ("height"));

    for (auto* node : section.getChildIterator())
    {
        if (! isSkinTag (*node, "Widget"))
            continue;

        const auto name = node->getStringAttribute ("name");
        std::unique_ptr<juce::Component> widget;

        if (isLabelName (name))
        {
            LabelStyle style;
            readLabelStyle (&skin, node, style);
            widget.reset (TVXLabelComponent::createFromStyle (style));
        }
        else if (isButtonName (name))
        {
            widget.reset (skin.createDrawableButton (node, name, this, false));
        }
        else if (name == "checkUser" || name == "checkScratchpad")
        {
            // The two check boxes share cabRadioGroup, so checking one clears the other, and
            // checkUser starts as the checked one.
            auto* box = skin.createCheckBox (node);
            if (box != nullptr)
            {
                box->setRadioGroupId (cabRadioGroup);
                box->addListener (this);
                box->setToggleState (name == "checkUser", juce::dontSendNotification);
            }
            widget.reset (box);
        }
        else if (name == "ddBank" || name == "ddSlot" || name == "ddScratchpad")
        {
            DropDownStyle style;
            readDropDownStyle (&skin, node, style);
            auto* dropDown = TVXPaintedDropDown::createFromStyle (style);
            dropDown->addChangeListener (this);
            if (name == "ddSlot")
            {
                // Slot is typed rather than picked, digits only, and starts at 1.
                dropDown->setFreeEntry();
                dropDown->setEntryCharacters ("0123456789"); // at most 4 characters
                dropDown->selectItemByValue (1);
            }
            widget.reset (dropDown);
        }

        if (widget == nullptr)
            continue; // names this dialog does not know

        widget->setName (name);
        dialog->content->addAndMakeVisible (*widget);
        dialog->widgets.push_back (std::move (widget));
    }

    return dialog;
}

// Without skin XML no dialog is built. A missing section leaves that dialog pointer unchanged, and
// the matching confirm method then returns 0 at once.
void dxDevice::createDialogs (SkinManager& skin)
{
    auto* root = skin.getSkinXml();
    if (root == nullptr)
        return;

    const char* const componentNames[4] = { "System Dialog", "Bank Dialog", "Cab File Dialog", "Information Dialog" };
    // Parallel to sectionNames and componentNames: entry i of each describes the same dialog.
    std::unique_ptr<ConfirmDialog>* targets[4] = { &systemDialog, &bankDialog, &cabDialog, &informationDialog };

    for (int i = 0; i < 4; ++i)
        if (auto* section = findSection (*root, sectionNames[i]))
            *targets[i] = buildDialog (skin, *section, componentNames[i]);
}

// Returns nullptr for a dialog that was never built, and also after the switch for an id outside
// the four cases.
const ConfirmDialog* dxDevice::getDialog (DialogId id) const
{
    switch (id)
    {
        case DialogId::system: return systemDialog.get();
        case DialogId::bank: return bankDialog.get();
        case DialogId::cab: return cabDialog.get();
        case DialogId::information: return informationDialog.get();
    }
    return nullptr;
}

void dxDevice::setModalHost (std::shared_ptr<ModalHost> host)
{
    modalHost = std::move (host);
}

int dxDevice::runDialog (ConfirmDialog& dialog, const juce::String& title)
{
    // A default FrameworkModalHost is created on first use when no host was set with setModalHost.
    if (modalHost == nullptr)
        modalHost = std::make_shared<FrameworkModalHost>();
    // The host may be replaced while a dialog runs; keep this one alive for the run.
    const auto host = modalHost;
    // The title is stored in dialogOptions as well as passed to run.
    dialogOptions.dialogTitle = title;
    return host->run (*dialog.content, title, dialogOptions);
}

void dxDevice::closeEnclosingDialog (juce::Component& content, int result)
{
    if (modalHost == nullptr)
        modalHost = std::make_shared<FrameworkModalHost>();
    // Copied for the same reason as in runDialog: the shared pointer keeps this host alive while
    // close runs.
    const auto host = modalHost;
    host->close (content, result);
}

void dxDevice::setLabel (ConfirmDialog& dialog, const juce::String& name, const juce::String& text)
{
    // If the lookup finds nothing, the text is dropped without an error.
    if (auto* label = dialog.get<juce::Label> (name))
        label->setText (text, juce::dontSendNotification);
}

// Maps a widget back to its dialog by pointer identity and skips dialogs that were never built.
// When id is given, it receives which dialog matched.
ConfirmDialog* dxDevice::dialogFor (const juce::Component* widget, DialogId* id) const
{
    const std::pair<ConfirmDialog*, DialogId> all[] = { { systemDialog.get(), DialogId::system },
                                                        { bankDialog.get(), DialogId::bank },
                                                        { cabDialog.get(), DialogId::cab },
                                                        { informationDialog.get(), DialogId::information } };
    for (const auto& d : all)
    {
        if (d.first == nullptr)
            continue;
        for (const auto& w : d.first->widgets)
            if (w.get() == widget)
            {
                if (id != nullptr)
                    *id = d.second;
                return d.first;
            }
    }
    return nullptr;
}

//==============================================================================
int dxDevice::confirmSystemTransmit (uint8_t model, const juce::String& fileName, const juce::String& info)
{
    // Returns 0, the same result Cancel gives, when the dialog is missing.
    if (systemDialog == nullptr)
        return 0;

    setLabel (*systemDialog, "labelFileName", fileName);
    setLabel (*systemDialog, "labelFileType", "You have selected an " + modelName (model) + " System Backup file.");
    setLabel (*systemDialog, "labelInfo", info);
    return runDialog (*systemDialog, "Transmit System File");
}

int dxDevice::confirmFileTransmit (uint8_t, const juce::String& fileName, const juce::String& info)
{
    if (informationDialog == nullptr)
        return 0;

    setLabel (*informationDialog, "labelFileName", fileName);
    setLabel (*informationDialog, "labelInfo", info);
    return runDialog (*informationDialog, "Transmit File");
}

int dxDevice::confirmBankTransmit (uint8_t model, FileKind kind, const juce::String& fileName, const juce::String& info,
                                   const juce::StringArray& names, int& chosenIndex, const juce::String& typeText)
{
    if (bankDialog == nullptr)
        return 0;

    // bankNames feeds the destination menu. A chosenBankIndex of -1 means no destination has been
    // picked yet.
    bankNames = names;
    chosenBankIndex = -1;

    // The dialog's title and file type for each kind of bank file; the user picks the
    // destination of a single bank when there is more than one to choose from.
    struct BankFileText
    {
        FileKind kind;
        const char* title;
        const char* type;
        bool single;
    };
    static constexpr BankFileText texts[] = {
        { FileKind::PresetBank, "Transmit Bank File", "Bank file", true },
        { FileKind::AllPresetBanks, "Transmit All Banks File", "'All Preset Banks' file", false },
        { FileKind::FactoryPresetBanks, "Transmit Factory Banks File", "'Factory Preset Banks' file", false },
        { FileKind::CabBank, "Transmit Cab Bank File", "Cab Bank file", true },
        { FileKind::AllCabBanks, "Transmit All Cab Banks File", "'All Cab Banks' file", false },
    };

    // Used when kind is not in the table.
    juce::String title ("Transmit Bank File"), type ("unknown bank file type");
    bool userPicks = false;
    for (const auto& t : texts)
    {
        if (t.kind != kind)
            continue;
        title = t.title;
        type = t.type;
        // The user picks only for single-bank kinds with at least two names. For example,
        // PresetBank with names {"A","B"} shows the button, while with one name, or for
        // AllPresetBanks, the index is fixed at 0.
        userPicks = t.single && names.size() >= 2;
    }

    if (! userPicks)
        chosenBankIndex = 0;
    // A non-empty typeText overrides the type from the table.
    if (typeText.isNotEmpty())
        type = typeText;

    setLabel (*bankDialog, "labelFileName", fileName);
    setLabel (*bankDialog, "labelFileType", modelName (model) + " " + type);
    setLabel (*bankDialog, "labelInfo", info);

    if (auto* button = bankDialog->get<TVXDrawableButton> ("btnBank"))
    {
        button->setLabelText ("Please select a destination.");
        // The destination button is visible only when the user must choose.
        button->setVisible (userPicks);
    }

    const auto result = runDialog (*bankDialog, title);
    // chosenIndex is written only when the dialog was accepted with result 1.
    if (result == 1)
        chosenIndex = chosenBankIndex;
    return result;
}

juce::PopupMenu dxDevice::buildBankMenu() const
{
    juce::PopupMenu menu;
    // Menu ids start at 1 because a PopupMenu result of 0 means the menu was dismissed.
    for (int i = 0; i < bankNames.size(); ++i)
        menu.addItem (i + 1, bankNames[i], true, false);
    return menu;
}

void dxDevice::showBankMenu()
{
    auto* button = bankDialog != nullptr ? bankDialog->get<TVXDrawableButton> ("btnBank") : nullptr;
    if (button == nullptr)
        return;

    // The menu result arrives asynchronously. The SafePointer skips the callback if the button was
    // deleted by then.
    juce::Component::SafePointer<TVXDrawableButton> safe (button);
    buildBankMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                                   [this, safe] (int k) {
                                       if (safe != nullptr)
                                           chooseBankEntry (k);
                                   });
}

void dxDevice::chooseBankEntry (int k)
{
    // Ignores 0, which is the dismissed menu, and any id beyond the names, leaving the choice
    // unchanged.
    if (k < 1 || k > bankNames.size())
        return;

    // The button label shows the chosen bank name, so the user sees their pick.
    chosenBankIndex = k - 1;
    if (auto* button = bankDialog != nullptr ? bankDialog->get<TVXDrawableButton> ("btnBank") : nullptr)
        button->setLabelText (bankNames[k - 1]);
}

void dxDevice::acceptBankDialog()
{
    if (bankDialog == nullptr)
        return;

    // Send is refused until a destination is chosen, and the dialog stays open.
    if (chosenBankIndex < 0)
    {
        showDeviceAlert (AlertIcon::warning, "Please select a destination.", true);
        return;
    }
    closeEnclosingDialog (*bankDialog->content, 1);
}

//==============================================================================
int dxDevice::confirmCabTransmit (uint8_t model, const juce::String& fileName, int scratchpadCount,
                                  const juce::StringArray& names, int highestSlot, CabDestination& destination,
                                  const juce::String& typeText)
{
    if (cabDialog == nullptr)
        return 0;

    // For example, an empty typeText gives "<model name> Cab File".
    const auto type = modelName (model) + (typeText.isNotEmpty() ? " " + typeText : juce::String (" Cab File"));
    // Stored so that acceptCabDialog can range-check the slot the user enters.
    highestUserSlot = highestSlot;
    setLabel (*cabDialog, "labelFileName", fileName);
    setLabel (*cabDialog, "labelFileType", type);

    auto* ddBank = cabDialog->get<TVXPaintedDropDown> ("ddBank");
    auto* ddSlot = cabDialog->get<TVXPaintedDropDown> ("ddSlot");
    auto* ddScratchpad = cabDialog->get<TVXPaintedDropDown> ("ddScratchpad");
    auto* checkUser = cabDialog->get<TVXCheckBox> ("checkUser");
    auto* checkScratchpad = cabDialog->get<TVXCheckBox> ("checkScratchpad");

    if (ddBank != nullptr)
        ddBank->setItemTexts (names);
    if (ddScratchpad != nullptr)
    {
        juce::StringArray pads;
        // Scratchpads are listed as "1" up to scratchpadCount. A count of 0 gives an empty list.
        for (int i = 1; i <= scratchpadCount; ++i)
            pads.add (juce::String (i));
        ddScratchpad->setItemTexts (pads);
    }

    // For a user slot, the destination's bank selects a drop-down index and its slot is selected
    // by value. For a scratchpad, the destination's slot is used as the scratchpad drop-down
    // index.
    if (destination.userSlot)
    {
        if (ddBank != nullptr && destination.bank >= 0 && destination.bank < names.size())
            ddBank->setSelectedIndex (destination.bank);
        if (ddSlot != nullptr)
            ddSlot->selectItemByValue (destination.slot);
    }
    else if (ddScratchpad != nullptr)
    {
        ddScratchpad->setSelectedIndex (destination.slot);
    }

    if (checkUser != nullptr)
    {
        // A highestSlot of 0 means there are no user slots, so user mode is disabled and the
        // scratchpad box is switched on.
        if (highestSlot == 0)
        {
            checkUser->setEnabled (false);
            if (checkScratchpad != nullptr)
                checkScratchpad->setToggleState (true, juce::sendNotificationSync);
        }
        else
        {
            checkUser->setEnabled (true);
        }
    }

    // Brings the enabled and visible states in line with the current check box before the dialog
    // is shown.
    updateCabDialogControls();
    const auto result = runDialog (*cabDialog, "Transmit One Cab");
    // The caller's destination changes only on accept. Cancel leaves it as passed in.
    if (result == 1)
        destination = dialogCabDestination;
    return result;
}

// User mode enables bank and slot and shows the warning label. Scratchpad mode enables only the
// scratchpad drop-down. A missing checkUser counts as scratchpad mode.
void dxDevice::updateCabDialogControls()
{
    if (cabDialog == nullptr)
        return;

    auto* checkUser = cabDialog->get<TVXCheckBox> ("checkUser");
    const bool user = checkUser != nullptr && checkUser->getToggleState();

    if (auto* w = cabDialog->find ("labelWarning"))
        w->setVisible (user);
    if (auto* w = cabDialog->find ("ddBank"))
        w->setEnabled (user);
    if (auto* w = cabDialog->find ("ddSlot"))
        w->setEnabled (user);
    if (auto* w = cabDialog->find ("ddScratchpad"))
        w->setEnabled (! user);
}

void dxDevice::acceptCabDialog()
{
    if (cabDialog == nullptr)
        return;

    auto* checkUser = cabDialog->get<TVXCheckBox> ("checkUser");
    auto* checkScratchpad = cabDialog->get<TVXCheckBox> ("checkScratchpad");
    CabDestination chosen;

    // Both check boxes must exist. If either is missing, chosen keeps its default-constructed
    // values.
    if (checkUser != nullptr && checkScratchpad != nullptr && checkUser->getToggleState())
    {
        auto* ddBank = cabDialog->get<TVXPaintedDropDown> ("ddBank");
        auto* ddSlot = cabDialog->get<TVXPaintedDropDown> ("ddSlot");
        // Bank falls back to 0 when nothing is selected.
        chosen.bank = ddBank != nullptr && ddBank->getSelectedIndex() >= 0 ? ddBank->getSelectedValue() : 0;
        if (ddSlot != nullptr)
            chosen.slot = ddSlot->isFreeEntry() ? ddSlot->getEnteredNumber() : ddSlot->getSelectedValue();

        // Out-of-range slots keep the dialog open. For example, with highestUserSlot 64, entering
        // 65 or 0 raises the alert and returns focus to the slot field.
        if (chosen.slot < 1 || chosen.slot > highestUserSlot)
        {
            showDeviceAlert (AlertIcon::warning,
                             juce::String::formatted ("Please enter a slot between 1 and %d.", highestUserSlot), true);
            if (ddSlot != nullptr && ddSlot->isShowing())
                ddSlot->grabKeyboardFocus();
            return;
        }
        chosen.userSlot = true;
    }
    else if (checkUser != nullptr && checkScratchpad != nullptr)
    {
        auto* ddScratchpad = cabDialog->get<TVXPaintedDropDown> ("ddScratchpad");
        // The scratchpad drop-down's pending value becomes the slot.
        chosen.slot = ddScratchpad != nullptr ? ddScratchpad->getPendingValue() : 0;
        chosen.bank = 0;
    }

    // Saved for confirmCabTransmit, which copies it into its destination once runDialog returns 1.
    dialogCabDestination = chosen;
    closeEnclosingDialog (*cabDialog->content, 1);
}

//==============================================================================
void dxDevice::buttonClicked (juce::Button* button)
{
    // Buttons and cab check boxes from all four dialogs report here, and clicks on widgets that
    // belong to no dialog are ignored. The action is chosen by the widget's name.
    DialogId id {};
    auto* dialog = dialogFor (button, &id);
    if (dialog == nullptr)
        return;

    const auto name = button->getName();

    // Result 0 means cancel and 1 means send. Bank and cab Send go through their accept methods,
    // which may refuse to close.
    if (name == "btnCancel")
        closeEnclosingDialog (*dialog->content, 0);
    else if (name == "btnSend")
    {
        if (id == DialogId::bank)
            acceptBankDialog();
        else if (id == DialogId::cab)
            acceptCabDialog();
        else
            closeEnclosingDialog (*dialog->content, 1);
    }
    else if (name == "btnBank")
        showBankMenu();
    else if (name == "checkUser" || name == "checkScratchpad")
        updateCabDialogControls();
}

void dxDevice::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Reacts only to drop-downs inside these dialogs whose stored value equals actionPending. Any
    // other change is ignored.
    auto* dropDown = dynamic_cast<TVXPaintedDropDown*> (source);
    if (dropDown == nullptr || dialogFor (dropDown) == nullptr)
        return;
    if ((int) dropDown->getStoredValue() != (int) actionPending)
        return;

    const auto name = dropDown->getName();
    // Applies the pending value: as an index for bank and scratchpad, and as an item value for
    // slot.
    if (name == "ddBank" || name == "ddScratchpad")
        dropDown->setSelectedIndex (dropDown->getPendingValue());
    else if (name == "ddSlot")
        dropDown->selectItemByValue (dropDown->getPendingValue());
}
} // namespace dexlin
