#pragma once
// Checks the family tests make the same way: a file's plan of one kind, the unanswered
// first message ahead of foot-controller data, presets renumbered into a bank, the cab
// numbers of a plan, and one call of nextBackupRequest with everything it hands back.
#include "DeviceTestSupport.h"
#include "ItemFixtures.h"
#include "SyxFixtures.h"

#include <comm/protocol/SysExParsers.h>
#include <comm/syx/CabIrFiles.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace dexlin::test
{
inline fixture::Bytes messageBytes (const juce::MidiMessage& m)
{
    return fixture::Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}

/** The file's kind, as identifyFile answers and getFileKind keeps it, and the text
    identifyFile gives (empty for none; a text left from before must not survive). */
template <typename Subject>
void expectKind (Subject& s, const fixture::Bytes& file, FileKind kind, const juce::String& text)
{
    juce::String error = "stale";
    EXPECT_EQ (s.identify (file, &error), (int) kind);
    EXPECT_EQ (s.device.getFileKind(), kind);
    EXPECT_EQ (error, text);
}

/** The file is refused as damaged with this text, and a Begin would plan nothing. */
template <typename Subject>
void expectDamagedAndNothingPlanned (Subject& s, const fixture::Bytes& file, const juce::String& text)
{
    expectKind (s, file, FileKind::Unsupported, text);
    TransmitPlan plan;
    EXPECT_FALSE (s.device.prepareTransmit ("damaged.syx", fixture::block (file), plan));
    EXPECT_EQ (plan.data.getSize(), 0u);
}

/** What a file of one kind must come to: its kind, the function of its one reply time-out
    (0: none) with that time-out, and whether a dialog is shown first. */
struct PlanRow
{
    fixture::Bytes file;
    FileKind kind;
    uint8_t timeoutFunction;
    int timeoutMs;
    bool dialog;
};

/** Identifies the row's file and prepares it: the plan sends the file unchanged, waits for
    replies, and carries the row's time-out and dialog. Run under ASSERT_NO_FATAL_FAILURE. */
/** A refused file: Begin shows no dialog and plans nothing. */
template <typename Subject>
void expectNothingPlanned (Subject& s, const fixture::Bytes& file)
{
    const auto runs = s.host->runs;
    TransmitPlan plan;
    EXPECT_FALSE (s.device.prepareTransmit ("mixed.syx", fixture::block (file), plan));
    EXPECT_EQ (s.host->runs, runs) << "a dialog shown";
    EXPECT_EQ (plan.data.getSize(), 0u);
    EXPECT_FALSE (isRealMessage (plan.firstMessage));
}

template <typename Subject>
void expectPlanOfKind (Subject& s, const PlanRow& r, TransmitPlan& plan)
{
    const auto runs = s.host->runs;
    ASSERT_EQ (s.identify (r.file), (int) r.kind);
    plan = TransmitPlan();
    plan.waitForReplies = false;
    ASSERT_TRUE (s.device.prepareTransmit ("x.syx", fixture::block (r.file), plan));
    EXPECT_EQ (fixture::bytesOf (plan.data), r.file);
    EXPECT_TRUE (plan.waitForReplies);
    EXPECT_EQ (s.host->runs - runs, r.dialog ? 1 : 0);
    if (r.timeoutFunction != 0)
    {
        ASSERT_EQ (plan.replyTimeouts.size(), 1u);
        EXPECT_EQ (plan.replyTimeouts[0].functionId, r.timeoutFunction);
        EXPECT_EQ (plan.replyTimeouts[0].timeoutMs, r.timeoutMs);
    }
    else
        EXPECT_TRUE (plan.replyTimeouts.empty());
}

/** The file is refused at load with a text that starts with `says` and ends by saying that
    nothing will be sent, and nothing is planned. */
template <typename Subject>
void expectImageFileRefused (Subject& s, const fixture::Bytes& file, const juce::String& says, const juce::String& modelName)
{
    juce::String error;
    EXPECT_EQ (s.identify (file, &error), (int) FileKind::Unsupported);
    EXPECT_TRUE (error.startsWith (says)) << error;
    EXPECT_TRUE (error.endsWith ("Only whole files can be sent: nothing will be sent to the " + modelName + ".")) << error;
    TransmitPlan plan;
    EXPECT_FALSE (s.device.prepareTransmit ("cut.syx", fixture::block (file), plan));
    EXPECT_EQ (plan.data.getSize(), 0u);
}

/** A file of a firmware image and an auxiliary image, in either order, is whole when each
    image ends with its own closing message and nothing follows the second: it is a
    Firmware file planned unchanged, with the long wait for both closing answers. A first
    image cut before its end, a second image cut, or a message after the end is refused,
    the text naming the image that ends early, and nothing is planned. The other shapes:
    expectOnlyRunsOfWholeImagesSent. */
template <typename Subject>
void expectCombinedImagesJudgedByTheirOwnEnds (Subject& s, uint8_t model, const juce::String& modelName, int closingWaitMs)
{
    struct Image
    {
        uint8_t header;
        const char* name;
        const char* article;
    };
    const Image firmware { 0x7D, "firmware", "a" }, aux { 0x6D, "auxiliary firmware", "an" };
    for (const auto& [first, second] : { std::pair (firmware, aux), std::pair (aux, firmware) })
    {
        SCOPED_TRACE (juce::String (first.name) + " then " + second.name);
        const auto a = fixture::imageMessages (model, first.header), b = fixture::imageMessages (model, second.header);
        const auto wholeA = fixture::joinMessages (a, 0, a.size()), wholeB = fixture::joinMessages (b, 0, b.size());
        const auto both = fixture::cat ({ wholeA, wholeB });

        juce::String error;
        ASSERT_EQ (s.identify (both, &error), (int) FileKind::Firmware) << error;
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("both.syx", fixture::block (both), plan));
        EXPECT_EQ (fixture::bytesOf (plan.data), both);
        for (const uint8_t closing : { (uint8_t) 0x7F, (uint8_t) 0x6F })
        {
            SCOPED_TRACE ((int) closing);
            const auto entry = std::find_if (plan.replyTimeouts.begin(), plan.replyTimeouts.end(),
                                             [&] (const ReplyTimeout& t) { return t.functionId == closing; });
            ASSERT_NE (entry, plan.replyTimeouts.end());
            EXPECT_EQ (entry->timeoutMs, closingWaitMs);
        }

        const juce::String firstCut = "The selected file is damaged: its " + juce::String (first.name)
                                      + " ends before the message that closes it, where " + second.article + " "
                                      + second.name + " begins (message ";
        const struct
        {
            const char* what;
            fixture::Bytes file;
            juce::String says;
        } rows[] = {
            { "the first image without its closing message", fixture::cat ({ fixture::joinMessages (a, 0, a.size() - 1), wholeB }),
              firstCut + "42). The " + modelName + " would be left with part of the " + first.name + "." },
            { "the first image cut after 21 messages", fixture::cat ({ fixture::joinMessages (a, 0, 21), wholeB }),
              firstCut + "22)." },
            { "the second image cut after 21 messages", fixture::cat ({ wholeA, fixture::joinMessages (b, 0, 21) }),
              "The selected file ends before its " + juce::String (second.name) + " does: the message that closes the "
                  + second.name + " is missing." },
            { "the second image without its closing message",
              fixture::cat ({ wholeA, fixture::joinMessages (b, 0, b.size() - 1) }),
              "The selected file ends before its " + juce::String (second.name) + " does" },
            { "a data message after the second image's closing message", fixture::cat ({ both, b[5] }),
              "The selected file is damaged: the message that closes its " + juce::String (second.name)
                  + " (message 84) is followed by 1 more message, which the " + modelName + " would take after the end of the "
                  + second.name + "." },
            // The second image is whole: the first fault in file order is the first image
            // beginning again.
            { "the first image again after both", fixture::cat ({ both, wholeA }),
              "The selected file is damaged: its " + juce::String (first.name)
                  + " begins again (message 85), after the message that closes it (message 42) and after its "
                  + second.name + " (messages 43 to 84). The " + modelName + " would take messages 85 to 126 after the end of the "
                  + first.name + "." },
        };
        for (const auto& r : rows)
        {
            SCOPED_TRACE (r.what);
            expectImageFileRefused (s, r.file, r.says, modelName);
        }
    }
}

