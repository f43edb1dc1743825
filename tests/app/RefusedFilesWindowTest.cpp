// Files the connected unit cannot take, through the real window against the simulated
// device. The RV2 (over its serial line) and the RV7 take neither Plenar(tm) IRs nor
// Velmix(tm) files: a file holding one beside a preset, a system dump, foot-controller
// data or a cab is refused at load with one box naming it, and the unit receives nothing;
// each of those kinds alone is still sent whole. A Halvex III Mark I or Mark II takes an
// all-banks file of as many presets as it holds, and refuses one more with both counts; a
// file refused for several reasons names the first.
#include "SimulatedWindowFixture.h"
#include "devices/support/ItemFixtures.h"

#include <comm/syx/CabIrFiles.h>
#include <simulator/HalvexIIIProfile.h>

#include <functional>
#include <utility>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace dexlin::test
{
namespace
{
struct Unit
{
    const char* family;   // the simulator's name
    const char* menuItem; // the device menu's item
    uint8_t model;
};

std::ostream& operator<< (std::ostream& o, const Unit& u) { return o << u.family; }

fixture::Bytes tinyPreset (uint8_t model, int slot)
{
    return fixture::presetMessages (model, fixture::pattern (16, (uint32_t) slot + 1), 0, slot % 128, 1024);
}

/** Messages of the data whose function `counts` takes, as the unit received them. */
size_t messagesReceived (sim::DeviceCore& core, const std::function<bool (uint8_t)>& counts)
{
    size_t n = 0;
    for (const auto& r : core.getReceived())
        n += r.bytes.size() > 5 && counts (r.bytes[5]) ? 1 : 0;
    return n;
}

class RefusedFiles : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    juce::File write (const juce::String& name, const fixture::Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    /** The boxes shown while the file loads on the send tab (each recorded and closed). */
    std::vector<AlertBox> drop (const juce::File& file)
    {
        ModalDriver driver;
        dialog().filesDropped ({ file.getFullPathName() }, 5, 5);
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
        return driver.getAlerts();
    }

    /** The file is refused at load in one box that holds `says` and ends saying that nothing
        goes to `unit` (any end, for an empty `unit`); nothing stays loaded, Begin is off, and
        the unit receives nothing. */
    void expectRefused (const juce::File& file, const juce::String& says, const juce::String& unit)
    {
        const auto before = setup->core.getReceivedCount();
        const auto boxes = drop (file);
        ASSERT_EQ (boxes.size(), 1u) << "one box says why the file is refused";
        EXPECT_EQ (boxes[0].title, "Dexlin");
        EXPECT_TRUE (boxes[0].text.contains (says)) << boxes[0].text;
        EXPECT_TRUE (unit.isEmpty() || boxes[0].text.endsWith ("nothing will be sent to the " + unit + ".")) << boxes[0].text;
        EXPECT_TRUE (dialog().getLoadedData().isEmpty());
        EXPECT_TRUE (pumpUntil ([this] { return ! widget ("btnBegin")->isEnabled(); }, 3000));
        EXPECT_EQ (setup->core.getReceivedCount(), before) << "the unit received part of a refused file";
    }

    /** Drops the file, with no box, and sends it, its dialog (when `confirmed`) answered
        Send; true once the send has ended and `taken` holds. */
    bool dropAndSend (const juce::File& file, bool confirmed, const std::function<bool()>& taken)
    {
        const auto boxes = drop (file);
        EXPECT_TRUE (boxes.empty()) << (boxes.empty() ? juce::String() : boxes[0].text);
        if (! pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, 3000))
            return false;
        ModalDriver driver; // the box that ends the send, recorded and closed
        if (confirmed)
            driver.then ([] (juce::Component& modal) {
                if (auto* send = ModalDriver::findChild (modal, "btnSend"))
                    clickComponent (*send);
            });
        click ("btnBegin");
        const auto ended = pumpUntil ([&] { return ! dialog().isBusy() && taken(); }, 60000);
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
        return ended;
    }
};

class KindsNotTaken : public RefusedFiles, public ::testing::WithParamInterface<Unit>
{
};

const Unit rvUnits[] = { { "rv2", "RV2", 0x11 }, { "rv7", "RV7", 0x12 } };
} // namespace

