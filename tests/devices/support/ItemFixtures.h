#pragma once
// Items as the devices and the program's own files lay them out, written from the
// protocol's rules alone: presets of any number of data messages with the header's word
// count chosen apart from the words carried, standard and high-resolution cab IRs and
// system dumps, firmware images; and the edits that damage a file (a message left out,
// doubled or changed).
#include "SyxFixtures.h"

namespace dexlin::fixture
{
inline int presetWordsPer (uint8_t model) { return model < 0x10 ? 64 : 1024; }

/** A firmware image as the newer generation's devices take it, message by message: a
    header, 40 data messages and the closing message, 42 in all, on the functions
    `header`, `header` + 1 and `header` + 2 (0x7D for firmware, 0x6D for its auxiliary). */
inline std::vector<Bytes> imageMessages (uint8_t model, uint8_t header)
{
    std::vector<Bytes> messages { frame (model, header, { 0x18, 0x03, 0, 0 }) };
    for (uint32_t i = 0; i < 40; ++i)
        messages.push_back (frame (model, (uint8_t) (header + 1), pattern (96, i + 5, 128)));
    messages.push_back (frame (model, (uint8_t) (header + 2), { 0x21 }));
    return messages;
}

/** Messages `from` up to `to` (not included) joined into one file. */
inline Bytes joinMessages (const std::vector<Bytes>& messages, size_t from, size_t to)
{
    Bytes out;
    for (size_t i = from; i < to && i < messages.size(); ++i)
        append (out, messages[i]);
    return out;
}

/** A preset of `dataMessages` data messages, `wordsPer` words in each (the last one
    `lastWords`, when not negative), from a pattern; its header announces `announced`
    words (negative: the words carried) and its closing message the XOR of every word. */
inline Bytes presetItem (uint8_t model, int slot, int dataMessages, int wordsPer, int64_t announced = -1, int lastWords = -1)
{
    std::vector<uint16_t> all;
    Bytes data;
    for (int d = 0; d < dataMessages; ++d)
    {
        const auto n = d == dataMessages - 1 && lastWords >= 0 ? lastWords : wordsPer;
        const auto raw = pattern ((size_t) n * 2, (uint32_t) (slot * 131 + d + 1));
        const auto words = wordsOf (raw);
        all.insert (all.end(), words.begin(), words.end());
        append (data, presetData (model, words));
    }
    const auto count = announced >= 0 ? (uint32_t) announced : (uint32_t) all.size();
    return cat ({ presetHeader (model, 0, slot, count), data, presetFooter (model, xorOf (all)) });
}

/** Empty data messages: a count of no words. */
inline Bytes emptyPresetData (uint8_t model, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        append (out, frame (model, 0x78, { 0, 0 }));
    return out;
}

inline Bytes cabData (uint8_t model, uint8_t function, const std::vector<uint32_t>& words)
{
    auto payload = septets ((uint32_t) words.size(), 2);
    for (auto w : words)
        append (payload, septets (w, 5));
    return frame (model, function, payload);
}

/** A standard (0x7A) or high-resolution (0x5A) cab IR of `words` words, `wordsPer` to a
    data message; the header announces `announced` words (negative: the words carried). */
inline Bytes cabItem (uint8_t model, int number, int words, int wordsPer, bool highResolution = false,
                      int64_t announced = -1)
{
    const auto count = announced >= 0 ? (uint32_t) announced : (uint32_t) words;
    Bytes out;
    if (highResolution)
        out = frame (model, 0x5A, cat ({ { (uint8_t) (number >> 10) }, septets ((uint32_t) number & 0x3FF, 2), septets (count, 3) }));
    else if (model >= 0x06 && model <= 0x08)
        out = frame (model, 0x7A, cat ({ { (uint8_t) ((number >> 7) & 0x7F), (uint8_t) (number & 0x7F) }, septets (count, 2) }));
    else if (model >= 0x10)
        out = frame (model, 0x7A, cat ({ septets ((uint32_t) number, 2), septets (count, 2) }));
    else
        out = frame (model, 0x7A, cat ({ { (uint8_t) (number & 0x7F) }, septets (count, 2) }));

    uint32_t x = 0;
    uint32_t seed = (uint32_t) number * 2654435761u + 7;
    for (int first = 0; first < words; first += wordsPer)
    {
        std::vector<uint32_t> run;
        for (int i = first; i < std::min (words, first + wordsPer); ++i)
        {
            seed = seed * 1103515245u + 12345u;
            run.push_back (seed);
            x ^= seed;
        }
        append (out, cabData (model, (uint8_t) (highResolution ? 0x5B : 0x7B), run));
    }
    append (out, frame (model, (uint8_t) (highResolution ? 0x5C : 0x7C), septets (x, 5)));
    return out;
}

/** A system dump: its header announcing `words`, `dataMessages` data messages and its
    closing message (0x51-0x53 from model 0x10, 0x61-0x63 below). */
inline Bytes systemDump (uint8_t model, uint32_t words, int dataMessages)
{
    const uint8_t header = model >= 0x10 ? 0x51 : 0x61;
    auto out = frame (model, header, septets (words, 3));
    for (int d = 0; d < dataMessages; ++d)
        append (out, frame (model, (uint8_t) (header + 1), pattern (40, (uint32_t) d + 3, 128)));
    append (out, frame (model, (uint8_t) (header + 2), { 0, 0, 0 }));
    return out;
}

/** The frames of the data from `first` to the one before `last` (negative: from the end). */
inline Bytes framesBetween (const Bytes& data, int first, int last)
{
    const auto frames = framesIn (data);
    const auto end = std::min ((int) frames.size(), last < 0 ? (int) frames.size() + last : last);
    Bytes out;
    for (int i = first; i < end; ++i)
        append (out, frames[(size_t) i]);
    return out;
}

/** The data with frame `index` left out, doubled, or replaced. */
inline Bytes withoutFrame (const Bytes& data, int index)
{
    return cat ({ framesBetween (data, 0, index), framesBetween (data, index + 1, (int) framesIn (data).size()) });
}

inline Bytes withFrameDoubled (const Bytes& data, int index)
{
    return cat ({ framesBetween (data, 0, index + 1), framesBetween (data, index, (int) framesIn (data).size()) });
}

inline Bytes withFrame (const Bytes& data, int index, const Bytes& replacement)
{
    return cat ({ framesBetween (data, 0, index), replacement, framesBetween (data, index + 1, (int) framesIn (data).size()) });
}

/** The data with `bytes` put in after frame `index` (after the last: -1). */
inline Bytes withBytesAfterFrame (const Bytes& data, int index, const Bytes& bytes)
{
    const auto n = (int) framesIn (data).size();
    const auto at = index < 0 ? n : index + 1;
    return cat ({ framesBetween (data, 0, at), bytes, framesBetween (data, at, n) });
}

/** Frame `index`'s check value (its closing message) changed: the frame rebuilt with the
    value XORed with 1, so its own checksum stays true. */
inline Bytes withCheckValueChanged (const Bytes& data, int index)
{
    auto f = framesIn (data)[(size_t) index];
    Bytes payload (f.begin() + 6, f.end() - 2);
    payload[0] ^= 1;
    return withFrame (data, index, frame (f[4], f[5], payload));
}
} // namespace dexlin::fixture