/** A firmware file goes only as a run of whole images: each its start message, its own
    kind's data messages and its own closing message, each kind at most once, nothing
    before the first, between the two or after the last. Every other shape is refused at
    load with a box naming what is wrong, and nothing is planned. */
template <typename Subject>
void expectOnlyRunsOfWholeImagesSent (Subject& s, uint8_t model, const juce::String& modelName)
{
    const auto file = [&] (std::initializer_list<uint8_t> functions) {
        fixture::Bytes out;
        uint32_t n = 0;
        for (const auto f : functions)
            fixture::append (out, f == 0x64 ? fixture::frame (model, 0x64, { 0x7D, 0 })
                                            : fixture::frame (model, f, fixture::pattern (24, ++n, 128)));
        return out;
    };
    const juce::String damaged = "The selected file is damaged: ";
    const juce::String leftWithFirmware = " The " + modelName + " would be left with part of the firmware.";
    const juce::String leftWithAux = " The " + modelName + " would be left with part of the auxiliary firmware.";
    const struct
    {
        const char* what;
        fixture::Bytes file;
        FileKind kind;     // Unsupported: refused
        juce::String says; // the whole text, up to the closing sentence every refusal ends with
    } rows[] = {
        { "a firmware", file ({ 0x7D, 0x7E, 0x7E, 0x7F }), FileKind::Firmware, {} },
        { "a firmware of no data", file ({ 0x7D, 0x7F }), FileKind::Firmware, {} },
        { "an auxiliary firmware", file ({ 0x6D, 0x6E, 0x6E, 0x6F }), FileKind::AuxFirmware, {} },
        { "a firmware, then an auxiliary firmware", file ({ 0x7D, 0x7E, 0x7F, 0x6D, 0x6E, 0x6F }), FileKind::Firmware, {} },
        { "an auxiliary firmware, then a firmware", file ({ 0x6D, 0x6E, 0x6F, 0x7D, 0x7E, 0x7F }), FileKind::Firmware, {} },

        { "an auxiliary firmware begins inside the firmware, which the auxiliary's end closes",
          file ({ 0x7D, 0x7E, 0x6D, 0x6E, 0x6F }), FileKind::Unsupported,
          damaged + "its firmware ends before the message that closes it, where an auxiliary firmware begins (message 3)."
              + leftWithFirmware },
        { "an auxiliary firmware inside the firmware, the firmware's end last", file ({ 0x7D, 0x7E, 0x6D, 0x6E, 0x7F }),
          FileKind::Unsupported,
          damaged + "its firmware ends before the message that closes it, where an auxiliary firmware begins (message 3)."
              + leftWithFirmware },
        { "a firmware inside the auxiliary firmware, the auxiliary's end last", file ({ 0x6D, 0x6E, 0x7D, 0x7E, 0x6F }),
          FileKind::Unsupported,
          damaged + "its auxiliary firmware ends before the message that closes it, where a firmware begins (message 3)."
              + leftWithAux },
        { "the firmware begins again inside itself", file ({ 0x7D, 0x7E, 0x7D, 0x7E, 0x7F }), FileKind::Unsupported,
          damaged + "its firmware begins again (message 3) before the message that closes it." + leftWithFirmware },
        { "a data message before the start", file ({ 0x7E, 0x7D, 0x7E, 0x7F }), FileKind::Unsupported,
          damaged + "message 1 comes before the message that begins its firmware (message 2), where the " + modelName
              + " takes no message." },
        { "another message before the start", file ({ 0x64, 0x7D, 0x7E, 0x7F }), FileKind::Unsupported,
          damaged + "message 1 comes before the message that begins its firmware (message 2), where the " + modelName
              + " takes no message." },
        { "another message inside the firmware", file ({ 0x7D, 0x64, 0x7F }), FileKind::Unsupported,
          damaged + "its firmware holds a message that belongs to no firmware (message 2), which the " + modelName
              + " would take as part of the firmware." },
        { "the firmware's data inside the auxiliary firmware", file ({ 0x6D, 0x7E, 0x6F, 0x7D, 0x7E, 0x7F }),
          FileKind::Unsupported,
          damaged + "its auxiliary firmware holds a message of a firmware (message 2), which the " + modelName
              + " would take as part of the auxiliary firmware." },
        { "the firmware closed by the auxiliary's end", file ({ 0x7D, 0x7E, 0x6F }), FileKind::Unsupported,
          damaged + "its firmware ends with the message that closes an auxiliary firmware (message 3), not with its own."
              + leftWithFirmware },
        { "another message between the two images", file ({ 0x7D, 0x7E, 0x7F, 0x64, 0x6D, 0x6E, 0x6F }), FileKind::Unsupported,
          damaged + "message 4 comes between the end of its firmware (message 3) and the start of its auxiliary firmware "
                    "(message 5), where the " + modelName + " takes no message." },
        { "a firmware data message between the two images", file ({ 0x6D, 0x6E, 0x6F, 0x7E, 0x7D, 0x7F }),
          FileKind::Unsupported,
          damaged + "message 4 comes between the end of its auxiliary firmware (message 3) and the start of its firmware "
                    "(message 5), where the " + modelName + " takes no message." },
        { "the firmware again after a whole firmware and auxiliary firmware",
          file ({ 0x7D, 0x7E, 0x7E, 0x7E, 0x7F, 0x6D, 0x6E, 0x6E, 0x6E, 0x6F, 0x7D, 0x7E, 0x7E, 0x7E, 0x7F }),
          FileKind::Unsupported,
          damaged + "its firmware begins again (message 11), after the message that closes it (message 5) and after its "
                    "auxiliary firmware (messages 6 to 10). The " + modelName + " would take messages 11 to 15 after the end "
                    "of the firmware." },
        { "the auxiliary firmware's start again after both images", file ({ 0x6D, 0x6F, 0x7D, 0x7F, 0x6D }),
          FileKind::Unsupported,
          damaged + "its auxiliary firmware begins again (message 5), after the message that closes it (message 2) and after "
                    "its firmware (messages 3 and 4). The " + modelName + " would take message 5 after the end of the "
                    "auxiliary firmware." },
        { "a second firmware right after the first", file ({ 0x7D, 0x7F, 0x7D, 0x7F }), FileKind::Unsupported,
          damaged + "the message that closes its firmware (message 2) is followed by 2 more messages, which the " + modelName
              + " would take after the end of the firmware." },
        { "another message after the last image", file ({ 0x6D, 0x6E, 0x6F, 0x7D, 0x7E, 0x7F, 0x64 }), FileKind::Unsupported,
          damaged + "the message that closes its firmware (message 6) is followed by 1 more message, which the " + modelName
              + " would take after the end of the firmware." },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        if (r.kind == FileKind::Unsupported)
        {
            expectImageFileRefused (s, r.file, r.says, modelName);
            juce::String error;
            s.identify (r.file, &error);
            EXPECT_EQ (error, r.says + "\n\nOnly whole files can be sent: nothing will be sent to the " + modelName + ".");
            continue;
        }
        juce::String error;
        ASSERT_EQ (s.identify (r.file, &error), (int) r.kind) << error;
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("whole.syx", fixture::block (r.file), plan));
        EXPECT_EQ (fixture::bytesOf (plan.data), r.file);
    }
}

