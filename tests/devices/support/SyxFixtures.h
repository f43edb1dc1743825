#pragma once
// The test fixture writer: .syx frames, septet numbers, checksums, preset messages and
// compressed presets, written from the device protocol's rules alone. It shares no code
// with the program's builders, so a test that compares the two does not restate the
// code under test.
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace dexlin::fixture
{
using Bytes = std::vector<uint8_t>;

inline Bytes septets (uint32_t value, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.push_back ((uint8_t) ((value >> (7 * i)) & 0x7F));
    return out;
}

inline uint8_t checksum (const uint8_t* bytes, size_t count)
{
    uint8_t x = 0;
    for (size_t i = 0; i < count; ++i)
        x ^= bytes[i];
    return (uint8_t) (x & 0x7F);
}

/** F0 00 5E 2A model function payload checksum F7. */
inline Bytes frame (uint8_t model, uint8_t function, const Bytes& payload = {})
{
    Bytes f { 0xF0, 0x00, 0x5E, 0x2A, model, function };
    f.insert (f.end(), payload.begin(), payload.end());
    f.push_back (checksum (f.data(), f.size()));
    f.push_back (0xF7);
    return f;
}

inline Bytes cat (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

inline void append (Bytes& to, const Bytes& more) { to.insert (to.end(), more.begin(), more.end()); }

inline juce::MemoryBlock block (const Bytes& b) { return juce::MemoryBlock (b.data(), b.size()); }

inline Bytes bytesOf (const juce::MemoryBlock& m)
{
    const auto* p = static_cast<const uint8_t*> (m.getData());
    return Bytes (p, p + m.getSize());
}

/** True when the frame is whole: F0 00 5E 2A, at least 8 bytes, F7 last, valid checksum. */
inline bool isValidFrame (const Bytes& f)
{
    return f.size() >= 8 && f[0] == 0xF0 && f[1] == 0x00 && f[2] == 0x5E && f[3] == 0x2A && f.back() == 0xF7
           && checksum (f.data(), f.size() - 2) == f[f.size() - 2]
           && std::none_of (f.begin() + 1, f.end() - 1, [] (uint8_t b) { return b >= 0x80; });
}

/** Cuts data at every F0 (SysEx start) into frames; bytes before the first F0 are dropped. */
inline std::vector<Bytes> framesIn (const Bytes& data)
{
    std::vector<Bytes> out;
    for (size_t i = 0; i < data.size(); ++i)
    {
        if (data[i] == 0xF0)
            out.emplace_back();
        if (! out.empty())
            out.back().push_back (data[i]);
    }
    return out;
}

// ---- Preset messages (function 0x77 header, 0x78 data, 0x79 footer) ----

inline int wordFieldSeptets (uint8_t model) { return model < 0x10 ? 2 : 3; }

inline Bytes presetHeader (uint8_t model, int bank, int preset, uint32_t wordCount)
{
    return frame (model, 0x77, cat ({ { (uint8_t) bank, (uint8_t) preset }, septets (wordCount, wordFieldSeptets (model)) }));
}

/** Words as three bytes each: low 7 bits, next 7 bits, top 2 bits. */
inline Bytes presetData (uint8_t model, const std::vector<uint16_t>& words)
{
    auto payload = septets ((uint32_t) words.size(), 2);
    for (auto w : words)
    {
        payload.push_back ((uint8_t) (w & 0x7F));
        payload.push_back ((uint8_t) ((w >> 7) & 0x7F));
        payload.push_back ((uint8_t) (w >> 14));
    }
    return frame (model, 0x78, payload);
}

inline Bytes presetFooter (uint8_t model, uint32_t value) { return frame (model, 0x79, septets (value, 3)); }

inline std::vector<uint16_t> wordsOf (const Bytes& preset)
{
    std::vector<uint16_t> words;
    for (size_t i = 0; i + 1 < preset.size(); i += 2)
        words.push_back ((uint16_t) (preset[i] | (preset[i + 1] << 8)));
    return words;
}

inline uint16_t xorOf (const std::vector<uint16_t>& words)
{
    uint16_t x = 0;
    for (auto w : words)
        x ^= w;
    return x;
}

/** A whole preset as messages: header, data messages of `perMessage` words, footer. */
inline Bytes presetMessages (uint8_t model, const Bytes& preset, int bank = 0, int slot = 0, int perMessage = 64)
{
    const auto words = wordsOf (preset);
    auto out = presetHeader (model, bank, slot, (uint32_t) words.size());
    for (size_t i = 0; i < words.size(); i += (size_t) perMessage)
        append (out, presetData (model, std::vector<uint16_t> (words.begin() + (long) i,
                                                               words.begin() + (long) std::min (words.size(), i + (size_t) perMessage))));
    append (out, presetFooter (model, xorOf (words)));
    return out;
}

// ---- Prefix-coded (Huffman) parameter blocks ----

class BitWriter
{
public:
    void bit (int b)
    {
        if (used % 8 == 0)
            bytes.push_back (0);
        if (b)
            bytes.back() |= (uint8_t) (0x80 >> (used % 8));
        ++used;
    }
    void byte (uint8_t v)
    {
        for (int i = 7; i >= 0; --i)
            bit ((v >> i) & 1);
    }
    Bytes bytes;
    size_t used = 0;
};

struct HuffNode
{
    int weight = 0;
    int value = -1;
    std::unique_ptr<HuffNode> left, right;
};

inline void writeTree (BitWriter& w, const HuffNode& n, std::map<int, std::string>& codes, const std::string& prefix)
{
    if (n.value >= 0)
    {
        w.bit (1);
        w.byte ((uint8_t) n.value);
        codes[n.value] = prefix;
        return;
    }
    w.bit (0);
    writeTree (w, *n.left, codes, prefix + "0");
    writeTree (w, *n.right, codes, prefix + "1");
}

/** The stream for `values`: the code tree in pre-order, then one code per value. One
    distinct value gives the single-leaf form (first bit 1, then the value). */
inline Bytes huffmanEncode (const Bytes& values)
{
    std::map<int, int> counts;
    for (auto v : values)
        ++counts[v];

    BitWriter w;
    if (counts.size() == 1)
    {
        w.bit (1);
        w.byte ((uint8_t) counts.begin()->first);
        return w.bytes;
    }

    auto cmp = [] (const HuffNode* a, const HuffNode* b) { return a->weight > b->weight; };
    std::priority_queue<HuffNode*, std::vector<HuffNode*>, decltype (cmp)> heap (cmp);
    for (auto& [v, c] : counts)
        heap.push (new HuffNode { c, v, nullptr, nullptr });
    while (heap.size() > 1)
    {
        auto* a = heap.top();
        heap.pop();
        auto* b = heap.top();
        heap.pop();
        heap.push (new HuffNode { a->weight + b->weight, -1, std::unique_ptr<HuffNode> (a), std::unique_ptr<HuffNode> (b) });
    }
    std::unique_ptr<HuffNode> root (heap.top());

    std::map<int, std::string> codes;
    writeTree (w, *root, codes, "");
    for (auto v : values)
        for (auto c : codes[v])
            w.bit (c == '1');
    return w.bytes;
}

/** A compact preset (4096 bytes): word 0, n, the name (one character per word, 0xFF
    after it), the stream at byte 68 and the second half. */
inline Bytes compactPreset (const std::string& name, const Bytes& stream, const Bytes& secondHalf, uint16_t word0 = 0x1234,
                            int n = -1)
{
    Bytes p (4096, 0);
    p[0] = (uint8_t) (word0 & 0xFF);
    p[1] = (uint8_t) (word0 >> 8);
    const auto size = n < 0 ? (int) stream.size() : n;
    p[2] = (uint8_t) (size & 0xFF);
    p[3] = (uint8_t) (size >> 8);
    for (int i = 0; i < 32; ++i)
    {
        p[(size_t) (4 + 2 * i)] = i < (int) name.size() ? (uint8_t) name[(size_t) i] : 0xFF;
        p[(size_t) (5 + 2 * i)] = 0;
    }
    std::copy (stream.begin(), stream.begin() + (long) std::min (stream.size(), (size_t) (4096 - 68)), p.begin() + 68);
    std::copy (secondHalf.begin(), secondHalf.begin() + (long) std::min<size_t> (2048, secondHalf.size()), p.begin() + 2048);
    return p;
}

/** Deterministic bytes for fixtures. */
inline Bytes pattern (size_t count, uint32_t seed, int modulo = 256)
{
    Bytes out (count);
    for (size_t i = 0; i < count; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        out[i] = (uint8_t) ((seed >> 16) % (uint32_t) modulo);
    }
    return out;
}

/** The frames make (0) .. make (count - 1) one after another. */
inline Bytes repeat (const std::function<Bytes (int)>& make, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        append (out, make (i));
    return out;
}

/** The 300 little-endian words of a cab IR: a fixed header of eight, then words from `seed`. */
inline juce::MemoryBlock cabWords (uint32_t seed)
{
    juce::MemoryBlock words;
    for (uint32_t i = 0; i < 300; ++i)
    {
        const uint32_t w = i < 8 ? 0x41414141u + i : seed * 2654435761u + i;
        words.append (&w, 4);
    }
    return words;
}
/** A small firmware file: its start message, `blocks` data messages and its end message. */
inline Bytes firmwareMessages (uint8_t model, uint32_t blocks = 8)
{
    Bytes firmware = frame (model, 0x7D, { 1, 2 });
    for (uint32_t i = 0; i < blocks; ++i)
        append (firmware, frame (model, 0x7E, pattern (120, i, 128)));
    append (firmware, frame (model, 0x7F, { 3 }));
    return firmware;
}

} // namespace dexlin::fixture
