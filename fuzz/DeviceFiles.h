#pragma once
// A family's classification and send preparation of a .syx file, on the model, firmware
// and choices the first bytes of the input pick: where a choice bit says so, the file's
// messages first answer the family's display-offset query; then identifyFile (a file it
// refuses says why), then prepareTransmit with every confirmation dialog answered Send
// (the bank entry, and the cab box to tick, also taken from the input). The dialogs are
// built from the device tests' skin fragment and the built-in archive's pictures, and run
// by a host that drives their widgets without a window. For the families that check a file
// whole before they keep it, a file they keep sends only whole, true items: the plan's
// data, cut by the sender's own list, is judged message by message by an independent walk.
#include "FuzzSupport.h"
#include "WholeItemsWalk.h"

#include <devices/DeviceAlerts.h>
#include <devices/ModalHost.h>
#include <devices/dxDevice.h>

#include <comm/protocol/ReplyMatching.h>
#include <comm/syx/SysExMessageList.h>

#include <DexlinResources.h>
#include <skin/SkinManager.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifndef DEXLIN_FUZZ_DIALOG_SKIN
#error "DEXLIN_FUZZ_DIALOG_SKIN must name the confirmation dialogs' skin document"
#endif

namespace dexlin::fuzz
{
struct Choices
{
    int bankEntry = 1;
    juce::String cabBox;
};

struct AnsweringHost : ModalHost
{
    dxDevice* device = nullptr;
    Choices choices;
    bool closed = false;
    int result = 0;

    static juce::Component* child (juce::Component& content, const juce::String& name)
    {
        for (auto* c : content.getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    int run (juce::Component& content, const juce::String&, juce::DialogWindow::LaunchOptions&) override
    {
        closed = false;
        result = 0;
        if (content.getName() == "Bank Dialog")
            device->chooseBankEntry (choices.bankEntry);
        if (auto* box = dynamic_cast<juce::Button*> (child (content, choices.cabBox)))
        {
            box->setToggleState (true, juce::sendNotificationSync);
            device->updateCabDialogControls();
        }
        if (auto* send = dynamic_cast<juce::Button*> (child (content, "btnSend")))
            device->buttonClicked (send);
        return closed ? result : 0;
    }

    void close (juce::Component&, int r) override
    {
        if (! closed)
        {
            closed = true;
            result = r;
        }
    }
};

inline SkinManager& dialogSkin()
{
    static SkinManager* skin = nullptr; // lives to the end, like the framework
    if (skin == nullptr)
    {
        skin = new SkinManager();
        juce::MemoryBlock document;
        juce::File (DEXLIN_FUZZ_DIALOG_SKIN).loadFileAsData (document);
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                            (size_t) DexlinResources::resources_zipSize, false),
                               true);
        if (! skin->loadFromMemory (document, 2.0).wasOk() || ! skin->loadResources (archive).wasOk())
        {
            std::fprintf (stderr, "the dialog skin %s did not load\n", DEXLIN_FUZZ_DIALOG_SKIN);
            std::abort();
        }
    }
    return *skin;
}

/** One device of the family, made once with its dialogs (the framework is started first). */
template <typename Device>
struct Rig
{
    explicit Rig (bool keepsOnlyWholeFiles) : sendsOnlyWholeItems (keepsOnlyWholeFiles)
    {
        setDeviceAlertFunction ([] (const DeviceAlert&) {});
        device.createDialogs (dialogSkin());
        host = std::make_shared<AnsweringHost>();
        host->device = &device;
        device.setModalHost (host);
    }

    void run (Input in)
    {
        const auto& models = device.getModels();
        const auto model = models.empty() ? (uint8_t) 254 : models[in.byte() % models.size()].modelId;
        FirmwareVersionReply firmware;
        firmware.modelId = model;
        firmware.major = in.byte() % 64;
        firmware.minor = in.byte() % 100;
        firmware.version = (float) firmware.major + (float) firmware.minor / 100.0f;
        StatusQueryReply status;
        status.userCabCount = (uint16_t) ((in.byte() % 8) * 128);
        status.presetCount = (in.byte() & 1) != 0 ? 1024 : 0;
        const auto choice = in.byte();
        host->choices.bankEntry = choice % 8;
        host->choices.cabBox = (choice & 0x80) != 0 ? "checkUser" : (choice & 0x40) != 0 ? "checkScratchpad" : "";

        device.setStatusReplyKnown ((choice & 0x20) == 0);
        device.setDeviceInfo (model, firmware, status);

        const auto file = in.rest();
        if ((choice & 0x10) != 0)
            answerDisplayOffsetQuery (firmware, file);
        juce::String error;
        const auto kind = device.identifyFile (file, error);
        DEXLIN_FUZZ_CHECK (kind == (int) device.getFileKind());
        // A refused file says why.
        if (kind == (int) FileKind::Unsupported || kind == (int) FileKind::WrongModel)
            DEXLIN_FUZZ_CHECK (error.isNotEmpty());
        TransmitPlan plan;
        const bool prepared = device.prepareTransmit ("fuzz.syx", file, plan);
        const auto* b = static_cast<const uint8_t*> (file.getData());
        const bool kept = kind != (int) FileKind::Unsupported && kind != (int) FileKind::WrongModel && file.getSize() >= 6
                          && b[0] == 0xF0 && b[1] == 0x00 && b[2] == 0x5E && b[3] == 0x2A;
        if (sendsOnlyWholeItems && kept && model >= 0x10)
            DEXLIN_FUZZ_CHECK (holdsOnlyKind (framesOf (file, b[4]), model, kindSentAs ((FileKind) kind)));
        if (sendsOnlyWholeItems && kept && prepared)
            checkSent (plan.data, model, (FileKind) kind);
    }

