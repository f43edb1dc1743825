// The Halvex III family: file kinds by content and firmware, send plans, cab numbering,
// the display offset and the backup steps, each as a table; joined to the shared suite.
#include "support/DeviceConformance.h"
#include "support/ItemFixtures.h"
#include "support/ScriptedFamily.h"
#include "support/NewerGeneration.h"
#include "comm/protocol/FirmwareReplies.h"

#include <devices/HalvexIIIDevice.h>

#include <comm/protocol/ModelNames.h>
#include <comm/syx/CabIrFiles.h>

namespace dexlin::test
{
using namespace fixture;

namespace
{
constexpr uint8_t H3 = 16;

FirmwareVersionReply firmware (int major, int minor = 0, uint8_t model = H3) { return firmwareReply (model, major, minor); }

StatusQueryReply status (uint16_t presets, uint16_t userCabs = 2048, uint16_t value1 = 0)
{
    StatusQueryReply s;
    s.presetCount = presets;
    s.userCabCount = userCabs;
    s.value1 = value1;
    return s;
}

/** A cab IR file of `words` words built for model 16, standard or high resolution. */
Bytes cabFile (bool plenar, uint32_t seed, uint8_t model = H3)
{
    const auto words = cabWords (seed);
    juce::MemoryBlock out;
    if (plenar)
        buildHiResCabMessages (words, model, 5, 0, out);
    else
        buildCabMessages (words, 1, 0, firmware (16, 0, model), nullptr, out);
    return bytesOf (out);
}

Bytes preset (uint8_t model, int i) { return presetMessages (model, pattern (64, (uint32_t) i + 1), 0, i % 128, 1024); }

/** The device's view of a backup dialog: hands out the options the test sets. */
struct FixedChooser : FixedOptions<HalvexIIIBackupChooser, HalvexIIIBackupOptions>
{
    void setOffset (int o) override { offset = o; ++labelUpdates; }
    void updateBankLabels() override { ++labelUpdates; }
    int offset = 0, labelUpdates = 0;
};

struct Subject : ScriptedFamily<HalvexIIIDevice, FixedChooser>
{
    explicit Subject (int chosenBank = 1) : ScriptedFamily (chosenBank, true) {}

    void connect (int major, uint16_t presets, bool statusKnown = true, int minor = 0)
    {
        device.setStatusReplyKnown (statusKnown);
        device.setDeviceInfo (H3, firmware (major, minor), status (presets));
    }
};
} // namespace

TEST (HalvexIIIDevice, CapabilitiesFollowTheRepliesModelByteAndFirmware)
{
    struct Row
    {
        int major;
        uint8_t model;
        uint16_t presets;
        bool markII, plenarBank, plenar, velmix;
        const char* prefix;
    };
    const Row rows[] = {
        { 16, H3, 512, false, false, false, false, "III-" },
        { 17, H3, 512, false, false, true, false, "III-" },
        { 17, H3, 1024, true, true, true, false, "IIIMk2-" },
        { 21, H3, 1024, true, true, true, false, "IIIMk2-" },
        { 22, H3, 512, false, false, true, true, "III-" },
        { 22 | 0x40, H3, 1024, true, true, true, true, "IIIMk2-" }, // a beta of 22
        { 16 | 0x40, H3, 1024, true, false, false, false, "IIIMk2-" },
        { 30, 0x11, 1024, false, false, false, false, "IIIMk2-" }, // the flags read the reply's model byte
    };
    Subject s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.major) + "/" + juce::String (r.presets));
        s.device.setDeviceInfo (H3, firmware (r.major, 0, r.model), status (r.presets));
        EXPECT_EQ (s.device.isMarkII(), r.markII);
        EXPECT_EQ (s.device.hasPlenarBank(), r.plenarBank);
        EXPECT_EQ (s.device.supportsPlenar(), r.plenar);
        EXPECT_EQ (s.device.supportsVelmix(), r.velmix);
        EXPECT_EQ (s.device.backupPrefix(), r.prefix);
    }
    EXPECT_EQ (s.device.bankNamesMarkI.joinIntoString ("|"),
               "Bank A (Presets 000 - 127)|Bank B (Presets 128 - 255)|Bank C (Presets 256 - 383)|Bank D (Presets 384 - 511)");
    EXPECT_EQ (s.device.bankNamesMarkII[7], "Bank H (Presets 896 - 1023)");
    EXPECT_EQ (s.device.plenarCabBankNames[0], "User Bank PN (1-64)");
}

