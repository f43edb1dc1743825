// Which model a file is for: its first whole message says it, never a header cut off
// before its F7. A file that begins with such a header is damaged, whatever model the
// header names, and every family refuses it with the text that names the cut message.
#include "support/ConnectedDevice.h"
#include "support/FamilyChecks.h"

#include <devices/HalvexIIDevice.h>
#include <devices/HalvexIIIDevice.h>
#include <devices/KT4Device.h>
#include <devices/PL6Device.h>
#include <devices/RVDevice.h>
#include <devices/WFK202Device.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace dexlin::test
{
namespace
{
using namespace fixture;

constexpr uint8_t XL = 0x06, KT4 = 0x08, PL6 = 0x05, H3 = 0x10, RV7 = 0x12, WFK = 0x02;

Bytes preset (uint8_t model) { return presetMessages (model, pattern (64, 7), 0, 3, model < 0x10 ? 64 : 1024); }

/** A standard cab IR file as a unit of `model` gives it. */
Bytes cab (uint8_t model)
{
    juce::MemoryBlock out;
    FirmwareVersionReply target;
    target.modelId = model;
    target.major = 16;
    buildCabMessages (cabWords (5), 1, 0, target, nullptr, out);
    return bytesOf (out);
}

Bytes wfkDump()
{
    Bytes out;
    for (int i = 0; i < 3; ++i)
        append (out, frame (WFK, 0x75, pattern (40, (uint32_t) i + 1, 128)));
    return out;
}

/** The maker's header cut off after the model byte (and `more` bytes of the message). */
Bytes cutHeader (uint8_t model, const Bytes& more = {}) { return cat ({ { 0xF0, 0x00, 0x5E, 0x2A, model }, more }); }

juce::String damaged (const juce::String& what, const juce::String& modelName)
{
    return "The selected file is damaged: " + what + "\n\nOnly whole files can be sent: nothing will be sent to the "
           + modelName + ".";
}
} // namespace

TEST (FileModel, AHeaderOfNoMessageNeverDecidesTheFilesModel)
{
    const juce::String firstCut = "its message 1 is cut off (another message begins before it ends).";
    const auto halvexIIIPreset = preset (H3);
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<dxDevice>()> device;
        Bytes file;
        const char* modelName;
        juce::String says;
    } rows[] = {
        // The header of another model than the messages after it.
        { "Halvex III header before a KT4 preset", connected<KT4Device> (KT4), cat ({ cutHeader (H3), preset (KT4) }), "KT4", firstCut },
        { "Halvex III header before a Halvex II XL preset", connected<HalvexIIDevice> (XL), cat ({ cutHeader (H3), preset (XL) }),
          "Halvex II XL", firstCut },
        { "Halvex III header before a KT4 cab", connected<KT4Device> (KT4), cat ({ cutHeader (H3), cab (KT4) }), "KT4", firstCut },
        { "Halvex III header before a Halvex II XL cab", connected<HalvexIIDevice> (XL), cat ({ cutHeader (H3), cab (XL) }),
          "Halvex II XL", firstCut },
        { "Halvex III header before a PL6 preset", connected<PL6Device> (PL6), cat ({ cutHeader (H3), preset (PL6) }), "PL6", firstCut },
        { "Halvex III header before an RV7 preset", connected<RV7Device> (RV7), cat ({ cutHeader (H3), preset (RV7) }), "RV7", firstCut },
        { "KT4 header before a Halvex III cab", connected<HalvexIIIDevice> (H3), cat ({ cutHeader (KT4), cab (H3) }),
          "Halvex III", firstCut },
        { "WFK-202 MK3 header before an Original dump", connected<WFK202Device> (WFK), cat ({ cutHeader (0x04), wfkDump() }),
          "WFK-202 Original/MK II", firstCut },
        { "a header with its function before a KT4 preset", connected<KT4Device> (KT4),
          cat ({ cutHeader (H3, { 0x77, 0x01 }), preset (KT4) }), "KT4", firstCut },
        { "a header cut by a status byte before an RV7 preset", connected<RV7Device> (RV7),
          cat ({ cutHeader (KT4, { 0x77, 0xFE }), preset (RV7) }), "RV7",
          "its message 1 holds the byte 0xFE before its end, where only values below 0x80 may stand." },
        // The same header of the file's own model: the text the rows above must match.
        { "KT4 header before a KT4 preset", connected<KT4Device> (KT4), cat ({ cutHeader (KT4), preset (KT4) }), "KT4", firstCut },
        { "Halvex II XL header before its preset", connected<HalvexIIDevice> (XL), cat ({ cutHeader (XL), preset (XL) }),
          "Halvex II XL", firstCut },
        { "PL6 header before a PL6 preset", connected<PL6Device> (PL6), cat ({ cutHeader (PL6), preset (PL6) }), "PL6", firstCut },
        { "RV7 header before an RV7 preset", connected<RV7Device> (RV7), cat ({ cutHeader (RV7), preset (RV7) }), "RV7", firstCut },
        { "Halvex III header before its cab", connected<HalvexIIIDevice> (H3), cat ({ cutHeader (H3), cab (H3) }),
          "Halvex III", firstCut },
        // A file of one cut message names no model either.
        { "a Halvex III preset header alone, cut", connected<KT4Device> (KT4),
          Bytes (halvexIIIPreset.begin(), halvexIIIPreset.begin() + 9), "KT4",
          "its last message is cut off (the file ends before the message does)." },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto device = r.device();
        juce::String error = "stale";
        const auto kind = device->identifyFile (block (r.file), error);
        EXPECT_EQ (error, damaged (r.says, r.modelName));
        EXPECT_EQ (kind, (int) FileKind::Unsupported);
        if (kind != (int) FileKind::Unsupported)
            continue; // a kind the unchanged file would plan for may show a dialog
        TransmitPlan plan;
        EXPECT_FALSE (device->prepareTransmit ("cut.syx", block (r.file), plan));
        EXPECT_EQ (plan.data.getSize(), 0u);
    }
}
} // namespace dexlin::test
