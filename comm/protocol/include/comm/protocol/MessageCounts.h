#pragma once
// How many SysEx messages one preset and one cab take on a model: the request
// builders and the reply matchers size multi-message answers with these.
#include <comm/protocol/SysExFrame.h>

namespace dexlin
{
/** Messages per preset on `model`; -1 for a model without presets in this form. */
int messagesPerPreset (uint8_t model) noexcept;
/** Messages per cab on `model`. */
int messagesPerCab (uint8_t model) noexcept;

/** The same for the selected model (`currentModelId`). */
inline int messagesPerPreset() noexcept { return messagesPerPreset (selectedModel()); }
inline int messagesPerCab() noexcept { return messagesPerCab (selectedModel()); }
} // namespace dexlin
