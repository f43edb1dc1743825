#pragma once
// An independent walk of a run of the maker's messages and the items in them, written
// from the protocol's rules apart from the program's item rules, for the targets to judge
// the program's verdicts by: a file judged whole must send only whole, true items, and an
// answer must complete only with every item whole.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dexlin::fuzz
{
struct Frame
{
    const uint8_t* bytes;
    size_t size;
};

/** One frame: F0 00 5E 2A, at least 8 bytes, only 7-bit bytes inside, its checksum, F7. */
inline bool isWholeFrame (const uint8_t* m, size_t size)
{
    if (size < 8 || m[0] != 0xF0 || m[1] != 0x00 || m[2] != 0x5E || m[3] != 0x2A || m[size - 1] != 0xF7)
        return false;
    uint8_t x = 0;
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (i > 0 && m[i] >= 0x80)
            return false;
        if (i + 2 < size)
            x ^= m[i];
    }
    return (x & 0x7F) == m[size - 2];
}

/** A number of `count` septets from byte `at`, read only from the payload (before the checksum). */
inline uint64_t payloadField (const Frame& f, size_t at, int count)
{
    uint64_t v = 0;
    for (int i = 0; i < count; ++i)
        if (at + (size_t) i + 2 < f.size)
            v |= (uint64_t) (f.bytes[at + (size_t) i] & 0x7F) << (7 * i);
    return v;
}

enum class ItemKind
{
    none,
    preset,
    cab,
    hiResCab,
    systemDump,
    block67,
    block74
};

struct Part
{
    ItemKind kind = ItemKind::none;
    int role = 0; // 0 header, 1 data, 2 closing
};

inline Part partOf (const Frame& f)
{
    if (f.size < 6)
        return {};
    const auto model = f.bytes[4];
    const auto fn = f.bytes[5];
    const bool newer = model >= 0x10;
    const auto in = [fn] (uint8_t first) { return fn >= first && fn <= first + 2; };
    if (in (0x77))
        return { ItemKind::preset, fn - 0x77 };
    if (in (0x7A))
        return { ItemKind::cab, fn - 0x7A };
    if (newer && in (0x5A))
        return { ItemKind::hiResCab, fn - 0x5A };
    if (newer && in (0x51))
        return { ItemKind::systemDump, fn - 0x51 };
    if (! newer && in (0x61))
        return { ItemKind::systemDump, fn - 0x61 };
    if (newer && in (0x67))
        return { ItemKind::block67, fn - 0x67 };
    if (newer && in (0x74))
        return { ItemKind::block74, fn - 0x74 };
    return {};
}

inline uint64_t ceilDiv (uint64_t a, uint64_t b) { return (a + b - 1) / b; }

/** The data messages a header asks for by its own count (a header announcing no words asks
    for none, as the device counts a renumbered header). */
inline uint64_t dataAskedFor (ItemKind kind, const Frame& h)
{
    const auto model = h.bytes[4];
    const bool newer = model >= 0x10;
    switch (kind)
    {
        case ItemKind::preset: return ceilDiv (payloadField (h, 8, newer ? 3 : 2), newer ? 1024 : 64);
        case ItemKind::cab:
            return ceilDiv (payloadField (h, newer || (model >= 6 && model <= 8) ? 8 : 7, 2), newer ? 256 : 32);
        case ItemKind::hiResCab: return ceilDiv (payloadField (h, 9, 3), 256);
        case ItemKind::systemDump: return newer ? ceilDiv (payloadField (h, 6, 3), 1024) : payloadField (h, 6, 3) / 64;
        case ItemKind::block67:
            return ceilDiv ((payloadField (h, 7, 1)) | (payloadField (h, 8, 1) << 7) | (payloadField (h, 6, 1) << 14), 256);
        case ItemKind::block74: return ceilDiv (payloadField (h, 8, 2), 256);
        case ItemKind::none: break;
    }
    return 0;
}

/** The data messages an older model always answers with for a preset or a cab. */
inline int olderAnswerData (ItemKind kind, uint8_t model)
{
    if (kind == ItemKind::cab)
        return 64;
    switch (model)
    {
        case 0x03: case 0x05: case 0x0A: return 32;
        case 0x06: case 0x07: case 0x08: return 64;
        default: return -1;
    }
}

/** XOR of the words of one data message: 16-bit words in three bytes (presets), 32-bit
    words in five septets (cabs); the count of words at byte 6. */
inline uint32_t dataXor (ItemKind kind, const Frame& d)
{
    const bool sixteen = kind == ItemKind::preset;
    const size_t width = sixteen ? 3 : 5;
    const auto count = d.size >= 10 ? payloadField (d, 6, 2) : 0;
    uint32_t x = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        const auto at = 8 + width * (size_t) i;
        x ^= sixteen ? (uint32_t) (uint16_t) payloadField (d, at, 3) : (uint32_t) payloadField (d, at, 5);
    }
    return x;
}

/** Messages as a file sends them: every item whole (header, at least the data its count asks
    for, its closing message) and true (presets and cabs closed by the XOR of their words),
    and no part of an item outside one. */