TEST_P (KindsNotTaken, APlenarIrOrAVelmixFileIsRefusedWhateverIsBesideItAndEachKindAloneIsSentWhole)
{
    const auto& u = GetParam();
    connectForSending (u.family, u.menuItem);
    const auto one = [&] (uint8_t function, uint32_t seed) {
        return fixture::frame (u.model, function, fixture::pattern (24, seed, 128));
    };
    juce::MemoryBlock built;
    ASSERT_TRUE (buildHiResCabMessages (fixture::cabWords (7), u.model, 5, 0, built));
    const auto plenarIr = fixture::bytesOf (built);
    built.reset();
    FirmwareVersionReply firmware;
    firmware.major = 3;
    firmware.modelId = u.model;
    ASSERT_TRUE (buildCabMessages (fixture::cabWords (3), 1, 0, firmware, nullptr, built));
    const auto cab = fixture::bytesOf (built);

    struct Kind
    {
        const char* what;
        fixture::Bytes file;
        std::function<bool (uint8_t)> counts; // the kind's messages as the unit receives them
        bool confirmed;                       // in a dialog first
    };
    const Kind taken[] = {
        { "a preset", tinyPreset (u.model, 3), [] (uint8_t f) { return f >= 0x77 && f <= 0x79; }, false },
        { "a system dump", fixture::systemDump (u.model, 1024, 1), [] (uint8_t f) { return f >= 0x51 && f <= 0x53; }, true },
        { "foot-controller data", fixture::cat ({ one (0x04, 1), one (0x04, 2) }), [] (uint8_t f) { return f == 0x04; }, false },
        { "a cab", cab, [] (uint8_t f) { return f >= 0x7A && f <= 0x7C; }, true },
    };
    const std::pair<const char*, fixture::Bytes> notTaken[] = {
        { "a Plenar(tm) IR", plenarIr },
        { "a Velmix(tm) file", fixture::cat ({ one (0x5D, 1), one (0x5E, 2), one (0x5F, 3) }) },
    };
    const juce::String doesNotTake = ", which the " + juce::String (u.menuItem) + " does not take";

    for (const auto& [item, other] : notTaken)
    {
        SCOPED_TRACE (item);
        expectRefused (write ("alone.syx", other), "contains " + juce::String (item) + doesNotTake, u.menuItem);
        for (const auto& k : taken)
        {
            SCOPED_TRACE (k.what);
            const auto at = fixture::framesIn (k.file).size() + 1;
            expectRefused (write ("beside.syx", fixture::cat ({ k.file, other })),
                           "contains " + juce::String (item) + " (from message " + juce::String ((int) at) + ")" + doesNotTake,
                           u.menuItem);
            expectRefused (write ("before.syx", fixture::cat ({ other, k.file })), "contains " + juce::String (item) + doesNotTake,
                           u.menuItem);
        }
    }

    // Each kind alone goes, every message of it to the unit (foot-controller data after
    // the unanswered message that opens it).
    for (const auto& k : taken)
    {
        SCOPED_TRACE (k.what);
        const auto before = messagesReceived (setup->core, k.counts);
        const auto expected = before + fixture::framesIn (k.file).size() + (k.file[5] == 0x04 ? 1u : 0u);
        EXPECT_TRUE (dropAndSend (write ("alone.syx", k.file), k.confirmed,
                                 [&] { return messagesReceived (setup->core, k.counts) >= expected; }));
        EXPECT_EQ (messagesReceived (setup->core, k.counts), expected);
    }
}

INSTANTIATE_TEST_SUITE_P (Units, KindsNotTaken, ::testing::ValuesIn (rvUnits),
                          [] (const ::testing::TestParamInfo<Unit>& info) { return std::string (info.param.family); });

