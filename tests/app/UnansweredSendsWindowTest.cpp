// A send is built from what the unit has said when it goes, through the real window against
// the simulated unit of each family that rebuilds cab IRs for its unit (the Halvex III, RV7,
// RV2 over its serial line, KT4 and Halvex II XL). While the unit has not answered, Begin on
// a cab IR or a cab bank says so and sends nothing (no message for no model, model byte 0xFE,
// reaches it); once it answers the cab goes as that unit takes it, where it was chosen. A
// unit that answers while a bank's dialog is open is told of by the plan that went: a KT4
// partial bank's text counts the presets sent.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <comm/syx/CabIrFiles.h>

#include <algorithm>
#include <functional>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace dexlin::test
{
namespace
{
using fixture::Bytes;

struct CabUnit
{
    const char* family;   // the simulator's name
    const char* menuItem; // the device menu's item, and the name the texts give
    uint8_t model;
    bool bank;            // a cab bank of two IRs, else one cab IR
};

std::ostream& operator<< (std::ostream& o, const CabUnit& u) { return o << u.family << (u.bank ? " cab bank" : " cab IR"); }

bool isCabMessage (const Bytes& b) { return b.size() > 5 && ((b[5] >= 0x5A && b[5] <= 0x5C) || (b[5] >= 0x7A && b[5] <= 0x7C)); }

/** A status byte inside a SysEx message, between its F0 and its first F7. */
bool holdsStatusByte (const Bytes& b)
{
    if (b.empty() || b[0] != 0xF0)
        return false;
    for (size_t i = 1; i < b.size() && b[i] != 0xF7; ++i)
        if (b[i] >= 0x80)
            return true;
    return false;
}

/** Once `ready` holds, `act` runs, once, from a timer: inside a dialog's modal loop too. */
class WhenReady : private juce::Timer
{
public:
    void start (std::function<bool()> isReady, std::function<void()> toDo)
    {
        ready = std::move (isReady);
        act = std::move (toDo);
        startTimer (50);
    }

private:
    void timerCallback() override
    {
        if (! ready())
            return;
        stopTimer();
        act();
    }
    std::function<bool()> ready;
    std::function<void()> act;
};

class UnansweredSends : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    /** The window on the family's unit, which answers nothing; the family chosen as a user
        chooses it (a serial family's ports by hand), on the send tab. */
    DexlinDialog& openSilent (const char* family, const char* menuItem)
    {
        auto& d = open (family, false, [this] { setup->store().setSink (true); });
        d.showTab (DexlinDialog::Tab::send);
        if (! setup->isSerial())
            EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", menuItem);
        if (setup->isSerial())
        {
            EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
            choose ("btnInput", setup->inputPortText);
            choose ("btnOutput", setup->outputPortText);
        }
        auto* line = widget<juce::Label> ("labelConnected");
        EXPECT_TRUE (pumpUntil ([&] { return line->isVisible() && line->getText() == "Device not answering"; }, 15000));
        return d;
    }

    juce::File write (const juce::String& name, const Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    /** Loads the file on the send tab; no box may say anything of it. */
    void load (const juce::File& file)
    {
        ModalDriver driver;
        dialog().filesDropped ({ file.getFullPathName() }, 5, 5);
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
        EXPECT_TRUE (driver.getAlerts().empty()) << textsOf (driver.getAlerts());
        EXPECT_TRUE (pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, 3000)) << "the file is kept";
    }

    /** Clicks Begin; every box is recorded and closed, and a confirmation dialog gets
        `inDialog` (which must end it). The boxes, once the send has ended. */
    std::vector<AlertBox> begin (const std::function<void (juce::Component&)>& inDialog, bool& dialogShown)
    {
        ModalDriver driver;
        for (int i = 0; i < 4; ++i)
            driver.then ([&] (juce::Component& modal) {
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (&modal))
                {
                    for (auto* child : alert->getChildren())
                        if (auto* b = dynamic_cast<juce::Button*> (child))
                        {
                            b->triggerClick();
                            return;
                        }
                    alert->exitModalState (0);
                    return;
                }
                dialogShown = true;
                inDialog (modal);
            });
        click ("btnBegin");
        pumpUntil ([&] { return ! dialog().isBusy() && juce::Component::getCurrentlyModalComponent() == nullptr; }, 60000);
        // A box shown as the send ends comes a tick later.
        pumpUntil ([&] { return ! driver.getAlerts().empty(); }, 3000);
        pumpUntil ([&] { return ! dialog().isBusy() && juce::Component::getCurrentlyModalComponent() == nullptr; }, 60000);
        return driver.getAlerts();
    }

    /** Send in a confirmation dialog, the first bank chosen where the dialog lists banks. */
    void sendFrom (juce::Component& modal)
    {
        if (ModalDriver::findChild (modal, "btnBank") != nullptr)
            if (auto* device = dialog().getSelectedDevice())
                device->chooseBankEntry (1);
        if (auto* send = ModalDriver::findChild (modal, "btnSend"))
            clickComponent (*send);
        else
            modal.exitModalState (0);
    }

    std::vector<Bytes> receivedCabMessages()
    {
        std::vector<Bytes> cab;
        for (const auto& r : setup->core.getReceived())
            if (isCabMessage (r.bytes))
                cab.push_back (r.bytes);
        return cab;
    }

    size_t receivedWithStatusBytes()
    {
        size_t n = 0;
        for (const auto& r : setup->core.getReceived())
            n += holdsStatusByte (r.bytes) ? 1 : 0;
        return n;
    }
};

