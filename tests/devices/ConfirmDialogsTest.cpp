// The four send confirmation dialogs: built from the skin, and their logic driven
// through the real widgets of the content, first by a scripted host, then in real
// windows run by the framework's modal loop.
#include "support/DeviceTestSupport.h"

#include <devices/UtilityDevice.h>
#include <widgets/TVXCheckBox.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>
#include <widgets/TVXPaintedDropDown.h>

#include <gtest/gtest.h>
#include "support/OnScreen.h"

namespace dexlin
{
namespace
{
using test::AlertRecorder;
using test::childNamed;
using test::click;
using test::ScriptedHost;

/** The skins the dialogs are checked against: the test fragment always, the built-in
    skin once it carries the four sections. */
SkinManager* skinNamed (const std::string& name)
{
    // Only "fragment" is tested by name; any other parameter takes the built-in skin, which can be
    // null, and SetUp turns that null into a skip.
    return name == "fragment" ? &test::fragmentSkin() : test::shippedSkinWithDialogs();
}

// Each test runs once per skin name. SetUp builds all dialogs from that skin and hands the device
// the scripted host, whose script then plays the user's part inside every confirm call and records
// the window title, whether the dialog closed and how many runs it saw.
struct ConfirmDialogs : ::testing::TestWithParam<std::string>
{
    void SetUp() override
    {
        skin = skinNamed (GetParam());
        // GTEST_SKIP here ends SetUp early and the test body is not run, so the body may
        // dereference skin without a check.
        if (skin == nullptr)
            GTEST_SKIP() << "the built-in skin does not carry the dialog sections yet";
        device.createDialogs (*skin);
        device.setModalHost (host);
    }

    template <typename T>
    T* widget (dxDevice::DialogId id, const char* name)
    {
        // A dialog whose skin section was missing is null here, so widget answers null instead of
        // reaching into it.
        auto* dialog = device.getDialog (id);
        return dialog != nullptr ? dialog->get<T> (name) : nullptr;
    }

    juce::String text (dxDevice::DialogId id, const char* name)
    {
        auto* label = widget<juce::Label> (id, name);
        return label != nullptr ? label->getText() : juce::String ("<none>");
    }