// Bytes of no message are counted and placed in the box as the sender would cut the file,
// an F0 among them or not; the unit receives nothing.
TEST_F (RefusedFiles, BytesOfNoMessageAreCountedAndPlacedAsTheSenderCutsTheFile)
{
    connectForSending ("rv2", "RV2");
    const auto five = fixture::repeat ([] (int i) { return tinyPreset (0x11, i); }, 5); // 15 messages
    const fixture::Bytes universal { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 };
    const struct
    {
        const char* what;
        fixture::Bytes file;
        juce::String says;
    } rows[] = {
        { "00 01 F0 02 03 after the last message", fixture::cat ({ five, { 0x00, 0x01, 0xF0, 0x02, 0x03 } }),
          "The selected file is damaged: 5 bytes after its last message belong to no message." },
        { "00 F0 01 between messages 10 and 11", fixture::withBytesAfterFrame (five, 9, { 0x00, 0xF0, 0x01 }),
          "The selected file is damaged: 3 bytes between its messages 10 and 11 belong to no message; they would be sent as "
          "part of message 10." },
        { "two universal messages after the last message", fixture::cat ({ five, universal, universal }),
          "The selected file is damaged: 12 bytes after its last message belong to no message." },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectRefused (write ("stray.syx", r.file), r.says, "RV2");
    }
}

namespace
{
class HalvexIIIPresets : public RefusedFiles, public ::testing::WithParamInterface<bool>
{
};
} // namespace

TEST_P (HalvexIIIPresets, AnAllBanksFileGoesOnlyWhenTheUnitHoldsEveryPresetAndARefusalNamesItsFirstReason)
{
    const bool markII = GetParam();
    const int held = markII ? 1024 : 512;
    const juce::String shown = markII ? "Halvex III Mark II" : "Halvex III Mark I";

    auto& d = open ("halvex3");
    d.showTab (DexlinDialog::Tab::send);
    sim::HalvexIIIProfile::Settings settings;
    settings.markII = markII;
    ASSERT_TRUE (setup->useHalvexIII (settings));
    connectThroughMenus ("Halvex III", false);

    const auto presets = [] (int n) { return fixture::repeat ([] (int i) { return tinyPreset (0x10, i); }, n); };
    expectRefused (write ("one-too-many.syx", presets (held + 1)),
                   "The selected file holds " + juce::String (held + 1) + " presets, but the " + shown + " has room for "
                       + juce::String (held),
                   "Halvex III");

    // A file refused for more than one reason names the first: another model, damage,
    // what the unit cannot take, two kinds; both IR kinds keep their own text.
    const auto dump = fixture::systemDump (0x10, 1024, 1);
    juce::MemoryBlock standard, plenar;
    FirmwareVersionReply firmware;
    firmware.major = 22;
    firmware.modelId = 0x10;
    ASSERT_TRUE (buildCabMessages (fixture::cabWords (3), 1, 0, firmware, nullptr, standard));
    ASSERT_TRUE (buildHiResCabMessages (fixture::cabWords (7), 0x10, 5, 0, plenar));
    juce::MemoryBlock rv7Cab;
    firmware.modelId = 0x12;
    ASSERT_TRUE (buildCabMessages (fixture::cabWords (3), 1, 0, firmware, nullptr, rv7Cab));
    const struct
    {
        const char* what;
        fixture::Bytes file;
        juce::String says;
        juce::String unit;
    } rows[] = {
        { "a stray byte before a system dump", fixture::cat ({ { 0x12 }, dump }),
          "The selected file is damaged: 1 byte before its first message belongs to no message.", "Halvex III" },
        { "an RV2 system dump, then a preset", fixture::cat ({ fixture::systemDump (0x11, 1024, 1), tinyPreset (0x11, 0) }),
          "The selected file is for the RV2 and is not valid for the " + shown + ".", {} },
        { "a status byte inside a message", { 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0x51, 0x96, 0xF7 },
          "holds the byte 0x96 before its end, where only values below 0x80 may stand.", "Halvex III" },
        { "both IR kinds and a system dump", fixture::cat ({ fixture::bytesOf (standard), fixture::bytesOf (plenar), dump }),
          "The seleted Cab Bank file contains both standard and Plenar IRs. This file can not be imported.", {} },
        { "more presets than the unit holds, and a system dump", fixture::cat ({ presets (held + 1), dump }),
          "The selected file holds " + juce::String (held + 1) + " presets, but the " + shown, "Halvex III" },
        // The maker's header and no model: the start of a message cut at once, damage.
        { "the maker's header of no message before a system dump", fixture::cat ({ { 0xF0, 0x00, 0x5E, 0x2A }, dump }),
          "The selected file is damaged: its message 1 is cut off (another message begins before it ends).", "Halvex III" },
        // A header cut after its model hides nothing: the RV7's foot-controller data after it
        // makes the file one for another model, which goes before its damage.
        { "an RV7 cab IR, a header cut after its model, then RV7 foot-controller data",
          fixture::cat ({ fixture::bytesOf (rv7Cab), { 0xF0, 0x00, 0x5E, 0x2A, 0x12 }, fixture::frame (0x12, 0x04, { 4, 4, 0, 0 }) }),
          "The selected file is for the RV7 and is not valid for the " + shown + ".", {} },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectRefused (write ("refused.syx", r.file), r.says, r.unit);
    }

    auto& unit = setup->store();
    unit.resetPresetIntake();
    EXPECT_TRUE (dropAndSend (write ("all-banks.syx", presets (held)), true, [&] { return unit.presetIntake().whole >= held; }));
    EXPECT_EQ (unit.presetIntake().whole, held);
    EXPECT_EQ (unit.presetIntake().broken, 0);
}

