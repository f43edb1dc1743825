/*
 * Builds a popup menu from a flat table of entries. Submenu-start and end markers nest submenus,
 * separators add separators, and every other id adds an item, or a command item when a command
 * manager is given. A stack holds each open submenu with its name until its end marker attaches it
 * to the menu below it.
 */
#include <widgets/MenuTable.h>

#include <cstring>
#include <vector>

namespace dexlin
{
namespace
{
juce::String entryText (const MenuTableEntry& entry)
{
    // Never read past the field, even when its terminator is missing.
    const auto* end = static_cast<const char*> (std::memchr (entry.text, 0, MenuTableEntry::textSize));
    const auto length = end != nullptr ? (size_t) (end - entry.text) : MenuTableEntry::textSize;
    return juce::String::fromUTF8 (entry.text, (int) length);
}
} // namespace

void fillMenuFromTable (juce::PopupMenu* menu, const MenuTableEntry* table,
                        juce::ApplicationCommandManager* commandManager, int numEntries)
{
    if (menu == nullptr || table == nullptr)
        return;

    // The open submenus with their names; the given menu sits below them all.
    std::vector<std::pair<std::unique_ptr<juce::PopupMenu>, juce::String>> open;

    // With a negative numEntries, the loop runs until it meets an end marker with no submenu open,
    // so such a table must contain one.
    for (int i = 0; numEntries < 0 || i < numEntries; ++i)
    {
        const auto& entry = table[i];
        auto& current = open.empty() ? *menu : *open.back().first;
        const auto text = entryText (entry);

        if (entry.id == MenuTableEntry::end || entry.id == MenuTableEntry::endAlt)
        {
            // An end marker at top level ends the fill. Submenus still open when a positive count
            // runs out are never attached.
            if (open.empty())
                return;

            auto finished = std::move (open.back());
            open.pop_back();
            auto& parent = open.empty() ? *menu : *open.back().first;
            parent.addSubMenu (finished.second, *finished.first);
        }
        else if (entry.id == MenuTableEntry::separator)
        {
            current.addSeparator();
        }
        else if (entry.id == MenuTableEntry::subMenuStart)
        {
            open.emplace_back (std::make_unique<juce::PopupMenu>(), text);
        }
        else if (commandManager != nullptr)
        {
            // A command item takes its enabled and ticked state from the command manager, not from
            // the entry.
            current.addCommandItem (commandManager, entry.id, text);
        }
        else
        {
            current.addItem (entry.id, text, entry.enabled, entry.ticked);
        }
    }
}

std::unique_ptr<juce::PopupMenu> createMenuFromTable (const MenuTableEntry* table,
                                                      juce::ApplicationCommandManager* commandManager, int numEntries)
{
    // A null table gives no menu at all, rather than an empty one.
    if (table == nullptr)
        return nullptr;

    auto menu = std::make_unique<juce::PopupMenu>();
    fillMenuFromTable (menu.get(), table, commandManager, numEntries);
    return menu;
}
} // namespace dexlin