    SkinManager* skin = nullptr;
    UtilityDevice device;
    // Shared, not owned by the device alone: the second device built in
    // MissingSectionAnswersZeroWithoutShowing uses the same host, so its runs count covers both.
    std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
    AlertRecorder alerts;
};

// Checks each dialog's content against its skin section: component name, size and every named
// child's bounds.
TEST_P (ConfirmDialogs, BuiltFromTheSkinSections)
{
    struct Expected
    {
        dxDevice::DialogId id;
        const char* componentName;
        int width, height;
        std::vector<std::pair<const char*, juce::Rectangle<int>>> widgets;
    };
    // The system, bank and cab dialogs share these rows. The information dialog is 190 taller (475
    // against 285), and its bottom row moves down by the same 190: background 245 to 435, Send and
    // Cancel 250 to 440.
    const juce::Rectangle<int> fileName (20, 15, 335, 18), fileType (20, 35, 335, 30), send (105, 250, 148, 39),
        cancel (193, 250, 78, 30), background (0, 245, 375, 40);
    const Expected expected[] = {
        { dxDevice::DialogId::system, "System Dialog", 375, 285,
          { { "labelFileName", fileName }, { "labelFileType", fileType }, { "labelInfo", { 20, 70, 335, 175 } },
            { "labelBackground", background }, { "btnSend", send }, { "btnCancel", cancel } } },
        { dxDevice::DialogId::bank, "Bank Dialog", 375, 285,
          { { "labelFileName", fileName }, { "labelFileType", fileType }, { "labelInfo", { 20, 70, 335, 120 } },
            { "btnBank", { 72, 195, 232, 27 } }, { "labelBackground", background }, { "btnSend", send }, { "btnCancel", cancel } } },
        { dxDevice::DialogId::cab, "Cab File Dialog", 375, 285,
          { { "labelFileName", fileName }, { "labelFileType", fileType }, { "labelDirections", { 20, 75, 335, 20 } },
            { "labelWarning", { 20, 100, 335, 20 } }, { "checkUser", { 25, 130, 160, 25 } },
            { "checkScratchpad", { 25, 165, 160, 25 } }, { "ddBank", { 190, 128, 80, 28 } }, { "ddSlot", { 280, 128, 80, 28 } },
            { "ddScratchpad", { 190, 163, 80, 28 } }, { "labelBackground", background }, { "btnSend", send },
            { "btnCancel", cancel } } },
        { dxDevice::DialogId::information, "Information Dialog", 375, 475,
          { { "labelFileName", fileName }, { "labelInfo", { 12, 50, 351, 390 } }, { "labelBackground", { 0, 435, 375, 40 } },
            { "btnSend", { 105, 440, 148, 39 } }, { "btnCancel", { 193, 440, 78, 30 } } } },
    };

    // SCOPED_TRACE labels every failure with the dialog's name; the ASSERTs end the whole test at
    // the first missing dialog or child, since the lookups below would use it.
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.componentName);
        auto* dialog = device.getDialog (e.id);
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->content->getName(), e.componentName);
        EXPECT_EQ (dialog->content->getWidth(), e.width);
        EXPECT_EQ (dialog->content->getHeight(), e.height);
        for (const auto& [name, bounds] : e.widgets)
        {
            auto* w = childNamed (*dialog->content, name);
            ASSERT_NE (w, nullptr) << name;
            EXPECT_EQ (w->getBounds(), bounds) << name;
        }
    }

    // One set of launch options for every run: grey, framework title bar, fixed size,
    // Escape does not close, centred on the screen.
    auto& options = device.getDialogOptions();
    // 0xffd3d3d3 is an opaque light grey; one options object serves all four dialogs.
    EXPECT_EQ (options.dialogBackgroundColour, juce::Colour (0xffd3d3d3));
    EXPECT_FALSE (options.escapeKeyTriggersCloseButton || options.useNativeTitleBar || options.resizable
                  || options.useBottomRightCornerResizer);
    EXPECT_EQ (options.componentToCentreAround, nullptr);

    EXPECT_EQ (text (dxDevice::DialogId::cab, "labelDirections"), "Please select a destination:");
    EXPECT_EQ (text (dxDevice::DialogId::cab, "labelWarning"), "Warning! Overwrites selected location.");
    // The cab dialog's starting state: user box ticked, scratchpad box not, and the slot a free
    // entry holding 1, shown as "1".
    EXPECT_TRUE (widget<TVXCheckBox> (dxDevice::DialogId::cab, "checkUser")->getToggleState());
    EXPECT_FALSE (widget<TVXCheckBox> (dxDevice::DialogId::cab, "checkScratchpad")->getToggleState());
    auto* slot = widget<TVXPaintedDropDown> (dxDevice::DialogId::cab, "ddSlot");
    EXPECT_TRUE (slot->isFreeEntry());
    EXPECT_EQ (slot->getEnteredNumber(), 1);
    EXPECT_EQ (slot->getValueLabel()->getText(), "1");

    // Typing into the slot takes digits only, four at most. The editor takes the keyboard
    // focus, which only a dialog on screen can give it.
    const dexlin::test::OnScreen onScreen (*slot->getTopLevelComponent());
    // The editor is opened while onScreen lives, since focus needs a shown window.
    slot->getValueLabel()->showEditor();
    auto* editor = slot->getValueLabel()->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ({});
    // The letter is refused and only four digits fit, so "12a345" becomes "1234": the a is dropped
    // and the 5 would be a fifth digit.
    editor->insertTextAtCaret ("12a345");
    EXPECT_EQ (editor->getText(), "1234");
    // Passing true discards the typed text, so the slot's value is not changed by this check.
    slot->getValueLabel()->hideEditor (true);
}

