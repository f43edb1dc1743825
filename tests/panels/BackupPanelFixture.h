#pragma once
// A backup dialog from the built-in skin over the main dialog in a real window, with real
// mouse clicks through the window's peer.
#include <app/DexlinApplication.h>

#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/AppTestSupport.h"
#include "comm/protocol/FirmwareReplies.h"

namespace dexlin::test
{
/** Handles all that the message queue holds now (a click a button posted to itself, a
    change message): a marker posted after it comes out last. A wait for what was posted,
    not for a while that a loaded machine may spend elsewhere. */
inline void handlePosted()
{
    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    EXPECT_TRUE (pumpUntil ([&] { return handled->load(); }, 10000));
}

/** A status reply with only what the dialogs read. */
inline StatusQueryReply statusWith (uint16_t presetCount, uint16_t userCabCount = 0)
{
    StatusQueryReply s;
    s.presetCount = presetCount;
    s.userCabCount = userCabCount;
    return s;
}

/** Hands the device `body` as the one reply to `query`, framed as a device sends it:
    with its checksum and end byte. */
template <typename Device>
void answerQuery (Device& device, const juce::MidiMessage& query, std::vector<uint8_t> body)
{
    uint8_t x = 0;
    for (auto b : body)
        x ^= b;
    body.push_back (x & 0x7F);
    body.push_back (0xF7);
    SysExRequest request (query);
    request.addReply (juce::MidiMessage (body.data(), (int) body.size()));
    device.handleReply (&request);
}

/** The options type a dialog hands to its device through getOptions. */
template <typename Dialog, typename Options>
Options optionsTypeOf (void (Dialog::*) (Options&));

/** A backup dialog of type Panel over the main dialog of a real window. The panel is made
    from the built-in skin when SetUp runs, unless makePanel() is overridden to leave it to
    the test (dialogs that come in variants, or that need more than the skin). */
template <typename Panel>
class BackupPanelWindow : public ::testing::Test
{
protected:
    TestHome home;
    std::unique_ptr<SkinManager> skin = std::make_unique<SkinManager>();
    std::unique_ptr<SkinManager> shipped = shippedSkin();
    std::unique_ptr<DexlinLookAndFeel> lookAndFeel;
    std::unique_ptr<MainAppWindow> window;
    std::unique_ptr<Panel> panel;

    void SetUp() override
    {
        ASSERT_NE (shipped, nullptr);
        useTestLookAndFeel();
        openWindow();
        if (! HasFatalFailure())
            panel = makePanel();
    }

    virtual std::unique_ptr<Panel> makePanel()
    {
        if constexpr (std::is_constructible_v<Panel, SkinManager&>)
            return std::make_unique<Panel> (*shipped);
        else
            return nullptr;
    }

    void useTestLookAndFeel()
    {
        loadTestSkin (*skin);
        lookAndFeel = std::make_unique<DexlinLookAndFeel> (skin.get());
        lookAndFeel->readAllSkins();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }

    void openWindow()
    {
        window = std::make_unique<MainAppWindow> (nullptr, skin.get());
        ASSERT_TRUE (pumpUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
    }

    void TearDown() override
    {
        if (window != nullptr)
            window->getDialog()->showBackupPanel (nullptr);
        window.reset();
        panel.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
        skin.reset();
    }

    /** A toggle of the panel by its skin name. */
    juce::ToggleButton* toggle (const char* name) { return panel->getToggle (name); }

    /** The options the panel hands to the device as it stands. */
    auto options()
    {
        decltype (optionsTypeOf (&Panel::getOptions)) o;
        panel->getOptions (o);
        return o;
    }

    /** A device's own dialog, made through the factory the application hands it. */
    template <typename Dialog, typename Device, typename Factory>
    Dialog* dialogMadeBy (Device& device, Factory factory)
    {
        device.setBackupDialogFactory (factory);
        device.createDialogs (*shipped);
        return dynamic_cast<Dialog*> (device.getBackupPanel());
    }

    void show()
    {
        window->getDialog()->showBackupPanel (panel.get());
        handlePosted();
    }

    /** A real press and release of the left button at the centre of the component. */
    void mouseClick (juce::Component& c)
    {
        auto* peer = window->getPeer();
        const auto at = peer->getComponent().getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 0.0f, 0.0f, now + 20);
        handlePosted();
    }

    /** OK as the user presses it: the refusal expected (empty: none) and the answer. */
    bool pressOkay (const juce::String& refusal)
    {
        ModalDriver driver;
        if (refusal.isNotEmpty())
            driver.alert ("Dexlin", refusal, AlertIcon::warning);
        const auto accepted = panel->handleOkay();
        EXPECT_TRUE (driver.runUntilDone());
        EXPECT_TRUE (driver.getFailures().isEmpty()) << driver.getFailures().joinIntoString ("\n");
        EXPECT_EQ (driver.getAlerts().size(), refusal.isEmpty() ? 0u : 1u);
        for (const auto& a : driver.getAlerts())
            EXPECT_EQ (a.text, refusal);
        return accepted;
    }
};
} // namespace dexlin::test
