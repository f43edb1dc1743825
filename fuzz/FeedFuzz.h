#pragma once
// The feed readers meet a downloaded body as the update services hand it on: only a
// body that is valid UTF-8 becomes text; notes come back as the same body.
#include "FuzzSupport.h"

#include <skin/XmlReading.h>
#include <update/UpdateFeed.h>

namespace dexlin::fuzz
{
inline bool feedText (Input& in, juce::String& text)
{
    return utf8BytesToText (in.data, in.size, text);
}

inline NotesFetcher echoNotes (const juce::String& text)
{
    return [text] (const juce::String&, juce::String& notes) {
        notes = text;
        return true;
    };
}
} // namespace dexlin::fuzz