class CabSends : public UnansweredSends, public ::testing::WithParamInterface<CabUnit>
{
};

const CabUnit cabUnits[] = {
    { "halvex3", "Halvex III", 0x10, false }, { "halvex3", "Halvex III", 0x10, true },
    { "rv7", "RV7", 0x12, false },            { "rv7", "RV7", 0x12, true },
    { "rv2", "RV2", 0x11, false },            { "rv2", "RV2", 0x11, true },
    { "kt4", "KT4", 0x08, false },            { "kt4", "KT4", 0x08, true },
    { "halvex2xl", "Halvex II XL", 0x06, false }, { "halvex2xl", "Halvex II XL", 0x06, true },
};
} // namespace

// Silent, the unit is sent nothing: Begin's box says that it has not answered (on the tree
// before, the cab dialog opened and the IR went for model 0xFE, cab 0; woken in that dialog,
// the unit received nothing and the box said "Transfer complete!"). Once it has answered, the
// cab goes as that unit takes it: every message for its model, the Halvex III on firmware 22
// the high-resolution form, each IR of a bank to its own place.
TEST_P (CabSends, WaitForTheUnitsAnswerAndGoAsTheUnitTakesThem)
{
   #if defined(__SANITIZE_ADDRESS__)
    // Questions left unanswered while the unit is silent may still be pending at the end.
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    const auto& u = GetParam();
    auto& d = openSilent (u.family, u.menuItem);

    // The file's IRs as the unit's own editor writes them (standard form).
    FirmwareVersionReply maker;
    maker.modelId = u.model;
    maker.major = 20;
    const int irs = u.bank ? 2 : 1;
    Bytes file;
    for (int i = 0; i < irs; ++i)
    {
        juce::MemoryBlock ir;
        ASSERT_TRUE (buildCabMessages (fixture::cabWords ((uint32_t) i + 3), 2, (uint16_t) i, maker, nullptr, ir));
        fixture::append (file, fixture::bytesOf (ir));
    }
    load (write ("cab.syx", file));
    ASSERT_EQ (d.getLoadedKind(), u.bank ? FileKind::CabBank : FileKind::Cab);

    const juce::String notAnswered = juce::String ("The ") + u.menuItem + " has not answered yet: Dexlin cannot tell how to write "
                                     + (u.bank ? "cab IRs" : "a cab IR") + " for it, and nothing was sent.";
    const juce::String complete = juce::String ("Transfer complete!\nThe ") + (u.bank ? "cab bank" : "cab IR")
                                  + " has been sent to the " + u.menuItem + ".";

    // 1. Begin while the unit is silent (Send, should a dialog open).
    {
        bool dialogShown = false;
        const auto boxes = begin ([this] (juce::Component& m) { sendFrom (m); }, dialogShown);
        EXPECT_FALSE (dialogShown) << "a dialog asked where the cab goes before the unit had said what it is";
        ASSERT_FALSE (boxes.empty());
        EXPECT_TRUE (boxes[0].text.startsWith (notAnswered)) << textsOf (boxes);
    }
    EXPECT_EQ (receivedWithStatusBytes(), 0u) << "a message with a status byte inside reached the unit";
    EXPECT_TRUE (receivedCabMessages().empty());

    // 2. Begin again, the unit waking while a dialog is open (on the tree before; now the
    //    box again, and the unit woken after it).
    WhenReady whenConnected;
    setup->core.clearReceived();
    {
        bool dialogShown = false;
        const auto boxes = begin (
            [&] (juce::Component& modal) {
                setup->store().setSink (false);
                whenConnected.start ([this] { return connectionSettled(); }, [this, &modal] { sendFrom (modal); });
            },
            dialogShown);
        EXPECT_FALSE (dialogShown);
        const auto cab = receivedCabMessages();
        const auto forTheUnit = std::count_if (cab.begin(), cab.end(), [&] (const Bytes& m) { return m[4] == u.model; });
        for (const auto& b : boxes)
            EXPECT_FALSE (b.text.startsWith ("Transfer complete!") && forTheUnit == 0)
                << "the box says complete, and the unit received none of the cab: " << b.text;
    }
    EXPECT_EQ (receivedWithStatusBytes(), 0u);

    // 3. Once the unit has answered, the cab goes as it takes it.
    setup->store().setSink (false);
    ASSERT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 15000));
    setup->core.clearReceived();
    {
        bool dialogShown = false;
        const auto boxes = begin ([this] (juce::Component& m) { sendFrom (m); }, dialogShown);
        EXPECT_TRUE (dialogShown);
        ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
        EXPECT_EQ (boxes[0].text, complete);
    }
    EXPECT_EQ (receivedWithStatusBytes(), 0u);
    const auto cab = receivedCabMessages();
    ASSERT_FALSE (cab.empty());
    std::vector<Bytes> headers;
    for (const auto& m : cab)
    {
        EXPECT_EQ (m[4], u.model) << "every message is for the unit's model";
        if (m[5] == 0x5A || m[5] == 0x7A)
            headers.push_back (m);
    }
    ASSERT_EQ ((int) headers.size(), irs);
    for (int i = 0; i < irs; ++i)
    {
        SCOPED_TRACE (i);
        const auto& h = headers[(size_t) i];
        if (u.model == 0x10)
        {
            // Firmware 22 takes the high-resolution form only: USER 1 is bank 2, its slots from 0.
            EXPECT_EQ (h[5], 0x5A);
            EXPECT_EQ (h[6], 2);
            EXPECT_EQ (h[7], i);
        }
        else
            EXPECT_EQ (h[5], 0x7A);
    }
    // Each IR of a bank has its own place.
    if (irs == 2)
        EXPECT_FALSE (std::equal (headers[0].begin() + 6, headers[0].begin() + 9, headers[1].begin() + 6));
}