TEST (HalvexIIIDevice, FileKindsByContentAndFirmware)
{
    const auto f = [] (uint8_t fn, uint8_t model = H3) { return frame (model, fn, { 1, 2, 3 }); };
    const auto cabs = [] (bool plenar, int n, uint8_t model = H3) {
        return repeat ([=] (int i) { return cabFile (plenar, (uint32_t) i, model); }, n);
    };
    const juce::String mk1 = "Halvex III Mark I", mk2 = "Halvex III Mark II";

    struct Row
    {
        const char* what;
        int major;
        uint16_t presets;
        Bytes file;
        FileKind kind;
        juce::String error;
    };
    const std::vector<Row> rows = {
        { "0x46 wins over all", 22, 1024, cat ({ f (0x46), cabs (false, 1) }), FileKind::Unsupported,
          "The selected file is not supported by Dexlin. Please use Halvex-Edit to transfer this file." },
        { "both IR kinds", 22, 1024, cat ({ cabs (false, 1), cabs (true, 1) }), FileKind::Unsupported,
          "The seleted Cab Bank file contains both standard and Plenar IRs. This file can not be imported." },
        { "one IR", 16, 512, cabs (false, 1), FileKind::Cab, {} },
        { "cab of another model is accepted", 16, 512, cabs (false, 1, 0x06), FileKind::Cab, {} },
        { "two IRs", 16, 512, cabs (false, 2), FileKind::CabBank, {} },
        { "1025 IRs", 16, 512, cabs (false, 1025), FileKind::Unsupported,
          "The " + mk1 + " does not support Cab bank files with more than 1024 IRs." },
        { "Plenar IR on 16.x", 16, 1024, cabs (true, 1), FileKind::Unsupported,
          "The " + mk2 + " does not support Plenar(tm) IR files. Please install firmware 17.00 or greater." },
        { "Plenar IR on 17.0", 17, 512, cabs (true, 1), FileKind::Cab, {} },
        { "Plenar bank on a Mark I", 17, 512, cabs (true, 2), FileKind::Unsupported,
          "The " + mk1 + " does not support Plenar(tm) Bank files." },
        { "Plenar bank on a Mark II", 17, 1024, cabs (true, 64), FileKind::CabBank, {} },
        { "65 Plenar IRs", 22, 1024, cabs (true, 65), FileKind::Unsupported,
          "The " + mk2 + " does not support Plenar(tm) IR bank files with more than 64 IRs." },
        { "Velmix on 21.x", 21, 1024, f (0x5D), FileKind::Unsupported,
          "The connected " + mk2 + " version does not support Velmix(tm) files. Please install firmware 22.00 or greater." },
        { "Velmix of another model is refused for the firmware, not the model", 21, 512, f (0x5D, 3), FileKind::Unsupported,
          "The connected " + mk1 + " version does not support Velmix(tm) files. Please install firmware 22.00 or greater." },
        { "Velmix on 22.0", 22, 512, cat ({ f (0x5D), f (0x5E), f (0x5F) }), FileKind::VelmixFile, {} },
        { "a firmware start beside a system dump", 22, 512, cat ({ f (0x7D), systemDump (H3, 0, 0) }), FileKind::Unsupported,
          "The selected file contains firmware together with a System Backup. Firmware is sent from a file of its own: this "
          "file can not be imported, and nothing will be sent to the Halvex III." },
        { "system before foot-controller data", 22, 512, cat ({ systemDump (H3, 0, 0), f (0x04) }), FileKind::Unsupported,
          "The selected file contains a System Backup together with foot-controller data (from message 3). Each kind is sent "
          "from a file of its own: this file can not be imported, and nothing will be sent to the Halvex III." },
        { "firmware", 16, 512, cat ({ f (0x7D), f (0x7E), f (0x7F) }), FileKind::Firmware, {} },
        { "auxiliary firmware", 16, 512, cat ({ f (0x6D), f (0x6F) }), FileKind::AuxFirmware, {} },
        { "foot controller", 16, 512, f (0x04), FileKind::FootControllerData, {} },
        { "one preset", 16, 512, preset (H3, 0), FileKind::Preset, {} },
        { "128 presets", 16, 512, repeat ([] (int i) { return preset (H3, i); }, 128), FileKind::PresetBank, {} },
        { "129 presets", 16, 512, repeat ([] (int i) { return preset (H3, i); }, 129), FileKind::AllPresetBanks, {} },
        { "nothing known", 16, 512, f (0x33), FileKind::None, {} },
        { "system of another model", 22, 1024, f (0x51, 0x03), FileKind::WrongModel,
          "The selected file is for the Halvex II Original/MK II and is not valid for the " + mk2 + "." },
        { "nothing known of another model", 22, 512, f (0x33, 0x11), FileKind::WrongModel,
          "The selected file is for the RV2 and is not valid for the " + mk1 + "." },
    };

    Subject s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        s.connect (r.major, r.presets);
        expectKind (s, r.file, r.kind, r.error);
    }
}

TEST (HalvexIIIDevice, PlansPerKindWithTheirTimeoutsAndFirstMessage)
{
    const auto f = [] (uint8_t fn) { return frame (H3, fn, { 1, 2, 3 }); };
    const PlanRow rows[] = {
        { cat ({ f (0x7D), f (0x7F) }), FileKind::Firmware, 0x7F, 60000, false },
        { cat ({ f (0x6D), f (0x6F) }), FileKind::AuxFirmware, 0x6F, 60000, false },
        { cat ({ f (0x5D), f (0x5F) }), FileKind::VelmixFile, 0x5F, 60000, false },
        { systemDump (H3, 1024, 1), FileKind::SystemBackup, 0, 0, true },
        { cat ({ f (0x04), f (0x05) }), FileKind::FootControllerData, 0, 0, false },
    };
    Subject s;
    s.connect (22, 1024);
    for (const auto& r : rows)
    {
        SCOPED_TRACE ((int) r.kind);
        TransmitPlan plan;
        ASSERT_NO_FATAL_FAILURE (expectPlanOfKind (s, r, plan));
        if (r.kind == FileKind::FootControllerData)
            expectFootControllerFirstMessage (plan, H3);
        else
            EXPECT_FALSE (isRealMessage (plan.firstMessage));
    }
    EXPECT_TRUE (s.dialogs.contains ("System Dialog") || s.dialogs.size() == 1);
}

// The Halvex III answers an image's closing message once it has taken the whole image; a
// file without that end, or with more after it, would leave the unit with part of one.
TEST (HalvexIIIDevice, FirmwareFilesGoOnlyWithTheirClosingMessageLast)
{
    Subject s;
    s.connect (22, 1024);
    expectOnlyImagesWithTheirEndAreSent (s, H3, "Halvex III");
}

