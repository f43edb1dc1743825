#pragma once
// The display names of the device models, by model id.
#include <juce_core/juce_core.h>

#include <cstdint>

namespace dexlin
{
struct ModelNameEntry
{
    int32_t modelId;  // -1 ends the table
    const char* name;
};

/** Every known model, ending with the row {-1, nullptr}. */
extern const ModelNameEntry modelNameTable[];

/** The table row of `modelId`, or null when the id is not listed. */
const ModelNameEntry* findModelName (int modelId) noexcept;

/** The display name of `modelId`; empty when the id is not listed. */
juce::String modelName (int modelId);
} // namespace dexlin