INSTANTIATE_TEST_SUITE_P (EachFamilyThatRebuildsCabs, CabSends, ::testing::ValuesIn (cabUnits));

// A KT4 partial bank (five presets of a bank) takes nothing of what the unit says: it goes
// when the unit wakes while its bank dialog is open, and the box at its end counts the
// presets sent (on the tree before, the file judged again once the unit answered reset the
// count, and the box said "The bank has been sent to the KT4.").
TEST_F (UnansweredSends, AKT4PartialBankWokenInItsDialogIsToldByThePresetsSent)
{
   #if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    auto& d = openSilent ("kt4", "KT4");
    const auto partial = fixture::repeat (
        [] (int i) { return fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, (uint32_t) i + 7), 2, i, 64); }, 5);
    load (write ("partial.syx", partial));
    ASSERT_EQ (d.getLoadedKind(), FileKind::PresetBank);

    WhenReady whenConnected;
    bool dialogShown = false;
    const auto boxes = begin (
        [&] (juce::Component& modal) {
            setup->store().setSink (false);
            whenConnected.start ([this] { return connectionSettled(); }, [this, &modal] { sendFrom (modal); });
        },
        dialogShown);
    EXPECT_TRUE (dialogShown);
    ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
    EXPECT_EQ (boxes[0].text, "Transfer complete!\n5 presets have been sent to the KT4.");
    EXPECT_EQ (receivedOf (0x77), 5u);
}
} // namespace dexlin::test
