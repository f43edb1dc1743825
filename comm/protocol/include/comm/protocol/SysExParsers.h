#pragma once
// Parsers of the frames the devices send back, and the records they fill.
//
// Common rule: a parser answers false and leaves its output untouched when the message
// does not start with F0, is 5 bytes or shorter, or carries another function id; it does
// not check the manufacturer id or the checksum (the reply matchers do). A field that
// lies beyond the end of a short message reads as 0. Where a parser "zeroes first",
// a false answer leaves the zeroed record behind.
#include <comm/protocol/SysExBuilders.h>

namespace dexlin
{
/** Answer to the firmware-version query 0x08. */
struct FirmwareVersionReply
{
    int major = 0;          // on models 0x10-0x12 bit 0x40 marks a beta firmware
    int minor = 0;
    int value2 = 0;
    int value3 = 0;
    int value4 = 0;
    int value5 = 0;
    float version = 0.0f;   // minor / 100 + major (beta bit included)
    uint8_t modelId = 254;  // the model that answered; 254: no reply known
};

/** Answer to the status query 0x47. */
struct StatusQueryReply
{
    uint16_t value0 = 0;       // 8 significant bits
    uint16_t value1 = 0;
    uint16_t userCabCount = 0; // user cab slots
    uint16_t value3 = 0;
    uint16_t presetCount = 0;  // 0 when the reply does not carry it; 1024 on the larger Halvex III
};

/** The device's result message 0x64. */
struct FunctionResult
{
    uint8_t functionId = 0; // the function answered
    uint8_t result = 0;     // 0 success, else the device's error code
};

struct Function0DReply { int value0 = 0, value1 = 0, value2 = 0; };
struct Function14Reply { uint16_t value0 = 0, value1 = 0; };
struct Function23Reply { uint8_t value0 = 0, value1 = 0; };
struct Function32Header { int value0 = 0, count = 0; };
struct Function38List
{
    static constexpr int maxEntries = 16;
    uint16_t count = 0;
    uint16_t first[maxEntries] {};
    uint8_t second[maxEntries] {};
};
struct Function46Header { uint8_t flags = 0, value1 = 0; };
struct Function67Header { uint16_t value0 = 0; int count = 0; };
struct Function74Header { uint16_t value0 = 0, count = 0; uint8_t flags = 0; };
struct LegacyParameterReply { uint16_t parameter = 0, value = 0; };

bool parseFirmwareVersionReply (const juce::MidiMessage& m, FirmwareVersionReply& out);
/** Zeroes `out` first. A 0x47 reply fills it (true); a 0x64 result fills `result` instead
    and answers false, as does anything else. */
bool parseStatusQueryReply (const juce::MidiMessage& m, StatusQueryReply& out, FunctionResult& result);
/** Needs more than 7 bytes. */
bool parseFunctionResult (const juce::MidiMessage& m, FunctionResult& out);
/** True with the answering model when `m` is a successful 0x64 result (more than 7 bytes, code 0). */
bool getSuccessResultModel (const juce::MidiMessage& m, uint8_t& model);
/** True when `m` is a 0x64 result of more than 7 bytes whose code is 0. */
bool isSuccessResult (const juce::MidiMessage& m);

bool parseFunction0DReply (const juce::MidiMessage& m, Function0DReply& out);
bool parseFunction14Reply (const juce::MidiMessage& m, Function14Reply& out);
/** A successful 0x64 result is also accepted: both values 0. */
bool parseFunction23Reply (const juce::MidiMessage& m, Function23Reply& out);
bool parseFunction32Header (const juce::MidiMessage& m, Function32Header& out);
bool parseLegacyParameterReply (const juce::MidiMessage& m, LegacyParameterReply& out);
/** Only `value`, into the record. */
bool parseLegacyParameterValue (const juce::MidiMessage& m, LegacyParameterReply& out);
/** Zeroes first. Entries of three bytes from byte 6; false when the payload is not a whole
    number of entries or holds more than 16. A successful 0x64 result gives an empty list. */
bool parseFunction38List (const juce::MidiMessage& m, Function38List& out);
/** A successful 0x64 result is also accepted: 0. */
bool parseFunction39Reply (const juce::MidiMessage& m, uint8_t& out);
bool parseFunction46Header (const juce::MidiMessage& m, Function46Header& out);
/** 0x61 below model 0x10, 0x51 from 0x10: the size the header announces. */
bool parseSystemDumpHeader (const juce::MidiMessage& m, uint32_t& size);
bool parseHiResCabHeader (const juce::MidiMessage& m, HiResCabHeader& out);
/** The block is resized to the announced words; words the message lacks are 0. */
bool parseHiResCabData (const juce::MidiMessage& m, juce::MemoryBlock& words);
bool parseHiResCabFooter (const juce::MidiMessage& m, uint32_t& checkValue);
/** From model 0x10 the header needs 8 bytes or more (false otherwise, record untouched). */
bool parseFunction67Header (const juce::MidiMessage& m, Function67Header& out);
/** Zeroes first. */
bool parseFunction74Header (const juce::MidiMessage& m, Function74Header& out);
bool parsePresetHeader (const juce::MidiMessage& m, PresetHeader& out);
/** `words` is resized to the announced count; words the message lacks are 0. */
bool parsePresetData (const juce::MidiMessage& m, PresetDataBlock& out);
bool parsePresetFooter (const juce::MidiMessage& m, uint32_t& checkValue);
bool parseCabIrHeader (const juce::MidiMessage& m, CabIrHeader& out);
/** `words` is resized to the announced count; words the message lacks are 0. */
bool parseCabIrData (const juce::MidiMessage& m, CabIrDataBlock& out);
bool parseCabIrFooter (const juce::MidiMessage& m, uint32_t& checkValue);
} // namespace dexlin