// A Velmix(tm) file is an image the unit programs once its closing message comes, as
// firmware is: it goes only whole, its start, its data and its closing message in that
// order; anything else would leave the unit holding part of an image it never programs.
TEST (HalvexIIIDevice, VelmixFilesGoOnlyAsWholeImages)
{
    const auto image = imageMessages (H3, 0x5D); // 0x5D, 40 data messages 0x5E, 0x5F
    const auto whole = joinMessages (image, 0, image.size());
    std::vector<Bytes> reversed (image.rbegin(), image.rend());
    const juce::String nothing = "\n\nOnly whole files can be sent: nothing will be sent to the Halvex III.";
    const juce::String noMessageThere = ", where the Halvex III takes no message." + nothing;
    struct Row
    {
        const char* what;
        Bytes file;
        juce::String text; // empty: sent whole
    };
    const Row rows[] = {
        { "whole", whole, {} },
        { "without its closing 0x5F", joinMessages (image, 0, image.size() - 1),
          "The selected file ends before its Velmix(tm) image does: the message that closes the Velmix(tm) image is missing. "
          "It is a partial file (a download or a copy that was cut off, for example)." + nothing },
        { "without its starting 0x5D", joinMessages (image, 1, image.size()),
          "The selected file is damaged: message 1 comes before the message that begins its Velmix(tm) image" + noMessageThere },
        { "its messages in reverse order", joinMessages (reversed, 0, reversed.size()),
          "The selected file is damaged: message 1 comes before the message that begins its Velmix(tm) image (message 42)"
              + noMessageThere },
        { "a data message after its closing message", cat ({ whole, image[3] }),
          "The selected file is damaged: the message that closes its Velmix(tm) image (message 42) is followed by 1 more "
          "message, which the Halvex III would take after the end of the Velmix(tm) image." + nothing },
    };
    Subject s;
    s.connect (22, 1024);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectKind (s, r.file, r.text.isEmpty() ? FileKind::VelmixFile : FileKind::Unsupported, r.text);
        TransmitPlan plan;
        EXPECT_EQ (s.device.prepareTransmit ("velmix.syx", block (r.file), plan), r.text.isEmpty());
        EXPECT_EQ (bytesOf (plan.data), r.text.isEmpty() ? r.file : Bytes()) << "only a whole file is planned, unchanged";
    }
}

// A file may hold a firmware image and an auxiliary image, in either order: each image
// ends with its own closing message, which the unit answers once it has programmed it, and
// holds nothing but its own data between its start and that message.
TEST (HalvexIIIDevice, CombinedImagesGoOnlyWhenEachEndsWithItsOwnClosingMessage)
{
    Subject s;
    s.connect (22, 1024);
    expectCombinedImagesJudgedByTheirOwnEnds (s, H3, "Halvex III", 60000);
    expectOnlyRunsOfWholeImagesSent (s, H3, "Halvex III");
}

TEST (HalvexIIIDevice, FirmwareBesideASystemDumpOrAVelmixFileIsRefusedNamingBoth)
{
    Subject s;
    s.connect (22, 1024);
    expectFirmwareBesideOtherKindsRefused (s, H3, "Halvex III", true);
}

TEST (HalvexIIIDevice, AFileOfTwoKindsIsRefusedNamingBothAndWhereTheSecondBegins)
{
    Subject s;
    s.connect (22, 1024);
    expectOneKindPerFile (s, H3, "Halvex III", cabFile (false, 1), true);
}

TEST (HalvexIIIDevice, NoMorePresetsThanTheUnitHolds)
{
    Subject s;
    s.connect (22, 512);
    expectNoMorePresetsThanTheUnitHolds (s, H3, "Halvex III Mark I", "Halvex III", 512);
    s.connect (22, 1024);
    expectNoMorePresetsThanTheUnitHolds (s, H3, "Halvex III Mark II", "Halvex III", 1024);
    // Until the unit's status is known its size is not: no Halvex III holds more (a file
    // only a Mark II holds waits for the status, below).
    s.connect (22, 512, false);
    expectKind (s, repeat ([] (int i) { return preset (H3, i); }, 1025), FileKind::Unsupported,
                "The selected file holds 1025 presets, but the Halvex III has room for 1024: this file can not be imported, "
                "and nothing will be sent to the Halvex III.");
}

