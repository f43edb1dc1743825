// A send is built from what the unit has said when it goes, through the real window against
// the simulated unit of each family that rebuilds cab IRs for its unit (the Halvex III, RV7,
// RV2 over its serial line, KT4 and Halvex II XL). While the unit has not answered, Begin on
// a cab IR or a cab bank says so and sends nothing (no message for no model, model byte 0xFE,
// reaches it); once it answers the cab goes as that unit takes it, where it was chosen. A
// unit that answers while a bank's dialog is open is told of by the plan that went: a KT4
// partial bank's text counts the presets sent. The line and Begin's box say which of the
// unit's answers is missing (none yet, no version, another model, no status), a plan waits
// only for the answers it reads, and a question the unit leaves without a valid answer is
// asked again at the pace of an unanswered one, never between a send's messages.
#include "SimulatedWindowFixture.h"
#include "devices/support/ItemFixtures.h"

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

/** A cab IR (one, or a bank of two) as the unit's own editor writes it for `model`. */
Bytes cabFile (uint8_t model, bool bank)
{
    FirmwareVersionReply maker;
    maker.modelId = model;
    maker.major = 20;
    Bytes file;
    for (int i = 0; i < (bank ? 2 : 1); ++i)
    {
        juce::MemoryBlock ir;
        EXPECT_TRUE (buildCabMessages (fixture::cabWords ((uint32_t) i + 3), 2, (uint16_t) i, maker, nullptr, ir));
        fixture::append (file, fixture::bytesOf (ir));
    }
    return file;
}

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
    const int irs = u.bank ? 2 : 1;
    load (write ("cab.syx", cabFile (u.model, u.bank)));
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

// ---- What the unit has not said ----

namespace
{
/** What the unit leaves unsaid: its version answered with a result message, its status
    answered with one or left unanswered; `another` stands for a unit of another model than
    the one chosen (the row's family is the unit, its menu item the model chosen). */
enum class Unsaid
{
    version,
    statusByResult,
    statusSilent,
    another
};

enum class FileOf
{
    cabIr,
    cabBank,
    presetBank,
    velmix
};

struct AnswerRow
{
    const char* name;
    const char* family;   // the simulated unit
    const char* menuItem; // the model chosen
    uint8_t model;        // the unit's
    Unsaid unsaid;
    FileOf file;
    bool dialog;          // the confirmation dialog opens (where the file goes is chosen first)
    bool scratchpad;      // ... and the scratchpad is chosen there, else the first user bank
    const char* box;      // how Begin's box begins; "Transfer complete!" for a file that goes
};

std::ostream& operator<< (std::ostream& o, const AnswerRow& r) { return o << r.name; }

struct LineRow
{
    const char* name;
    const char* family;
    const char* menuItem;
    Unsaid unsaid;
    const char* line; // what the connection line says
    bool tick;        // the device line's tick beside it
};

std::ostream& operator<< (std::ostream& o, const LineRow& r) { return o << r.name; }

Bytes fileOf (FileOf kind, uint8_t model)
{
    switch (kind)
    {
        case FileOf::cabIr: return cabFile (model, false);
        case FileOf::cabBank: return cabFile (model, true);
        case FileOf::presetBank:
            return fixture::repeat ([model] (int i) { return fixture::presetMessages (model, fixture::pattern (16, (uint32_t) i + 1), 0, i, 1024); },
                                    128);
        case FileOf::velmix:
        default: return fixture::joinMessages (fixture::imageMessages (model, 0x5D), 0, 42);
    }
}

/** A message of the file's own kind (what Begin would send of it). */
bool isFileMessage (FileOf kind, const Bytes& b)
{
    if (b.size() <= 5)
        return false;
    switch (kind)
    {
        case FileOf::cabIr:
        case FileOf::cabBank: return isCabMessage (b);
        case FileOf::presetBank: return b[5] >= 0x77 && b[5] <= 0x79;
        case FileOf::velmix:
        default: return b[5] >= 0x5D && b[5] <= 0x5F;
    }
}
} // namespace

