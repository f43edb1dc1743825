/*
 * Tests the per-model rules: firmware name and version text, user cab capacity and base, and
 * preset and file compatibility between models. Firmware replies are built by the shared test
 * helper from model, major and minor; status replies only need value1 and userCabCount.
 */
#include "comm/protocol/FirmwareReplies.h"

#include <comm/syx/ModelRules.h>

#include <gtest/gtest.h>

#include <optional>

using namespace dexlin;

namespace
{
FirmwareVersionReply reply (uint8_t model, int major, int minor = 0) { return dexlin::test::firmwareReply (model, major, minor); }

StatusQueryReply status (uint16_t value1, uint16_t userCabCount)
{
    StatusQueryReply s;
    s.value1 = value1;
    s.userCabCount = userCabCount;
    return s;
}
} // namespace

TEST (FormatFirmwareVersion, NamesAndVersionTexts)
{
    struct Case
    {
        uint8_t model;
        int major, minor;
        const char* name;
        const char* version;
    };
    // Majors 21 and 30 to 32 on models 0x03 and 0x06 print a named version instead of the plain
    // number. Other firmware prints major.minor with a two-digit minor, e.g. 20.02. On 0x10 the
    // 0x40 bit adds a beta mark, while on 0x0A it stays part of the number (65).
    const Case cases[] {
        { 0x03, 31, 5, "Halvex II Original/MK II", "Nimbo 1.05" },
        { 0x03, 21, 0, "Halvex II Original/MK II", "Zephran 1.00" },
        { 0x03, 20, 2, "Halvex II Original/MK II", "20.02" },
        { 0x03, 30, 10, "Halvex II Original/MK II", "Zephran 10.10" },
        { 0x06, 32, 99, "Halvex II XL", "Nimbo 2.99" },
        { 0x07, 12, 50, "Halvex II XL+", "12.50" },
        { 0x10, 0x40 + 20, 3, "Halvex III", "20.03 - beta" },
        { 0x10, 5, 0, "Halvex III", "5.00" },
        { 0x12, 21, 14, "RV7", "21.14" },
        { 0x08, 10, 4, "KT4", "10.04" },
        { 0x02, 1, 7, "WFK-202 Original/MK II", "1.07" },
        { 0x0A, 0x40 + 1, 0, "PL6 MK II", "65.00" }, // the beta flag means nothing on older models
    };
    for (const auto& c : cases)
    {
        juce::String name, version;
        EXPECT_TRUE (formatFirmwareVersion (reply (c.model, c.major, c.minor), name, version));
        EXPECT_EQ (name, c.name);
        EXPECT_EQ (version, c.version) << "model " << (int) c.model << " " << c.major << "." << c.minor;
    }

    // Unlisted models fail and leave both strings untouched.
    for (const uint8_t unlisted : { (uint8_t) 0x0B, (uint8_t) 0xFE, (uint8_t) 0xFF })
    {
        juce::String name ("keep"), version ("keep");
        EXPECT_FALSE (formatFirmwareVersion (reply (unlisted, 1, 0), name, version));
        EXPECT_EQ (name, "keep");
        EXPECT_EQ (version, "keep");
    }
}

TEST (UserCabs, CapacityAndBaseByModelFirmwareAndStatus)
{
    struct Case
    {
        uint8_t model;
        int major;
        std::optional<StatusQueryReply> status;
        uint16_t capacity, base;
    };
    // Model 0x03 gives 100 below firmware 20 and the status count from 20 on. Without status,
    // later firmware has nothing to read. For 0x10 and 0x11 the base is value1 + userCabCount as a
    // 16-bit sum, so 0xFFFF + 2 wraps to 1. Model 0x12 and 0xFF without status give base 4096 and
    // capacity 0.
    const Case cases[] {
        { 0x03, 19, status (0, 300), 100, 100 },
        { 0x03, 20, status (0, 300), 300, 300 },
        { 0x03, 20, std::nullopt, 0, 0 },
        { 0x06, 19, status (0, 7), 512, 512 },
        { 0x06, 20, std::nullopt, 0, 0 },
        { 0x07, 25, status (0, 64), 64, 64 },
        { 0x08, 1, status (0, 200), 200, 200 },
        { 0x08, 30, std::nullopt, 512, 512 },
        { 0x10, 22, status (3000, 1024), 1024, 4024 },
        { 0x11, 1, status (100, 1024), 1024, 1124 },
        { 0x12, 1, std::nullopt, 0, 4096 },
        { 0x11, 1, status (0xFFFF, 2), 2, 1 }, // the 16-bit sum wraps
        { 0x13, 1, status (10, 20), 0, 30 },
        { 0xFF, 1, std::nullopt, 0, 4096 },
        { 0x05, 1, status (10, 20), 0, 0 },
        { 0x02, 30, std::nullopt, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // A missing status is passed as a null pointer.
        const auto* s = c.status ? &*c.status : nullptr;
        const auto r = reply (c.model, c.major);
        EXPECT_EQ (userCabCapacity (r, s), c.capacity) << "model " << (int) c.model << " major " << c.major;
        EXPECT_EQ (userCabBase (r, s), c.base) << "model " << (int) c.model << " major " << c.major;
    }
}

TEST (Compatibility, PresetsAndFiles)
{
    // converted starts true, so each call shows what it writes: the same model clears it, and 0x06
    // with 0x07 in either order sets it.
    bool converted = true;
    EXPECT_TRUE (isPresetCompatible (0x06, 0x06, converted));
    EXPECT_FALSE (converted);
    EXPECT_TRUE (isPresetCompatible (0x06, 0x07, converted));
    EXPECT_TRUE (converted);
    EXPECT_TRUE (isPresetCompatible (0x07, 0x06, converted));
    EXPECT_TRUE (converted);
    EXPECT_FALSE (isPresetCompatible (0x03, 0x06, converted));
    EXPECT_FALSE (converted) << "cleared on refusal";

    struct Case
    {
        uint8_t device, file;
        bool accepted, otherModel;
    };
    // Not symmetric: 0x06 and 0x07 accept 0x03 files, but 0x03 refuses theirs. otherModel is set
    // only when the models differ and the file is accepted.
    const Case cases[] {
        { 0x03, 0x03, true, false }, { 0x03, 0x06, false, false }, { 0x03, 0x07, false, false },
        { 0x06, 0x03, true, true },  { 0x06, 0x07, true, true },   { 0x07, 0x03, true, true },
        { 0x07, 0x06, true, true },  { 0x05, 0x0A, true, true },   { 0x0A, 0x05, true, true },
        { 0x10, 0x11, true, true },  { 0x10, 0x12, true, true },   { 0x11, 0x10, true, true },
        { 0x12, 0x11, true, true },  { 0x08, 0x06, false, false }, { 0x10, 0x03, false, false },
        { 0x08, 0x08, true, false }, { 0x05, 0x06, false, false },
    };
    for (const auto& c : cases)
    {
        // other starts opposite to the expected value, so each call must write it.
        bool other = ! c.otherModel;
        EXPECT_EQ (isFileCompatible (c.device, c.file, other), c.accepted) << (int) c.device << " <- " << (int) c.file;
        EXPECT_EQ (other, c.otherModel) << (int) c.device << " <- " << (int) c.file;
    }
}