// Until the unit has answered, nothing names its Mark, its size or its firmware: a file for
// another model is refused naming the Halvex III alone, and a file whose fit depends on what
// the unit will say is kept but not sent (Begin says why) until the answers have come and
// the file is judged again, when a Mark I on firmware 16 refuses it with its own text.
TEST (HalvexIIIDevice, AUnitThatHasNotAnsweredIsNamedWithoutAMarkAndWhatDependsOnItWaitsForItsAnswers)
{
    const auto presets = [] (int n, uint8_t model = H3) { return repeat ([model] (int i) { return preset (model, i); }, n); };
    const juce::String notYet = "The Halvex III has not answered yet: Dexlin cannot tell whether it ";
    const juce::String clickAgain = ", and nothing was sent.\nOnce the Halvex III shows that it is connected, click Begin again.";
    struct Row
    {
        const char* what;
        Bytes file;
        FileKind kept;        // while the unit has not answered
        juce::String refused; // ... or refused with this text
        juce::String waiting; // Begin's box while it has not answered
        juce::String markI;   // the refusal once it answers as a Mark I on firmware 16
    };
    const Row rows[] = {
        { "a Velmix(tm) file", joinMessages (imageMessages (H3, 0x5D), 0, 42), FileKind::VelmixFile, {},
          notYet + "takes Velmix(tm) files" + clickAgain,
          "The connected Halvex III Mark I version does not support Velmix(tm) files. Please install firmware 22.00 or greater." },
        { "a Plenar(tm) IR", cabFile (true, 1), FileKind::Cab, {}, notYet + "takes Plenar(tm) IR files" + clickAgain,
          "The Halvex III Mark I does not support Plenar(tm) IR files. Please install firmware 17.00 or greater." },
        { "an RV2 preset", preset (0x11, 0), FileKind::WrongModel,
          "The selected file is for the RV2 and is not valid for the Halvex III.", {},
          "The selected file is for the RV2 and is not valid for the Halvex III Mark I." },
        { "1,024 presets", presets (1024), FileKind::AllPresetBanks, {}, notYet + "has room for 1024 presets" + clickAgain,
          "The selected file holds 1024 presets, but the Halvex III Mark I has room for 512: this file can not be imported, and "
          "nothing will be sent to the Halvex III." },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject s;
        s.device.setStatusReplyKnown (false);
        s.device.setDeviceInfo (H3, FirmwareVersionReply(), StatusQueryReply());
        EXPECT_EQ (s.device.sizedModelName(), "Halvex III");
        expectKind (s, r.file, r.kept, r.refused);
        if (r.kept != FileKind::WrongModel)
        {
            TransmitPlan plan;
            EXPECT_FALSE (s.device.prepareTransmit ("f.syx", block (r.file), plan));
            EXPECT_EQ (plan.data.getSize(), 0u);
            EXPECT_TRUE (s.dialogs.isEmpty()) << "no dialog before the unit has answered";
            EXPECT_EQ (s.alerts.alerts.size(), 1u);
            EXPECT_EQ (s.alerts.alerts.empty() ? juce::String() : s.alerts.alerts[0].message, r.waiting);
        }

        // Its version alone says nothing of its size: a file of more presets than a Mark I
        // holds still waits for the status.
        s.device.setDeviceInfo (H3, firmware (22), StatusQueryReply());
        if (r.kept == FileKind::AllPresetBanks)
            expectKind (s, r.file, r.kept, {});

        s.connect (16, 512);
        expectKind (s, r.file, r.kept == FileKind::WrongModel ? FileKind::WrongModel : FileKind::Unsupported, r.markI);
    }
}

// A file refused for more than one reason gets the first in this order: another model,
// damage (bytes before the first message as after the last), what the unit cannot take,
// two kinds; a file of both IR kinds gets its own text whatever else it holds.
TEST (HalvexIIIDevice, ARefusalNamesItsFirstReason)
{
    const auto f = [] (uint8_t fn, uint8_t model = H3) { return frame (model, fn, { 1, 2, 3 }); };
    const auto withByteBefore = [] (const Bytes& b) { return cat ({ Bytes { 0x12 }, b }); };
    const auto dump = systemDump (H3, 1024, 1);
    const juce::String nothing = "\n\nOnly whole files can be sent: nothing will be sent to the Halvex III.";
    const juce::String bothIrs = "The seleted Cab Bank file contains both standard and Plenar IRs. This file can not be imported.";
    struct Row
    {
        const char* what;
        int major;
        uint16_t presets;
        Bytes file;
        FileKind kind;
        juce::String text;
    };
    const Row rows[] = {
        { "a stray byte before a system dump", 22, 1024, withByteBefore (dump), FileKind::Unsupported,
          "The selected file is damaged: 1 byte before its first message belongs to no message." + nothing },
        { "a stray byte after a system dump", 22, 1024, cat ({ dump, Bytes { 0x12 } }), FileKind::Unsupported,
          "The selected file is damaged: 1 byte after its last message belongs to no message." + nothing },
        { "a stray byte before an RV2 system dump", 22, 1024, withByteBefore (systemDump (0x11, 1024, 1)), FileKind::WrongModel,
          "The selected file is for the RV2 and is not valid for the Halvex III Mark II." },
        { "an RV2 system dump, then a preset", 22, 1024, cat ({ systemDump (0x11, 1024, 1), preset (0x11, 0) }),
          FileKind::WrongModel, "The selected file is for the RV2 and is not valid for the Halvex III Mark II." },
        { "an RV7 cab IR, a stray byte, then RV7 foot-controller data", 22, 1024,
          cat ({ cabFile (false, 1, 0x12), Bytes { 0x00 }, f (0x04, 0x12) }), FileKind::WrongModel,
          "The selected file is for the RV7 and is not valid for the Halvex III Mark II." },
        { "a status byte inside a message", 22, 1024, Bytes { 0xF0, 0x00, 0x5E, 0x2A, H3, 0x51, 0x96, 0xF7 },
          FileKind::Unsupported,
          "The selected file is damaged: its message 1 holds the byte 0x96 before its end, where only values below 0x80 may "
          "stand." + nothing },
        { "1025 presets with a stray byte after them", 22, 1024,
          cat ({ repeat ([] (int i) { return preset (H3, i); }, 1025), Bytes { 0x12 } }), FileKind::Unsupported,
          "The selected file is damaged: 1 byte after its last message belongs to no message." + nothing },
        { "a Plenar(tm) IR on 16.x, then a preset", 16, 1024, cat ({ cabFile (true, 1), preset (H3, 0) }), FileKind::Unsupported,
          "The Halvex III Mark II does not support Plenar(tm) IR files. Please install firmware 17.00 or greater." },
        { "a system dump, then a Velmix file on 21.x", 21, 512, cat ({ dump, f (0x5D) }), FileKind::Unsupported,
          "The connected Halvex III Mark I version does not support Velmix(tm) files. Please install firmware 22.00 or greater." },
        { "513 presets on a Mark I, then a system dump", 22, 512,
          cat ({ repeat ([] (int i) { return preset (H3, i); }, 513), dump }), FileKind::Unsupported,
          "The selected file holds 513 presets, but the Halvex III Mark I has room for 512: this file can not be imported, and "
          "nothing will be sent to the Halvex III." },
        { "both IR kinds, then a preset", 22, 1024, cat ({ cabFile (false, 1), cabFile (true, 2), preset (H3, 0) }),
          FileKind::Unsupported, bothIrs },
        { "a system dump, then both IR kinds", 22, 1024, cat ({ dump, cabFile (false, 1), cabFile (true, 2) }),
          FileKind::Unsupported, bothIrs },
        { "an RV2 preset, then both IR kinds", 22, 1024, cat ({ preset (0x11, 0), cabFile (false, 1, 0x11), cabFile (true, 2, 0x11) }),
          FileKind::Unsupported, bothIrs },
    };
    Subject s;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        s.connect (r.major, r.presets);
        expectKind (s, r.file, r.kind, r.text);
    }
}

