// Cut and damaged files through the real window against the simulated device, one table
// for the KT4, the Halvex III and the RV2 over its serial line: a bank cut inside its last
// preset, a partial backup as the program writes it when the device goes away, a last
// message without its F7 and a file ending in the middle of a message. The device takes
// in only whole presets (counted on the simulated unit), and the box says why a file is
// refused. A whole bank, sent first, shows the count and that whole files still go.
// Firmware images of the families whose images close with a message are checked the same
// way at the end of the file.
#include "SimulatedWindowFixture.h"
#include "devices/support/ItemFixtures.h"

#include <devices/HalvexIIIDevice.h>
#include <devices/KT4Device.h>
#include <devices/RVDevice.h>

#include <utility>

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

    /** One box, the program's own, says why the file is refused and that nothing goes to
        the device; false when there is not exactly one. */
    bool expectOneRefusal (const std::vector<AlertBox>& boxes, const juce::String& says)
    {
        EXPECT_EQ (boxes.size(), 1u) << "a box says why the file is refused";
        if (boxes.size() != 1)
            return false;
        EXPECT_EQ (boxes[0].title, "Dexlin");
        EXPECT_TRUE (boxes[0].text.contains (says)) << boxes[0].text;
        EXPECT_TRUE (boxes[0].text.endsWith ("nothing will be sent to the " + juce::String (GetParam().menuItem) + "."))
            << boxes[0].text;
        return true;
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
        expectOneRefusal (boxes, r.says);
        EXPECT_TRUE (d.getLoadedData().isEmpty());
        // The button follows the loaded file on the dialog's next tick.
        EXPECT_TRUE (pumpUntil ([this] { return ! widget ("btnBegin")->isEnabled(); }, 3000));
        EXPECT_EQ (unit.presetIntake().whole, 0);
        EXPECT_EQ (unit.presetIntake().broken, 0) << "part of a preset reached the device";
    }
}

INSTANTIATE_TEST_SUITE_P (Families, CutFiles, ::testing::ValuesIn (families),
                          [] (const ::testing::TestParamInfo<Family>& info) { return std::string (info.param.family); });

// Files damaged inside rather than cut at their end, and the program's own backups of
// every kind, in every family that checks its files: each damaged file is refused at load
// with a box that names the item and what is wrong with it, and the simulated device
// takes in no message of an item; every backup, and the files the families pad, loads.
namespace
{
const Family everyFamily[] = {
    { "halvex3", "Halvex III", 0x10, 4, 1024, "" },   { "rv2", "RV2", 0x11, 4, 1024, "" },
    { "kt4", "KT4", 0x08, 8, 64, "" },                 { "pl6", "PL6", 0x05, 8, 64, "" },
    { "pl6mk2", "PL6 MK II", 0x0A, 8, 64, "" },        { "halvex2", "Halvex II Original/MK II", 0x03, 8, 64, "" },
    { "halvex2xl", "Halvex II XL", 0x06, 8, 64, "" }, { "halvex2xlplus", "Halvex II XL+", 0x07, 8, 64, "" },
};

bool isItemFunction (std::uint8_t f)
{
    return (f >= 0x77 && f <= 0x7C) || (f >= 0x5A && f <= 0x5C) || (f >= 0x51 && f <= 0x53) || (f >= 0x61 && f <= 0x63);
}

class OwnAndDamagedFiles : public CutFiles
{
protected:
    uint8_t model() const { return GetParam().model; }
    bool newer() const { return model() >= 0x10; }

    /** Messages of items the simulated device has taken in. */
    size_t itemMessagesReceived()
    {
        size_t n = 0;
        for (auto& r : setup->core.getReceived())
            n += r.bytes.size() > 5 && isItemFunction (r.bytes[5]) ? 1 : 0;
        return n;
    }

    /** What the simulated device answers to these requests, one after another, as the
        program writes a backup step's file. */
    fixture::Bytes answers (uint8_t function, const std::vector<fixture::Bytes>& payloads)
    {
        fixture::Bytes out;
        for (const auto& p : payloads)
            for (const auto& f : setup->core.receive (fixture::frame (model(), function, p)).frames)
                fixture::append (out, f);
        return out;
    }