INSTANTIATE_TEST_SUITE_P (Sizes, HalvexIIIPresets, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "MarkII" : "MarkI"; });

namespace
{
/** The Halvex III as a Mark I on firmware 16, or as the simulator's usual Mark II on 22. */
sim::HalvexIIIProfile::Settings halvexIII (bool markII)
{
    sim::HalvexIIIProfile::Settings settings;
    settings.markII = markII;
    settings.firmware = markII ? sim::HalvexIIIProfile::Firmware::v22 : sim::HalvexIIIProfile::Firmware::v16;
    return settings;
}

bool isVelmixFunction (uint8_t f) { return f >= 0x5D && f <= 0x5F; }
} // namespace

// A Velmix(tm) file is an image the unit programs once its closing message comes: only a
// whole one goes; one without its end, without its start or out of order is refused at load
// with the words of a cut firmware file, and the unit receives none of it.
TEST_F (RefusedFiles, AVelmixFileGoesOnlyWhole)
{
    connectForSending ("halvex3", "Halvex III");
    const auto image = fixture::imageMessages (0x10, 0x5D);
    const std::vector<fixture::Bytes> reversed (image.rbegin(), image.rend());
    const auto velmix = [this] { return messagesReceived (setup->core, isVelmixFunction); };
    const juce::String before = "The selected file is damaged: message 1 comes before the message that begins its Velmix(tm) image";
    const struct
    {
        const char* what;
        fixture::Bytes file;
        juce::String says; // empty: sent whole
    } rows[] = {
        { "whole", fixture::joinMessages (image, 0, image.size()), {} },
        { "without its closing 0x5F", fixture::joinMessages (image, 0, image.size() - 1),
          "The selected file ends before its Velmix(tm) image does: the message that closes the Velmix(tm) image is missing." },
        { "without its starting 0x5D", fixture::joinMessages (image, 1, image.size()), before + ", where" },
        { "out of order", fixture::joinMessages (reversed, 0, reversed.size()), before + " (message 42), where" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto file = write ("velmix.syx", r.file);
        if (r.says.isNotEmpty())
        {
            expectRefused (file, r.says, {});
            continue;
        }
        const auto received = velmix();
        EXPECT_TRUE (dropAndSend (file, false, [&] { return velmix() >= received + image.size(); }));
        EXPECT_EQ (velmix(), received + image.size());
    }
    EXPECT_EQ (velmix(), image.size()) << "the unit received part of a refused file";
}

// A unit that has not answered is named without a Mark: a file for another model is refused
// naming the Halvex III alone; a file whose fit depends on what the unit will say is kept,
// Begin sends none of it until the unit has answered, and once it answers (as a Mark I on
// firmware 16) the file still loaded is judged again and refused: its box, the file
// unloaded, Begin off, nothing sent.
TEST_F (RefusedFiles, AHalvexIIIThatHasNotAnsweredIsNotNamedAndAFileLoadedMeanwhileIsJudgedWhenItAnswers)
{
   #if defined(__SANITIZE_ADDRESS__)
    // Questions left unanswered while the unit is silent may still be pending at the end;
    // the program leaves them to the process's end.
    __lsan::ScopedDisabler leftToTheProcessEnd;
   #endif
    auto& d = open ("halvex3", false, [this] {
        setup->useHalvexIII (halvexIII (false));
        setup->store().setSink (true);
    });
    d.showTab (DexlinDialog::Tab::send);
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnDevice", "Halvex III");
    auto* line = widget<juce::Label> ("labelConnected");
    ASSERT_TRUE (pumpUntil ([&] { return line->isVisible() && line->getText() == "Device not answering"; }, 10000));

    const auto tinyPresets = [] (int n, uint8_t model) {
        return fixture::repeat ([model] (int i) { return tinyPreset (model, i); }, n);
    };
    juce::MemoryBlock plenar;
    ASSERT_TRUE (buildHiResCabMessages (fixture::cabWords (7), 0x10, 5, 0, plenar));
    const juce::String notYet = "The Halvex III has not answered yet: Dexlin cannot tell whether it ";
    const auto sentOfFiles = [this] {
        // Velmix(tm) and Plenar(tm) IR messages, presets: none of the unit's own questions.
        return messagesReceived (setup->core, [] (uint8_t f) { return (f >= 0x5A && f <= 0x5F) || (f >= 0x77 && f <= 0x79); });
    };
    const struct
    {
        const char* what;
        fixture::Bytes file;
        juce::String refused; // at load
        juce::String begin;   // Begin's box
    } rows[] = {
        { "a Velmix(tm) file", fixture::joinMessages (fixture::imageMessages (0x10, 0x5D), 0, 42), {},
          notYet + "takes Velmix(tm) files" },
        { "a Plenar(tm) IR", fixture::bytesOf (plenar), {}, notYet + "takes Plenar(tm) IR files" },
        { "an RV2 preset", tinyPreset (0x11, 0), "The selected file is for the RV2 and is not valid for the Halvex III.", {} },
        { "1,024 presets", tinyPresets (1024, 0x10), {}, notYet + "has room for 1024 presets" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto file = write ("unanswered.syx", r.file);
        if (r.refused.isNotEmpty())
        {
            // The silent unit goes on hearing the connection's own questions meanwhile, so
            // what it received of files is counted by their messages, once, after the rows.
            const auto boxes = drop (file);
            ASSERT_EQ (boxes.size(), 1u) << "one box says why the file is refused";
            EXPECT_TRUE (boxes[0].text.contains (r.refused)) << boxes[0].text;
            EXPECT_TRUE (d.getLoadedData().isEmpty());
            EXPECT_TRUE (pumpUntil ([this] { return ! widget ("btnBegin")->isEnabled(); }, 3000));
            continue;
        }
        const auto boxes = drop (file);
        EXPECT_TRUE (boxes.empty()) << (boxes.empty() ? juce::String() : boxes[0].text);
        EXPECT_TRUE (pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, 3000)) << "the file is kept";
        ModalDriver driver;
        click ("btnBegin");
        EXPECT_TRUE (pumpUntil ([&] { return ! driver.getAlerts().empty(); }, 5000));
        const auto said = driver.getAlerts().empty() ? juce::String() : driver.getAlerts()[0].text;
        EXPECT_EQ (driver.getAlerts().size(), 1u);
        EXPECT_TRUE (said.startsWith (r.begin)) << said;
        EXPECT_FALSE (d.isBusy());
    }
    EXPECT_EQ (sentOfFiles(), 0u);
    EXPECT_EQ (d.getLoadedKind(), FileKind::AllPresetBanks) << "the 1,024 presets stay loaded";

    // The unit answers, as a Mark I: the file is judged again and refused.
    ModalDriver driver;
    setup->store().setSink (false);
    ASSERT_TRUE (pumpUntil ([&] { return d.isConnected() && ! driver.getAlerts().empty(); }, 15000));
    ASSERT_EQ (driver.getAlerts().size(), 1u);
    EXPECT_TRUE (driver.getAlerts()[0].text.startsWith ("The selected file holds 1024 presets, but the Halvex III Mark I has room "
                                                        "for 512"))
        << driver.getAlerts()[0].text;
    EXPECT_TRUE (driver.getAlerts()[0].text.contains ("unanswered.syx")) << "the box names the file it unloads";
    EXPECT_TRUE (d.getLoadedData().isEmpty());
    EXPECT_TRUE (pumpUntil ([this] { return ! widget ("btnBegin")->isEnabled(); }, 3000));
    pumpUntil ([this] { return connectionSettled(); }, 5000);
    EXPECT_EQ (sentOfFiles(), 0u) << "the unit received part of a refused file";
}

// A unit that answers its version question with a result message (0x64 naming 0x08) has
// said no version: it is asked again, shown not connected, and named without a Mark; a
// Velmix(tm) file loaded meanwhile waits for its answer rather than being refused for a unit
// of no model, and Begin says that the answer was no version. Once the unit answers its version (a Mark II on firmware 22) the file is
// judged again and kept.
TEST_F (RefusedFiles, AVersionQuestionAnsweredWithAResultCodeIsNoVersion)
{
    auto& d = open ("halvex3", false, [this] {
        setup->useHalvexIII (halvexIII (true));
        setup->core.setResponder (0x08, [] (sim::DeviceCore& unit, const sim::Frame&) {
            return std::vector<sim::Frame> { unit.resultReply (0x08, 0x01) };
        });
    });
    d.showTab (DexlinDialog::Tab::send);
    ASSERT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
    choose ("btnDevice", "Halvex III");
    const auto versionQuestions = [this] { return messagesReceived (setup->core, [] (uint8_t f) { return f == 0x08; }); };
    ASSERT_TRUE (pumpUntil ([&] { return versionQuestions() >= 3; }, 30000)) << "the question is asked again";
    EXPECT_FALSE (d.isConnected());
    EXPECT_FALSE (widget<juce::Label> ("labelConnected")->getText().startsWith ("Connected"));

    const auto file = write ("velmix.syx", fixture::joinMessages (fixture::imageMessages (0x10, 0x5D), 0, 42));
    const auto boxes = drop (file);
    EXPECT_TRUE (boxes.empty()) << (boxes.empty() ? juce::String() : boxes[0].text);
    ASSERT_TRUE (pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, 3000)) << "the file is kept";
    {
        ModalDriver driver;
        click ("btnBegin");
        EXPECT_TRUE (pumpUntil ([&] { return ! driver.getAlerts().empty(); }, 5000));
        const auto said = driver.getAlerts().empty() ? juce::String() : driver.getAlerts()[0].text;
        EXPECT_TRUE (said.startsWith ("The Halvex III answers, but gives no firmware version: Dexlin cannot tell whether it takes "
                                      "Velmix(tm) files"))
            << said;
        EXPECT_FALSE (d.isBusy());
    }
    EXPECT_EQ (messagesReceived (setup->core, isVelmixFunction), 0u);

    // The unit answers its version now: connected, the file judged again and kept.
    ModalDriver driver;
    setup->core.setResponder (0x08, {});
    ASSERT_TRUE (pumpUntil ([this] { return connectionSettled(); }, 15000));
    pumpFor (300);
    EXPECT_TRUE (driver.getAlerts().empty()) << (driver.getAlerts().empty() ? juce::String() : driver.getAlerts()[0].text);
    EXPECT_EQ (d.getLoadedKind(), FileKind::VelmixFile);
    EXPECT_TRUE (widget ("btnBegin")->isEnabled());
}
} // namespace dexlin::test