/** Firmware messages beside a system dump or (`velmix`) a Velmix file, in any order, are
    refused at load with one text naming what the file mixes, with no dialog and nothing
    planned: such a file would otherwise go as the other kind, its firmware messages sent
    under that kind's warning and without the long wait for the image's closing answer.
    Each kind alone is kept. */
template <typename Subject>
void expectFirmwareBesideOtherKindsRefused (Subject& s, uint8_t model, const juce::String& modelName, bool velmix)
{
    const auto messages = [&] (std::initializer_list<uint8_t> functions) {
        fixture::Bytes out;
        uint32_t n = 0;
        for (const auto f : functions)
            fixture::append (out, fixture::frame (model, f, fixture::pattern (24, ++n, 128)));
        return out;
    };
    const auto firmware = messages ({ 0x7D, 0x7E, 0x7F }), aux = messages ({ 0x6D, 0x6E, 0x6F });
    const auto dump = fixture::systemDump (model, 1024, 1), velmixFile = messages ({ 0x5D, 0x5E, 0x5F });
    const auto says = [&] (const juce::String& mixed) {
        return "The selected file contains " + mixed + ". Firmware is sent from a file of its own: this file can not be "
               "imported, and nothing will be sent to the " + modelName + ".";
    };
    struct Row
    {
        const char* what;
        fixture::Bytes file;
        FileKind kind;     // Unsupported: refused with the text
        juce::String text;
    };
    std::vector<Row> rows {
        { "a system dump, then a firmware", fixture::cat ({ dump, firmware }), FileKind::Unsupported,
          says ("firmware together with a System Backup") },
        { "a firmware, then a system dump", fixture::cat ({ firmware, dump }), FileKind::Unsupported,
          says ("firmware together with a System Backup") },
        { "a system dump, then an auxiliary firmware", fixture::cat ({ dump, aux }), FileKind::Unsupported,
          says ("auxiliary firmware together with a System Backup") },
        { "a system dump between the two images", fixture::cat ({ firmware, dump, aux }), FileKind::Unsupported,
          says ("firmware and auxiliary firmware together with a System Backup") },
        { "a firmware's data and closing messages after a system dump", fixture::cat ({ dump, messages ({ 0x7E, 0x7F }) }),
          FileKind::Unsupported, says ("firmware together with a System Backup") },
        { "a system dump alone", dump, FileKind::SystemBackup, {} },
        { "a firmware alone", firmware, FileKind::Firmware, {} },
        { "an auxiliary firmware alone", aux, FileKind::AuxFirmware, {} },
        { "both images", fixture::cat ({ aux, firmware }), FileKind::Firmware, {} },
    };
    if (velmix)
    {
        rows.push_back ({ "a Velmix file, then a firmware", fixture::cat ({ velmixFile, firmware }), FileKind::Unsupported,
                          says ("firmware together with a Velmix(tm) file") });
        rows.push_back ({ "an auxiliary firmware, then a Velmix file", fixture::cat ({ aux, velmixFile }), FileKind::Unsupported,
                          says ("auxiliary firmware together with a Velmix(tm) file") });
        rows.push_back ({ "a Velmix file, a system dump and a firmware", fixture::cat ({ velmixFile, dump, firmware }),
                          FileKind::Unsupported, says ("firmware together with a Velmix(tm) file and a System Backup") });
        rows.push_back ({ "a Velmix file alone", velmixFile, FileKind::VelmixFile, {} });
    }
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectKind (s, r.file, r.kind, r.text);
        const auto runs = s.host->runs;
        TransmitPlan plan;
        EXPECT_EQ (s.device.prepareTransmit ("mixed.syx", fixture::block (r.file), plan), r.kind != FileKind::Unsupported);
        EXPECT_EQ (s.host->runs - runs, r.kind == FileKind::SystemBackup ? 1 : 0) << "a dialog shown";
        if (r.kind == FileKind::Unsupported)
            EXPECT_EQ (plan.data.getSize(), 0u);
        else
            EXPECT_EQ (fixture::bytesOf (plan.data), r.file);
    }
}

