#pragma once
// Builders of the requests and data messages sent to the selected device. Each one
// frames its payload for `currentModelId` (read once per call) and picks the payload
// layout by it. Request builders also set how many reply messages complete the request;
// they change nothing else in it.
#include <comm/protocol/SysExFrame.h>
#include <comm/protocol/SysExRequest.h>

namespace dexlin
{
// ---- Input records (plain values owned by the caller) ----

struct PresetRequest      // 0x03
{
    uint32_t bank = 0;
    uint32_t preset = 0;
    uint32_t extra = 0;   // sent from model 0x10 up
};

struct HiResCabRequest    // 0x1A
{
    int bank = 0;         // low 7 bits are sent
    int slot = 0;
};

struct PresetHeader       // 0x77
{
    uint16_t bank = 0;
    uint16_t preset = 0;
    uint16_t wordCount = 0;
};

struct PresetDataBlock    // 0x78
{
    uint16_t count = 0;       // words announced in the message
    juce::MemoryBlock words;  // 16-bit words, host byte order
};

struct CabIrHeader        // 0x7A
{
    uint32_t cab = 0;
    uint32_t size = 0;
};

struct CabIrDataBlock     // 0x7B
{
    uint32_t count = 0;       // words announced in the message
    juce::MemoryBlock words;  // 32-bit words, host byte order
};

struct HiResCabHeader     // 0x5A
{
    int bank = 0;             // low 7 bits are sent
    int slot = 0;
    int wordCount = 0;
};

/** Data words that one 0x78 / 0x7B message carries on `model`. */
int presetWordsPerMessage (uint8_t model) noexcept;  // 64 below 0x10, 1024 from 0x10
int cabWordsPerMessage (uint8_t model) noexcept;     // 32 below 0x10, 256 from 0x10

/** Reply messages of a preset-bank request (0x1C) and a cab-bank request (0x44); bank 127 = all. */
int presetBankReplyCount (uint8_t model, uint32_t bank) noexcept;
int cabBankReplyCount (uint8_t model, uint32_t bank) noexcept;

// ---- Request builders: frame into request.message and set the expected reply count ----

bool buildPresetRequest (SysExRequest& request, const PresetRequest& preset);       // 0x03
bool buildCabRequest (SysExRequest& request, uint32_t cab);                         // 0x19
bool buildHiResCabRequest (SysExRequest& request, const HiResCabRequest& cab);      // 0x1A
bool buildPresetBankRequest (SysExRequest& request, uint32_t bank);                 // 0x1C
bool buildCabBankRequest (SysExRequest& request, uint8_t bank);                     // 0x44

// The same for a request held by pointer: false, nothing built, for a null request.
inline bool buildPresetRequest (SysExRequest* r, const PresetRequest& p) { return r != nullptr && buildPresetRequest (*r, p); }
inline bool buildCabRequest (SysExRequest* r, uint32_t cab) { return r != nullptr && buildCabRequest (*r, cab); }
inline bool buildHiResCabRequest (SysExRequest* r, const HiResCabRequest& c) { return r != nullptr && buildHiResCabRequest (*r, c); }
inline bool buildPresetBankRequest (SysExRequest* r, uint32_t bank) { return r != nullptr && buildPresetBankRequest (*r, bank); }
inline bool buildCabBankRequest (SysExRequest* r, uint8_t bank) { return r != nullptr && buildCabBankRequest (*r, bank); }

// ---- Message builders ----

bool buildFirmwareVersionQuery (juce::MidiMessage& out);                            // 0x08
bool buildFirmwareBeginMessage (juce::MidiMessage& out);                            // 0x25
bool buildAuxFirmwareBeginMessage (juce::MidiMessage& out);                         // 0x26
bool buildLegacyParameterQuery (juce::MidiMessage& out, uint16_t parameter);        // 0x35
bool buildParameter766Query (juce::MidiMessage& out);                               // 0x35, parameter 766
bool buildModeSwitch (juce::MidiMessage& out, uint8_t value);                       // 0x3E
bool buildSystemDumpRequest (juce::MidiMessage& out);                               // 0x43
bool buildStatusQuery (juce::MidiMessage& out);                                     // 0x47
bool buildHiResCabHeader (juce::MidiMessage& out, const HiResCabHeader& header);    // 0x5A
/** 0x5B: every 32-bit word of the block (size / 4 of them), no fixed message size. */
bool buildHiResCabData (juce::MidiMessage& out, const juce::MemoryBlock& words);
bool buildHiResCabFooter (juce::MidiMessage& out, uint32_t checkValue);             // 0x5C
bool buildPresetHeader (juce::MidiMessage& out, const PresetHeader& header);        // 0x77
/** 0x78: the count field carries `count`; the fixed-size data area holds the first
    min(count, words per message, words supplied) words and zeros after them. */
bool buildPresetData (juce::MidiMessage& out, const PresetDataBlock& data);
bool buildPresetFooter (juce::MidiMessage& out, uint32_t checkValue);               // 0x79
bool buildCabIrHeader (juce::MidiMessage& out, const CabIrHeader& header);          // 0x7A
/** 0x7B: as buildPresetData, with 32-bit words. */
bool buildCabIrData (juce::MidiMessage& out, const CabIrDataBlock& data);
bool buildCabIrFooter (juce::MidiMessage& out, uint32_t checkValue);                // 0x7C

/** Points a stored 0x77 preset header frame at the device's edit buffer (bank 0x7F) and
    re-seals it. False, block untouched, when the block is too short to hold the whole
    header frame of its model's generation (12 bytes below 0x10, 13 from 0x10). */
bool redirectPresetToEditBuffer (juce::MemoryBlock& headerFrame);
} // namespace dexlin