TEST_P (ConfirmDialogs, SystemAndInformationDialogs)
{
    struct Case
    {
        const char* button;
        int result;
    };
    // The system and information dialogs answer alike: Send gives 1, Cancel gives 0.
    for (const auto& c : { Case { "btnSend", 1 }, Case { "btnCancel", 0 } })
    {
        // The lambda holds c by reference; that is sound because the confirm calls that run it
        // finish within this iteration.
        host->script = [&] (juce::Component& content, ScriptedHost&) { EXPECT_TRUE (click (content, c.button)); };
        EXPECT_EQ (device.confirmSystemTransmit (16, "backup.syx", "It overwrites the system."), c.result);
        EXPECT_EQ (host->title, "Transmit System File");
        EXPECT_EQ (text (dxDevice::DialogId::system, "labelFileName"), "backup.syx");
        // The type text puts the device's name between "an" and "System"; for 16 the name is
        // "Halvex III".
        EXPECT_EQ (text (dxDevice::DialogId::system, "labelFileType"), "You have selected an Halvex III System Backup file.");
        EXPECT_EQ (text (dxDevice::DialogId::system, "labelInfo"), "It overwrites the system.");

        EXPECT_EQ (device.confirmFileTransmit (2, "wfk.syx", "Hold the first switch."), c.result);
        EXPECT_EQ (host->title, "Transmit File");
        EXPECT_EQ (text (dxDevice::DialogId::information, "labelFileName"), "wfk.syx");
        EXPECT_EQ (text (dxDevice::DialogId::information, "labelInfo"), "Hold the first switch.");
    }

    // The window's own close button: nothing clicked.
    host->script = nullptr;
    // With no script nothing is clicked, which the host treats as the window being closed: the
    // answer is 0. Device 99 has no name, so the type text below keeps an empty gap, two spaces
    // wide.
    EXPECT_EQ (device.confirmSystemTransmit (99, "x.syx", {}), 0);
    EXPECT_EQ (text (dxDevice::DialogId::system, "labelFileType"), "You have selected an  System Backup file.");
    EXPECT_TRUE (alerts.alerts.empty());
}

