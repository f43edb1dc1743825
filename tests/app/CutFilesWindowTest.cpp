// Cut and damaged files through the real window against the simulated device, one table
// for the KT4, the Halvex III and the RV2 over its serial line: a bank cut inside its last
// preset, a partial backup as the program writes it when the device goes away, a last
// message without its F7 and a file ending in the middle of a message. The device takes
// in only whole presets (counted on the simulated unit), and the box says why a file is
// refused. A whole bank, sent first, shows the count and that whole files still go.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <devices/HalvexIIIDevice.h>
#include <devices/KT4Device.h>
#include <devices/RVDevice.h>

namespace dexlin::test
{
namespace
{
struct Family
{
    const char* family;   // the simulator's name
    const char* menuItem; // the device menu's item
    uint8_t model;
    int presetsInBank;    // a bank file of the family
    int wordsPerMessage;
    const char* partialName; // as the program names a cut-off backup
};

std::ostream& operator<< (std::ostream& o, const Family& f) { return o << f.family; }

const Family families[] = {
    { "kt4", "KT4", 0x08, 8, 64, "KT4-261214-021500-preset-bank-1-partial.syx" },
    { "halvex3", "Halvex III", 0x10, 4, 1024, "IIIMk2-261214-021500-bank-A-partial.syx" },
    { "rv2", "RV2", 0x11, 4, 1024, "RV2-261214-021500-bank-A-partial.syx" },
};

fixture::Bytes joinedFrames (const std::vector<Frame>& frames, size_t count)
{
    fixture::Bytes out;
    for (size_t i = 0; i < count && i < frames.size(); ++i)
        out.insert (out.end(), frames[i].begin(), frames[i].end());
    return out;
}

class CutFiles : public SimulatedWindow, public ::testing::WithParamInterface<Family>
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    DexlinDialog& connect()
    {
        const auto& f = GetParam();
        auto& d = open (f.family);
        d.showTab (DexlinDialog::Tab::send);
        connectThroughMenus (f.menuItem, setup->isSerial());
        return d;
    }

    /** A preset of two data messages and a piece (its header counts its words). */
    fixture::Bytes preset (int slot) const
    {
        const auto& f = GetParam();
        const auto words = 2 * f.wordsPerMessage + 7;
        return fixture::presetMessages (f.model, fixture::pattern ((size_t) words * 2, (uint32_t) slot + 11), 0, slot,
                                        f.wordsPerMessage);
    }

    fixture::Bytes bank() const
    {
        fixture::Bytes out;
        for (int i = 0; i < GetParam().presetsInBank; ++i)
            fixture::append (out, preset (i));
        return out;
    }

    /** The device's own answer to a backup of its first presets, message by message. */
    std::vector<Frame> deviceBankAnswer()
    {
        std::vector<Frame> frames;
        for (int p = 0; p < GetParam().presetsInBank; ++p)
            for (auto& f : setup->store().blankPreset (GetParam().model, 0, p))
                frames.push_back (std::move (f));
        return frames;
    }

    juce::File write (const juce::String& name, const fixture::Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }

    /** Drops the file on the send tab; the boxes shown while it loads. When it is loaded
        for sending, Begin goes on as a user would, sending to the first bank, until the
        send has ended. */
    std::vector<AlertBox> dropAndSend (const juce::File& file)
    {
        auto& d = dialog();
        std::vector<AlertBox> shown;
        {
            ModalDriver driver; // no step: every box is recorded and closed
            // The refusal box is modal: it has been shown and closed when the drop returns.
            d.filesDropped ({ file.getFullPathName() }, 5, 5);
            pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
            shown = driver.getAlerts();
        }
        pumpUntil ([&] { return d.getLoadedData().isEmpty() || widget ("btnBegin")->isEnabled(); }, 3000);
        if (d.getLoadedData().isEmpty() || ! widget ("btnBegin")->isEnabled())
            return shown;

        ModalDriver driver;
        driver.then ([this] (juce::Component& modal) {
            if (auto* device = dialog().getSelectedDevice())
                device->chooseBankEntry (1);
            if (auto* send = ModalDriver::findChild (modal, "btnSend"))
                clickComponent (*send);
        });
        click ("btnBegin");
        EXPECT_TRUE (pumpUntil ([&] { return ! d.isBusy() && ! driver.getAlerts().empty(); }, 30000))
            << "the send of " << file.getFileName() << " did not end";
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
        return shown;
    }
};
} // namespace

TEST_P (CutFiles, TheDeviceTakesInOnlyWholePresetsAndTheBoxSaysWhyAFileIsRefused)
{
    const auto& f = GetParam();
    auto& d = connect();
    auto& unit = setup->store();

    // A whole bank goes, every preset whole on the device.
    EXPECT_TRUE (dropAndSend (write ("whole-bank.syx", bank())).empty());
    EXPECT_EQ (unit.presetIntake().whole, f.presetsInBank);
    EXPECT_EQ (unit.presetIntake().broken, 0);

    const auto whole = bank();
    const auto lastPreset = fixture::framesIn (preset (f.presetsInBank - 1));
    const auto answer = deviceBankAnswer();
    const auto perPreset = answer.size() / (size_t) f.presetsInBank;
    const juce::String bankEnd = "ends inside preset " + juce::String (f.presetsInBank) + " of a bank";
    const juce::String damagedEnd = "damaged: its last message is cut off";

    struct Row
    {
        const char* what;
        juce::String name;
        fixture::Bytes file;
        juce::String says;
    };
    const Row rows[] = {
        { "a bank cut inside its last preset", "cut-bank.syx",
          fixture::Bytes (whole.begin(), whole.end() - (long) lastPreset.back().size()), bankEnd },
        { "a partial backup as the program writes it", f.partialName,
          joinedFrames (answer, perPreset * (size_t) (f.presetsInBank - 1) + perPreset / 2), bankEnd },
        { "a last message without its F7", "no-f7.syx", fixture::Bytes (whole.begin(), whole.end() - 1), damagedEnd },
        { "half of a last message", "half-message.syx",
          fixture::Bytes (whole.begin(), whole.end() - (long) (lastPreset.back().size() + lastPreset[lastPreset.size() - 2].size() / 2)),
          damagedEnd },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        unit.resetPresetIntake();
        const auto boxes = dropAndSend (write (r.name, r.file));
        EXPECT_EQ (boxes.size(), 1u) << "a box says why the file is refused";
        if (! boxes.empty())
        {
            EXPECT_EQ (boxes[0].title, "Dexlin");
            EXPECT_TRUE (boxes[0].text.contains (r.says)) << boxes[0].text;
            EXPECT_TRUE (boxes[0].text.endsWith ("nothing will be sent to the " + juce::String (f.menuItem) + "."))
                << boxes[0].text;
        }
        EXPECT_TRUE (d.getLoadedData().isEmpty());
        // The button follows the loaded file on the dialog's next tick.
        EXPECT_TRUE (pumpUntil ([this] { return ! widget ("btnBegin")->isEnabled(); }, 3000));
        EXPECT_EQ (unit.presetIntake().whole, 0);
        EXPECT_EQ (unit.presetIntake().broken, 0) << "part of a preset reached the device";
    }
}

INSTANTIATE_TEST_SUITE_P (Families, CutFiles, ::testing::ValuesIn (families),
                          [] (const ::testing::TestParamInfo<Family>& info) { return std::string (info.param.family); });
} // namespace dexlin::test
