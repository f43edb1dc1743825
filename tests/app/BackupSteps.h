#pragma once
// Backup steps of one request each, as several backup window tests take them: the device's
// contents put in the simulated unit, and the step chosen in the family's backup panel.
#include "SimulatedWindowFixture.h"
#include "devices/support/SyxFixtures.h"

#include <panels/HalvexIIBackupDialog.h>
#include <panels/HalvexIIIBackupDialog.h>
#include <panels/KT4BackupDialog.h>
#include <panels/PL6BackupDialog.h>

#include <simulator/KT4Profile.h>

namespace dexlin::test
{
inline Frame joined (const fixture::Bytes& b) { return Frame (b.begin(), b.end()); }

struct BackupStep
{
    const char* family;   // the simulator's name
    const char* menuItem; // the device menu's item
    Frame request;        // the step's one request, as the device receives it
    const char* fileName; // the step's file: the pattern of its name, with the stamp as "*"
    // Puts the device's own contents in the simulated unit.
    std::function<void (sim::SimulatedSetup&)> fill;
    // Chooses the step in the family's backup panel.
    std::function<void (dxBackupPanel&)> choose;
};

inline const BackupStep& pl6BankC()
{
    static const BackupStep step { "pl6", "PL6", sim::makeFrame (0x05, 0x1C, { 2 }), "PL6-*-bank-C.syx",
        [] (sim::SimulatedSetup& s) {
            for (int k = 0; k < 8; ++k)
                s.store().putPreset (0, 16 + k, joined (fixture::presetMessages (0x05, fixture::pattern (32 * 64 * 2, (uint32_t) k + 3), 0, 16 + k, 64)));
        },
        [] (dxBackupPanel& p) {
            auto& panel = dynamic_cast<PL6BackupDialog&> (p);
            panel.buttonClicked (panel.getToggle ("backupPresetBankToggle"));
            panel.getSpin ("backupPresetBankSpinControl")->getEditor().setText ("C", false);
        } };
    return step;
}

/** Preset n (0-511, in banks of eight) of the simulated KT4, its data a pattern from `seed`. */
inline void putKT4Preset (sim::SimulatedSetup& s, int n, uint32_t seed)
{
    const auto place = sim::KT4Profile::placeOf (n);
    s.store().putPreset (place.first, place.second,
                         joined (fixture::presetMessages (0x08, fixture::pattern (64 * 64 * 2, seed), n / 8, n % 8, 64)));
}

inline const BackupStep& kt4Bank3()
{
    static const BackupStep step { "kt4", "KT4", sim::makeFrame (0x08, 0x1C, { 2 }), "KT4-*-preset-bank-3.syx",
        [] (sim::SimulatedSetup& s) {
            for (int n = 16; n < 24; ++n)
                putKT4Preset (s, n, (uint32_t) n + 5);
        },
        [] (dxBackupPanel& p) {
            auto& panel = dynamic_cast<KT4BackupDialog&> (p);
            panel.buttonClicked (panel.getToggle ("backupPresetBankToggle"));
            panel.getSpin ("backupPresetBankSpinControl")->getEditor().setText ("3", false);
        } };
    return step;
}

inline const BackupStep& xlBankB()
{
    static const BackupStep step { "halvex2xl", "Halvex II XL", sim::makeFrame (0x06, 0x1C, { 1 }), "IIXL-*-bank-B.syx",
        [] (sim::SimulatedSetup& s) {
            for (int slot : { 0, 64, 127 })
                s.store().putPreset (1, slot, joined (fixture::presetMessages (0x06, fixture::pattern (8192, (uint32_t) slot + 40), 1, slot)));
        },
        [] (dxBackupPanel& p) {
            auto& panel = dynamic_cast<HalvexIIXLBackupDialog&> (p);
            clickComponent (*panel.getGroupButton (1)); // Deselect All
            pumpFor (100);
            clickComponent (*panel.getBankToggle (1));
        } };
    return step;
}

inline const BackupStep& halvex3System()
{
    static const BackupStep step { "halvex3", "Halvex III", sim::makeFrame (0x10, 0x43, {}), "IIIMk2-*-system+gb+fc.syx",
        [] (sim::SimulatedSetup& s) {
            // A system dump of 40 data messages, taken in as a restore would bring it.
            std::vector<fixture::Bytes> dump { fixture::frame (0x10, 0x51, fixture::septets (40 * 1024, 3)) };
            for (int i = 0; i < 40; ++i)
                dump.push_back (fixture::frame (0x10, 0x52, fixture::pattern (300, (uint32_t) i + 1, 128)));
            dump.push_back (fixture::frame (0x10, 0x53, { 5, 0, 0 }));
            for (auto& f : dump)
                s.store().answer (s.core, joined (f));
        },
        [] (dxBackupPanel& p) {
            auto& panel = dynamic_cast<HalvexIIIBackupDialog&> (p);
            clickComponent (*panel.getGroupButton (1)); // Deselect All
            pumpFor (100);
            clickComponent (*panel.getToggle ("SystemToggle"));
        } };
    return step;
}

/** The window, with the skin the program ships (the backup panels come from it), on the
    simulated device of a step's family. */
class BackupWindow : public SimulatedWindow
{
protected:
    void loadSkinInto (SkinManager& s) override { ASSERT_TRUE (loadShippedSkin (s)); }

    /** The window on the step's device, filled, on the receive tab, connected from the
        device menu and ready to begin: the connection's own queries answered, so that the
        status that names the files (a Halvex III Mark II's prefix) has come. */
    DexlinDialog& connect (const BackupStep& step)
    {
        auto& d = open (step.family);
        step.fill (*setup);
        d.showTab (DexlinDialog::Tab::receive);
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", step.menuItem);
        EXPECT_TRUE (pumpUntil ([&] { return connectionSettled() && widget ("btnBegin")->isEnabled(); }, 10000));
        return d;
    }

    /** The whole answer to the step's request, message by message, as the device gives it. */
    std::vector<Frame> deviceAnswer (const BackupStep& step)
    {
        auto frames = setup->core.receive (step.request).frames;
        setup->core.clearReceived();
        return frames;
    }

    /** Begin, the step chosen in the backup panel, OK. */
    void beginBackup (const std::function<void (dxBackupPanel&)>& chooseStep)
    {
        click ("btnBegin");
        auto* panel = dialog().getShownBackupPanel();
        ASSERT_NE (panel, nullptr);
        chooseStep (*panel);
        pumpFor (100);
        ASSERT_NE (panel->getOkayButton(), nullptr);
        ASSERT_TRUE (clickComponent (*panel->getOkayButton()));
    }
};
} // namespace dexlin::test