TEST_P (ConfirmDialogs, BankDialogByFileKind)
{
    const juce::StringArray banks { "Bank A", "Bank B", "Bank C" };
    struct Case
    {
        FileKind kind;
        juce::StringArray names;
        const char* title;
        const char* type;
        bool picks;
    };
    // Only a single bank kind with more than one name shows the picker: PresetBank and CabBank
    // with three names. A lone "User" bank, the "All" and factory kinds, and Preset (which falls
    // back to the bank title with the unknown-type text) send without asking.
    const Case cases[] = {
        { FileKind::PresetBank, banks, "Transmit Bank File", "Halvex III Bank file", true },
        { FileKind::PresetBank, { "User" }, "Transmit Bank File", "Halvex III Bank file", false },
        { FileKind::AllPresetBanks, banks, "Transmit All Banks File", "Halvex III 'All Preset Banks' file", false },
        { FileKind::FactoryPresetBanks, {}, "Transmit Factory Banks File", "Halvex III 'Factory Preset Banks' file", false },
        { FileKind::CabBank, banks, "Transmit Cab Bank File", "Halvex III Cab Bank file", true },
        { FileKind::AllCabBanks, banks, "Transmit All Cab Banks File", "Halvex III 'All Cab Banks' file", false },
        { FileKind::Preset, banks, "Transmit Bank File", "Halvex III unknown bank file type", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title + juce::String (" ") + c.type);
        alerts.alerts.clear();
        bool visible = false;
        juce::String buttonText;
        // The script runs inside confirmBankTransmit. Where a pick is needed, the first Send with
        // nothing chosen raises the warning and keeps the dialog open; entry 3 then selects "Bank
        // C" and the second Send closes it.
        host->script = [&] (juce::Component& content, ScriptedHost& h) {
            auto* bank = dynamic_cast<TVXDrawableButton*> (childNamed (content, "btnBank"));
            visible = bank->isVisible();
            buttonText = bank->getTextLabel()->getText();
            click (content, "btnSend");
            if (c.picks)
            {
                EXPECT_FALSE (h.closed); // no bank chosen: the dialog stays open
                device.chooseBankEntry (3);
                EXPECT_EQ (bank->getTextLabel()->getText(), "Bank C");
                click (content, "btnSend");
            }
        };
        // 42 is a marker: the call must overwrite it, with 2 (entry 3, counted from 0) when a bank
        // was picked and 0 otherwise.
        int chosen = 42;
        EXPECT_EQ (device.confirmBankTransmit (16, c.kind, "bank.syx", "Overwrites.", c.names, chosen), 1);
        EXPECT_EQ (host->title, c.title);
        EXPECT_EQ (text (dxDevice::DialogId::bank, "labelFileType"), c.type);
        EXPECT_EQ (text (dxDevice::DialogId::bank, "labelInfo"), "Overwrites.");
        EXPECT_EQ (visible, c.picks);
        // Before any choice the bank button shows the prompt in every case, visible or not.
        EXPECT_EQ (buttonText, "Please select a destination.");
        EXPECT_EQ (chosen, c.picks ? 2 : 0);
        // ASSERT rather than EXPECT, since alerts[0] is read just below.
        ASSERT_EQ (alerts.alerts.size(), c.picks ? 1u : 0u);
        if (c.picks)
        {
            EXPECT_EQ (alerts.alerts[0].message, "Please select a destination.");
            EXPECT_EQ (alerts.alerts[0].icon, AlertIcon::warning);
            EXPECT_EQ (alerts.alerts[0].title, "Dexlin");
            EXPECT_TRUE (alerts.alerts[0].blocking);
        }
    }

    // The given type text replaces the table's; Cancel keeps the caller's index; the menu
    // lists the names as items 1 to n, enabled, none ticked; entries out of range and a
    // dismissed menu change nothing.
    host->script = [&] (juce::Component& content, ScriptedHost&) {
        // Entry 2 selects index 1; entries 0 and 4 fall outside items 1 to 3 and are ignored, so
        // the index stays 1. Cancel then leaves the caller's 42 in place.
        device.chooseBankEntry (2);
        device.chooseBankEntry (0);
        device.chooseBankEntry (4);
        EXPECT_EQ (device.getChosenBankIndex(), 1);
        click (content, "btnCancel");
    };
    int chosen = 42;
    EXPECT_EQ (device.confirmBankTransmit (16, FileKind::PresetBank, "b.syx", {}, banks, chosen, "Velmix set"), 0);
    EXPECT_EQ (chosen, 42);
    EXPECT_EQ (text (dxDevice::DialogId::bank, "labelFileType"), "Halvex III Velmix set");

    // The menu is built from the names of the last run.
    const auto menu = device.buildBankMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::StringArray listed;
    while (items.next())
    {
        const auto& item = items.getItem();
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        // Item IDs follow list position plus one, so the first name is 1 and the third is 3.
        EXPECT_EQ (item.itemID, listed.size() + 1);
        listed.add (item.text);
    }
    EXPECT_EQ (listed, banks);
}