/** A file goes only as the one kind it holds. Messages of two kinds the family sends in
    ways of their own (a system dump, a Velmix file, firmware or its auxiliary image,
    presets, cab IRs, foot-controller data), whole items or single messages of them, in
    either order, are refused at load with one text naming both kinds in file order and
    the message where the second begins; no dialog is shown and nothing is planned.
    Otherwise the file would go as one of them, the other's messages sent under its
    warning, or dropped, or written where their own header names. Each kind alone, and a
    kind beside messages of no kind, still goes. `cab` is a whole cab IR file of the
    family; `velmix`: the family sends Velmix files. */
template <typename Subject>
void expectOneKindPerFile (Subject& s, uint8_t model, const juce::String& modelName, const fixture::Bytes& cab, bool velmix)
{
    using fixture::cat;
    const auto one = [&] (uint8_t function) { return fixture::frame (model, function, fixture::pattern (24, function, 128)); };
    const auto preset = [&] (int slot) {
        return fixture::presetMessages (model, fixture::pattern (64, (uint32_t) slot + 1), 0, slot, 1024);
    };
    const auto presetA3 = preset (3), twoPresets = cat ({ preset (3), preset (4) });
    const auto dump = fixture::systemDump (model, 1024, 1);
    const auto firmware = cat ({ one (0x7D), one (0x7E), one (0x7F) }), aux = cat ({ one (0x6D), one (0x6E), one (0x6F) });
    const auto velmixFile = cat ({ one (0x5D), one (0x5E), one (0x5F) });
    const auto footController = cat ({ one (0x04), one (0x04) });
    const auto cabBank = cat ({ cab, cab });
    const auto messagesIn = [] (const fixture::Bytes& b) { return (int) fixture::framesIn (b).size(); };
    const auto says = [&] (const juce::String& first, const juce::String& second, int at) {
        return "The selected file contains " + first + " together with " + second + " (from message " + juce::String (at)
               + "). Each kind is sent from a file of its own: this file can not be imported, and nothing will be sent to the "
               + modelName + ".";
    };
    struct Row
    {
        const char* what;
        fixture::Bytes file;
        FileKind kind;     // Unsupported: refused with the text
        juce::String text;
    };
    std::vector<Row> rows {
        { "a system dump, then a preset", cat ({ dump, presetA3 }), FileKind::Unsupported,
          says ("a System Backup", "a preset", messagesIn (dump) + 1) },
        { "a preset, then a system dump", cat ({ presetA3, dump }), FileKind::Unsupported,
          says ("a preset", "a System Backup", messagesIn (presetA3) + 1) },
        { "a system dump, then foot-controller data", cat ({ dump, one (0x04) }), FileKind::Unsupported,
          says ("a System Backup", "foot-controller data", messagesIn (dump) + 1) },
        { "a preset, then a foot-controller message", cat ({ presetA3, one (0x04) }), FileKind::Unsupported,
          says ("a preset", "foot-controller data", messagesIn (presetA3) + 1) },
        { "a lone firmware closing message between two presets", cat ({ preset (3), one (0x7F), preset (4) }),
          FileKind::Unsupported, says ("presets", "firmware", messagesIn (presetA3) + 1) },
        { "a lone auxiliary data message before two presets", cat ({ one (0x6E), twoPresets }), FileKind::Unsupported,
          says ("auxiliary firmware", "presets", 2) },
        { "a lone firmware data message after a bank", cat ({ twoPresets, one (0x7E) }), FileKind::Unsupported,
          says ("presets", "firmware", messagesIn (twoPresets) + 1) },
        { "a cab, then a firmware", cat ({ cab, firmware }), FileKind::Unsupported,
          says ("a cab IR", "firmware", messagesIn (cab) + 1) },
        { "a firmware, then a cab bank", cat ({ firmware, cabBank }), FileKind::Unsupported,
          says ("firmware", "cab IRs", messagesIn (firmware) + 1) },
        { "an auxiliary firmware, then a preset", cat ({ aux, presetA3 }), FileKind::Unsupported,
          says ("auxiliary firmware", "a preset", messagesIn (aux) + 1) },
        { "a cab, then a system dump", cat ({ cab, dump }), FileKind::Unsupported,
          says ("a cab IR", "a System Backup", messagesIn (cab) + 1) },
        { "a system dump, then a cab bank", cat ({ dump, cabBank }), FileKind::Unsupported,
          says ("a System Backup", "cab IRs", messagesIn (dump) + 1) },
        { "a bank before its cab", cat ({ twoPresets, cab }), FileKind::Unsupported,
          says ("presets", "a cab IR", messagesIn (twoPresets) + 1) },

        { "a system dump alone", dump, FileKind::SystemBackup, {} },
        { "a preset alone", presetA3, FileKind::Preset, {} },
        { "two presets", twoPresets, FileKind::PresetBank, {} },
        { "a cab alone", cab, FileKind::Cab, {} },
        { "a cab bank", cabBank, FileKind::CabBank, {} },
        { "a firmware alone", firmware, FileKind::Firmware, {} },
        { "an auxiliary firmware, then a firmware", cat ({ aux, firmware }), FileKind::Firmware, {} },
        { "foot-controller data alone", footController, FileKind::FootControllerData, {} },
        // A message that belongs to none of the kinds keeps the rule it had.
        { "a preset and a message of no kind", cat ({ presetA3, one (0x33) }), FileKind::Preset, {} },
    };
    if (velmix)
    {
        rows.push_back ({ "a Velmix file, then a system dump", cat ({ velmixFile, dump }), FileKind::Unsupported,
                          says ("a Velmix(tm) file", "a System Backup", messagesIn (velmixFile) + 1) });
        rows.push_back ({ "a system dump, then a Velmix file", cat ({ dump, velmixFile }), FileKind::Unsupported,
                          says ("a System Backup", "a Velmix(tm) file", messagesIn (dump) + 1) });
        rows.push_back ({ "a Velmix file, then a preset", cat ({ velmixFile, presetA3 }), FileKind::Unsupported,
                          says ("a Velmix(tm) file", "a preset", messagesIn (velmixFile) + 1) });
        rows.push_back ({ "a preset, then a Velmix file", cat ({ presetA3, velmixFile }), FileKind::Unsupported,
                          says ("a preset", "a Velmix(tm) file", messagesIn (presetA3) + 1) });
        rows.push_back ({ "a Velmix file, then a cab", cat ({ velmixFile, cab }), FileKind::Unsupported,
                          says ("a Velmix(tm) file", "a cab IR", messagesIn (velmixFile) + 1) });
        rows.push_back ({ "foot-controller data, then a Velmix file", cat ({ one (0x04), velmixFile }), FileKind::Unsupported,
                          says ("foot-controller data", "a Velmix(tm) file", 2) });
        rows.push_back ({ "a Velmix file alone", velmixFile, FileKind::VelmixFile, {} });
    }
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectKind (s, r.file, r.kind, r.text);
        if (r.kind != FileKind::Unsupported)
            continue;
        expectNothingPlanned (s, r.file);
    }
}