class UnitAnswers : public UnansweredSends
{
protected:
    /** The window on the family's unit, which leaves `unsaid` unsaid, with `menuItem`
        chosen from the device menu on the send tab; once the unit has had its chance to
        say it (a second question of the kind it leaves without a valid answer, or the
        version answered for another model). */
    DexlinDialog& openLeaving (const char* family, const char* menuItem, Unsaid unsaid)
    {
        auto& d = open (family, false, [this, unsaid] {
            using sim::Fault;
            if (unsaid == Unsaid::version)
                setup->store().setFault (0x08, { Fault::Kind::errorCode, 1 });
            else if (unsaid == Unsaid::statusByResult)
                setup->store().setFault (0x47, { Fault::Kind::errorCode, 1 });
            else if (unsaid == Unsaid::statusSilent)
                setup->store().setFault (0x47, { Fault::Kind::silence });
        });
        d.showTab (DexlinDialog::Tab::send);
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", menuItem);
        const auto asked = [this] (uint8_t f, size_t n) { return receivedOf (f) >= n; };
        switch (unsaid)
        {
            case Unsaid::version: EXPECT_TRUE (pumpUntil ([&] { return asked (0x08, 2); }, 15000)); break;
            case Unsaid::another: EXPECT_TRUE (pumpUntil ([&] { return asked (0x08, 1) && asked (0x47, 1); }, 15000)); break;
            case Unsaid::statusByResult:
            case Unsaid::statusSilent: EXPECT_TRUE (pumpUntil ([&] { return d.isConnected() && asked (0x47, 2); }, 15000)); break;
        }
        // (A status question left unanswered is in the queue until it is asked again.)
        if (unsaid != Unsaid::statusSilent)
            pumpUntil ([&] { return d.getQueuedCount() == 0; }, 5000);
        return d;
    }
};

class BeginsBox : public UnitAnswers, public ::testing::WithParamInterface<AnswerRow>
{
};

const AnswerRow answerRows[] = {
    // A plan that reads only the version goes without the status: a KT4's user cab places
    // are counted without it, and a Halvex III on firmware 22 takes only the high-resolution
    // form, placed without it.
    { "KT4StatusAnsweredByAResultCodeCabIrGoes", "kt4", "KT4", 0x08, Unsaid::statusByResult, FileOf::cabIr, true, false,
      "Transfer complete!\nThe cab IR has been sent to the KT4." },
    { "KT4StatusUnansweredCabBankGoes", "kt4", "KT4", 0x08, Unsaid::statusSilent, FileOf::cabBank, true, false,
      "Transfer complete!\nThe cab bank has been sent to the KT4." },
    { "HalvexIIIStatusAnsweredByAResultCodeCabIrGoes", "halvex3", "Halvex III", 0x10, Unsaid::statusByResult, FileOf::cabIr, true, false,
      "Transfer complete!\nThe cab IR has been sent to the Halvex III." },
    // A plan that reads the status waits for it, and says so: a Halvex II XL from firmware 20
    // on counts its user cabs by it, a Halvex III's banks follow from its size, an RV7 numbers
    // its scratchpad after the places it counts.
    { "HalvexIIXLStatusAnsweredByAResultCodeCabIrWaits", "halvex2xl", "Halvex II XL", 0x06, Unsaid::statusByResult,
      FileOf::cabIr, false, false,
      "The Halvex II XL has given its firmware version but not its status: Dexlin cannot tell how to write a cab IR for it, "
      "and nothing was sent.\n" },
    { "HalvexIIIStatusUnansweredPresetBankWaits", "halvex3", "Halvex III", 0x10, Unsaid::statusSilent, FileOf::presetBank, false, false,
      "The Halvex III has given its firmware version but not its status: Dexlin cannot tell which banks it has, and nothing "
      "was sent.\n" },
    { "RV7StatusAnsweredByAResultCodeScratchpadCabIrWaits", "rv7", "RV7", 0x12, Unsaid::statusByResult, FileOf::cabIr, true, true,
      "The RV7 has given its firmware version but not its status: Dexlin cannot tell how to write a cab IR to its scratchpad, "
      "and nothing was sent.\n" },
    // A unit of another model than the one chosen is named, and the user told to choose it.
    { "AHalvexIIXLPlusChosenAsAnXLIsNamed", "halvex2xlplus", "Halvex II XL", 0x06, Unsaid::another, FileOf::cabIr, false, false,
      "The device connected answers as the Halvex II XL+, not as the Halvex II XL chosen: nothing was sent.\nChoose "
      "Halvex II XL+ in the device menu" },
    // A version answered with a result message is no version, and the box says so.
    { "HalvexIIIVersionAnsweredByAResultCodeVelmixWaits", "halvex3", "Halvex III", 0x10, Unsaid::version, FileOf::velmix, false, false,
      "The Halvex III answers, but gives no firmware version: Dexlin cannot tell whether it takes Velmix(tm) files, and "
      "nothing was sent.\n" },
};

