#pragma once
// The rules every device family shares, checked once for all of them. A family joins
// with a traits struct (below) and one line in its own test file:
//
//     INSTANTIATE_TYPED_TEST_SUITE_P (HalvexIII, DeviceConformance, HalvexIIIConformance);
//
// written inside namespace dexlin::test, where the suite lives.
// Traits (all static):
//   using Device = <the family's dxDevice>;
//   std::vector<uint8_t> models();                   the model ids it accepts
//   bool followsHeaderRule;                          < 6 bytes or no F0 00 5E 2A: None
//   bool rejectsFunction46;                          a 0x46 file: Unsupported, with a text
//   bool checksPresetModel;                          another family's preset: WrongModel
//   bool refusesCutFiles;                            a file with a cut message or a preset or
//                                                    cab that is not whole: Unsupported
//   bool refusesBytesBeforeItsFirstMessage;          a file of the maker's messages after
//                                                    bytes of none: Unsupported (damaged),
//                                                    not None
//   uint8_t foreignPresetModel (uint8_t selected);   a model of another family
//   juce::String wrongModelText (uint8_t selected, uint8_t fileModel);
//   std::vector<ConformanceSample> samples (uint8_t selected);
//                                                    small files, one per kind it accepts,
//                                                    from the fixture writer
//
// Most families inherit the first three and wrongModelText from MakerFamilyTraits.
//
// The binary that instantiates the suite runs in the address sanitizer build: its sweep
// hands random, truncated and oversized files to identifyFile and prepareTransmit.
#include "DeviceTestSupport.h"
#include "SyxFixtures.h"

#include <comm/protocol/ModelNames.h>

#include <gtest/gtest.h>

namespace dexlin::test
{
/** The rules of most families: files classified by the maker's header, 0x46 files refused,
    and another family's preset refused with the sentence below, naming the selected model. */
struct MakerFamilyTraits
{
    static constexpr bool followsHeaderRule = true;
    static constexpr bool rejectsFunction46 = true;
    static constexpr bool checksPresetModel = true;
    static constexpr bool refusesCutFiles = true;
    static constexpr bool refusesBytesBeforeItsFirstMessage = true;

    static juce::String wrongModelSentence (uint8_t fileModel, const juce::String& deviceName)
    {
        return "The selected file is for the " + modelName (fileModel) + " and is not valid for the " + deviceName + ".";
    }
    static juce::String wrongModelText (uint8_t selected, uint8_t fileModel)
    {
        return wrongModelSentence (fileModel, modelName (selected));
    }
};

struct ConformanceSample
{
    FileKind kind;
    fixture::Bytes data;
    const char* what;
};

/** A device of the family with its dialogs built and every dialog answered with Send
    (the first bank of a bank menu, the cab dialog's defaults). */
template <typename Traits>
struct ConformingDevice
{
    ConformingDevice()
    {
        device.createDialogs (fragmentSkin());
        auto host = std::make_shared<ScriptedHost>();
        host->script = [this] (juce::Component& content, ScriptedHost&) {
            answerWithSend (device, content, 1);
        };
        device.setModalHost (host);
    }

    void select (uint8_t model)
    {
        FirmwareVersionReply firmware;
        firmware.major = 30;
        firmware.modelId = model;
        StatusQueryReply status;
        status.userCabCount = 128;
        status.presetCount = 1024;
        device.setStatusReplyKnown (true); // the unit has answered both questions
        device.setDeviceInfo (model, firmware, status);
    }

