// A backup planned from what a device answered: one family (the first byte), one of its
// models, its firmware-version and status replies and its answer to the display-offset
// query (messages of the input, each ending at an F7), the backup dialog told of them as
// the main dialog tells it, the dialog's enabled controls used as a user would, then the
// family's backup steps asked for one request at a time until none is left. OK's own
// checks are not run (they show a box); the family takes whatever the dialog holds.
//
//   family, model index, number of actions, actions (control, value high, value low),
//   then the firmware-version reply, the status reply and the display-offset answers.
//
// Rules: the backup ends; every request is a whole message of the device's maker with
// a right checksum, or none at all; progress is a share or "none"; a file name is one
// legal name, an item's folder stays inside the backup folder.
#include "FuzzSupport.h"

#include <comm/protocol/ModelNames.h>
#include <comm/protocol/ReplyMatching.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/syx/ModelRules.h>
#include <devices/DeviceAlerts.h>
#include <devices/HalvexIIDevice.h>
#include <devices/HalvexIIIDevice.h>
#include <devices/KT4Device.h>
#include <devices/PL6Device.h>
#include <devices/RVDevice.h>
#include <devices/UtilityDevice.h>
#include <devices/WFK202Device.h>
#include <panels/HalvexIIBackupDialog.h>
#include <panels/HalvexIIIBackupDialog.h>
#include <panels/KT4BackupDialog.h>
#include <panels/PL6BackupDialog.h>
#include <panels/RVBackupDialog.h>
#include <panels/WFK202BackupDialog.h>

#include <DexlinResources.h>
#include <skin/SkinManager.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace dexlin;

namespace
{
/** The program's own skin, from the built-in archive, as the application loads it. */
SkinManager& builtInSkin()
{
    static SkinManager* skin = nullptr; // lives to the end, like the framework
    if (skin == nullptr)
    {
        skin = new SkinManager();
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                            (size_t) DexlinResources::resources_zipSize, false),
                               true);
        juce::MemoryBlock document;
        if (auto* entry = archive.getEntry ("__components.xml", false))
            if (std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (*entry)); in != nullptr)
                in->readIntoMemoryBlock (document);
        if (! skin->loadFromMemory (document, 2.0).wasOk() || ! skin->loadResources (archive).wasOk())
        {
            std::fprintf (stderr, "the built-in skin did not load\n");
            std::abort();
        }
    }
    return *skin;
}

constexpr int familyCount = 8;

/** Family `index` as the application makes it, its dialogs built from the built-in skin. */
std::unique_ptr<dxDevice> makeFamily (int index)
{
    std::unique_ptr<dxDevice> made;
    const auto with = [&made] (auto device, auto factory) {
        device->setBackupDialogFactory (std::move (factory));
        made = std::move (device);
    };
    switch (index)
    {
        case 0: with (std::make_unique<HalvexIIDevice>(), createHalvexIIBackupDialog); break;
        case 1: with (std::make_unique<HalvexIIIDevice>(), createHalvexIIIBackupDialog); break;
        case 2: with (std::make_unique<RV2Device>(), createRV2BackupDialog); break;
        case 3: with (std::make_unique<RV7Device>(), createRV7BackupDialog); break;
        case 4: with (std::make_unique<PL6Device>(), createPL6BackupDialog); break;
        case 5: with (std::make_unique<KT4Device>(), createKT4BackupDialog); break;
        case 6: with (std::make_unique<WFK202Device>(), [] (SkinManager& skin) { return createWFK202BackupDialog (skin, nullptr); }); break;
        default: made = std::make_unique<UtilityDevice>(); break;
    }
    made->createDialogs (builtInSkin());
    return made;
}

/** The messages of `bytes`, each ending at an F7 (the last at the end). */
std::vector<juce::MidiMessage> splitMessages (const uint8_t* bytes, size_t size)
{
    std::vector<juce::MidiMessage> out;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != 0xF7 && i + 1 < size)
            continue;
        out.emplace_back (bytes + start, (int) (i + 1 - start));
        start = i + 1;
    }
    return out;
}

/** The dialog's controls a user can reach, in the order of its children. */
void collectControls (juce::Component& c, std::vector<juce::Component*>& out)
{
    for (auto* child : c.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<TVXSpinControl*> (child) != nullptr
            || dynamic_cast<juce::ComboBox*> (child) != nullptr || dynamic_cast<TVXPaintedButton*> (child) != nullptr)
            out.push_back (child);
        else
            collectControls (*child, out);
    }
}