// Begin on a file whose plan reads the unit's answers, with one of them missing: a plan that
// reads only what the unit has said goes; any other says which answer is missing and sends
// nothing of the file (on the tree before, every row said "has not answered yet ... Once the
// ... shows that it is connected, click Begin again", the line showing "Connected" where the
// version had come).
TEST_P (BeginsBox, SaysWhichAnswerIsMissingAndAPlanWaitsOnlyForWhatItReads)
{
   #if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    const auto& r = GetParam();
    auto& d = openLeaving (r.family, r.menuItem, r.unsaid);
    load (write ("file.syx", fileOf (r.file, r.model)));
    setup->core.clearReceived();

    bool dialogShown = false;
    const auto boxes = begin (
        [this, &r] (juce::Component& m) {
            auto* scratchpad = ModalDriver::findChild (m, "checkScratchpad");
            auto* send = ModalDriver::findChild (m, "btnSend");
            if (! r.scratchpad || scratchpad == nullptr || send == nullptr)
                return sendFrom (m);
            clickComponent (*scratchpad);
            clickComponent (*send);
        },
        dialogShown);
    ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
    EXPECT_TRUE (boxes[0].text.startsWith (r.box)) << boxes[0].text;
    EXPECT_FALSE (d.isBusy());

    size_t sent = 0;
    for (const auto& m : setup->core.getReceived())
        if (isFileMessage (r.file, m.bytes))
        {
            ++sent;
            EXPECT_EQ (m.bytes[4], r.model) << "every message is for the unit's model";
        }
    EXPECT_EQ (receivedWithStatusBytes(), 0u);
    EXPECT_EQ (dialogShown, r.dialog) << (r.dialog ? "no dialog asked where the file goes"
                                                   : "a dialog asked where the file goes while an answer it reads was missing");
    if (juce::String (r.box).startsWith ("Transfer complete!"))
        EXPECT_GT (sent, 0u);
    else
        EXPECT_EQ (sent, 0u) << "the unit received part of the file";
}

INSTANTIATE_TEST_SUITE_P (EachMissingAnswer, BeginsBox, ::testing::ValuesIn (answerRows),
                          [] (const ::testing::TestParamInfo<AnswerRow>& info) { return std::string (info.param.name); });

class ConnectionLine : public UnitAnswers, public ::testing::WithParamInterface<LineRow>
{
};

const LineRow lineRows[] = {
    { "AVersionAnsweredByAResultCode", "halvex3", "Halvex III", Unsaid::version, "Device gives no firmware version", false },
    { "AnotherModelThanTheOneChosen", "halvex2xlplus", "Halvex II XL", Unsaid::another,
      "Halvex II XL+ connected:\nchoose it in the device menu", false },
    { "AStatusAnsweredByAResultCode", "kt4", "KT4", Unsaid::statusByResult, "Connected (FW: 9.02), no status", true },
    { "AStatusUnanswered", "halvex2xl", "Halvex II XL", Unsaid::statusSilent, "Connected (FW: Nimbo 1.02), no status", true },
};