TEST_P (ConfirmDialogs, CabDialogDestinations)
{
    const juce::StringArray banks { "User 1", "User 2" };
    struct Case
    {
        const char* what;
        int highest;
        std::function<void (juce::Component&)> choose;
        const char* warning; // null: accepted on the first Send
        CabDestination result;
    };
    // typeSlot makes a chooser per case; each chooser pumps the message loop after its change,
    // before the script clicks Send.
    const auto typeSlot = [] (const char* digits) {
        return [digits] (juce::Component& content) {
            auto* slot = dynamic_cast<TVXPaintedDropDown*> (childNamed (content, "ddSlot"));
            slot->setEnteredText (digits, true);
            test::pump();
        };
    };
    const auto pickBank = [] (juce::Component& content) {
        auto* bank = dynamic_cast<TVXPaintedDropDown*> (childNamed (content, "ddBank"));
        // Item 2 becomes bank index 1: the first field of the expected { 1, 64, true }, whose 64
        // is the typed slot and true the ticked user box.
        bank->handlePopupResult (2); // the second item, pending until the device takes it
        test::pump();
    };
    // 64 is the highest slot and passes; 0 and 65 both fall outside 1 to 64 and get the same
    // warning. The dialog then stays open, and the script's Cancel makes the call answer 0.
    const Case cases[] = {
        { "highest slot accepted", 64, [&] (juce::Component& c) { pickBank (c); typeSlot ("64") (c); }, nullptr, { 1, 64, true } },
        { "slot 0", 64, typeSlot ("0"), "Please enter a slot between 1 and 64.", { 0, 0, false } },
        { "beyond the range", 64, typeSlot ("65"), "Please enter a slot between 1 and 64.", { 0, 0, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        alerts.alerts.clear();
        host->script = [&] (juce::Component& content, ScriptedHost& h) {
            c.choose (content);
            click (content, "btnSend");
            if (c.warning != nullptr)
            {
                EXPECT_FALSE (h.closed);
                click (content, "btnCancel");
            }
        };
        CabDestination destination;
        // A refused run must leave the destination exactly as the caller gave it, so the default
        // is copied for the comparison.
        const auto kept = destination;
        const auto result = device.confirmCabTransmit (16, "cab.syx", 4, banks, c.highest, destination);
        EXPECT_EQ (host->title, "Transmit One Cab");
        EXPECT_EQ (text (dxDevice::DialogId::cab, "labelFileType"), "Halvex III Cab File");
        if (c.warning == nullptr)
        {
            EXPECT_EQ (result, 1);
            EXPECT_EQ (destination, c.result);
            EXPECT_TRUE (alerts.alerts.empty());
        }
        else
        {
            EXPECT_EQ (result, 0);
            EXPECT_EQ (destination, kept);
            ASSERT_EQ (alerts.alerts.size(), 1u);
            EXPECT_EQ (alerts.alerts[0].message, c.warning);
            EXPECT_EQ (alerts.alerts[0].icon, AlertIcon::warning);
            EXPECT_TRUE (alerts.alerts[0].blocking);
        }
    }

    // A highest user slot of 0 forces the scratchpad; the chosen scratchpad item is the slot.
    host->script = [&] (juce::Component& content, ScriptedHost&) {
        // With a highest user slot of 0 the user box is disabled and unticked, the scratchpad box
        // ticked, the warning hidden, and only the scratchpad list enabled.
        auto* user = dynamic_cast<TVXCheckBox*> (childNamed (content, "checkUser"));
        auto* pad = dynamic_cast<TVXCheckBox*> (childNamed (content, "checkScratchpad"));
        EXPECT_FALSE (user->isEnabled());
        EXPECT_FALSE (user->getToggleState());
        EXPECT_TRUE (pad->getToggleState());
        EXPECT_FALSE (childNamed (content, "labelWarning")->isVisible());
        EXPECT_FALSE (childNamed (content, "ddBank")->isEnabled());
        EXPECT_FALSE (childNamed (content, "ddSlot")->isEnabled());
        EXPECT_TRUE (childNamed (content, "ddScratchpad")->isEnabled());
        auto* scratchpad = dynamic_cast<TVXPaintedDropDown*> (childNamed (content, "ddScratchpad"));
        // Three items here, where the call passes 3 as its third argument.
        EXPECT_EQ (scratchpad->getItems().size(), 3u);
        // Popup result 3 is selected index 2, which becomes the slot in { 0, 2, false }: bank 0
        // and false for the scratchpad.
        scratchpad->handlePopupResult (3);
        test::pump();
        EXPECT_EQ (scratchpad->getSelectedIndex(), 2);
        click (content, "btnSend");
    };
    CabDestination destination { 1, 5, true };
    ASSERT_EQ (device.confirmCabTransmit (16, "cab.syx", 3, banks, 0, destination, "Plenar IR"), 1);
    EXPECT_EQ (destination, (CabDestination { 0, 2, false }));
    EXPECT_EQ (text (dxDevice::DialogId::cab, "labelFileType"), "Halvex III Plenar IR");

    // The last accepted choice is shown again; ticking the user box brings its controls back.
    host->script = [&] (juce::Component& content, ScriptedHost&) {
        // Run again with a highest slot of 10 and the last accepted destination: the user box is
        // enabled again and the scratchpad still shows index 2.
        auto* user = dynamic_cast<TVXCheckBox*> (childNamed (content, "checkUser"));
        EXPECT_TRUE (user->isEnabled());
        auto* scratchpad = dynamic_cast<TVXPaintedDropDown*> (childNamed (content, "ddScratchpad"));
        EXPECT_EQ (scratchpad->getSelectedIndex(), 2);
        // Ticking the user box shows the warning, enables the slot and disables the scratchpad
        // list; Cancel afterwards leaves the destination as it was.
        click (content, "checkUser");
        EXPECT_TRUE (childNamed (content, "labelWarning")->isVisible());
        EXPECT_TRUE (childNamed (content, "ddSlot")->isEnabled());
        EXPECT_FALSE (childNamed (content, "ddScratchpad")->isEnabled());
        click (content, "btnCancel");
    };
    EXPECT_EQ (device.confirmCabTransmit (16, "cab.syx", 3, banks, 10, destination), 0);
    EXPECT_EQ (destination, (CabDestination { 0, 2, false }));
}

TEST_P (ConfirmDialogs, MissingSectionAnswersZeroWithoutShowing)
{
    // The copy keeps the fixture's skin intact; the bank, cab and information sections are removed
    // from it, so only the system dialog can be built.
    auto document = std::make_unique<juce::XmlElement> (*skin->getSkinXml());
    for (auto* name : { "SendFileBank", "SendFileCab", "InformationDlg" })
        document->removeChildElement (document->getChildByName (name), true);
    const auto text = document->toString();
    // The byte count comes from the UTF-8 size, so the block holds the document text without its
    // terminator.
    auto partial = test::loadSkin (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    ASSERT_NE (partial, nullptr);

    UtilityDevice other;
    other.createDialogs (*partial);
    other.setModalHost (host);
    host->script = [] (juce::Component& content, ScriptedHost&) { click (content, "btnSend"); };

    int chosen = 7;
    CabDestination destination { 1, 2, true };
    // Each call whose dialog was not built answers 0 without reaching the host, so runs stays 0
    // and chosen and destination keep their values.
    EXPECT_EQ (other.confirmBankTransmit (16, FileKind::AllPresetBanks, "b", {}, {}, chosen), 0);
    EXPECT_EQ (other.confirmCabTransmit (16, "c", 2, { "A" }, 8, destination), 0);
    EXPECT_EQ (other.confirmFileTransmit (2, "f", {}), 0);
    EXPECT_EQ (host->runs, 0);
    EXPECT_EQ (chosen, 7);
    EXPECT_EQ (destination, (CabDestination { 1, 2, true }));
    // The system dialog was built, so its call runs the script once and Send answers 1.
    EXPECT_EQ (other.confirmSystemTransmit (16, "s", {}), 1);
    EXPECT_EQ (host->runs, 1);

    // No skin document at all: nothing is built.
    SkinManager empty;
    // A SkinManager with no document loaded: createDialogs builds nothing, and every getDialog
    // answers null.
    UtilityDevice bare;
    bare.createDialogs (empty);
    for (auto id : { dxDevice::DialogId::system, dxDevice::DialogId::bank, dxDevice::DialogId::cab, dxDevice::DialogId::information })
        EXPECT_EQ (bare.getDialog (id), nullptr);
}

// Each parameter's own text names the instance, giving "fragment" and "shipped" suffixes.
INSTANTIATE_TEST_SUITE_P (Skins, ConfirmDialogs, ::testing::Values ("fragment", "shipped"),
                          [] (const auto& info) { return info.param; });
} // namespace
} // namespace dexlin
