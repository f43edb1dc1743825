#pragma once
// Popup menus described as flat tables of records, with markers that open and close
// submenus and add separators.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
struct MenuTableEntry
{
    static constexpr juce::int32 subMenuStart = 0x7FFFFFFD;
    static constexpr juce::int32 end = 0x7FFFFFFC;
    static constexpr juce::int32 endAlt = 0x7FFFFFFE;
    static constexpr juce::int32 separator = 0x7FFFFFFF;
    static constexpr size_t textSize = 384;

    juce::int32 id;
    char text[textSize];  // UTF-8, zero-terminated
    bool enabled;
    bool ticked;
};

/** Appends the table's items to `menu`. The walk ends at the top level's end marker
    or, when `numEntries` is not negative, after that many records at the latest. */
void fillMenuFromTable (juce::PopupMenu* menu, const MenuTableEntry* table,
                        juce::ApplicationCommandManager* commandManager = nullptr, int numEntries = -1);

/** A new menu filled from the table, or null without a table. */
std::unique_ptr<juce::PopupMenu> createMenuFromTable (const MenuTableEntry* table,
                                                      juce::ApplicationCommandManager* commandManager = nullptr,
                                                      int numEntries = -1);
} // namespace dexlin
