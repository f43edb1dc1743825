/*
 * Looks up a model id's display name in a fixed table; an id not in the table yields a null row or
 * an empty string.
 */
#include <comm/protocol/ModelNames.h>

namespace dexlin
{
const ModelNameEntry modelNameTable[] = {
    { 0x00, "Halvex Standard" },
    { 0x01, "Halvex Ultra" },
    { 0x02, "WFK-202 Original/MK II" },
    { 0x03, "Halvex II Original/MK II" },
    { 0x04, "WFK-202 MK3" },
    { 0x05, "PL6" },
    { 0x06, "Halvex II XL" },
    { 0x07, "Halvex II XL+" },
    { 0x08, "KT4" },
    { 0x0A, "PL6 MK II" },
    { 0x10, "Halvex III" },
    { 0x11, "RV2" },
    { 0x12, "RV7" },
    { -1, nullptr },
};

const ModelNameEntry* findModelName (int modelId) noexcept
{
    // The scan stops at the closing row of id -1, so asking for -1 itself finds nothing.
    for (auto* row = modelNameTable; row->modelId != -1; ++row)
        if (row->modelId == modelId)
            return row;
    return nullptr;
}

juce::String modelName (int modelId)
{
    auto* row = findModelName (modelId);
    return row != nullptr ? juce::String (row->name) : juce::String();
}
} // namespace dexlin