    typename Traits::Device device;
    AlertRecorder alerts;
};

template <typename Traits>
struct DeviceConformance : ::testing::Test
{
    ConformingDevice<Traits> subject;
    typename Traits::Device& device = subject.device;
};

TYPED_TEST_SUITE_P (DeviceConformance);

TYPED_TEST_P (DeviceConformance, ShortOrHeaderlessFilesAreNone)
{
    if (! TypeParam::followsHeaderRule)
        GTEST_SKIP() << "the family does not classify by the maker's header";

    using fixture::Bytes;
    std::vector<Bytes> files {
        {},
        { 0xF0 },
        { 0xF0, 0x00, 0x5E, 0x2A, 0x10 },
        { 0xF0, 0x00, 0x5E, 0x2B, 0x10, 0x77, 0x00, 0xF7 },
        fixture::pattern (300, 17),
    };
    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        auto all = files;
        if (! TypeParam::refusesBytesBeforeItsFirstMessage)
            all.push_back (fixture::cat ({ { 0x00 }, fixture::frame (model, 0x77, { 1, 2, 3 }) }));
        for (const auto& f : all)
        {
            juce::String error;
            EXPECT_EQ (this->device.identifyFile (fixture::block (f), error), (int) FileKind::None) << f.size();
            EXPECT_EQ (this->device.getFileKind(), FileKind::None);
        }
    }
}

TYPED_TEST_P (DeviceConformance, Function46FileIsUnsupported)
{
    if (! TypeParam::rejectsFunction46)
        GTEST_SKIP() << "the family does not refuse 0x46 files";

    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        juce::String error;
        const auto file = fixture::cat ({ fixture::frame (model, 0x46, { 1, 2, 3 }), fixture::frame (model, 0x46, { 4 }) });
        EXPECT_EQ (this->device.identifyFile (fixture::block (file), error), (int) FileKind::Unsupported);
        EXPECT_TRUE (error.isNotEmpty());
    }
}

TYPED_TEST_P (DeviceConformance, AnotherFamilysPresetIsWrongModel)
{
    if (! TypeParam::checksPresetModel)
        GTEST_SKIP() << "the family does not compare the preset's model";

    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        const auto foreign = TypeParam::foreignPresetModel (model);
        const auto file = fixture::presetMessages (foreign, fixture::pattern (128, model));
        juce::String error;
        EXPECT_EQ (this->device.identifyFile (fixture::block (file), error), (int) FileKind::WrongModel);
        EXPECT_EQ (error, TypeParam::wrongModelText (model, foreign));
    }
}

TYPED_TEST_P (DeviceConformance, EveryPlanMessageIsAWholeFrame)
{
    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        for (const auto& sample : TypeParam::samples (model))
        {
            SCOPED_TRACE (sample.what);
            juce::String error;
            ASSERT_EQ (this->device.identifyFile (fixture::block (sample.data), error), (int) sample.kind);

            TransmitPlan plan;
            ASSERT_TRUE (this->device.prepareTransmit ("sample.syx", fixture::block (sample.data), plan));
            const auto frames = fixture::framesIn (fixture::bytesOf (plan.data));
            EXPECT_FALSE (frames.empty());
            for (const auto& f : frames)
                EXPECT_TRUE (fixture::isValidFrame (f)) << f.size();
            for (const auto* m : { &plan.firstMessage, &plan.preMessage })
            {
                if (isRealMessage (*m))
                {
                    EXPECT_TRUE (fixture::isValidFrame (fixture::Bytes (m->getRawData(), m->getRawData() + m->getRawDataSize())));
                }
            }
        }
    }
}

TYPED_TEST_P (DeviceConformance, TextsExistForEveryAcceptedKind)
{
    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        for (const auto& sample : TypeParam::samples (model))
        {
            SCOPED_TRACE (sample.what);
            juce::String error, complete, cancelled;
            this->device.identifyFile (fixture::block (sample.data), error);
            if (sample.kind == FileKind::None)
            {
                EXPECT_FALSE (this->device.getTransferCompleteText (complete));
                EXPECT_FALSE (this->device.getTransferCancelledText (cancelled));
                continue;
            }
            EXPECT_EQ (this->device.getTransferCompleteText (complete), sample.kind != FileKind::Firmware);
            EXPECT_TRUE (this->device.getTransferCancelledText (cancelled));
            EXPECT_TRUE (cancelled.startsWith ("Transfer cancelled!"));
        }
    }
}