/** A family that takes neither Plenar(tm) IRs nor Velmix(tm) files refuses at load every
    file holding a message of either, wherever it stands and whatever is beside it, with one
    text naming it (and, after other messages, where it begins); no dialog is shown and
    nothing is planned. Otherwise the messages would go out beside a preset, under a system
    dump's warning, or break a cab's send after its dialog. `cab` is a whole cab IR file of
    the family, `plenarIr` a whole high-resolution IR framed for it. */
template <typename Subject>
void expectKindsNotTakenRefused (Subject& s, uint8_t model, const juce::String& modelName, const fixture::Bytes& cab,
                                 const fixture::Bytes& plenarIr)
{
    using fixture::cat;
    const auto one = [&] (uint8_t function) { return fixture::frame (model, function, fixture::pattern (24, function, 128)); };
    const auto preset = [&] (int slot) {
        return fixture::presetMessages (model, fixture::pattern (64, (uint32_t) slot + 1), 0, slot, 1024);
    };
    const auto velmixFile = cat ({ one (0x5D), one (0x5E), one (0x5F) });
    const auto messagesIn = [] (const fixture::Bytes& b) { return (int) fixture::framesIn (b).size(); };
    const auto says = [&] (const juce::String& item, int at) {
        return "The selected file contains " + item + (at > 1 ? " (from message " + juce::String (at) + ")" : juce::String())
               + ", which the " + modelName + " does not take: this file can not be imported, and nothing will be sent to the "
               + modelName + ".";
    };
    const std::pair<const char*, fixture::Bytes> taken[] = {
        { "a preset", preset (3) },
        { "a system dump", fixture::systemDump (model, 1024, 1) },
        { "foot-controller data", cat ({ one (0x04), one (0x04) }) },
        { "a cab", cab },
    };
    const std::pair<juce::String, fixture::Bytes> notTaken[] = {
        { "a Plenar(tm) IR", plenarIr },
        { "a Velmix(tm) file", velmixFile },
    };
    struct Row
    {
        juce::String what;
        fixture::Bytes file;
        juce::String text;
    };
    std::vector<Row> rows;
    for (const auto& [item, other] : notTaken)
    {
        rows.push_back ({ item + " alone", other, says (item, 1) });
        for (const auto& [what, file] : taken)
        {
            rows.push_back ({ juce::String (what) + ", then " + item, cat ({ file, other }), says (item, messagesIn (file) + 1) });
            rows.push_back ({ item + ", then " + what, cat ({ other, file }), says (item, 1) });
        }
    }
    rows.push_back ({ "two Plenar(tm) IRs", cat ({ plenarIr, plenarIr }), says ("Plenar(tm) IRs", 1) });
    rows.push_back ({ "a lone Velmix data message between two presets", cat ({ preset (3), one (0x5E), preset (4) }),
                      says ("a Velmix(tm) file", messagesIn (preset (3)) + 1) });
    rows.push_back ({ "a Plenar(tm) IR and a Velmix file after a preset", cat ({ preset (3), plenarIr, velmixFile }),
                      "The selected file contains a Plenar(tm) IR (from message " + juce::String (messagesIn (preset (3)) + 1)
                          + ") and a Velmix(tm) file (from message " + juce::String (messagesIn (preset (3)) + messagesIn (plenarIr) + 1) + "), which the " + modelName
                          + " does not take: this file can not be imported, and nothing will be sent to the " + modelName + "." });
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        expectKind (s, r.file, FileKind::Unsupported, r.text);
        expectNothingPlanned (s, r.file);
    }
    // Each kind the family takes still goes alone.
    const FileKind kinds[] = { FileKind::Preset, FileKind::SystemBackup, FileKind::FootControllerData, FileKind::Cab };
    for (size_t i = 0; i < std::size (taken); ++i)
    {
        SCOPED_TRACE (taken[i].first);
        expectKind (s, taken[i].second, kinds[i], {});
    }
}

