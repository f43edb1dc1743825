// The place an answer's item header names, as each family's backup dialog shows places:
// the Halvex III's and RV's lettered banks with the patch number the device shows, the
// KT4's banks of eight from 1, the PL6's "B6", the Halvex II's preset numbers and user cabs,
// each user cab bank by its label; a place the dialog does not offer in the device's own
// numbers, said to be so. Never a function id.
#include "support/ConnectedDevice.h"
#include "support/SyxFixtures.h"

#include <devices/HalvexIIDevice.h>
#include <devices/HalvexIIIDevice.h>
#include <devices/KT4Device.h>
#include <devices/PL6Device.h>
#include <devices/RVDevice.h>
#include <devices/UtilityDevice.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace dexlin::test
{
namespace
{
using namespace fixture;

// Builds a preset item header through presetHeader with its last argument held at 0, so each row
// varies only the model, bank and number that the header names.
Bytes preset (uint8_t model, int bank, int number) { return presetHeader (model, bank, number, 0); }

/** A cab IR header as `model` writes the cab number: one septet on the oldest models, high
    septet first on models 6 to 8, low septet first on the newer generation. */
Bytes cab (uint8_t model, int number)
{
    // The three layouts differ only in septet order, so one cab number yields different bytes per
    // generation: 2057 on the Halvex III (0x10) becomes 9 then 16 (2057 = 16 × 128 + 9), while 199
    // on the Halvex II XL (0x06) becomes 1 then 71.
    if (model >= 0x10)
        return frame (model, 0x7A, { (uint8_t) (number & 0x7F), (uint8_t) (number >> 7), 0, 0 });
    if (model >= 0x06)
        return frame (model, 0x7A, { (uint8_t) (number >> 7), (uint8_t) (number & 0x7F), 0, 0 });
    // The oldest layout holds the number in a single byte, which is why the Halvex II row uses a
    // cab number below 128.
    return frame (model, 0x7A, { (uint8_t) number, 0, 0 });
}

// Builds a function 0x5A header that names a bank and a slot, with the slot split low septet
// first; hiResCab (H3, 6, 63) gives the payload 6, 63, 0, 0, 0, 0.
Bytes hiResCab (uint8_t model, int bank, int slot)
{
    return frame (model, 0x5A, { (uint8_t) bank, (uint8_t) (slot & 0x7F), (uint8_t) (slot >> 7), 0, 0, 0 });
}

// One table row: a label for the failure trace, a factory for the device, the raw header, and the
// exact text describeNamedPlace must return.
struct PlaceRow
{
    const char* what;
    // A factory rather than a device, so every row checks against an instance of its own, even the
    // rows that share the h3 factory.
    std::function<std::unique_ptr<dxDevice>()> device;
    Bytes header;
    const char* shown;
};

constexpr uint8_t H2 = 0x03, XL = 0x06, KT4 = 0x08, PL6 = 0x05, PL6MkII = 0x0A, H3 = 0x10, RV2 = 0x11, RV7 = 0x12;

TEST (PlaceNames, EachFamilyNamesAHeadersPlaceAsItsBackupDialogShowsIt)
{
    // The rows set the numbering. With the second argument 0, bank 1 number 5 shows as 1 × 128 + 5
    // = 133. With 1, the Halvex III counts from 1, so bank 7 number 127 shows as 7 × 128 + 127 + 1
    // = 1024. With the third argument 512, bank 5 (F) lies past the device's presets and is named
    // in raw form.
    const auto h3 = connected<HalvexIIIDevice> (H3, 0, 1024);
    // The other rows follow the same arithmetic. The KT4 counts banks of eight from 1, so cab 129
    // is user cab 130 in Cab Bank 2. The PL6's preset 13 is 8 + 5, the sixth of bank B. The PL6 MK
    // II's 127 is 15 × 8 + 7, shown as P8. Halvex III cab 2048 + 9 is slot 10 of User Cab Bank 1.
    const PlaceRow rows[] = {
        { "Halvex III preset", h3, preset (H3, 1, 5), "Bank B, patch 133" },
        { "Halvex III preset from 1", connected<HalvexIIIDevice> (H3, 1, 1024), preset (H3, 7, 127), "Bank H, patch 1024" },
        { "Halvex III edit buffer", h3, preset (H3, 127, 0), "the edit buffer" },
        { "Halvex III Mark I, bank F", connected<HalvexIIIDevice> (H3, 0, 512), preset (H3, 5, 0),
          "a preset that names bank 5, preset 0 (in the device's own numbering)" },
        { "Halvex III user cab", h3, cab (H3, 2048 + 9), "User Cab Bank 1, slot 10" },
        { "Halvex III second user bank", h3, cab (H3, 3072 + 1023), "User Cab Bank 2, slot 1024" },
        { "Halvex III IR of a user bank", h3, hiResCab (H3, 2, 4), "User Cab Bank 1, slot 5" },
        { "Halvex III Plenar IR", h3, hiResCab (H3, 6, 63), "User Cab Bank 3 (PN), slot 64" },
        { "Halvex III cab of no user bank", h3, cab (H3, 5), "a cab IR that names cab 5 (in the device's own numbering)" },
        { "RV2 preset", connected<RV2Device> (RV2), preset (RV2, 3, 0), "Bank D, patch 384" },
        { "RV2 past bank D", connected<RV2Device> (RV2), preset (RV2, 4, 0),
          "a preset that names bank 4, preset 0 (in the device's own numbering)" },
        { "RV2 user cab", connected<RV2Device> (RV2), cab (RV2, 2048), "User Cab Bank, slot 1" },
        { "RV2 cab of a bank it lacks", connected<RV2Device> (RV2), cab (RV2, 3072),
          "a cab IR that names cab 3072 (in the device's own numbering)" },
        { "RV7 preset from 1", connected<RV7Device> (RV7, 1), preset (RV7, 0, 0), "Bank A, patch 1" },
        { "KT4 preset", connected<KT4Device> (KT4), preset (KT4, 3, 0), "Preset Bank 4, preset 1" },
        { "KT4 last preset", connected<KT4Device> (KT4), preset (KT4, 63, 7), "Preset Bank 64, preset 8" },
        { "KT4 past bank 64", connected<KT4Device> (KT4), preset (KT4, 64, 0),
          "a preset that names bank 64, preset 0 (in the device's own numbering)" },
        { "KT4 edit buffer", connected<KT4Device> (KT4), preset (KT4, 127, 0), "the edit buffer" },
        { "KT4 user cab", connected<KT4Device> (KT4), cab (KT4, 129), "Cab Bank 2, user cab 130" },
        { "PL6 preset", connected<PL6Device> (PL6), preset (PL6, 0, 13), "Preset Bank B, preset B6" },
        { "PL6 MK II last preset", connected<PL6Device> (PL6MkII), preset (PL6MkII, 0, 127), "Preset Bank P, preset P8" },
        { "PL6 bank of no preset", connected<PL6Device> (PL6), preset (PL6, 1, 0),
          "a preset that names bank 1, preset 0 (in the device's own numbering)" },
        { "Halvex II XL preset from 1", connected<HalvexIIDevice> (XL, 1), preset (XL, 1, 5), "Bank B, preset 134" },
        { "Halvex II XL edit buffer without globals", connected<HalvexIIDevice> (XL), preset (XL, 126, 0), "the edit buffer" },
        { "Halvex II XL user cab", connected<HalvexIIDevice> (XL), cab (XL, 199), "Cab Bank B, user cab 200" },
        { "Halvex II preset", connected<HalvexIIDevice> (H2), preset (H2, 2, 127), "Bank C, preset 383" },
        { "Halvex II past bank C", connected<HalvexIIDevice> (H2), preset (H2, 3, 0),
          "a preset that names bank 3, preset 0 (in the device's own numbering)" },
        { "Halvex II user cab", connected<HalvexIIDevice> (H2), cab (H2, 5), "User Cab 6" },
        { "a family without a dialog of its own", connected<UtilityDevice> (UtilityDevice::utilityModelId), preset (H3, 2, 3),
          "a preset that names bank 2, preset 3 (in the device's own numbering)" },
        { "a header too short to name its place", h3, frame (H3, 0x7A, { 5 }),
          "an item whose header is too short to name its place" },
    };
    // Each row runs under its own trace, so a failure names the row it came from.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto device = row.device();
        // The header reaches the device as a MIDI message built from the row's raw bytes.
        const juce::MidiMessage header (row.header.data(), (int) row.header.size());
        const auto shown = device->describeNamedPlace (header);
        EXPECT_EQ (shown, juce::String (row.shown));
        // Whatever the place, the text must never fall back to naming a function id; on failure
        // the text itself is printed.
        EXPECT_FALSE (shown.containsIgnoreCase ("function")) << shown;
    }
}
} // namespace
} // namespace dexlin::test