TYPED_TEST_P (DeviceConformance, SweepOfDamagedFilesStaysInsideTheData)
{
    // Nothing to compare: the address sanitizer build stops at the first access outside
    // a file's bytes. Large counts are made here, at test time.
    using fixture::Bytes;
    juce::Random random (20261212);
    const auto randomBytes = [&random] (size_t n, bool sevenBit) {
        Bytes b (n);
        for (auto& x : b)
            x = (uint8_t) random.nextInt (sevenBit ? 128 : 256);
        return b;
    };

    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        std::vector<Bytes> files;
        for (size_t n = 0; n < 64; ++n)
            files.push_back (randomBytes (n, false));
        for (int i = 0; i < 40; ++i)
            files.push_back (fixture::cat ({ { 0xF0, 0x00, 0x5E, 0x2A, model, (uint8_t) random.nextInt (128) },
                                             randomBytes ((size_t) random.nextInt (40), true) }));
        for (const auto& sample : TypeParam::samples (model))
        {
            for (size_t cut = 0; cut < sample.data.size(); cut += 1 + sample.data.size() / 97)
                files.push_back (Bytes (sample.data.begin(), sample.data.begin() + (long) cut));
            Bytes large;
            while (large.size() < (1u << 20))
                fixture::append (large, sample.data);
            files.push_back (large);
            files.push_back (fixture::cat ({ sample.data, { 0xF0, 0x00, 0x5E, 0x2A, model, 0x77 } }));
        }

        for (const auto& f : files)
        {
            // An exact-size copy, so any read past its end is one past the allocation.
            juce::MemoryBlock exact (f.data(), f.size());
            juce::String error;
            const auto kind = this->device.identifyFile (exact, error);
            if (kind != (int) FileKind::None && kind != (int) FileKind::Unsupported && kind != (int) FileKind::WrongModel)
            {
                TransmitPlan plan;
                this->device.prepareTransmit ("damaged.syx", exact, plan);
            }
        }
    }
}

TYPED_TEST_P (DeviceConformance, APresetHeaderBehindAStrayByteIsNeverSentAsPartOfOnePreset)
{
    // A device starts a message at every F0: a second preset header hidden behind a stray
    // byte after the first preset's last F7 would store a preset where the user never
    // chose, if the file went out as one preset redirected to the edit buffer.
    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        for (const auto& sample : TypeParam::samples (model))
        {
            if (sample.kind != FileKind::Preset)
                continue;
            SCOPED_TRACE (sample.what);
            const auto crafted = fixture::cat ({ sample.data, { 0x11 }, fixture::presetHeader (model, 2, 9, 0) });
            juce::String error;
            EXPECT_NE (this->device.identifyFile (fixture::block (crafted), error), (int) FileKind::Preset);

            TransmitPlan plan;
            if (! this->device.prepareTransmit ("crafted.syx", fixture::block (crafted), plan))
                continue;
            for (const auto& f : fixture::framesIn (fixture::bytesOf (plan.data)))
                EXPECT_FALSE (f.size() > 7 && f[5] == 0x77 && f[6] == 2 && f[7] == 9) << "bank 2, preset 9 is still named";
        }
    }
}