/** A firmware or auxiliary firmware file goes only when it ends with its image's closing
    message, held once: the whole image is planned unchanged, while an image cut at a
    message boundary (no closing message) or one with messages after its end is refused
    with a text that says so, and nothing is planned. */
template <typename Subject>
void expectOnlyImagesWithTheirEndAreSent (Subject& s, uint8_t model, const juce::String& modelName)
{
    struct Kind
    {
        FileKind kind;
        uint8_t header;
        const char* image;
    };
    for (const auto& k : { Kind { FileKind::Firmware, 0x7D, "firmware" }, Kind { FileKind::AuxFirmware, 0x6D, "auxiliary firmware" } })
    {
        SCOPED_TRACE (k.image);
        const auto image = fixture::imageMessages (model, k.header);
        const auto whole = fixture::joinMessages (image, 0, image.size());
        juce::String error;
        ASSERT_EQ (s.identify (whole, &error), (int) k.kind) << error;
        TransmitPlan plan;
        ASSERT_TRUE (s.device.prepareTransmit ("whole.syx", fixture::block (whole), plan));
        EXPECT_EQ (fixture::bytesOf (plan.data), whole);

        const juce::String cut = "The selected file ends before its " + juce::String (k.image) + " does";
        const juce::String after = "The selected file is damaged: the message that closes its " + juce::String (k.image);
        struct Row
        {
            const char* what;
            fixture::Bytes file;
            juce::String says;
        };
        const Row rows[] = {
            { "the first 21 of its 42 messages", fixture::joinMessages (image, 0, 21), cut + ": the message that closes the " + k.image + " is missing." },
            { "all but its closing message", fixture::joinMessages (image, 0, image.size() - 1), cut },
            { "a data message after its closing message", fixture::cat ({ whole, image[5] }),
              after + " (message 42) is followed by 1 more message, which the " + modelName + " would take after the end" },
            { "two images, one after the other", fixture::cat ({ whole, whole }), after + " (message 42) is followed by 42 more messages" },
        };
        for (const auto& r : rows)
        {
            SCOPED_TRACE (r.what);
            error.clear();
            EXPECT_EQ (s.identify (r.file, &error), (int) FileKind::Unsupported);
            EXPECT_TRUE (error.startsWith (r.says)) << error;
            EXPECT_TRUE (error.endsWith ("Only whole files can be sent: nothing will be sent to the " + modelName + "."))
                << error;
            plan = TransmitPlan();
            EXPECT_FALSE (s.device.prepareTransmit ("cut.syx", fixture::block (r.file), plan));
            EXPECT_EQ (plan.data.getSize(), 0u);
        }
    }
}

