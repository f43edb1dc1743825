/*
 * Supplies the RV2 and RV7 backup dialogs on top of a shared RVBackupDialog, which builds on the
 * choice panel and receives a skin section name and a model name. RVBackupDialog maps skin names
 * onto four bank toggles and a cab-bank toggle. It relabels the banks and resets the preset
 * entry's range from a display offset, and it turns the chosen mode into RVBackupOptions.
 */
#include <panels/RVBackupDialog.h>

#include <devices/DisplayOffsetReply.h>

namespace dexlin
{
namespace
{
// Id of the single "USER" item in the user cab bank box. chosenUserCabNumber multiplies the
// selected id by 1024.
constexpr int userBankId = 2;
// Number of presets the preset entry can cover.
constexpr int presetCount = 512;
} // namespace

std::unique_ptr<RVBackupChooser> createRV2BackupDialog (SkinManager& skin)
{
    return std::make_unique<RV2BackupDialog> (skin);
}

std::unique_ptr<RVBackupChooser> createRV7BackupDialog (SkinManager& skin)
{
    return std::make_unique<RV7BackupDialog> (skin);
}

RV2BackupDialog::RV2BackupDialog (SkinManager& skin) : RVBackupDialog (skin, "RV2BackupSkin", "RV2") {}

RV7BackupDialog::RV7BackupDialog (SkinManager& skin) : RVBackupDialog (skin, "RV7BackupSkin", "RV7") {}

void RV7BackupDialog::updateBankLabels (int firstPresetNumber)
{
    relabelBanks (firstPresetNumber);
}

RVBackupDialog::RVBackupDialog (SkinManager& skin, const juce::String& section, const juce::String& model)
    : sectionName (section), modelText (model)
{
    // The RV's entries take no step where the skin names none.
    unnamedInterval = 0;
    loadSkin (&skin);
}

RVBackupDialog::~RVBackupDialog() = default;

void RVBackupDialog::loadSkin (SkinManager* skin) { loadChoiceSkin (skin, sectionName); }

juce::ToggleButton** RVBackupDialog::groupToggleSlot (const juce::String& name)
{
    // Matches names of exactly 17 characters, such as "PresetBankAToggle". Index 10 holds the bank
    // letter, and A to D map to slots 0 to 3; any other letter gives null.
    if (name.startsWith ("PresetBank") && name.endsWith ("Toggle") && name.length() == 17)
    {
        const auto index = (int) name[10] - 'A';
        return index >= 0 && index < 4 ? &bankToggles[index] : nullptr;
    }
    return name == "CabBank1Toggle" ? &cabBankToggle : nullptr;
}

void RVBackupDialog::prepareUserCabBankBox (juce::ComboBox& box)
{
    box.addItem ("USER", userBankId);
    box.setSelectedId (userBankId, juce::dontSendNotification);
}

juce::Array<juce::Button*> RVBackupDialog::group() const
{
    juce::Array<juce::Button*> g;
    for (auto* t : bankToggles)
        g.add (t);
    g.add (cabBankToggle);
    g.add (systemToggle);
    return g;
}

// ---- Display offset ----

void RVBackupDialog::relabelBanks (int n)
{
    // Each bank spans 128 presets, so a first number of 1 gives labels starting at 1, 129, 257 and
    // 385.
    for (int i = 0; i < 4; ++i)
        if (auto* t = bankToggles[i])
            t->setButtonText (presetBankLabel (i, n + 128 * i));
}

void RVBackupDialog::applyDisplayOffset (int offset)
{
    // Labels add preset counts to it: only a real numbering is taken.
    if (! isDisplayOffset (offset))
        return;
    relabelBanks (offset);
    if (presetSpin == nullptr)
        return;
    // Numbering from 0 gives an entry range of 0 to 511. Any other accepted offset gives 1 to 512.
    setEntryRange (*presetSpin, offset == 0 ? 0 : 1, offset == 0 ? presetCount - 1 : presetCount);
}

// ---- Options ----

void RVBackupDialog::getOptions (RVBackupOptions& o)
{
    // Only all mode reads the group toggles. When chosenMode is empty because nothing is ticked,
    // every flag stays false.
    o = RVBackupOptions();
    const auto ticked = [] (juce::ToggleButton* t) { return t != nullptr && t->getToggleState(); };

    const auto mode = chosenMode();
    if (mode == Mode::all)
    {
        for (int i = 0; i < 4; ++i)
            o.setBank (i, ticked (bankToggles[i]));
        o.userCabBank = ticked (cabBankToggle);
        o.systemSettings = ticked (systemToggle);
    }
    o.singlePreset = mode == Mode::preset;
    if (o.singlePreset)
        o.presetNumber = chosenPresetNumber();
    o.editBuffer = mode == Mode::current;
    o.singleUserCab = mode == Mode::userCab;
    if (o.singleUserCab)
        o.userCabNumber = chosenUserCabNumber();
}

bool RVBackupDialog::handleOkay() { return checkChoice (modelText); }
} // namespace dexlin