TYPED_TEST_P (DeviceConformance, AFileCutInsideItsLastItemOrItsLastMessageIsRefusedAndNothingIsPlanned)
{
    if (! TypeParam::refusesCutFiles)
        GTEST_SKIP() << "the family sends no presets or cabs";

    // Each sample without its last message (a preset's or cab's closing message), and
    // without its last byte (the F7 of its last message).
    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        for (const auto& sample : TypeParam::samples (model))
        {
            if (sample.data.size() < 6 || sample.data[1] != 0x00 || sample.data[2] != 0x5E || sample.data[3] != 0x2A)
                continue; // a raw cab IR: no messages to cut
            SCOPED_TRACE (sample.what);
            const bool items = sample.kind == FileKind::Preset || sample.kind == FileKind::PresetBank
                               || sample.kind == FileKind::AllPresetBanks || sample.kind == FileKind::Cab
                               || sample.kind == FileKind::CabBank;
            const auto frames = fixture::framesIn (sample.data);
            const auto withoutLast = fixture::Bytes (sample.data.begin(), sample.data.end() - (long) frames.back().size());
            struct Cut
            {
                fixture::Bytes file;
                const char* says;
            };
            std::vector<Cut> cuts { { fixture::Bytes (sample.data.begin(), sample.data.end() - 1), "is damaged" } };
            if (items)
                cuts.push_back ({ withoutLast, "ends inside" });
            for (const auto& cut : cuts)
            {
                juce::String error;
                EXPECT_EQ (this->device.identifyFile (fixture::block (cut.file), error), (int) FileKind::Unsupported);
                EXPECT_TRUE (error.contains (cut.says)) << error;
                TransmitPlan plan;
                EXPECT_FALSE (this->device.prepareTransmit ("cut.syx", fixture::block (cut.file), plan));
                EXPECT_EQ (plan.data.getSize(), 0u);
            }
        }
    }
}

TYPED_TEST_P (DeviceConformance, BytesBeforeTheFirstMessageAreDamageAsBytesAfterTheLastAre)
{
    if (! TypeParam::refusesBytesBeforeItsFirstMessage)
        GTEST_SKIP() << "the family takes a file without the maker's header at its start for one of no kind";

    // Every sample of the family's own, with a stray byte before it or after it: the device
    // would never take it as it was saved, and the box says so rather than that the file
    // holds nothing the device knows.
    for (auto model : TypeParam::models())
    {
        this->subject.select (model);
        for (const auto& sample : TypeParam::samples (model))
        {
            if (sample.data.size() < 6 || sample.data[1] != 0x00 || sample.data[2] != 0x5E || sample.data[3] != 0x2A)
                continue; // a raw cab IR: no messages
            SCOPED_TRACE (sample.what);
            const std::string line = "Backup of Friday's set\n";
            const fixture::Bytes text (line.begin(), line.end());
            const auto before = "The selected file is damaged: " + juce::String ((int) text.size()) + " bytes before its first message";
            const std::pair<fixture::Bytes, juce::String> damaged[] = {
                { fixture::cat ({ { 0x12 }, sample.data }), "The selected file is damaged: 1 byte before its first message" },
                { fixture::cat ({ { 0x00 }, sample.data }), "The selected file is damaged: 1 byte before its first message" },
                { fixture::cat ({ { 0xFE }, sample.data }), "The selected file is damaged: 1 byte before its first message" },
                { fixture::cat ({ text, sample.data }), before },
                { fixture::cat ({ sample.data, { 0x12 } }), "The selected file is damaged: 1 byte after its last message" },
            };
            for (const auto& [file, says] : damaged)
            {
                juce::String error;
                EXPECT_EQ (this->device.identifyFile (fixture::block (file), error), (int) FileKind::Unsupported);
                EXPECT_TRUE (error.startsWith (says)) << error;
                TransmitPlan plan;
                EXPECT_FALSE (this->device.prepareTransmit ("stray.syx", fixture::block (file), plan));
                EXPECT_EQ (plan.data.getSize(), 0u);
            }
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P (DeviceConformance, ShortOrHeaderlessFilesAreNone, Function46FileIsUnsupported,
                             AnotherFamilysPresetIsWrongModel, EveryPlanMessageIsAWholeFrame,
                             TextsExistForEveryAcceptedKind, SweepOfDamagedFilesStaysInsideTheData,
                             APresetHeaderBehindAStrayByteIsNeverSentAsPartOfOnePreset,
                             AFileCutInsideItsLastItemOrItsLastMessageIsRefusedAndNothingIsPlanned,
                             BytesBeforeTheFirstMessageAreDamageAsBytesAfterTheLastAre);
} // namespace dexlin::test
