// Whether a file holds only whole, true messages and whole, true presets, cab IRs and
// system dumps: one table of good and damaged files of both generations, with where each
// fault is found and what the user is told.
#include "devices/support/ItemFixtures.h"

#include <comm/syx/SysExMessageList.h>
#include <comm/syx/WholeItems.h>

#include <gtest/gtest.h>

using namespace dexlin;
using namespace dexlin::fixture;

namespace
{
// Model bytes handed to the fixtures and to frame(); in the other-model row RV2 is the model that
// differs from the file's own.
constexpr uint8_t KT4 = 0x08, PL6 = 0x05, XL = 0x06, H3 = 0x10, RV2 = 0x11;
using Fault = WholeItemsCheck::Fault;

/** A preset of three data messages, the last partly filled; its header counts its words. */
Bytes preset (uint8_t model, int slot) { return presetItem (model, slot, 3, presetWordsPer (model), -1, 61); }

// A file of `presets` whole presets laid end to end, each built by preset() with the index repeat
// passes to the lambda as its slot.
Bytes bank (uint8_t model, int presets)
{
    // Each preset from preset() is five messages (header, three data messages, closing message),
    // so a bank of n presets holds 5n messages.
    return repeat ([model] (int i) { return preset (model, i); }, presets);
}

/** A preset as the model itself sends one: every data message it takes, full. */
Bytes devicePreset (uint8_t model, int slot, int dataMessages, int64_t announced = -1)
{
    // The last two presetItem arguments are left at their defaults here, while preset() passes -1
    // and 61 in those places.
    return presetItem (model, slot, dataMessages, presetWordsPer (model), announced);
}

// One table entry: a file and what checkWholeItems and describeNotWhole must make of it.
struct Row
{
    // Passed to SCOPED_TRACE, so any failed expectation names the row it came from.
    const char* what;
    // The raw bytes as they would lie on disk; block() wraps them before the check.
    Bytes file;
    // Fault::none means the file must pass and its text must be empty.
    Fault fault;
    // Messages count from 1. The row with bytes before the first message expects 0, so its message
    // number goes unchecked.
    int messageNumber; // 0: not checked
    // Items count from 1 within the file, with the same 0 rule. Faults in the messages themselves
    // leave it 0.
    int itemNumber;
    // Matched with contains(), so a row gives only the fragment that tells its fault apart.
    const char* says;  // a part of the text shown; empty for a whole file
};

// Runs every row through the check and the text, and compares each against the row's expectations.
void checkRows (const std::vector<Row>& rows)
{
    // Only EXPECT macros are used, so one failing row does not stop the rows after it.
    for (const auto& r : rows)
    {
        // The label stays on every failure reported in this iteration and is dropped when the
        // iteration ends.
        SCOPED_TRACE (r.what);
        const auto check = checkWholeItems (block (r.file));
        // The fault is always compared, even where both numbers are left unchecked.
        EXPECT_EQ (check.fault, r.fault);
        // A row that expects 0 asserts nothing about where the check stopped.
        if (r.messageNumber != 0)
        {
            EXPECT_EQ (check.messageNumber, r.messageNumber);
        }
        if (r.itemNumber != 0)
        {
            EXPECT_EQ (check.itemNumber, r.itemNumber);
        }
        // Every row passes "KT4" as the device name, whatever model its frames carry. The closing
        // sentence checked below depends on that name.
        const auto text = describeNotWhole (check, "KT4");
        // A whole file must produce no text at all. On failure the text is streamed so the report
        // shows it.
        if (r.fault == Fault::none)
            EXPECT_TRUE (text.isEmpty()) << text;
        else
        {
            // An empty `says` would match any text. Only the Fault::none rows leave it empty, and
            // they never reach this line.
            EXPECT_TRUE (text.contains (r.says)) << text;
            // Every refusal ends with the same sentence, built from the device name given above.
            EXPECT_TRUE (text.endsWith ("nothing will be sent to the KT4.")) << text;
        }
    }
}
} // namespace

