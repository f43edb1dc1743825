/*
 * Converts between hex text and MIDI messages for the protocol tests, and builds frames through
 * buildSysEx. hexBytes and hex are inverses for space-separated byte pairs, and the msg and frame
 * overloads taking text go through hexBytes.
 */
#pragma once
// Small helpers for the protocol tests: messages from hex text and back.
#include <comm/protocol/SysExFrame.h>

#include <string>
#include <vector>

namespace dexlin::test
{
inline std::vector<uint8_t> hexBytes (const std::string& text)
{
    std::vector<uint8_t> out;
    // Reads two characters per byte and skips single spaces. Other separators, or non-hex text,
    // make std::stoul throw. A lone trailing digit is read as a one-digit byte.
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == ' ') { ++i; continue; }
        out.push_back ((uint8_t) std::stoul (text.substr (i, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

// Builds the message from the vector's bytes with a timestamp of 0.
inline juce::MidiMessage msg (const std::vector<uint8_t>& bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size(), 0.0);
}

inline juce::MidiMessage msg (const std::string& hex) { return msg (hexBytes (hex)); }

inline std::string hex (const uint8_t* data, int size)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < size; ++i)
    {
        if (i > 0) s += ' ';
        // High nibble first, then low; for example 0xF0 becomes "F0".
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

inline std::string hex (const juce::MidiMessage& m) { return hex (m.getRawData(), m.getRawDataSize()); }

inline std::string hex (const juce::MemoryBlock& b)
{
    return hex (static_cast<const uint8_t*> (b.getData()), (int) b.getSize());
}

/** The payload (bytes 6 .. size-3) of a frame, as hex. */
inline std::string payloadHex (const juce::MidiMessage& m)
{
    // Leaves out the six leading bytes and the last two. A frame shorter than 8 bytes gives an
    // empty string. A 10-byte frame gives bytes 6 and 7.
    return m.getRawDataSize() < 8 ? std::string() : hex (m.getRawData() + 6, m.getRawDataSize() - 8);
}

/** A sealed frame from a model, a function and payload bytes. */
inline juce::MidiMessage frame (uint8_t model, uint8_t function, const std::vector<uint8_t>& payload)
{
    juce::MidiMessage m;
    // buildSysEx takes the payload as a pointer and a count, so an empty payload still gives a
    // frame with no payload bytes.
    buildSysEx (m, function, payload.data(), (int) payload.size(), model);
    return m;
}

inline juce::MidiMessage frame (uint8_t model, uint8_t function, const std::string& payloadHexText)
{
    return frame (model, function, hexBytes (payloadHexText));
}
} // namespace dexlin::test
