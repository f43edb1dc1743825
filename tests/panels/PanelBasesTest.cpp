// A backup panel over the main dialog in a real window: OK and Cancel from the skin and
// who is told, the device info, the shared toggles, group buttons, number entry,
// dividers and the choice and focus rules.
#include <panels/dxPanel.h>
#include <widgets/Alerts.h>

#include "BackupPanelFixture.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
/** A family dialog of the smallest kind: everything choice, or one preset by number. */
struct TestBackupPanel : dxBackupPanel, juce::ChangeListener
{
    // okayAnswer sets what handleOkay returns. The counters record how often each hook ran.
    bool okayAnswer = false;
    int okayCalls = 0, cancelCalls = 0, infoChanges = 0;
    // These copies are filled by deviceInfoChanged, so a test can see which replies the panel held
    // when the hook ran.
    FirmwareVersionReply seenFirmware;
    StatusQueryReply seenStatus;
    // These are set while the skin is read, and stay null for any widget the test skin lacks.
    juce::ToggleButton *everything = nullptr, *onePreset = nullptr, *bankA = nullptr, *bankB = nullptr;
    TVXPaintedButton *selectAllButton = nullptr, *deselectAllButton = nullptr, *invertButton = nullptr;
    TVXSpinControl* entry = nullptr;

    explicit TestBackupPanel (SkinManager* skin) { loadSkin (skin); }
    // ownedWidgets is emptied in this destructor, before dxBackupPanel's own destructor runs.
    ~TestBackupPanel() override { ownedWidgets.clear(); }

    juce::Array<juce::Button*> banks() const { return { bankA, bankB }; }

    // The base part of the skin is loaded first. Then each Widget of the TestBackupPanel section
    // is matched by its name attribute, and names that match nothing are skipped.
    void loadSkin (SkinManager* skin) override
    {
        dxBackupPanel::loadSkin (skin);
        auto* section = skin->getSkinXml()->getChildByName ("TestBackupPanel");
        for (auto* node : section->getChildWithTagNameIterator ("Widget"))
        {
            const auto name = node->getStringAttribute ("name");
            if (name == "toggleAll")
                everything = addToggle (*node);
            else if (name == "toggleOne")
                onePreset = addToggle (*node);
            else if (name == "toggleA")
                bankA = addToggle (*node);
            else if (name == "toggleB")
                bankB = addToggle (*node);
            else if (name == "btnSelectAll")
                selectAllButton = addGroupButton (skin, *node, this);
            else if (name == "btnDeselectAll")
                deselectAllButton = addGroupButton (skin, *node, this);
            else if (name == "btnInvert")
                invertButton = addGroupButton (skin, *node, this);
            else if (name == "entryPreset")
                entry = addNumberEntry (skin, *node, this, 1, 128, 1, 3);
            else if (name == "description")
                addDescription (skin, *node);
            else if (name.startsWith ("divider"))
                addDivider (*node);
        }
        // Choice 0 governs both bank toggles and all three group buttons. Choice 1 governs only
        // the preset entry. Selecting choice 0 sets the starting state the tests check.
        addChoice (everything, { bankA, bankB, selectAllButton, deselectAllButton, invertButton });
        addChoice (onePreset, { entry });
        selectChoice (0);
    }

    bool handleOkay() override
    {
        ++okayCalls;
        // A refused OK shows one warning alert and returns false, which keeps the panel shown.
        if (! okayAnswer)
            showAlert (AlertBox::warning ("Dexlin", "Please choose at least one bank."));
        return okayAnswer;
    }

    bool handleCancel() override
    {
        ++cancelCalls;
        return true;
    }

    // Reading the replies back here proves they are stored before this hook is called.
    void deviceInfoChanged() override
    {
        ++infoChanges;
        seenFirmware = getFirmwareReply();
        seenStatus = getStatusReply();
    }

    // Each group button works on both bank toggles. A change message from the entry is passed to
    // handleNumberEntryClick, which decides whether it counts as a click that chooses.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (source == selectAllButton)
            selectAll (banks());
        else if (source == deselectAllButton)
            deselectAll (banks());
        else if (source == invertButton)
            invert (banks());
        else if (source == entry)
            handleNumberEntryClick (entry);
    }
};

/** The test panel is made from the test skin, not the built-in one. */
class PanelBases : public BackupPanelWindow<TestBackupPanel>
{
protected:
    // The panel is built from the fixture's test skin, which holds the TestBackupPanel section.
    std::unique_ptr<TestBackupPanel> makePanel() override { return std::make_unique<TestBackupPanel> (skin.get()); }

    DexlinDialog& dialog() { return *window->getDialog(); }

    // A failed click stops the test. handlePosted then delivers the messages the click posted, so
    // the panel has reacted before the next check.
    void click (juce::Component* c)
    {
        ASSERT_NE (c, nullptr);
        ASSERT_TRUE (clickComponent (*c));
        handlePosted();
    }
};

