#include <comm/protocol/AnswerNaming.h>

#include <comm/protocol/SysExFrame.h>

namespace dexlin
{
// Named apart from the other protocol sources' helpers: the unity build compiles them in
// one batch.
namespace answer_naming
{
    constexpr uint8_t kt4Model = 0x08;
    constexpr int kt4PresetsPerBank = 8;
    constexpr int kt4Banks = 64;
    constexpr int pl6PresetsPerBank = 8;
    constexpr int pl6Presets = 128;
    constexpr int presetsPerBank = 128;
    constexpr int cabsPerBank = 128;
    constexpr int kt4CabBanks = 4;
    constexpr uint8_t allBanks = 127;
    constexpr int firstEditBufferBank = 126; // 127, or 126 for a Halvex II preset without its globals

    bool isPL6 (uint8_t model) { return model == 0x05 || model == 0x0A; }

    enum class Kind
    {
        preset,
        cab,
        hiResCab,
    };

    struct Place
    {
        Kind kind = Kind::preset;
        int bank = 0;
        int number = 0;
        bool anyNumber = false; // the edit buffer: whatever preset it holds
    };

    bool isMakerFrame (const juce::MidiMessage& m)
    {
        const auto* b = m.getRawData();
        return m.getRawDataSize() >= frameHeaderSize && b[0] == sysExStart && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A;
    }

    /** The payload holds at least `bytes` bytes before its checksum. */
    bool holdsPayload (const juce::MidiMessage& m, int bytes) { return m.getRawDataSize() >= frameOverhead + bytes; }

    int payloadByte (const juce::MidiMessage& m, int index) { return m.getRawData()[frameHeaderSize + index] & 0x7F; }

    /** A cab number as the model's cab request and cab header carry it; -1 when the
        message is too short to hold it. */
    int cabNumberOf (const juce::MidiMessage& m)
    {
        const auto model = m.getRawData()[4];
        if (hasSplitCabNumber (model)) // high part first
            return holdsPayload (m, 2) ? payloadByte (m, 0) * 128 + payloadByte (m, 1) : -1;
        if (isNewGeneration (model))
            return holdsPayload (m, 2) ? payloadByte (m, 0) | (payloadByte (m, 1) << 7) : -1;
        return holdsPayload (m, 1) ? payloadByte (m, 0) : -1;
    }

    /** The bits of a cab number that the header of this model carries. */
    int cabNumberMask (uint8_t headerModel)
    {
        return hasSplitCabNumber (headerModel) || isNewGeneration (headerModel) ? 0x3FFF : 0x7F;
    }

    enum class Asked
    {
        place,      // `out` is the place asked for at this point
        beyond,     // the request asks for fewer items than that
        nothing,    // the request asks for nothing that an item names
    };

    Asked presetAsked (uint8_t model, int bank, int preset, Place& out)
    {
        out.kind = Kind::preset;
        if (bank >= firstEditBufferBank)
        {
            out.bank = bank;
            out.anyNumber = true;
            return Asked::place;
        }
        if (model == kt4Model) // asked by pages of 128, named by banks of 8
        {
            const int index = bank * presetsPerBank + preset;
            out.bank = index / kt4PresetsPerBank;
            out.number = index % kt4PresetsPerBank;
            return Asked::place;
        }
        out.bank = bank;
        out.number = preset;
        return Asked::place;
    }

    Asked bankAsked (uint8_t model, int bank, int index, Place& out)
    {
        out.kind = Kind::preset;
        int count = presetsPerBank;
        if (model == kt4Model)
        {
            const int first = bank == allBanks ? 0 : bank * kt4PresetsPerBank;
            count = bank == allBanks ? kt4Banks * kt4PresetsPerBank : kt4PresetsPerBank;
            out.bank = (first + index) / kt4PresetsPerBank;
            out.number = (first + index) % kt4PresetsPerBank;
        }
        else if (isPL6 (model))
        {
            count = bank == allBanks ? pl6Presets : pl6PresetsPerBank;
            out.bank = 0;
            out.number = (bank == allBanks ? 0 : bank * pl6PresetsPerBank) + index;
        }
        else
        {
            if (bank == allBanks) // no backup of these families asks for it
                return Asked::nothing;
            out.bank = bank;
            out.number = index;
        }
        return index < count ? Asked::place : Asked::beyond;
    }

    Asked cabBankAsked (uint8_t model, int bank, int index, Place& out)
    {
        out.kind = Kind::cab;
        int count = cabsPerBank;
        if (bank == allBanks)
        {
            if (model != kt4Model) // no backup of these families asks for it
                return Asked::nothing;
            count = kt4CabBanks * cabsPerBank;
            out.number = index;
        }
        else
            out.number = bank * cabsPerBank + index;
        return index < count ? Asked::place : Asked::beyond;
    }