/** Foot-controller data goes after an unanswered 0x04 message of the device's model and a
    pause of three seconds. */
inline void expectFootControllerFirstMessage (const TransmitPlan& plan, uint8_t model)
{
    EXPECT_EQ (messageBytes (plan.firstMessage), fixture::frame (model, 0x04, { 4, 4, 0, 0 }));
    EXPECT_FALSE (plan.firstMessageExpectsReply);
    EXPECT_EQ (plan.firstMessageDelayMs, 3000);
}

/** Every preset header of the data, in order, must be the `count` presets numbered on from
    the first slot of `firstBank`. */
inline void expectPresetsNumberedFrom (const juce::MemoryBlock& data, uint8_t model, int firstBank, int count)
{
    int k = 0;
    for (const auto& fr : fixture::framesIn (fixture::bytesOf (data)))
        if (fr[5] == 0x77)
        {
            EXPECT_EQ (fr, fixture::presetHeader (model, firstBank + k / 128, k % 128, 0)) << k;
            ++k;
        }
    EXPECT_EQ (k, count);
}

/** A file of more presets than the connected unit holds is refused at load, its text giving
    both counts, with no dialog and nothing planned: sent as all banks, its last presets
    would be addressed to banks the unit does not have. A file of as many goes as all banks,
    renumbered from the first preset. `shownName` is the unit as the text names it. */
