/*
 * Maps a model byte to how many messages one preset answer or one cab answer spans; a model not
 * listed gets -1 for a preset and 66 for a cab.
 */
#include <comm/protocol/MessageCounts.h>

namespace dexlin
{
int messagesPerPreset (uint8_t model) noexcept
{
    switch (model)
    {
        case 0x03: case 0x05: case 0x0A: return 34;
        case 0x06: case 0x07: case 0x08: return 66;
        case 0x10: return 18;
        case 0x11: case 0x12: return 10;
        default: return -1;
    }
}

int messagesPerCab (uint8_t model) noexcept
{
    switch (model)
    {
        case 0x10: case 0x11: case 0x12: return 10;
        default: return 66;
    }
}
} // namespace dexlin