TEST_F (PanelBases, RefusedOkKeepsThePanelAndTellsNobody)
{
    // The circle point is taken relative to the dialog, so it can be compared before and after the
    // panel is shown.
    const auto circle = juce::Point<int> (240, 90) + dialog().getPosition();
    EXPECT_EQ (snapshotOf (*window).getPixelAt (circle.x, circle.y), juce::Colour (0xff2b2b2b));

    dialog().showBackupPanel (panel.get());
    handlePosted();
    // The panel and its OK and Cancel buttons sit at fixed places in the dialog. The main dialog's
    // own widgets below are hidden while the panel is shown.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (250, 50, 550, 465));
    ASSERT_NE (panel->getOkayButton(), nullptr);
    ASSERT_NE (panel->getCancelButton(), nullptr);
    EXPECT_EQ (panel->getOkayButton()->getPosition(), juce::Point<int> (186, 435));
    EXPECT_EQ (panel->getCancelButton()->getPosition(), juce::Point<int> (270, 435));
    EXPECT_EQ (panel->getOkayButton()->getTooltip(), "OK");
    for (auto* name : { "labelStep1", "labelDescription4", "btnDevice", "editorDirectory", "btnCancel" })
        EXPECT_FALSE (dialog().findWidget (name)->isVisible()) << name << " shows under the panel";

    // The step circles are not painted while a panel is shown.
    auto shot = snapshotOf (*window);
    writeSnapshot (*window, pictureFile ("backup-panel.png"));
    EXPECT_EQ (shot.getPixelAt (circle.x, circle.y), juce::Colour (0xffd2d2d2));

    // The driver is told to expect one warning with this text, and it answers that alert while
    // runUntilDone pumps.
    ModalDriver driver;
    driver.alert ("Dexlin", "Please choose at least one bank.", AlertIcon::warning);
    click (panel->getOkayButton());
    EXPECT_TRUE (driver.runUntilDone());
    EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
    EXPECT_EQ (panel->okayCalls, 1);
    EXPECT_EQ (dialog().getShownBackupPanel(), panel.get());
    EXPECT_EQ (panel->getParentComponent(), &dialog());

    // Once OK is accepted, the panel is removed from the dialog and its listener is cleared. The
    // hidden widgets show again, and no second alert appears.
    panel->okayAnswer = true;
    click (panel->getOkayButton());
    EXPECT_EQ (panel->okayCalls, 2);
    EXPECT_EQ (dialog().getShownBackupPanel(), nullptr);
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    EXPECT_EQ (panel->getListener(), nullptr);
    EXPECT_EQ (driver.getAlerts().size(), 1u);
    for (auto* name : { "labelStep1", "labelDescription4", "btnDevice", "editorDirectory", "btnCancel" })
        EXPECT_TRUE (dialog().findWidget (name)->isVisible()) << name;
}

// After Cancel, the panel has no listener. Later OK and Cancel clicks still run the handlers, as
// the counts 1 and 2 show.
TEST_F (PanelBases, CancelAlwaysReachesTheListener)
{
    dialog().showBackupPanel (panel.get());
    click (panel->getCancelButton());
    EXPECT_EQ (panel->cancelCalls, 1);
    EXPECT_EQ (dialog().getShownBackupPanel(), nullptr);

    // Without a listener the checks still run and nobody is told.
    panel->okayAnswer = true;
    click (panel->getOkayButton());
    click (panel->getCancelButton());
    EXPECT_EQ (panel->okayCalls, 1);
    EXPECT_EQ (panel->cancelCalls, 2);
}

// setDeviceInfo calls deviceInfoChanged exactly once per call.
TEST_F (PanelBases, DeviceInfoIsStoredBeforeTheFamilyHearsOfIt)
{
    FirmwareVersionReply firmware;
    firmware.modelId = 16;
    firmware.major = 22;
    StatusQueryReply status;
    status.presetCount = 1024;

    panel->setDeviceInfo (firmware, status);
    EXPECT_EQ (panel->infoChanges, 1);
    EXPECT_EQ (panel->seenFirmware.modelId, 16);
    EXPECT_EQ (panel->seenFirmware.major, 22);
    EXPECT_EQ (panel->seenStatus.presetCount, 1024);

    // Showing the panel calls setDeviceInfo with the dialog's own replies, so the model id seen
    // here replaces the 16 set above.
    dialog().showBackupPanel (panel.get()); // hands over the dialog's replies: none yet
    EXPECT_EQ (panel->infoChanges, 2);
    EXPECT_EQ (panel->seenFirmware.modelId, 254);
}

// Starting from A unticked and B ticked: Invert gives A ticked and B unticked; Select All ticks
// both; Invert clears both; Deselect All leaves both clear; Select All ticks both again. None of
// these steps may run a toggle's onClick.
TEST_F (PanelBases, GroupButtonsSwitchTheirGroupWithoutNotifying)
{
    dialog().showBackupPanel (panel.get());
    int notified = 0;
    juce::ToggleButton* banks[] = { panel->bankA, panel->bankB };
    panel->bankB->setToggleState (true, juce::dontSendNotification);
    for (auto* b : banks)
        b->onClick = [&] { ++notified; };

    struct Step
    {
        TVXPaintedButton* button;
        bool a, b;
    };
    const Step steps[] = {
        { panel->invertButton, true, false },
        { panel->selectAllButton, true, true },
        { panel->invertButton, false, false },
        { panel->deselectAllButton, false, false },
        { panel->selectAllButton, true, true },
    };
    for (const auto& s : steps)
    {
        click (s.button);
        EXPECT_EQ (panel->bankA->getToggleState(), s.a);
        EXPECT_EQ (panel->bankB->getToggleState(), s.b);
    }
    EXPECT_EQ (notified, 0);
}

