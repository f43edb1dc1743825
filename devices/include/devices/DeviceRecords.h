#pragma once
// The plain records the device families share with the main dialog: the kind of a
// .syx file, one accepted model, a transmit plan, a function counter, a backup step and
// the destination of one cab.
#include <comm/runtime/SysExMultiMsgTimer.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace dexlin
{
/** What a .syx file holds, as `identifyFile` decides it. */
enum class FileKind : int
{
    None = 0,
    Unsupported = 1,
    WrongModel = 2,
    Preset = 3,
    PresetBank = 4,
    AllPresetBanks = 5,
    FactoryPresetBanks = 6,
    Cab = 7,
    CabBank = 8,
    AllCabBanks = 9,
    SystemBackup = 10,
    Firmware = 11,
    AuxFirmware = 12,
    FootControllerData = 13,
    VelmixFile = 14,
};

constexpr int fileKindCount = 15;

/** One model a family accepts. */
struct ModelEntry
{
    uint8_t modelId = 254;        // 254: no model
    juce::String name;
    juce::String inputPortName;   // preselects the first port whose name contains it; empty: none
    juce::String outputPortName;
    bool usesBufferDelay = false; // the main dialog shows its buffer-delay control and paces with it
    int bufferDelayMs = 0;        // that control's default
    bool legacy = false;          // hidden from the device menu while legacy devices are hidden
};

/** The empty message F0 F7 that stands for "no message" in a plan. */
juce::MidiMessage noMessage();

/** True when the message starts with F0 and is not the two-byte F0 F7. */
bool isRealMessage (const juce::MidiMessage& message);

/** What a send consists of, as a family's `prepareTransmit` fills it. */
struct TransmitPlan
{
    juce::MemoryBlock data;                     // the messages; empty starts no transfer
    bool waitForReplies = true;                 // only counts when the device needs an input port
    juce::MidiMessage firstMessage = noMessage(); // sent by the paced sender before data
    bool firstMessageExpectsReply = true;
    int firstMessageDelayMs = 0;                // the sender's first timer period when not 0
    juce::MidiMessage preMessage = noMessage(); // sent once through the request queue first
    std::vector<ReplyTimeout> replyTimeouts;    // function id 0 sets the default
};

/** Hands a plan's time-outs to the paced sender the way the main dialog does: the
    table is cleared and the default reset to 3000 ms; an entry for function id 0 sets
    the default (a later one replaces an earlier one); any other entry sets its
    function's time-out, where the first entry for an id counts. */
void applyReplyTimeouts (const TransmitPlan& plan, SysExMultiMsgTimer& sender);

/** How many messages of one function id a file holds. */
struct FunctionCount
{
    uint8_t functionId = 0;
    int count = 0;
};

/** One step of a family's backup; the codes are the family's. */
using BackupStep = int;

/** The destination of one cab, chosen in the cab confirmation dialog. */
struct CabDestination
{
    int bank = 0;          // index into the dialog's bank list; 0 for a scratchpad
    int slot = 0;          // user location: 1-based slot; scratchpad: 0-based slot index
    bool userSlot = false; // true: user location; false: scratchpad

    bool operator== (const CabDestination& o) const noexcept
    {
        return bank == o.bank && slot == o.slot && userSlot == o.userSlot;
    }
    bool operator!= (const CabDestination& o) const noexcept { return ! (*this == o); }
};
} // namespace dexlin