template <typename Subject>
void expectNoMorePresetsThanTheUnitHolds (Subject& s, uint8_t model, const juce::String& shownName, const juce::String& modelName,
                                          int held)
{
    const auto presets = [&] (int n) {
        return fixture::repeat ([&] (int i) { return fixture::presetMessages (model, fixture::pattern (16, (uint32_t) i + 1), 0, i % 128, 1024); }, n);
    };
    const auto fits = presets (held);
    ASSERT_EQ (s.identify (fits), (int) FileKind::AllPresetBanks);
    TransmitPlan plan;
    ASSERT_TRUE (s.device.prepareTransmit ("all.syx", fixture::block (fits), plan));
    expectPresetsNumberedFrom (plan.data, model, 0, held);

    const auto tooMany = presets (held + 1);
    expectKind (s, tooMany, FileKind::Unsupported,
                "The selected file holds " + juce::String (held + 1) + " presets, but the " + shownName + " has room for "
                    + juce::String (held) + ": this file can not be imported, and nothing will be sent to the " + modelName + ".");
    const auto runs = s.host->runs;
    plan = TransmitPlan();
    EXPECT_FALSE (s.device.prepareTransmit ("all.syx", fixture::block (tooMany), plan));
    EXPECT_EQ (s.host->runs, runs) << "a dialog shown";
    EXPECT_EQ (plan.data.getSize(), 0u);
}

/** The cab numbers of the plan's standard cab headers, in order. */
inline std::vector<int> cabNumbersIn (const juce::MemoryBlock& data)
{
    std::vector<int> numbers;
    for (const auto& fr : fixture::framesIn (fixture::bytesOf (data)))
        if (fr[5] == 0x7A)
        {
            CabIrHeader h;
            if (parseCabIrHeader (juce::MidiMessage (fr.data(), (int) fr.size()), h))
                numbers.push_back ((int) h.cab);
            else
                ADD_FAILURE() << "a cab header that does not parse";
        }
    return numbers;
}

/** Flips a bit in the first data message of the second IR of a bank of `framesPerIr`-message
    IRs, so that its checksum no longer holds. */
inline void damageSecondIr (fixture::Bytes& bank, size_t framesPerIr)
{
    int seen = 0;
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i] == 0xF0 && seen++ == (int) framesPerIr + 1)
        {
            bank[i + 10] ^= 0x01;
            return;
        }
}

/** One call of nextBackupRequest: what it returns and what it hands back. The starting
    values are the caller's, to see that the device overwrites them. */
struct BackupCall
{
    BackupCall() = default;
    BackupCall (juce::String prefixBefore, juce::String fileBefore, juce::String descriptionBefore, double progressBefore,
                bool doneBefore)
        : prefix (prefixBefore), file (fileBefore), description (descriptionBefore), progress (progressBefore), done (doneBefore)
    {
    }

    juce::String prefix, file, description;
    double progress = 0;
    bool done = false;
    std::unique_ptr<SysExRequest> request;

    SysExRequest* next (dxDevice& device)
    {
        request = device.nextBackupRequest (prefix, file, description, progress, done);
        return request.get();
    }
};

/** A device built without a backup dialog factory shows no backup dialog and hands out no
    backup request. */
template <typename Device>
void expectNoBackupWithoutAFactory (Device& device)
{
    device.createDialogs (fragmentSkin());
    EXPECT_EQ (device.getBackupPanel(), nullptr);
    device.beginBackup();
    BackupCall call;
    EXPECT_EQ (call.next (device), nullptr);
}
} // namespace dexlin::test
