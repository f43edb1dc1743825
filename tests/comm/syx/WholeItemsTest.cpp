// Whether a file holds only whole messages and whole presets and cab IRs: one table of
// whole, cut and damaged files of both generations, with where each fault is found and
// what the user is told.
#include "devices/support/SyxFixtures.h"

#include <comm/syx/WholeItems.h>

#include <gtest/gtest.h>

using namespace dexlin;
using namespace dexlin::fixture;

namespace
{
constexpr uint8_t KT4 = 0x08, H3 = 0x10;
using Fault = WholeItemsCheck::Fault;

/** A preset of `dataMessages` data messages of `perMessage` words; its header counts them. */
Bytes preset (uint8_t model, int slot, int dataMessages, int perMessage)
{
    return presetMessages (model, pattern ((size_t) (dataMessages * perMessage * 2 - 6), (uint32_t) slot + 1), 0, slot,
                           perMessage);
}

Bytes legacyBank (int presets)
{
    return repeat ([] (int i) { return preset (KT4, i, 3, 64); }, presets);
}

/** The frames of the data, from `first` to the one before `last` (negative: from the end). */
Bytes framesOf (const Bytes& data, int first, int last)
{
    const auto frames = framesIn (data);
    const auto end = last < 0 ? (int) frames.size() + last : last;
    Bytes out;
    for (int i = first; i < end; ++i)
        append (out, frames[(size_t) i]);
    return out;
}

Bytes hiResCab (int words, bool closed = true)
{
    auto out = frame (H3, 0x5A, cat ({ { 6 }, septets (3, 2), septets ((uint32_t) words, 3) }));
    for (int left = words; left > 0; left -= 256)
        append (out, frame (H3, 0x5B, pattern ((size_t) std::min (left, 256) * 5, (uint32_t) left, 128)));
    if (closed)
        append (out, frame (H3, 0x5C, { 0, 0, 0, 0, 0 }));
    return out;
}
} // namespace

TEST (WholeItems, FindsWhereAFileIsCutOrBrokenAndSaysWhatItIs)
{
    const auto bank = legacyBank (3); // 15 messages
    const auto third = framesIn (preset (KT4, 2, 3, 64));

    struct Row
    {
        const char* what;
        Bytes file;
        Fault fault;
        int messageNumber; // 0: not checked
        int itemNumber;
        const char* says;  // a part of the text shown; empty for a whole file
    };
    const Row rows[] = {
        { "a bank of whole presets", bank, Fault::none, 0, 0, "" },
        { "stray bytes between messages", cat ({ framesOf (bank, 0, 5), { 0x00, 0x11 }, framesOf (bank, 5, 15) }), Fault::none,
          0, 0, "" },
        { "a renumbered header announcing no words", cat ({ presetHeader (KT4, 1, 2, 0), presetFooter (KT4, 0) }), Fault::none,
          0, 0, "" },
        { "a blank cab with more data than it announces",
          cat ({ frame (KT4, 0x7A, { 0, 1, 0, 0 }), frame (KT4, 0x7B, { 0, 0 }), frame (KT4, 0x7B, { 0, 0 }),
                 frame (KT4, 0x7C, { 0, 0, 0, 0, 0 }) }),
          Fault::none, 0, 0, "" },
        { "a firmware file: no items", cat ({ frame (KT4, 0x7D, { 1 }), frame (KT4, 0x7E, { 2 }) }), Fault::none, 0, 0, "" },
        { "an older model's 0x5B is no part of an item", cat ({ bank, frame (KT4, 0x5B, { 1 }) }), Fault::none, 0, 0, "" },
        { "a whole high-resolution IR", hiResCab (600), Fault::none, 0, 0, "" },

        { "the last preset without its footer", framesOf (bank, 0, -1), Fault::cutLastItem, 14, 3,
          "ends inside preset 3 of a bank: it is a partial file" },
        { "the last preset cut after its header", framesOf (bank, 0, 11), Fault::cutLastItem, 11, 3,
          "ends inside preset 3 of a bank" },
        { "the only preset cut", framesOf (preset (KT4, 0, 3, 64), 0, 3), Fault::cutLastItem, 3, 1,
          "ends inside its only preset" },
        { "a high-resolution IR without its closing message", hiResCab (600, false), Fault::cutLastItem, 4, 1,
          "ends inside its only Plenar(tm) IR" },
        { "a footer too early", cat ({ framesOf (bank, 0, 8), framesOf (bank, 9, 15) }), Fault::brokenItem, 9, 2,
          "damaged: preset 2 is not whole" },
        { "the next header before the footer", cat ({ framesOf (bank, 0, 9), framesOf (bank, 10, 15) }), Fault::brokenItem, 10,
          2, "preset 2 is not whole" },
        { "a cab's data inside a preset",
          cat ({ framesOf (bank, 0, 2), frame (KT4, 0x7B, { 0, 0 }), framesOf (bank, 2, 15) }), Fault::brokenItem, 3, 1,
          "preset 1 is not whole" },
        { "data without a header", cat ({ bank, Bytes (third[1]) }), Fault::strayPart, 16, 0,
          "message 16 is part of a preset without its header" },
        { "the last F7 missing", Bytes (bank.begin(), bank.end() - 1), Fault::cutMessage, 15, 0,
          "damaged: its last message is cut off" },
        { "half of the last message", Bytes (bank.begin(), bank.end() - (long) third.back().size() / 2), Fault::cutMessage, 15,
          0, "its last message is cut off" },
        { "a message cut by the next", cat ({ framesOf (bank, 0, 3), Bytes (third[1].begin(), third[1].begin() + 20),
                                              framesOf (bank, 3, 15) }),
          Fault::cutMessage, 4, 0, "its message 4 is cut off" },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        const auto check = checkWholeItems (block (r.file));
        EXPECT_EQ (check.fault, r.fault);
        if (r.messageNumber != 0)
        {
            EXPECT_EQ (check.messageNumber, r.messageNumber);
        }
        if (r.itemNumber != 0)
        {
            EXPECT_EQ (check.itemNumber, r.itemNumber);
        }
        const auto text = describeNotWhole (check, "KT4");
        if (r.fault == Fault::none)
            EXPECT_TRUE (text.isEmpty()) << text;
        else
        {
            EXPECT_TRUE (text.contains (r.says)) << text;
            EXPECT_TRUE (text.endsWith ("nothing will be sent to the KT4.")) << text;
        }
    }
}