TEST (HalvexIIIDevice, PresetGoesToTheEditBufferWithoutADialog)
{
    Subject s;
    s.connect (16, 512);
    TransmitPlan plan;
    expectPresetToTheEditBuffer (s, H3, plan);
}

TEST (HalvexIIIDevice, APresetHeaderTooShortToRedirectSendsNothing)
{
    // Sent as it stands, the cut header would land in a stored preset instead of the
    // edit buffer.
    Subject s;
    s.connect (22, 1024);
    const auto cut = cat ({ Bytes { 0xF0, 0x00, 0x5E, 0x2A, H3, 0x77, 0x01, 0x05, 0xF7 }, presetData (H3, { 1, 2, 3 }),
                            presetFooter (H3, 0) });
    // The file check refuses it at load.
    juce::String error;
    ASSERT_EQ (s.identify (cut, &error), (int) FileKind::Unsupported);
    EXPECT_TRUE (error.startsWith ("The selected file is damaged: ")) << error;
    TransmitPlan plan;
    EXPECT_FALSE (s.device.prepareTransmit ("cut.syx", block (cut), plan));
}

TEST (HalvexIIIDevice, BanksAreRenumberedFromTheChosenBank)
{
    // Bank C is the third entry of the menu; all banks start at preset 0.
    Subject s (3);
    s.connect (22, 512);
    const auto bank = repeat ([] (int i) { return presetMessages (H3, pattern (64, (uint32_t) i), 9, 77, 1024); }, 128);
    ASSERT_EQ (s.identify (bank), (int) FileKind::PresetBank);
    TransmitPlan plan;
    ASSERT_TRUE (s.device.prepareTransmit ("b.syx", block (bank), plan));

    expectPresetsNumberedFrom (plan.data, H3, 2, 128);

    const auto all = repeat ([] (int i) { return presetMessages (H3, pattern (16, (uint32_t) i), 5, 5, 1024); }, 300);
    ASSERT_EQ (s.identify (all), (int) FileKind::AllPresetBanks);
    ASSERT_TRUE (s.device.prepareTransmit ("all.syx", block (all), plan));
    expectPresetsNumberedFrom (plan.data, H3, 0, 300);
}

// The banks a preset bank can go to follow the unit's Mark: until the unit has said what it
// is, Begin sends nothing (no dialog offers the Mark I's four banks to a Mark II); once it
// answers as a Mark II, its eight are offered.
TEST (HalvexIIIDevice, APresetBankWaitsForTheUnitsSizeAndIsOfferedItsBanks)
{
    Subject s;
    s.device.setStatusReplyKnown (false);
    s.device.setDeviceInfo (H3, FirmwareVersionReply(), StatusQueryReply());
    const auto bank = repeat ([] (int i) { return preset (H3, i); }, 128);
    expectKind (s, bank, FileKind::PresetBank, {});
    TransmitPlan plan;
    EXPECT_FALSE (s.device.prepareTransmit ("b.syx", block (bank), plan));
    EXPECT_EQ (plan.data.getSize(), 0u);
    EXPECT_TRUE (s.dialogs.isEmpty()) << "no dialog before the unit has answered";
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_EQ (s.alerts.alerts[0].message, "The Halvex III has not answered yet: Dexlin cannot tell which banks it has, and "
                                           "nothing was sent.\nOnce the Halvex III shows that it is connected, click Begin again.");

    s.connect (22, 1024);
    expectKind (s, bank, FileKind::PresetBank, {});
    ASSERT_TRUE (s.device.prepareTransmit ("b.syx", block (bank), plan));
    EXPECT_EQ (s.dialogs.size(), 1);
    EXPECT_EQ (s.device.buildBankMenu().getNumItems(), 8) << "the Mark II's banks A to H";
}