    std::vector<fixture::Bytes> numbered (int count, const std::function<fixture::Bytes (int)>& payload)
    {
        std::vector<fixture::Bytes> out;
        for (int i = 0; i < count; ++i)
            out.push_back (payload (i));
        return out;
    }

    /** A preset as a restore leaves it on the device (the header's count 0) in the first
        place the backups read, so they hold one of those besides blank presets. */
    void storeRestoredPreset()
    {
        const auto data = sim::DeviceProfile::messagesPerPreset (model()) - 2;
        setup->store().putPreset (0, 0, fixture::presetItem (model(), 0, data, fixture::presetWordsPer (model()), 0));
    }

    /** The program's own backups of every kind the family makes, from the device's answers. */
    std::vector<std::pair<juce::String, fixture::Bytes>> backups()
    {
        const auto m = model();
        const auto twoSeptets = [] (int n) { return fixture::Bytes { (uint8_t) (n & 0x7F), (uint8_t) (n >> 7) }; };
        std::vector<std::pair<juce::String, fixture::Bytes>> out;
        if (newer())
        {
            out.push_back ({ "bank A", answers (0x03, numbered (128, [] (int p) { return fixture::Bytes { 0, (uint8_t) p, 0 }; })) });
            out.push_back ({ "a preset", answers (0x03, { { 0, 0, 1 } }) });
            out.push_back ({ "the current preset", answers (0x03, { { 127, 0, 0 } }) });
            out.push_back ({ "the system", answers (0x43, { {} }) });
            out.push_back ({ "user cab bank 1", answers (0x19, numbered (1024, [&] (int i) { return twoSeptets (2048 + i); })) });
            out.push_back ({ "a user cab", answers (0x19, { twoSeptets (2048) }) });
            if (m == 0x10)
            {
                out.push_back ({ "the Plenar(tm) cab bank",
                                 answers (0x1A, numbered (64, [&] (int i) { return fixture::cat ({ { 6 }, twoSeptets (i) }); })) });
                out.push_back ({ "a Plenar(tm) user cab", answers (0x1A, { { 6, 0, 0 } }) });
            }
            return out;
        }
        out.push_back ({ "the current preset", answers (0x03, { { 127, 0 } }) });
        out.push_back ({ "a preset", answers (0x03, { { 0, 0 } }) });
        out.push_back ({ "a bank", answers (0x1C, { { 0 } }) });
        if (m == 0x08 || m == 0x05 || m == 0x0A)
            out.push_back ({ "all banks", answers (0x1C, { { 127 } }) });
        if (m == 0x03)
            out.push_back ({ "the system", answers (0x1C, { { 3 } }) });
        else
            out.push_back ({ "the system", answers (0x43, { {} }) });
        if (m == 0x08 || m == 0x06 || m == 0x07)
        {
            out.push_back ({ "a cab bank", answers (0x44, { { 1 } }) });
            out.push_back ({ "a user cab", answers (0x19, { { 0, 5 } }) });
        }
        if (m == 0x08)
            out.push_back ({ "all cab banks", answers (0x44, { { 127 } }) });
        if (m == 0x03)
            out.push_back ({ "a user cab", answers (0x19, { { 5 } }) });
        return out;
    }

    /** Files the families write or pad that are no backup of this device. */
    std::vector<std::pair<juce::String, fixture::Bytes>> paddedFiles() const
    {
        std::vector<std::pair<juce::String, fixture::Bytes>> out;
        const auto m = model();
        if (m == 0x10)
        {
            const auto full = fixture::presetItem (m, 0, 15, 1024);
            out.push_back ({ "a preset announcing 15 messages' worth with 16 data messages",
                             fixture::cat ({ fixture::framesBetween (full, 0, 16), fixture::emptyPresetData (m, 1),
                                    fixture::framesBetween (full, 16, 17) }) });
        }
        if (m == 0x05 || m == 0x0A)
        {
            const auto two = fixture::presetItem (0x05, 1, 2, 64, -1, 36);
            fixture::Bytes bank;
            for (int p = 0; p < 8; ++p)
                fixture::append (bank, fixture::cat ({ fixture::framesBetween (two, 0, 3), fixture::emptyPresetData (0x05, 30),
                                              fixture::framesBetween (two, 3, 4) }));
            out.push_back ({ "a bank of PL6 presets padded to their 32 data messages", bank });
        }
        if (m == 0x06 || m == 0x07)
            out.push_back ({ "a preset the translator wrote, its last message partly filled",
                             fixture::presetItem (m, 3, 47, 64, -1, 9) });
        return out;
    }

