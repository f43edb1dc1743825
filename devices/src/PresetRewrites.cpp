/*
 * Rewrites preset headers (function 0x77) in place within a SysEx blob. One function turns a
 * file's only preset header into an edit-buffer header and refuses files holding more than one.
 * The other renumbers every header of one model in file order, using a header the caller supplies
 * for each position.
 */
#include <devices/PresetRewrites.h>

#include <comm/syx/BlobUtils.h>

#include <cstring>

namespace dexlin
{
// Returns false, with data unchanged, when no header is found, one is cut short, or a second
// preset header follows. Other maker messages before the first header are stepped over.
bool redirectFirstPresetToEditBuffer (juce::MemoryBlock& data)
{
    const auto size = (int) data.getSize();
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    const uint8_t maker[] = { 0xF0, 0x00, 0x5E, 0x2A };

    for (int from = 0; from + 6 <= size;)
    {
        const auto found = findPattern (bytes + from, size - from, maker, 4);
        if (found < 0)
            return false;
        const auto at = from + found;
        if (at + 6 > size)
            return false;
        if (bytes[at + 5] == 0x77)
        {
            // Below model 0x10 the header spans 12 bytes (sealed 10 plus 2), and from 0x10 on it
            // spans 13. This matches a word count of two or three septets.
            const int sealed = bytes[at + 4] < 0x10 ? 10 : 11;
            if (at + sealed + 2 > size)
                return false;
            // Whatever follows must not name a stored preset: a device starts a message at
            // every F0, so a second header would be stored where the user never chose.
            for (auto next = at + 6; next + 6 <= size;)
            {
                const auto again = findPattern (bytes + next, size - next, maker, 4);
                if (again < 0 || next + again + 6 > size)
                    break;
                if (bytes[next + again + 5] == 0x77)
                    return false;
                // The scan resumes past the four matched maker bytes.
                next += again + 4;
            }
            juce::MemoryBlock header (bytes + at, (size_t) sealed + 2);
            if (! redirectPresetToEditBuffer (header))
                return false;
            data.copyFrom (header.getData(), at, header.getSize());
            return true;
        }
        from = at + 1;
    }
    return false;
}

// Returns how many headers were written. header(k) is called once per found header, with k
// counting from 0, whether or not the built header fits.
int renumberPresetHeaders (juce::MemoryBlock& data, uint8_t model,
                           const std::function<PresetHeader (int k)>& header)
{
    const uint8_t pattern[] = { 0xF0, 0x00, 0x5E, 0x2A, model, 0x77 };
    const ScopedModelId scoped (model);
    int written = 0;
    int k = 0;

    for (int from = 0;; ++k)
    {
        // Size is re-read on every pass rather than cached.
        const auto size = (int) data.getSize();
        if (from >= size)
            break;
        const auto found = findPattern (static_cast<const uint8_t*> (data.getData()) + from, size - from, pattern, 6);
        if (found < 0)
            break;
        const auto at = from + found;

        juce::MidiMessage built;
        if (buildPresetHeader (built, header (k)))
        {
            // A header too near the end of a cut or crafted file must not write past it.
            if (at + built.getRawDataSize() <= size)
            {
                data.copyFrom (built.getRawData(), at, (size_t) built.getRawDataSize());
                ++written;
            }
        }
        // The next search starts after the six matched bytes, whether or not this header was
        // written.
        from = at + 6;
    }
    return written;
}
} // namespace dexlin
