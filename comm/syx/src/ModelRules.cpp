/*
 * Turns a device's firmware reply, and a status reply when one is at hand, into the number of user
 * cabs and the number the user cabs start at, and into the model's display name and version text.
 * It also rules which models accept one another's presets and files. Capacity and base read the
 * model id and the firmware major number. For models 0x03, 0x06, 0x07 and 0x08 the base is the
 * capacity itself. The version text follows one of three layouts, picked by model family.
 */
#include <comm/syx/ModelRules.h>

#include <comm/protocol/ModelNames.h>

#include <cstdio>

namespace dexlin
{
namespace
{
    // Model ids 0x03, 0x06 and 0x07 share the cab rules and the version layout below.
    bool isHalvexTwoFamily (uint8_t model) noexcept { return model == 0x03 || model == 0x06 || model == 0x07; }
    bool isHalvexIIIOrRv (uint8_t model) noexcept { return model >= 0x10 && model <= 0x12; }

    // Without a status reply the count reads 0, so those models report no user cabs until a status
    // reply is known.
    uint16_t cabCountOf (const StatusQueryReply* status) noexcept { return status != nullptr ? status->userCabCount : 0; }

    juce::String twoDecimals (const char* format, float value)
    {
        // snprintf stops at 63 characters and still ends the text with a terminator.
        char text[64];
        std::snprintf (text, sizeof (text), format, (double) value);
        return text;
    }
} // namespace

// Before firmware major 20, models 0x03, 0x06 and 0x07 have fixed counts (100, 512, 512). From
// major 20 on, like 0x10 to 0x12, they take the status count. Model 0x08 takes the status count
// and falls back to 512 without one. Any other model has 0.
uint16_t userCabCapacity (const FirmwareVersionReply& reply, const StatusQueryReply* status)
{
    switch (reply.modelId)
    {
        case 0x03: return reply.major < 20 ? 100 : cabCountOf (status);
        case 0x06:
        case 0x07: return reply.major < 20 ? 512 : cabCountOf (status);
        case 0x08: return status != nullptr ? status->userCabCount : 512;
        default:   return isHalvexIIIOrRv (reply.modelId) ? cabCountOf (status) : 0;
    }
}

// Every model id from 0x10 up starts after value1 plus the cab count, e.g. 1000 + 200 = 1200, or
// at 4096 without a status reply. The uint16_t cast wraps a sum above 65535. For example, model
// 0x06 at major 12 starts at 512.
uint16_t userCabBase (const FirmwareVersionReply& reply, const StatusQueryReply* status)
{
    if (reply.modelId >= 0x10)
    {
        if (status == nullptr)
            return 4096;
        return (uint16_t) (status->value1 + status->userCabCount);
    }
    if (isHalvexTwoFamily (reply.modelId) || reply.modelId == 0x08)
        return userCabCapacity (reply, status);
    return 0;
}

bool isPresetCompatible (uint8_t deviceModel, uint8_t fileModel, bool& converted)
{
    // Reset first, so the flag is never left over from an earlier call.
    converted = false;
    if (deviceModel == fileModel)
        return true;
    // Only 0x06 and 0x07 cross over, in both directions, and that crossing is marked as converted.
    if ((deviceModel == 0x06 && fileModel == 0x07) || (deviceModel == 0x07 && fileModel == 0x06))
    {
        converted = true;
        return true;
    }
    return false;
}

bool isFileCompatible (uint8_t deviceModel, uint8_t fileModel, bool& otherModel)
{
    otherModel = false;
    if (deviceModel == fileModel)
        return true;

    struct Pair { uint8_t device, file; };
    // Pairs read device, then file, and the order matters: 0x06 and 0x07 accept 0x03 files, but
    // 0x03 accepts neither of theirs.
    static constexpr Pair accepted[] {
        { 0x05, 0x0A }, { 0x0A, 0x05 },
        { 0x06, 0x03 }, { 0x06, 0x07 }, { 0x07, 0x03 }, { 0x07, 0x06 },
        { 0x10, 0x11 }, { 0x10, 0x12 }, { 0x11, 0x10 }, { 0x11, 0x12 }, { 0x12, 0x10 }, { 0x12, 0x11 },
    };
    for (const auto& pair : accepted)
        if (pair.device == deviceModel && pair.file == fileModel)
            return otherModel = true;
    return false;
}

bool formatFirmwareVersion (const FirmwareVersionReply& reply, juce::String& modelName, juce::String& versionText)
{
    const auto* entry = findModelName (reply.modelId);
    // An unknown model returns false and leaves both texts unchanged.
    if (entry == nullptr)
        return false;

    modelName = juce::String::fromUTF8 (entry->name);

    // For a major above 30 the number is counted from 30, and for a major above 20 it is counted
    // from 20. For example, major 32 with minor 5 gives 2 + 0.05, shown as "Nimbo 2.05". A major
    // of exactly 30 falls to the second branch and shows 10.xx. A major of 20 or below uses the
    // float version field.
    if (isHalvexTwoFamily (reply.modelId))
    {
        // Firmware lines past 20 and 30 count their versions afresh under their own names.
        if (reply.major > 30)
            versionText = "Nimbo" + twoDecimals (" %.2f", (float) reply.minor / 100.0f + (float) (reply.major - 30));
        else if (reply.major > 20)
            versionText = "Zephran" + twoDecimals (" %.2f", (float) reply.minor / 100.0f + (float) (reply.major - 20));
        else
            versionText = twoDecimals ("%.2f", reply.version);
    }
    else if (isHalvexIIIOrRv (reply.modelId))
    {
        // Bit 0x40 of major marks a beta and is masked out of the number. For example, major 0x42
        // with minor 7 gives "2.07 - beta".
        constexpr int betaFlag = 0x40;
        versionText = juce::String::formatted ("%d.%02d", reply.major & ~betaFlag, reply.minor);
        if ((reply.major & betaFlag) != 0)
            versionText << " - beta";
    }
    else
    {
        versionText = twoDecimals ("%.2f", reply.version);
    }
    return true;
}
} // namespace dexlin