/** One click or entry on a control, as a user makes it; a disabled control takes none. */
void use (dxBackupPanel& panel, juce::Component& control, int value)
{
    if (! control.isEnabled() || ! control.isVisible())
        return;
    if (&control == panel.getOkayButton() || &control == panel.getCancelButton())
        return; // OK and Cancel end the dialog; the backup below stands for OK
    if (auto* entry = dynamic_cast<TVXSpinControl*> (&control))
    {
        const auto span = (int64_t) entry->getMaximum() - entry->getMinimum() + 1;
        if (span > 0)
            entry->showValue (entry->getMinimum() + (int) (value % span));
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
    {
        if (box->getNumItems() > 0)
            box->setSelectedItemIndex (value % box->getNumItems(), juce::sendNotificationSync);
    }
    else if (auto* painted = dynamic_cast<TVXPaintedButton*> (&control))
    {
        painted->triggerClick();
        if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (painted))
            broadcaster->dispatchPendingMessages();
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
    {
        const bool radio = button->getRadioGroupId() != 0;
        button->setToggleState (radio || ! button->getToggleState(), juce::sendNotificationSync);
    }
}

/** The family's display-offset query answered by `answers`, the matched ones handed to
    the family as the main dialog hands them. */
void answerDisplayOffsetQuery (dxDevice& device, const FirmwareVersionReply& firmware,
                               const std::vector<juce::MidiMessage>& answers)
{
    juce::MidiMessage query;
    device.buildDisplayOffsetQuery (firmware, query);
    if (query.getRawDataSize() <= 2)
        return;
    SysExRequest request (query);
    request.setInFlight (true);
    for (const auto& reply : answers)
        if (matchIncomingReply (&request, reply))
            request.addReply (reply);
    request.setInFlight (false);
    device.handleReply (&request);
}

void checkRequest (const SysExRequest& request, uint8_t model)
{
    const auto& m = request.getMessage();
    const auto size = m.getRawDataSize();
    const auto* b = m.getRawData();
    if (size == 0 || (size == 2 && b[0] == 0xF0 && b[1] == 0xF7))
        return; // none: the caller does not send it
    DEXLIN_FUZZ_CHECK (size >= 8 && b[0] == 0xF0 && b[size - 1] == 0xF7);
    for (int i = 1; i < size - 1; ++i)
        DEXLIN_FUZZ_CHECK (b[i] < 0x80);
    DEXLIN_FUZZ_CHECK (b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A);
    DEXLIN_FUZZ_CHECK (b[4] == model);
    DEXLIN_FUZZ_CHECK (hasValidChecksum (m));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // never ended: its shut-down must not race the statics at exit
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    setDeviceAlertFunction ([] (const DeviceAlert&) {});
    builtInSkin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    // Made once each (building the dialogs takes a good part of a second): like the
    // program's, a dialog keeps what the backups before left in its controls.
    static std::unique_ptr<dxDevice> made[familyCount];
    const auto index = in.byte() % familyCount;
    if (made[index] == nullptr)
        made[index] = makeFamily (index);
    auto& device = *made[index];
    const auto& models = device.getModels();
    const auto modelIndex = in.byte();
    const auto model = models.empty() ? (uint8_t) 254 : models[modelIndex % models.size()].modelId;

    struct Action
    {
        uint8_t control;
        int value;
    };
    std::vector<Action> actions (in.byte() % 16);
    for (auto& a : actions)
    {
        a.control = in.byte();
        a.value = (in.byte() << 8) | in.byte();
    }
    const auto messages = splitMessages (in.data, in.size);

    // The replies as the connection reads them; a reply that does not parse leaves the
    // record as it was before any came.
    FirmwareVersionReply firmware;
    if (! messages.empty() && parseFirmwareVersionReply (messages[0], firmware))
    {
        juce::String name, version;
        const bool known = formatFirmwareVersion (firmware, name, version);
        DEXLIN_FUZZ_CHECK (known == (findModelName (firmware.modelId) != nullptr));
        DEXLIN_FUZZ_CHECK (! known || (name.isNotEmpty() && version.isNotEmpty()));
    }
    StatusQueryReply status;
    FunctionResult result;
    const bool statusKnown = messages.size() > 1 && parseStatusQueryReply (messages[1], status, result);

    device.setStatusReplyKnown (statusKnown);
    device.setDeviceInfo (model, firmware, status);
    if (messages.size() > 2)
        answerDisplayOffsetQuery (device, firmware, { messages.begin() + 2, messages.end() });

    if (auto* panel = device.getBackupPanel())
    {
        panel->setDeviceInfo (firmware, status);
        std::vector<juce::Component*> controls;
        collectControls (*panel, controls);
        if (! controls.empty())
            for (const auto& a : actions)
                use (*panel, *controls[a.control % controls.size()], a.value);
    }

    device.beginBackup();
    const juce::File folder ("/nonexistent-folder/backups");
    int requests = 0;
    for (;;)
    {
        juce::String itemPrefix, fileName, description;
        double progress = 0.0;
        bool stepDone = false;
        auto request = device.nextBackupRequest (itemPrefix, fileName, description, progress, stepDone);
        if (request == nullptr)
            break;
        // The most a unit holds: 16384 user cabs, and a request for each.
        DEXLIN_FUZZ_CHECK (++requests <= 20000);
        checkRequest (*request, model);
        DEXLIN_FUZZ_CHECK (progress == -1.0 || (std::isfinite (progress) && progress >= 0.0 && progress <= 1.0));
        if (fileName.isNotEmpty())
        {
            DEXLIN_FUZZ_CHECK (fileName == juce::File::createLegalFileName (fileName));
            DEXLIN_FUZZ_CHECK (folder.getChildFile (fileName).getParentDirectory() == folder);
        }
        if (itemPrefix.isNotEmpty())
            DEXLIN_FUZZ_CHECK (folder.getChildFile (itemPrefix + "Unnamed.syx").isAChildOf (folder));
        DEXLIN_FUZZ_CHECK (! itemPrefix.contains ("..") && ! fileName.contains (".."));
    }
    return 0;
}