inline bool sendsOnlyWholeTrueItems (const std::vector<Frame>& frames)
{
    ItemKind open = ItemKind::none;
    uint64_t asked = 0, seen = 0;
    uint32_t x = 0;
    for (const auto& f : frames)
    {
        const auto part = partOf (f);
        if (part.kind == ItemKind::block67 || part.kind == ItemKind::block74)
            continue; // answers only
        if (open != ItemKind::none)
        {
            if (part.kind != open || part.role == 0)
                return false;
            if (part.role == 1)
            {
                ++seen;
                if (open != ItemKind::systemDump)
                    x ^= dataXor (open, f);
                continue;
            }
            if (seen < asked)
                return false;
            if (open != ItemKind::systemDump && payloadField (f, 6, open == ItemKind::preset ? 3 : 5) != x)
                return false;
            open = ItemKind::none;
            continue;
        }
        if (part.kind == ItemKind::none)
            continue;
        if (part.role != 0)
            return false;
        open = part.kind;
        asked = dataAskedFor (open, f);
        seen = 0;
        x = 0;
    }
    return open == ItemKind::none;
}

/** A firmware file of the newer generation as its devices take it: a run of images, each a
    start message (0x7D firmware, 0x6D auxiliary), that kind's data messages (0x7E, 0x6E)
    and its closing message (0x7F, 0x6F), each kind at most once, and no other message. */
inline bool isRunOfWholeImages (const std::vector<Frame>& frames)
{
    bool seen[2] = { false, false };
    int open = -1;
    for (const auto& f : frames)
    {
        if (f.size < 6)
            return false;
        const auto fn = f.bytes[5];
        const int kind = fn >= 0x7D && fn <= 0x7F ? 0 : fn >= 0x6D && fn <= 0x6F ? 1 : -1;
        const int role = kind == 0 ? fn - 0x7D : kind == 1 ? fn - 0x6D : -1;
        if (kind < 0)
            return false;
        if (open < 0)
        {
            if (role != 0 || seen[kind])
                return false;
            open = kind;
            seen[kind] = true;
        }
        else if (kind != open || role == 0)
            return false;
        else if (role == 2)
            open = -1;
    }
    return open < 0 && (seen[0] || seen[1]);
}

/** What the newer generation's devices take each in a way of their own: a file sent as one
    of them holds no message of another. */
enum class SendKind
{
    none, // a message of none of them
    systemDump,
    velmix,
    firmware, // a firmware image or its auxiliary image, which go together
    presets,
    cabs,
    footController,
    notTaken, // a kind of the generation the model does not take: no file it keeps holds one
};

/** The kind a message of `function` belongs to on the newer generation's `model`: the
    Halvex III's (0x10) Velmix files (0x5D-0x5F) and high-resolution IRs (0x5A-0x5C) are
    kinds the others do not take. */
inline SendKind sendKindOf (uint8_t model, uint8_t function)
{
    if (function >= 0x51 && function <= 0x53)
        return SendKind::systemDump;
    if ((function >= 0x7D && function <= 0x7F) || (function >= 0x6D && function <= 0x6F))
        return SendKind::firmware;
    if (function >= 0x77 && function <= 0x79)
        return SendKind::presets;
    if (function >= 0x7A && function <= 0x7C)
        return SendKind::cabs;
    if (function == 0x04)
        return SendKind::footController;
    if (function >= 0x5A && function <= 0x5C)
        return model == 0x10 ? SendKind::cabs : SendKind::notTaken;
    if (function >= 0x5D && function <= 0x5F)
        return model == 0x10 ? SendKind::velmix : SendKind::notTaken;
    return SendKind::none;
}

/** Whether every frame that belongs to a kind on `model` belongs to `kind` (none: no frame
    belongs to any). */
inline bool holdsOnlyKind (const std::vector<Frame>& frames, uint8_t model, SendKind kind)
{
    for (const auto& f : frames)
        if (f.size > 5)
            if (const auto k = sendKindOf (model, f.bytes[5]); k != SendKind::none && k != kind)
                return false;
    return true;
}

/** An answer as the devices build one: every item a header, exactly the data messages it
    announces (an older preset or cab: its model's count), and its closing message. */
inline bool answerHasOnlyWholeItems (const std::vector<Frame>& frames)
{
    ItemKind open = ItemKind::none;
    int64_t left = 0;
    for (const auto& f : frames)
    {
        const auto part = partOf (f);
        if (part.kind == ItemKind::none)
            continue;
        if (open == ItemKind::none)
        {
            if (part.role != 0)
                return false;
            open = part.kind;
            const auto model = f.bytes[4];
            const bool older = model < 0x10 && (open == ItemKind::preset || open == ItemKind::cab);
            left = older ? olderAnswerData (open, model) : (int64_t) dataAskedFor (open, f);
            continue;
        }
        if (part.kind != open || part.role == 0)
            return false;
        if (part.role == 1)
        {
            if (left == 0)
                return false;
            if (left > 0)
                --left;
            continue;
        }
        if (left > 0)
            return false;
        open = ItemKind::none;
    }
    return open == ItemKind::none;
}
} // namespace dexlin::fuzz