    /** What a file kept as `kind` may hold of the newer generation's kinds (sendKindOf). */
    static SendKind kindSentAs (FileKind kind)
    {
        switch (kind)
        {
            case FileKind::SystemBackup: return SendKind::systemDump;
            case FileKind::VelmixFile: return SendKind::velmix;
            case FileKind::Firmware:
            case FileKind::AuxFirmware: return SendKind::firmware;
            case FileKind::Preset:
            case FileKind::PresetBank:
            case FileKind::AllPresetBanks: return SendKind::presets;
            case FileKind::Cab:
            case FileKind::CabBank: return SendKind::cabs;
            case FileKind::FootControllerData: return SendKind::footController;
            default: return SendKind::none;
        }
    }

    /** The data's messages as the paced sender cuts them at `model`'s header. */
    static std::vector<Frame> framesOf (const juce::MemoryBlock& data, uint8_t model)
    {
        SysExMessageList list;
        std::vector<Frame> frames;
        const uint8_t none = 0;
        if (! list.load (data.getSize() > 0 ? data.getData() : &none, data.getSize(), model))
            return frames;
        size_t start = 0, length = 0;
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        while (list.next (start, length))
            frames.push_back ({ bytes + start, length });
        return frames;
    }

    /** The plan's data as the paced sender cuts it (at the connected model's header): every
        message one frame, every item whole and true, a newer model's firmware file a run of
        whole images, and any send of a newer model no message of another kind than its own. */
    static void checkSent (const juce::MemoryBlock& data, uint8_t model, FileKind kind)
    {
        SysExMessageList list;
        const uint8_t none = 0;
        if (! list.load (data.getSize() > 0 ? data.getData() : &none, data.getSize(), model))
            return;
        std::vector<Frame> frames;
        size_t start = 0, length = 0;
        const auto* bytes = static_cast<const uint8_t*> (data.getData());
        while (list.next (start, length))
        {
            if (! isWholeFrame (bytes + start, length))
            {
                std::fprintf (stderr, "a file judged whole sends message %zu as no whole frame\n", frames.size() + 1);
                std::abort();
            }
            frames.push_back ({ bytes + start, length });
        }
        DEXLIN_FUZZ_CHECK (sendsOnlyWholeTrueItems (frames));
        if (model >= 0x10 && (kind == FileKind::Firmware || kind == FileKind::AuxFirmware))
            DEXLIN_FUZZ_CHECK (isRunOfWholeImages (frames));
        // A send of one kind carries no message of another: firmware in a system backup
        // would go under the backup's warning, without the long wait for the image's
        // closing answer; a preset beside foot-controller data would keep the place its
        // header names.
        if (model >= 0x10)
            DEXLIN_FUZZ_CHECK (holdsOnlyKind (frames, model, kindSentAs (kind)));
    }

    /** The family's display-offset query answered by the file's messages (each ending
        at an F7), the matched ones handed to the family as the main dialog hands them. */
    void answerDisplayOffsetQuery (const FirmwareVersionReply& firmware, const juce::MemoryBlock& file)
    {
        juce::MidiMessage query;
        device.buildDisplayOffsetQuery (firmware, query);
        if (query.getRawDataSize() <= 2)
            return;
        SysExRequest request (query);
        request.setInFlight (true);
        const auto* bytes = static_cast<const uint8_t*> (file.getData());
        size_t start = 0;
        for (size_t i = 0; i < file.getSize(); ++i)
        {
            if (bytes[i] != 0xF7 && i + 1 < file.getSize())
                continue;
            const juce::MidiMessage reply (bytes + start, (int) (i + 1 - start));
            if (matchIncomingReply (&request, reply))
                request.addReply (reply);
            start = i + 1;
        }
        request.setInFlight (false);
        device.handleReply (&request);
    }

    Device device;
    std::shared_ptr<AnsweringHost> host;
    bool sendsOnlyWholeItems = false;
};
} // namespace dexlin::fuzz

/** The target's entry points for a device class; `checked` when the family keeps only
    files it has judged whole. */
#define DEXLIN_FUZZ_FAMILY_TARGET(DeviceClass, checked)                                \
    extern "C" int LLVMFuzzerInitialize (int*, char***)                                \
    {                                                                                  \
        /* never ended: its shut-down must not race the statics at exit */             \
        static auto* framework = new juce::ScopedJuceInitialiser_GUI();                \
        juce::ignoreUnused (framework);                                                \
        return 0;                                                                      \
    }                                                                                  \
    extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)           \
    {                                                                                  \
        static auto* rig = new dexlin::fuzz::Rig<DeviceClass> (checked); /* lives on */ \
        rig->run (dexlin::fuzz::Input { data, size });                                 \
        return 0;                                                                      \
    }

#define DEXLIN_FUZZ_DEVICE_TARGET(DeviceClass) DEXLIN_FUZZ_FAMILY_TARGET (DeviceClass, false)
#define DEXLIN_FUZZ_CHECKED_DEVICE_TARGET(DeviceClass) DEXLIN_FUZZ_FAMILY_TARGET (DeviceClass, true)