// Files that the devices and the program write, including padded, renumbered and empty items, must
// all pass.
TEST (WholeItems, WholeFilesAsTheDevicesAndTheProgramWriteThemPass)
{
    // The header announces 0 words, yet 64 full data messages follow. The check must take the data
    // as given.
    const auto renumbered = devicePreset (KT4, 0, 64, 0); // a restore writes 0 over the count
    // devicePreset(H3, 0, 15) has 17 frames: the header, 15 data messages and the closing message.
    // Frames 0 to 15, one empty data message and frame 16 give 18 frames with 16 data messages,
    // one more than the header counts for.
    const auto paddedH3 = cat ({ framesBetween (devicePreset (H3, 0, 15), 0, -1), emptyPresetData (H3, 1),
                                 framesBetween (devicePreset (H3, 0, 15), 16, 17) });
    // In the PL6 row, frames 0 to 2 (header and two data messages), 30 empty data messages and
    // frame 3 (the closing message) make the 32 data messages its label names.
    checkRows ({
        { "a bank of presets with partly filled last messages", bank (KT4, 3), Fault::none, 0, 0, "" },
        { "a preset as the KT4 sends it", devicePreset (KT4, 0, 64), Fault::none, 0, 0, "" },
        { "a renumbered header announcing no words, with the model's data", renumbered, Fault::none, 0, 0, "" },
        { "a Halvex III preset announcing 15 messages' worth with 16 data messages", paddedH3, Fault::none, 0, 0, "" },
        { "a PL6 preset padded to its 32 data messages",
          cat ({ framesBetween (presetItem (PL6, 1, 2, 64, -1, 36), 0, 3), emptyPresetData (PL6, 30),
                 framesBetween (presetItem (PL6, 1, 2, 64, -1, 36), 3, 4) }),
          Fault::none, 0, 0, "" },
        { "an XL preset written by the preset translator", presetItem (XL, 5, 47, 64, -1, 9), Fault::none, 0, 0, "" },
        { "a blank KT4 cab: no words, empty data messages",
          cat ({ frame (KT4, 0x7A, { 0, 1, 0, 0 }), frame (KT4, 0x7B, { 0, 0 }), frame (KT4, 0x7B, { 0, 0 }),
                 frame (KT4, 0x7C, { 0, 0, 0, 0, 0 }) }),
          Fault::none, 0, 0, "" },
        { "an empty Halvex III user cab: header and closing message",
          cat ({ frame (H3, 0x7A, { 5, 16, 0, 0 }), frame (H3, 0x7C, { 0, 0, 0, 0, 0 }) }), Fault::none, 0, 0, "" },
        { "a cab bank of the KT4", repeat ([] (int i) { return cabItem (KT4, i, 2048, 32); }, 3), Fault::none, 0, 0, "" },
        { "a standard Halvex III cab", cabItem (H3, 2048, 2048, 256), Fault::none, 0, 0, "" },
        { "a high-resolution IR", cabItem (H3, 6144, 600, 256, true), Fault::none, 0, 0, "" },
        { "an empty high-resolution IR", cabItem (H3, 6144, 0, 256, true), Fault::none, 0, 0, "" },
        { "a Halvex III system dump", systemDump (H3, 2048, 2), Fault::none, 0, 0, "" },
        { "an empty system dump", systemDump (RV2, 0, 0), Fault::none, 0, 0, "" },
        { "an XL system dump", systemDump (XL, 640, 10), Fault::none, 0, 0, "" },
        { "a firmware file: no items", cat ({ frame (KT4, 0x7D, { 1 }), frame (KT4, 0x7E, { 2 }) }), Fault::none, 0, 0, "" },
        { "an older model's 0x5B is no part of an item", cat ({ bank (KT4, 1), frame (KT4, 0x5B, { 1 }) }), Fault::none, 0, 0,
          "" },
    });
}