// The line beside the device says which answer is missing, in the warning colour, and the
// device's tick stands only beside "Connected" (on the tree before, a version answered with a
// result message or for another model left the line empty beside three green ticks, and a
// missing status left "Connected" alone). The line is read whole: nothing of it is cut off.
TEST_P (ConnectionLine, SaysWhichAnswerIsMissing)
{
   #if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    const auto& r = GetParam();
    auto& d = openLeaving (r.family, r.menuItem, r.unsaid);
    auto* line = widget<juce::Label> ("labelConnected");
    ASSERT_NE (line, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return line->isVisible() && line->getText() == r.line; }, 8000))
        << "the line says \"" << line->getText() << "\"" << (line->isVisible() ? "" : " (hidden)");
    EXPECT_NE (line->findColour (juce::Label::textColourId), juce::Colour (0xff00674c)) << "said in the colour of good news";
    auto* tick = d.findWidget ("checkConnected");
    ASSERT_NE (tick, nullptr);
    EXPECT_EQ (tick->isVisible(), r.tick);

    // Every line of the text fits the label, and the label the window.
    const auto font = line->getFont();
    const auto lines = juce::jmax (1, (int) ((float) line->getHeight() / font.getHeight()));
    juce::GlyphArrangement laid;
    laid.addJustifiedText (font, line->getText(), 0.0f, 0.0f, (float) (line->getWidth() - line->getBorderSize().getLeftAndRight()),
                           juce::Justification::left);
    int rows = 0;
    float lastY = -1.0f;
    for (int i = 0; i < laid.getNumGlyphs(); ++i)
        if (const auto y = laid.getGlyph (i).getBaselineY(); y != lastY)
            ++rows, lastY = y;
    EXPECT_LE (rows, lines) << "the text needs " << rows << " lines, the label holds " << lines;
    // (The firmware offer below the line reaches the panel's edge.)
    EXPECT_LE (line->getRight(), d.findWidget ("btnFirmwareAvailable")->getRight());
    snapshot ((juce::String ("unit-answers-line-") + r.name).toRawUTF8());
}

INSTANTIATE_TEST_SUITE_P (EachMissingAnswer, ConnectionLine, ::testing::ValuesIn (lineRows),
                          [] (const ::testing::TestParamInfo<LineRow>& info) { return std::string (info.param.name); });

// A unit that answers its status question with a result message is asked it again at the
// pace of a question left unanswered, and never between the messages of a send (on the tree
// before, some 50 times in 5 s, one at each tick, and between the messages of a preset).
TEST_F (UnitAnswers, AStatusAnsweredByAResultCodeIsAskedAtThePaceOfAnUnansweredOneAndNeverInASend)
{
   #if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    openLeaving ("kt4", "KT4", Unsaid::statusByResult);
    setup->core.clearReceived();
    pumpFor (5000);
    EXPECT_LE (receivedOf (0x47), 3u) << "the status question, in 5 s";

    // A preset answered message by message, slowly enough for many ticks to pass.
    load (write ("preset.syx", fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, 9), 0, 0, 64)));
    setup->core.setReplyDelayMs (10);
    setup->core.clearReceived();
    bool dialogShown = false;
    const auto boxes = begin ([] (juce::Component& m) { m.exitModalState (0); }, dialogShown);
    ASSERT_EQ (boxes.size(), 1u) << textsOf (boxes);
    EXPECT_TRUE (boxes[0].text.startsWith ("Transfer complete!")) << boxes[0].text;
    const auto received = setup->core.getReceived();
    const auto isPreset = [] (const sim::ReceivedFrame& f) { return f.bytes.size() > 5 && f.bytes[5] >= 0x77 && f.bytes[5] <= 0x79; };
    const auto first = std::find_if (received.begin(), received.end(), isPreset);
    const auto last = std::find_if (received.rbegin(), received.rend(), isPreset).base();
    ASSERT_TRUE (first < last);
    EXPECT_GT (last - first, 60) << "the preset's messages";
    EXPECT_EQ (std::count_if (first, last, [] (const sim::ReceivedFrame& f) { return f.bytes.size() > 5 && f.bytes[5] == 0x47; }), 0)
        << "status questions between the messages of the send";
}
} // namespace dexlin::test