    struct Damaged
    {
        const char* what;
        fixture::Bytes file;
        juce::String says;
    };

    /** Each file is refused at load with one box saying why, leaves nothing loaded and
        Begin off, and no message that `count` counts reaches the device. */
    template <typename Count>
    void expectEachRefused (const std::vector<Damaged>& files, const char* name, Count count)
    {
        const auto received = count();
        for (const auto& r : files)
        {
            SCOPED_TRACE (r.what);
            if (! expectOneRefusal (drop (write (name, r.file)), r.says))
                continue;
            EXPECT_TRUE (dialog().getLoadedData().isEmpty());
            EXPECT_TRUE (pumpUntil ([this] { return ! widget ("btnBegin")->isEnabled(); }, 3000));
        }
        EXPECT_EQ (count(), received) << "part of a refused file reached the device";
    }

    /** Damaged files of the family, each with a part of the text that says where and what. */
    std::vector<Damaged> damagedFiles() const
    {
        const auto m = model();
        const auto per = fixture::presetWordsPer (m);
        const auto data = sim::DeviceProfile::messagesPerPreset (m) - 2;
        fixture::Bytes bank;
        for (int p = 0; p < 3; ++p)
            fixture::append (bank, fixture::presetItem (m, p, data, per, newer() ? -1 : 0));
        const auto frames = (int) fixture::framesIn (bank).size();
        const auto firstEnd = data + 1; // the first preset's closing message
        std::vector<Damaged> out {
            { "a stray byte between two presets", fixture::withBytesAfterFrame (bank, firstEnd, { 0x12 }),
              "1 byte between its messages " + juce::String (firstEnd + 1) + " and " + juce::String (firstEnd + 2)
                  + " belongs to no message" },
            { "an F8 between two presets", fixture::withBytesAfterFrame (bank, firstEnd, { 0xF8 }), "belongs to no message" },
            { "a byte after the last F7", fixture::withBytesAfterFrame (bank, -1, { 0x00 }),
              "1 byte after its last message belongs to no message" },
            { "a doubled data message", fixture::withFrameDoubled (bank, 3),
              "preset 1 has more data messages than a preset holds" },
            { "a wrong closing check value", fixture::withCheckValueChanged (bank, firstEnd + data + 2),
              "the check value that closes preset 2 (message " + juce::String (firstEnd + data + 3) + ") does not match its data" },
        };
        juce::ignoreUnused (frames);
        if (m == 0x11)
            out.push_back ({ "a status byte inside a message",
                             fixture::Bytes { 0xF0, 0x00, 0x5E, 0x2A, 0x11, 0x77, 0xF2, 0xF7, 0xF0, 0x00, 0x5E, 0x2A, 0x11, 0x79, 0xF7 },
                             "its message 1 holds the byte 0xF2 before its end, where only values below 0x80 may stand" });
        if (m == 0x10)
        {
            out.push_back ({ "a header announcing more than 65,535 words",
                             fixture::cat ({ fixture::presetHeader (m, 0, 0, 70000), fixture::framesBetween (fixture::presetItem (m, 0, 16, 1024), 1, 18) }),
                             "the header of its preset (message 1) announces 70000 words, more than a preset holds (16384)" });
            out.push_back ({ "a wrong check value closing a cab IR",
                             fixture::withCheckValueChanged (fixture::cabItem (m, 2048, 2048, 256), 9),
                             "the check value that closes its cab IR (message 10) does not match its data" });
            out.push_back ({ "a wrong check value closing a Plenar(tm) IR",
                             fixture::withCheckValueChanged (fixture::cabItem (m, 6144, 600, 256, true), 4),
                             "the check value that closes its Plenar(tm) IR (message 5) does not match its data" });
        }
        if (! newer())
            out.push_back ({ "a renumbered preset missing one data message", fixture::withoutFrame (bank, 5),
                             "preset 1 lacks data: its closing message (message " + juce::String (firstEnd)
                                 + ") comes after " + juce::String (data - 1) + " of the " + juce::String (data)
                                 + " data messages it needs" });
        if (m == 0x08)
            out.push_back ({ "a wrong check value closing a cab IR",
                             fixture::withCheckValueChanged (fixture::cabItem (m, 3, 2048, 32), 65),
                             "the check value that closes its cab IR (message 66) does not match its data" });
        if (m == 0x06 || m == 0x07)
        {
            const auto dump = fixture::systemDump (m, 640, 10);
            out.push_back ({ "a system dump cut after 5 of its 10 data messages", fixture::framesBetween (dump, 0, 6),
                             "ends inside its only system dump" });
            out.push_back ({ "a system dump missing one data message, closed", fixture::withoutFrame (dump, 4),
                             "its system dump lacks data: its closing message (message 11) comes after 9 of the 10" });
        }
        return out;
    }