// Each damaged file must fail with its fault, at its message and item, and with a text that names
// the fault.
TEST (WholeItems, DamagedFilesAreFoundWhereTheyBreakAndTheTextSaysWhat)
{
    // Preset 2 spans messages 6 to 10. withoutFrame(kt4Bank, 8) drops message 9, so the closing
    // message becomes message 9 after 2 of the 3 data messages. Dropping index 9 instead removes
    // the closing message, and the next header, now message 10, interrupts preset 2.
    const auto kt4Bank = bank (KT4, 3); // 15 messages, 5 a preset
    // Ten messages. Bytes put after index 4 land after message 5, the first preset's closing
    // message, which is why those rows expect "between its messages 5 and 6".
    const auto h3Bank = bank (H3, 2);
    // Each preset has 66 messages. Dropping index 30 moves preset 1's closing message to 65.
    // Doubling index 70, which is in preset 2 (data messages at 68 to 131), pushes its data
    // message 65 to message 132.
    const auto renumbered = cat ({ devicePreset (KT4, 0, 64, 0), devicePreset (KT4, 1, 64, 0) });
    // Its first 20 bytes are placed ahead of the full message 4 again. That partial copy has no
    // F7, so the check finds message 4 cut off by the message that follows it.
    const auto fourth = framesIn (kt4Bank)[3];

    // The checksum row flips the lowest bit of the byte just before a frame's closing F7.
    checkRows ({
        // The messages.
        { "a stray byte between two presets", withBytesAfterFrame (h3Bank, 4, { 0x12 }), Fault::strayBytes, 5, 0,
          "1 byte between its messages 5 and 6 belongs to no message" },
        { "an F8 between two presets", withBytesAfterFrame (kt4Bank, 4, { 0xF8 }), Fault::strayBytes, 5, 0,
          "between its messages 5 and 6" },
        { "a byte after the last F7", withBytesAfterFrame (kt4Bank, -1, { 0x00 }), Fault::strayBytes, 15, 0,
          "1 byte after its last message belongs to no message" },
        { "bytes before the first message", cat ({ { 0x01, 0x02 }, kt4Bank }), Fault::strayBytes, 0, 0,
          "2 bytes before its first message" },
        { "a status byte inside a preset header",
          Bytes { 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0x77, 0xF2, 0xF7, 0xF0, 0x00, 0x5E, 0x2A, 0x10, 0x79, 0xF7 },
          Fault::statusByte, 1, 0,
          "its message 1 holds the byte 0xF2 before its end, where only values below 0x80 may stand" },
        { "a message of another model between two presets", withBytesAfterFrame (h3Bank, 4, frame (RV2, 0x08, {})),
          Fault::otherModel, 5, 0, "the message after its message 5 is for the RV2" },
        { "a wrong checksum", withFrame (kt4Bank, 2, [&] { auto f = framesIn (kt4Bank)[2]; f[f.size() - 2] ^= 1; return f; }()),
          Fault::badChecksum, 3, 0, "the checksum of its message 3 does not match" },
        { "a message too short", cat ({ kt4Bank, { 0xF0, 0x00, 0x5E, 0x2A, 0x08, 0x7D, 0xF7 } }), Fault::shortMessage, 16, 0,
          "its message 16 is too short" },
        { "the last F7 missing", Bytes (kt4Bank.begin(), kt4Bank.end() - 1), Fault::cutMessage, 15, 0,
          "its last message is cut off" },
        { "a message cut by the next",
          cat ({ framesBetween (kt4Bank, 0, 3), Bytes (fourth.begin(), fourth.begin() + 20), framesBetween (kt4Bank, 3, 15) }),
          Fault::cutMessage, 4, 0, "its message 4 is cut off" },
        // The maker's header followed by no model is a message cut before its model, not a
        // file for a model of no name; a header cut after its model never hides the whole
        // message after it.
        { "the maker's header of no message before the first", cat ({ { 0xF0, 0x00, 0x5E, 0x2A }, kt4Bank }),
          Fault::cutMessage, 1, 0, "its message 1 is cut off (another message begins before it ends)" },
        // A header cut after another model's id names no model the file is for: the file is
        // read as any of the maker's messages, and its whole messages count after it.
        { "another model's header of no message before the first", cat ({ { 0xF0, 0x00, 0x5E, 0x2A, H3 }, kt4Bank }),
          Fault::cutMessage, 1, 0, "its message 1 is cut off (another message begins before it ends)" },
        { "a header cut after its model before the last message",
          cat ({ kt4Bank, { 0xF0, 0x00, 0x5E, 0x2A, KT4 }, frame (KT4, 0x3E, { 0 }) }), Fault::cutMessage, 16, 0,
          "its message 16 is cut off (another message begins before it ends)" },

        // The items.
        { "the last preset without its closing message", framesBetween (kt4Bank, 0, -1), Fault::cutLastItem, 14, 3,
          "ends inside preset 3 of a bank: it is a partial file" },
        { "the only preset cut", framesBetween (preset (KT4, 0), 0, 3), Fault::cutLastItem, 3, 1,
          "ends inside its only preset" },
        { "a high-resolution IR without its closing message", framesBetween (cabItem (H3, 1, 600, 256, true), 0, -1),
          Fault::cutLastItem, 4, 1, "ends inside its only Plenar(tm) IR" },
        { "a data message left out", withoutFrame (kt4Bank, 8), Fault::missingData, 9, 2,
          "preset 2 lacks data: its closing message (message 9) comes after 2 of the 3 data messages it needs" },
        { "the next header before the closing message", withoutFrame (kt4Bank, 9), Fault::brokenItem, 10, 2,
          "preset 2 is not whole (message 10, which is not part of it, interrupts it)" },
        { "a cab's data inside a preset", withBytesAfterFrame (kt4Bank, 1, frame (KT4, 0x7B, { 0, 0 })), Fault::brokenItem, 3,
          1, "preset 1 is not whole" },
        { "data without a header", cat ({ kt4Bank, framesIn (preset (KT4, 2))[1] }), Fault::strayPart, 16, 0,
          "message 16 is part of a preset without its header" },
        { "a renumbered preset missing one of its 64 data messages", withoutFrame (renumbered, 30), Fault::missingData, 65, 1,
          "preset 1 lacks data: its closing message (message 65) comes after 63 of the 64 data messages" },
        { "a data message doubled in a preset as the KT4 sends it", withFrameDoubled (renumbered, 70), Fault::extraData, 132,
          2, "preset 2 has more data messages than a preset holds (message 132 is data message 65, of at most 64)" },
        { "a data message doubled in a small preset", withFrameDoubled (kt4Bank, 2), Fault::badCheckValue, 6, 1,
          "the check value that closes preset 1 (message 6) does not match its data" },
        { "a wrong closing check value", withCheckValueChanged (kt4Bank, 9), Fault::badCheckValue, 10, 2,
          "the check value that closes preset 2 (message 10) does not match its data" },
        { "a Halvex III header announcing more than 65,535 words",
          cat ({ presetHeader (H3, 0, 0, 70000), framesBetween (devicePreset (H3, 0, 16), 1, 1 << 20) }), Fault::oversized, 1,
          1, "the header of its preset (message 1) announces 70000 words, more than a preset holds (16384)" },
        { "a data message counting more words than it carries",
          withFrame (kt4Bank, 1, frame (KT4, 0x78, cat ({ septets (64, 2), pattern (30, 1, 128) }))), Fault::badDataMessage, 2,
          1, "message 2, a data message of preset 1, counts more words than it carries" },
        { "a wrong check value closing a cab IR", withCheckValueChanged (cabItem (KT4, 3, 2048, 32), 65), Fault::badCheckValue,
          66, 1, "the check value that closes its cab IR (message 66) does not match its data" },
        { "a wrong check value closing a high-resolution IR", withCheckValueChanged (cabItem (H3, 3, 600, 256, true), 4),
          Fault::badCheckValue, 5, 1, "does not match its data" },
        { "a cab IR whose header announces other words than it carries", cabItem (H3, 2048, 2000, 256, false, 2048),
          Fault::wrongWords, 10, 1, "the data of its cab IR carry 2000 words where its header announces 2048" },
        { "a cab data message doubled", withFrameDoubled (cabItem (H3, 2048, 2048, 256), 3), Fault::wrongWords, 11, 1,
          "carry 2304 words where its header announces 2048" },
        { "a newer preset header of an older header's size",
          withFrame (h3Bank, 0, frame (H3, 0x77, cat ({ { 0, 0 }, septets (1024 * 2 + 61, 2) }))), Fault::shortPart, 1, 1,
          "message 1, part of preset 1, is not a message of its kind" },
        { "a closing message too short for its check value", withFrame (kt4Bank, 4, frame (KT4, 0x79, { 0 })),
          Fault::shortPart, 5, 1, "message 5, part of preset 1, is not a message of its kind" },
        { "a system dump cut after 5 of its 10 data messages", framesBetween (systemDump (XL, 640, 10), 0, 6),
          Fault::cutLastItem, 6, 1, "ends inside its only system dump" },
        { "a system dump missing a data message", withoutFrame (systemDump (XL, 640, 10), 4), Fault::missingData, 11, 1,
          "its system dump lacks data: its closing message (message 11) comes after 9 of the 10 data messages" },
        { "a system dump with a data message doubled", withFrameDoubled (systemDump (H3, 2048, 2), 1), Fault::extraData, 4,
          1, "its system dump has more data messages than a system dump holds" },
    });
}

// The check reads a file as the sender will: every message the sender's list cuts from a
// whole file is one frame, whichever model the sender cuts at.
TEST (WholeItems, AWholeFileIsCutIntoItsFramesByTheSendersList)
{
    // One file mixing three item kinds: two presets, a cab IR and a system dump.
    const auto file = cat ({ bank (H3, 2), cabItem (H3, 2048, 600, 256), systemDump (H3, 1024, 1) });
    // The cutting below is compared only on a file that the check itself accepts.
    ASSERT_TRUE (checkWholeItems (block (file)).isWhole());
    // Cut once with the selector 254 and once with the file's own model. Both must give the same
    // frames.
    for (const uint8_t selector : { (uint8_t) 254, H3 })
    {
        // A fresh list for each selector, so nothing from the first pass carries into the second.
        SysExMessageList list;
        ASSERT_TRUE (list.load (file.data(), file.size(), selector));
        juce::MemoryBlock m;
        std::vector<Bytes> sent;
        // next() fills m with one message per call until the list is exhausted.
        while (list.next (m))
            sent.push_back (bytesOf (m));
        // Same count, order and bytes as the file's frames: the list neither joins nor splits
        // messages.
        EXPECT_EQ (sent, framesIn (file));
    }
}