TEST (HalvexIIIDevice, CabNumbersForBothUserBanksThePlenarBankAndTheScratchpad)
{
    struct Row
    {
        const char* what;
        int major;
        bool plenar;
        CabDestination destination;
        bool statusKnown;
        uint8_t function; // of the first message sent
        int bank, slot;   // 0x5A: bank and slot; 0x7A: cab number in slot
    };
    const Row rows[] = {
        { "USER 1 slot 1", 21, false, { 0, 1, true }, true, 0x7A, 0, 2048 },
        { "USER 2 slot 1", 21, false, { 1, 1, true }, true, 0x7A, 0, 3072 },
        { "USER 2 slot 1024", 21, false, { 1, 1024, true }, true, 0x7A, 0, 4095 },
        // Scratchpad rows: the number is the row's base plus the scratchpad slot chosen.
        { "scratchpad with a status", 21, false, { 0, 3, false }, true, 0x7A, 0, 7 + 2048 },
        // Its places are numbered from what the status says: without one, nothing goes (the
        // user's choice is made, and the box says which answer is missing).
        { "scratchpad without a status", 21, false, { 0, 3, false }, false, 0, 0, 0 },
        { "USER 1 slot 1 on 22", 22, false, { 0, 1, true }, true, 0x5A, 2, 0 },
        { "USER 2 slot 5 on 22", 22, false, { 1, 5, true }, true, 0x5A, 3, 4 },
        { "scratchpad on 22", 22, false, { 0, 3, false }, true, 0x5A, 5, 0 },
        { "Plenar USER 3 slot 1", 17, true, { 0, 1, true }, true, 0x5A, 6, 0 },
        { "Plenar USER 3 slot 64", 21, true, { 0, 64, true }, true, 0x5A, 6, 63 },
        { "Plenar scratchpad", 17, true, { 0, 2, false }, true, 0x5A, 5, 0 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject s;
        s.device.setStatusReplyKnown (r.statusKnown);
        auto st = status (1024, 2048, 7);
        s.device.setDeviceInfo (H3, firmware (r.major), st);
        s.device.setCabDestination (r.destination);
        s.cabCheckBox = r.destination.userSlot ? "checkUser" : "checkScratchpad";
        const auto file = cabFile (r.plenar, 3);
        ASSERT_EQ (s.identify (file), (int) FileKind::Cab);
        TransmitPlan plan;
        if (! r.statusKnown)
        {
            EXPECT_FALSE (s.device.prepareTransmit ("c.syx", block (file), plan));
            EXPECT_EQ (plan.data.getSize(), 0u);
            ASSERT_EQ (s.alerts.alerts.size(), 1u);
            EXPECT_TRUE (s.alerts.alerts[0].message.startsWith ("The Halvex III has given its firmware version but not its status: "
                                                               "Dexlin cannot tell how to write a cab IR to its scratchpad, and "
                                                               "nothing was sent."))
                << s.alerts.alerts[0].message;
            continue;
        }
        ASSERT_TRUE (s.device.prepareTransmit ("c.syx", block (file), plan));
        const auto chosen = s.device.getCabDestination();
        EXPECT_EQ (chosen.userSlot, r.destination.userSlot);
        if (r.destination.userSlot)
        {
            EXPECT_EQ (chosen, r.destination);
        }
        const auto expectedSlot = r.slot + (r.destination.userSlot ? 0 : chosen.slot);

        const auto frames = framesIn (bytesOf (plan.data));
        ASSERT_FALSE (frames.empty());
        const juce::MidiMessage first (frames[0].data(), (int) frames[0].size());
        ASSERT_EQ (frames[0][5], r.function);
        if (r.function == 0x5A)
        {
            HiResCabHeader h;
            ASSERT_TRUE (parseHiResCabHeader (first, h));
            EXPECT_EQ (h.bank, r.bank);
            EXPECT_EQ (h.slot, expectedSlot);
        }
        else
        {
            CabIrHeader h;
            ASSERT_TRUE (parseCabIrHeader (first, h));
            EXPECT_EQ ((int) h.cab, expectedSlot);
        }
    }
}

TEST (HalvexIIIDevice, PlenarCabWithoutSupportOrMixedBanksSendNothing)
{
    Subject s;
    s.connect (16, 1024);
    // Classified on a newer firmware, then the device reports an older one.
    s.connect (17, 1024);
    ASSERT_EQ (s.identify (cabFile (true, 1)), (int) FileKind::Cab);
    s.connect (16, 1024);
    TransmitPlan plan;
    EXPECT_FALSE (s.device.prepareTransmit ("c.syx", block (cabFile (true, 1)), plan));
    EXPECT_EQ (s.host->runs, 0);
    EXPECT_TRUE (plan.data.isEmpty());
}

TEST (HalvexIIIDevice, CabBanksGoToTheChosenUserBankAndBadIrsAreNamedInOneBox)
{
    Subject s (2); // "User Bank 2"
    s.connect (21, 1024);
    const auto whole = repeat ([] (int i) { return cabFile (false, (uint32_t) i); }, 3);
    auto bank = whole;
    damageSecondIr (bank, framesIn (cabFile (false, 0)).size());

    // The file check refuses the damaged bank at load; the send still reports an IR it
    // cannot rebuild and leaves it out, should one reach it.
    ASSERT_EQ (s.identify (bank), (int) FileKind::Unsupported);
    ASSERT_EQ (s.identify (whole), (int) FileKind::CabBank);
    TransmitPlan plan;
    ASSERT_TRUE (s.device.prepareTransmit ("cb.syx", block (bank), plan));
    EXPECT_EQ (cabNumbersIn (plan.data), (std::vector<int> { 3072, 3074 }));
    ASSERT_EQ (s.alerts.alerts.size(), 1u);
    EXPECT_EQ (s.alerts.alerts[0].message,
               "An error occurred while processing the cab bank.\n\nCab IR 2 of the file could not be prepared for the Halvex III and is left out: its place keeps what it holds.");
    EXPECT_EQ (s.alerts.alerts[0].icon, AlertIcon::warning);

    // A Plenar bank goes to bank 6 (the high-resolution form of the Plenar bank).
    Subject p;
    p.connect (21, 1024);
    const auto plenar = repeat ([] (int i) { return cabFile (true, (uint32_t) i); }, 2);
    ASSERT_EQ (p.identify (plenar), (int) FileKind::CabBank);
    ASSERT_TRUE (p.device.prepareTransmit ("pb.syx", block (plenar), plan));
    std::vector<std::pair<int, int>> places;
    for (const auto& fr : framesIn (bytesOf (plan.data)))
        if (fr[5] == 0x5A)
        {
            HiResCabHeader h;
            ASSERT_TRUE (parseHiResCabHeader (juce::MidiMessage (fr.data(), (int) fr.size()), h));
            places.emplace_back (h.bank, h.slot);
        }
    EXPECT_EQ (places, (std::vector<std::pair<int, int>> { { 6, 0 }, { 6, 1 } }));
}

TEST (HalvexIIIDevice, DisplayOffsetQueryAndReply)
{
    Subject s;
    s.connect (22, 1024);
    juce::MidiMessage query;
    s.device.buildDisplayOffsetQuery (firmware (22), query);
    EXPECT_EQ (messageBytes (query), frame (H3, 0x01, { 0x1B, 0, 1, 0, 0x48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

    const auto reply = [] (int block, int mode, int parameter, uint32_t value, int st) {
        return displayOffsetReply (H3, block, mode, parameter, value, st);
    };
    expectOffsetsAfterReplies (s, query, {
        { "offset 1", reply (27, 1, 72, 1, 0), 1 },
        { "a value near 2^31 is no preset number", reply (27, 1, 72, 0x7FFFFFF0u, 0), 1 },
        { "nor is one that reads negative", reply (27, 1, 72, 0xFFFFFFFFu, 0), 1 },
        { "nor 2", reply (27, 1, 72, 2, 0), 1 },
        { "non-zero status", reply (27, 1, 72, 0, 3), 1 },
        { "another block", reply (26, 1, 72, 0, 0), 1 },
        { "another parameter", reply (27, 1, 71, 0, 0), 1 },
        { "offset 0", reply (27, 1, 72, 0, 0), 0 },
    });

    // Not the query, or no reply: ignored.
    s.device.setPresetNumberOffset (0);
    SysExRequest other (juce::MidiMessage (frame (H3, 0x03, { 0, 0, 0 }).data(), 10));
    const auto good = reply (27, 1, 72, 1, 0);
    other.addReply (juce::MidiMessage (good.data(), (int) good.size()));
    s.device.handleReply (&other);
    SysExRequest unanswered (query);
    s.device.handleReply (&unanswered);
    s.device.handleReply (nullptr);
    EXPECT_EQ (s.device.getPresetNumberOffset(), 0);
}

TEST (HalvexIIIDevice, BackupStepsInOrderUnderAFixedClock)
{
    Subject s;
    s.connect (22, 1024);
    HalvexIIIBackupOptions o;
    o.bankB = o.bankH = o.system = o.currentPreset = o.cabBank2 = o.cabBankPN = true;
    const auto all = runBackup (s, o);
    EXPECT_EQ (s.device.getBackupTimestamp(), "261212-170409");
    ASSERT_EQ (all.size(), 1u + 1u + 128u + 128u + 1024u + 64u);

    const juce::String stamp = "IIIMk2-261212-170409";
    expectSteps (all, {
        { 0, frame (H3, 0x43), {}, stamp + "-system+gb+fc.syx", "System + Global Blocks + FC", -1, true },
        { 1, frame (H3, 0x03, { 127, 0, 0 }), "IIIMk2-", {}, "Preset", -1, true },
        { 2, frame (H3, 0x03, { 1, 0, 0 }), {}, stamp + "-bank-B.syx", "Bank B, patch 128 (1 of 128)", 1.0 / 128, false },
        { 129, frame (H3, 0x03, { 1, 127, 0 }), {}, stamp + "-bank-B.syx", "Bank B, patch 255 (128 of 128)", 1.0, true },
        { 130, frame (H3, 0x03, { 7, 0, 0 }), {}, stamp + "-bank-H.syx", "Bank H, patch 896 (1 of 128)", 1.0 / 128, false },
        { 258, frame (H3, 0x19, { 0, 24 }), {}, stamp + "-user-cab-bank-2.syx", "User Cab Bank 2: slot 1 of 1024", 1.0 / 1024, false },
        { 1281, frame (H3, 0x19, { 127, 31 }), {}, stamp + "-user-cab-bank-2.syx", "User Cab Bank 2: slot 1024 of 1024", 1.0, true },
        { 1282, frame (H3, 0x1A, { 6, 0, 0 }), {}, stamp + "-user-cab-bank-pn.syx", "User Cab Bank PN: slot 1 of 64", 1.0 / 64, false },
        { 1345, frame (H3, 0x1A, { 6, 63, 0 }), {}, stamp + "-user-cab-bank-pn.syx", "User Cab Bank PN: slot 64 of 64", 1.0, true },
    });
    EXPECT_EQ (all[0].expected, 1);
    EXPECT_EQ (all[2].expected, 18);
    EXPECT_EQ (all[258].expected, 10);
    EXPECT_EQ (all[1282].expected, 3);
    int done = 0;
    for (const auto& p : all)
        done += p.done ? 1 : 0;
    EXPECT_EQ (done, 6);
}

TEST (HalvexIIIDevice, SingleItemsAndTheDisplayOffset)
{
    struct Row
    {
        const char* what;
        int offset;
        bool preset;
        int number;
        Bytes message;
        juce::String description;
    };
    const Row rows[] = {
        { "preset 1 with offset 1", 1, true, 1, frame (H3, 0x03, { 0, 0, 1 }), "Preset" },
        { "preset 300 with offset 0", 0, true, 300, frame (H3, 0x03, { 2, 44, 1 }), "Preset" },
        { "USER 3 (PN) slot 1", 0, false, 6145, frame (H3, 0x1A, { 6, 0, 0 }), "Plenar(tm) User Cab" },
        { "USER 1 slot 1", 0, false, 2049, frame (H3, 0x19, { 0, 16 }), "User Cab" },
        { "USER 2 slot 10", 0, false, 3082, frame (H3, 0x19, { 9, 24 }), "User Cab" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        Subject s;
        s.connect (22, 512);
        s.device.setPresetNumberOffset (r.offset);
        HalvexIIIBackupOptions o;
        (r.preset ? o.preset : o.userCab) = true;
        (r.preset ? o.presetNumber : o.userCabNumber) = r.number;
        ASSERT_NO_FATAL_FAILURE (expectSingleStep (runBackup (s, o), r.message, "III-", r.description));
    }

    // With offset 1 the bank descriptions move up by one.
    Subject s;
    s.connect (22, 512);
    s.device.setPresetNumberOffset (1);
    HalvexIIIBackupOptions o;
    o.bankA = true;
    const auto bank = runBackup (s, o, 1);
    EXPECT_EQ (bank[0].description, "Bank A, patch 1 (1 of 128)");
    EXPECT_EQ (bank[0].file, "III-261212-170409-bank-A.syx");

    // Nothing chosen: no request at all.
    EXPECT_TRUE (runBackup (s, HalvexIIIBackupOptions()).empty());
}

TEST (HalvexIIIDevice, AStepThatCannotBeBuiltNeverWaitsForEver)
{
    // A preset below the display offset or a cab number of 0 cannot be asked for; the
    // step still comes back once, so the caller can name it, and is already over.
    struct Row
    {
        bool preset;
        int number;
        const char* description;
    };
    for (const auto& r : { Row { true, 0, "Preset" }, Row { true, -1, "Preset" }, Row { false, -1, "User Cab" },
                           Row { false, 6144, "Plenar(tm) User Cab" } })
    {
        SCOPED_TRACE (r.number);
        Subject s;
        s.connect (22, 1024);
        s.device.setPresetNumberOffset (1);
        HalvexIIIBackupOptions o;
        (r.preset ? o.preset : o.userCab) = true;
        (r.preset ? o.presetNumber : o.userCabNumber) = r.number;
        o.system = true; // runs first
        s.chooser->options = o;
        s.device.beginBackup();

        BackupCall call;
        ASSERT_NE (call.next (s.device), nullptr);
        auto* bad = call.next (s.device);
        ASSERT_NE (bad, nullptr);
        EXPECT_FALSE (isRealMessage (bad->getMessage()));
        EXPECT_EQ (bad->getExpectedReplies(), 0);
        EXPECT_EQ (bad->getState(), SysExRequestState::timedOut);
        EXPECT_EQ (call.description, r.description);
        EXPECT_TRUE (call.done);
        EXPECT_EQ (call.next (s.device), nullptr);
    }
}

TEST (HalvexIIIDevice, FirmwareNoticeTexts)
{
    Subject s;
    s.connect (22, 1024);
    s.identify (cat ({ frame (H3, 0x7D, { 1 }), frame (H3, 0x7F, { 1 }) }));
    s.device.showFirmwareCompleteNotice();
    s.identify (cat ({ frame (H3, 0x6D, { 1 }), frame (H3, 0x6F, { 1 }) }));
    s.device.showFirmwareCompleteNotice();
    ASSERT_EQ (s.alerts.alerts.size(), 2u);
    EXPECT_EQ (s.alerts.alerts[0].message,
               "IMPORTANT!\n\nThe transfer is complete. The Halvex III may need time to process and program the new firmware.\n\n"
               "Please watch the screen of your Halvex III for the \"UPDATE COMPLETE\" message with further instructions.");
    EXPECT_TRUE (s.alerts.alerts[1].message.startsWith ("IMPORTANT!\n\nThe transfer is complete but the Halvex III needs time"));
    EXPECT_FALSE (s.alerts.alerts[0].blocking);
    EXPECT_EQ (s.alerts.alerts[0].icon, AlertIcon::info);
}

TEST (HalvexIIIDevice, WithoutAFactoryThereIsNoBackupDialogAndNoBackup)
{
    HalvexIIIDevice device;
    expectNoBackupWithoutAFactory (device);
    EXPECT_TRUE (device.needsInputPort() && device.needsOutputPort() && device.queriesFirmwareVersion()
                 && device.sendsStatusQuery() && device.checksOnlineFirmware() && ! device.listsSerialPorts());
    ASSERT_EQ (device.getModels().size(), 1u);
    EXPECT_EQ (device.getModels()[0].inputPortName, "Halvex III");
}

struct HalvexIIIConformance : MakerFamilyTraits
{
    static constexpr bool refusesBytesBeforeItsFirstMessage = true;
    using Device = HalvexIIIDevice;
    static std::vector<uint8_t> models() { return { H3 }; }
    static uint8_t foreignPresetModel (uint8_t) { return 0x06; }
    static juce::String wrongModelText (uint8_t, uint8_t fileModel)
    {
        // The suite's device reports 1024 presets.
        return wrongModelSentence (fileModel, "Halvex III Mark II");
    }
    static std::vector<ConformanceSample> samples (uint8_t model)
    {
        const auto f = [model] (uint8_t fn) { return frame (model, fn, { 1, 2, 3 }); };
        return { { FileKind::Preset, preset (model, 0), "one preset" },
                 { FileKind::PresetBank, repeat ([model] (int i) { return preset (model, i); }, 3), "three presets" },
                 { FileKind::Cab, cabFile (false, 1), "one cab" },
                 { FileKind::Cab, cabFile (true, 1), "one Plenar cab" },
                 { FileKind::CabBank, repeat ([] (int i) { return cabFile (false, (uint32_t) i); }, 2), "two cabs" },
                 { FileKind::SystemBackup, systemDump (model, 1024, 1), "system" },
                 { FileKind::Firmware, cat ({ f (0x7D), f (0x7F) }), "firmware" },
                 { FileKind::FootControllerData, f (0x04), "foot controller" },
                 { FileKind::VelmixFile, cat ({ f (0x5D), f (0x5E), f (0x5F) }), "velmix" } };
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P (HalvexIII, DeviceConformance, HalvexIIIConformance);
} // namespace dexlin::test