    /** The boxes shown while the file loads on the send tab. */
    std::vector<AlertBox> drop (const juce::File& file)
    {
        auto& d = dialog();
        ModalDriver driver; // no step: every box is recorded and closed
        d.filesDropped ({ file.getFullPathName() }, 5, 5);
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000);
        return driver.getAlerts();
    }
};
} // namespace

TEST_P (OwnAndDamagedFiles, OwnFilesLoadAndDamagedOnesAreRefusedSayingWhereAndWhat)
{
    auto& d = connect();

    storeRestoredPreset();
    auto good = backups();
    for (auto& p : paddedFiles())
        good.push_back (p);
    for (const auto& [what, bytes] : good)
    {
        SCOPED_TRACE ("good: " + what);
        const auto boxes = drop (write ("good.syx", bytes));
        EXPECT_TRUE (boxes.empty()) << (boxes.empty() ? juce::String() : boxes[0].text);
        EXPECT_FALSE (d.getLoadedData().isEmpty());
        EXPECT_TRUE (pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, 3000));
    }

    expectEachRefused (damagedFiles(), "damaged.syx", [this] { return itemMessagesReceived(); });
}

INSTANTIATE_TEST_SUITE_P (Families, OwnAndDamagedFiles, ::testing::ValuesIn (everyFamily),
                          [] (const ::testing::TestParamInfo<Family>& info) { return std::string (info.param.family); });

// Firmware of the families whose images end with a closing message (the message the unit
// answers once it has the whole image): a whole image is sent and taken in whole; one cut
// at a message boundary, or with more after its end, is refused at load with one box and
// no message of it reaches the unit.
namespace
{
const Family closingFamilies[] = { families[1], families[2] };

bool isFirmwareFunction (std::uint8_t f) { return (f >= 0x7D && f <= 0x7F) || (f >= 0x6D && f <= 0x6F); }

class CutFirmware : public OwnAndDamagedFiles
{
protected:
    size_t firmwareMessagesReceived()
    {
        size_t n = 0;
        for (auto& r : setup->core.getReceived())
            n += r.bytes.size() > 5 && isFirmwareFunction (r.bytes[5]) ? 1 : 0;
        return n;
    }

    /** Drops a whole firmware file, with no box, and sends it: every message of it reaches
        the unit, the send ends and a box follows (for a firmware file the notice that the
        unit now programs its firmware). */
    void sendsWhole (const char* name, const fixture::Bytes& file, size_t messages, bool firmwareNotice)
    {
        auto& d = dialog();
        const auto before = firmwareMessagesReceived();
        const auto boxes = drop (write (name, file));
        EXPECT_TRUE (boxes.empty()) << (boxes.empty() ? juce::String() : boxes[0].text);
        ASSERT_TRUE (pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, 3000));
        ModalDriver driver; // the notices after the image, recorded and closed
        click ("btnBegin");
        EXPECT_TRUE (pumpUntil ([&] { return firmwareMessagesReceived() - before == messages && ! d.isBusy(); }, 30000));
        EXPECT_TRUE (pumpUntil ([&] { return ! driver.getAlerts().empty(); }, 5000));
        if (firmwareNotice && ! driver.getAlerts().empty())
        {
            EXPECT_TRUE (driver.getAlerts()[0].text.contains ("program the new firmware")) << driver.getAlerts()[0].text;
        }
        EXPECT_EQ (firmwareMessagesReceived() - before, messages);
    }
};
} // namespace