    // A high-resolution IR's request and its header name the place alike: a bank, then a
    // slot of two septets.
    bool hiResPlaceOf (const juce::MidiMessage& m, Place& out)
    {
        if (! holdsPayload (m, 3))
            return false;
        out.kind = Kind::hiResCab;
        out.bank = payloadByte (m, 0);
        out.number = payloadByte (m, 1) | (payloadByte (m, 2) << 7);
        return true;
    }

    /** The place of a request for one item. */
    Asked singleAsked (const juce::MidiMessage& request, Place& out)
    {
        const auto model = request.getRawData()[4];
        switch (request.getRawData()[5])
        {
            case 0x03:
                if (! holdsPayload (request, 2))
                    return Asked::nothing;
                return presetAsked (model, payloadByte (request, 0), payloadByte (request, 1), out);
            case 0x19:
            {
                const auto number = cabNumberOf (request);
                if (number < 0)
                    return Asked::nothing;
                out.kind = Kind::cab;
                out.number = number;
                return Asked::place;
            }
            case 0x1A:
                return hiResPlaceOf (request, out) ? Asked::place : Asked::nothing;
            default:
                return Asked::nothing;
        }
    }

    Asked askedPlace (const juce::MidiMessage& request, int index, Place& out)
    {
        if (! isMakerFrame (request) || index < 0)
            return Asked::nothing;
        const auto model = request.getRawData()[4];
        const auto function = request.getRawData()[5];
        if (function == 0x1C || function == 0x44)
        {
            if (! holdsPayload (request, 1))
                return Asked::nothing;
            const auto bank = payloadByte (request, 0);
            return function == 0x1C ? bankAsked (model, bank, index, out) : cabBankAsked (model, bank, index, out);
        }
        const auto asked = singleAsked (request, out);
        return asked == Asked::place && index > 0 ? Asked::beyond : asked;
    }

    enum class Named
    {
        place,   // `out` is what the header names
        unread,  // a header that should name a place but is too short to hold it
        nothing, // no header that names a place
    };

    Named namedPlace (const juce::MidiMessage& header, Place& out)
    {
        if (! isMakerFrame (header))
            return Named::nothing;
        switch (header.getRawData()[5])
        {
            case 0x77:
                if (! holdsPayload (header, 2))
                    return Named::unread;
                out.kind = Kind::preset;
                out.bank = payloadByte (header, 0);
                out.number = payloadByte (header, 1);
                return Named::place;
            case 0x7A:
                out.kind = Kind::cab;
                out.number = cabNumberOf (header);
                return out.number < 0 ? Named::unread : Named::place;
            case 0x5A:
                return hiResPlaceOf (header, out) ? Named::place : Named::unread;
            default:
                return Named::nothing;
        }
    }

    bool samePlace (const Place& asked, const Place& named, uint8_t headerModel)
    {
        if (asked.kind != named.kind)
            return false;
        switch (asked.kind)
        {
            case Kind::preset:
                return asked.bank == named.bank && (asked.anyNumber || asked.number == named.number);
            case Kind::cab:
                return (asked.number & cabNumberMask (headerModel)) == named.number;
            case Kind::hiResCab:
                return asked.bank == named.bank && asked.number == named.number;
        }
        return false;
    }
} // namespace answer_naming

ItemNaming judgeItemNaming (const juce::MidiMessage& request, int index, const juce::MidiMessage& header)
{
    using namespace answer_naming;
    Place named;
    const auto says = namedPlace (header, named);
    if (says == Named::nothing)
        return ItemNaming::unnamed;

    Place asked;
    switch (askedPlace (request, index, asked))
    {
        case Asked::nothing: return ItemNaming::unnamed;
        case Asked::beyond: return ItemNaming::another;
        case Asked::place: break;
    }
    if (says == Named::unread)
        return ItemNaming::another;
    return samePlace (asked, named, header.getRawData()[4]) ? ItemNaming::asked : ItemNaming::another;
}

bool readNamedPlace (const juce::MidiMessage& header, NamedPlace& out)
{
    using namespace answer_naming;
    Place named;
    if (namedPlace (header, named) != Named::place)
        return false;
    out.kind = named.kind == Kind::preset ? NamedPlace::Kind::preset
             : named.kind == Kind::cab    ? NamedPlace::Kind::cab
                                          : NamedPlace::Kind::hiResCab;
    out.bank = named.kind == Kind::cab ? 0 : named.bank;
    out.number = named.number;
    return true;
}
} // namespace dexlin