TEST_F (PanelBases, ChoosingMovesTogglesEnablementAndFocus)
{
    dialog().showBackupPanel (panel.get());
    window->toFront (true);
    // The window's peer is asked for the focus again on each pump until it holds it.
    ASSERT_TRUE (pumpUntil ([this] {
        auto* peer = window->getPeer();
        if (! peer->isFocused())
            peer->grabFocus();
        return peer->isFocused();
    })) << "the window never took the keyboard focus";
    // The window manager's own focus events arrive after the grab, later on a busy
    // machine: wait until the focus has stayed put for a while.
    {
        // The clock restarts whenever the focused component changes or the window loses focus, so
        // the loop ends only after 500 ms of steady focus, or after 8000 ms at most.
        auto* last = juce::Component::getCurrentlyFocusedComponent();
        auto since = juce::Time::getMillisecondCounter();
        pumpUntil ([&] {
            auto* now = juce::Component::getCurrentlyFocusedComponent();
            if (now != last || ! window->getPeer()->isFocused())
            {
                last = now;
                since = juce::Time::getMillisecondCounter();
            }
            return juce::Time::getMillisecondCounter() - since >= 500;
        }, 8000);
    }

    EXPECT_TRUE (panel->everything->getToggleState());
    EXPECT_FALSE (panel->entry->getEditor().isEnabled());
    EXPECT_TRUE (panel->bankA->isEnabled());

    // A width of 0 fits the toggle to its text.
    EXPECT_GT (panel->everything->getWidth(), 40);
    EXPECT_LT (panel->everything->getWidth(), 200);

    // The choice hands the focus to its entry. The window manager's focus events can
    // arrive late and give the focus back to the window itself, which is the window
    // system's doing, not the panel's: watch where the choice puts the focus.
    struct FocusLog : juce::FocusChangeListener
    {
        juce::Array<juce::Component*> seen;
        void globalFocusChanged (juce::Component* c) override { seen.add (c); }
    } focusLog;
    juce::Desktop::getInstance().addFocusChangeListener (&focusLog);
    click (panel->onePreset);
    juce::Desktop::getInstance().removeFocusChangeListener (&focusLog);
    EXPECT_TRUE (focusLog.seen.contains (&panel->entry->getEditor()))
        << "the choice did not hand its entry the focus";
    EXPECT_EQ (panel->getSelectedChoice(), 1);
    EXPECT_TRUE (panel->onePreset->getToggleState());
    EXPECT_FALSE (panel->everything->getToggleState());
    EXPECT_FALSE (panel->bankA->isEnabled());
    EXPECT_FALSE (panel->selectAllButton->isEnabled());
    EXPECT_TRUE (panel->entry->getEditor().isEnabled());

    click (panel->everything);
    EXPECT_EQ (panel->getSelectedChoice(), 0);
    EXPECT_FALSE (panel->entry->getEditor().isEnabled());

    // Return or Escape in the entry does not choose; a click on the disabled entry does.
    panel->entry->keyCommitFlag = 1;
    panel->entry->sendSynchronousChangeMessage();
    EXPECT_EQ (panel->getSelectedChoice(), 0);
    panel->entry->keyCommitFlag = 0;
    panel->entry->sendSynchronousChangeMessage();
    EXPECT_EQ (panel->getSelectedChoice(), 1);
    EXPECT_TRUE (panel->onePreset->getToggleState());
}

TEST_F (PanelBases, DividersAndStripArePainted)
{
    // The panel is painted without being shown, straight from its own bounds.
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    const auto black = juce::Colours::black;
    // The divider is one black pixel high at y 180. It runs from x 20 to x 529, with nothing at x
    // 19, x 530 or y 181.
    EXPECT_EQ (image.getPixelAt (20, 180), black);
    EXPECT_EQ (image.getPixelAt (529, 180), black);
    EXPECT_NE (image.getPixelAt (19, 180), black);
    EXPECT_NE (image.getPixelAt (530, 180), black);
    EXPECT_NE (image.getPixelAt (20, 181), black);
    // A point at x 275 or beyond draws nothing.
    EXPECT_EQ (image.getPixelAt (300, 190), juce::Colour (dxPanel::backgroundColour));
    // The strip colour is at y 440 and absent at y 429, so the strip begins below y 429.
    EXPECT_EQ (image.getPixelAt (10, 440), juce::Colour (dxBackupPanel::stripColour));
    EXPECT_EQ (image.getPixelAt (10, 429), juce::Colour (dxPanel::backgroundColour));
}
} // namespace