TEST_P (CutFirmware, OnlyAnImageEndingWithItsClosingMessageIsSent)
{
    connect();
    for (const uint8_t header : { (uint8_t) 0x7D, (uint8_t) 0x6D })
    {
        const juce::String imageName = header == 0x7D ? "firmware" : "auxiliary firmware";
        SCOPED_TRACE (imageName);
        const auto messages = fixture::imageMessages (model(), header);
        const auto whole = fixture::joinMessages (messages, 0, messages.size());

        // The whole image goes, every message of it to the unit, and the send ends.
        ASSERT_NO_FATAL_FAILURE (sendsWhole ("whole-image.syx", whole, messages.size(), header == 0x7D));

        const juce::String cut = "The selected file ends before its " + imageName + " does";
        const juce::String after = "the message that closes its " + imageName + " (message 42) is followed by";
        expectEachRefused ({ { "the first 21 of its 42 messages", fixture::joinMessages (messages, 0, 21), cut },
                             { "all but its closing message", fixture::joinMessages (messages, 0, messages.size() - 1), cut },
                             { "a data message after its closing message", fixture::cat ({ whole, messages[7] }),
                               after + " 1 more message" } },
                           "cut-image.syx", [this] { return firmwareMessagesReceived(); });
    }

    // A firmware image and an auxiliary image in one file, in either order, go whole; a
    // cut in either image, or a message after the second, is refused naming the image.
    const auto firmware = fixture::imageMessages (model(), 0x7D), aux = fixture::imageMessages (model(), 0x6D);
    const auto wholeOf = [] (const std::vector<fixture::Bytes>& m) { return fixture::joinMessages (m, 0, m.size()); };
    for (const auto& [first, second] : { std::pair (firmware, aux), std::pair (aux, firmware) })
    {
        const bool firmwareFirst = first[0][5] == 0x7D;
        const juce::String firstName = firmwareFirst ? "firmware" : "auxiliary firmware";
        const juce::String secondName = firmwareFirst ? "auxiliary firmware" : "firmware";
        SCOPED_TRACE (firstName + " then " + secondName);
        const auto both = fixture::cat ({ wholeOf (first), wholeOf (second) });
        ASSERT_NO_FATAL_FAILURE (sendsWhole ("both-images.syx", both, first.size() + second.size(), true));
        expectEachRefused ({ { "the first image without its closing message",
                               fixture::cat ({ fixture::joinMessages (first, 0, first.size() - 1), wholeOf (second) }),
                               "its " + firstName + " ends before the message that closes it" },
                             { "the second image cut after 21 messages",
                               fixture::cat ({ wholeOf (first), fixture::joinMessages (second, 0, 21) }),
                               "The selected file ends before its " + secondName + " does" },
                             { "the second image inside the first, the first's closing message last",
                               fixture::cat ({ fixture::joinMessages (first, 0, first.size() - 1), wholeOf (second), first.back() }),
                               "its " + firstName + " ends before the message that closes it, where" },
                             { "a data message after the second image", fixture::cat ({ both, second[7] }),
                               "the message that closes its " + secondName + " (message 84) is followed by 1 more message" } },
                           "cut-images.syx", [this] { return firmwareMessagesReceived(); });
    }

    // A firmware beginning again after both whole images is named where it begins again;
    // firmware beside a system dump is refused naming both, and no message of either
    // reaches the unit.
    const auto dump = fixture::systemDump (model(), 1024, 1);
    expectEachRefused ({ { "the firmware again after both images",
                           fixture::cat ({ wholeOf (firmware), wholeOf (aux), wholeOf (firmware) }),
                           "its firmware begins again (message 85), after the message that closes it (message 42)" },
                         { "a system dump, then a firmware", fixture::cat ({ dump, wholeOf (firmware) }),
                           "contains firmware together with a System Backup" },
                         { "a firmware, then a system dump", fixture::cat ({ wholeOf (firmware), dump }),
                           "contains firmware together with a System Backup" } },
                       "mixed.syx", [this] { return firmwareMessagesReceived() + itemMessagesReceived(); });
}

INSTANTIATE_TEST_SUITE_P (Families, CutFirmware, ::testing::ValuesIn (closingFamilies),
                          [] (const ::testing::TestParamInfo<Family>& info) { return std::string (info.param.family); });
} // namespace dexlin::test
