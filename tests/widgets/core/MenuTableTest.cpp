/*
 * Tests createMenuFromTable and fillMenuFromTable, which turn a flat array of MenuTableEntry
 * records into a PopupMenu. subMenuStart opens a nested menu, and end or endAlt closes it; the
 * same markers at the top level stop the walk. A separator record adds a separator. An optional
 * record count bounds a table that has no end marker. Each test flattens the built menu into a
 * string with describe and compares it.
 */
#include <gtest/gtest.h>
#include <widgets/MenuTable.h>

#include <cstring>

using namespace dexlin;

namespace
{
// The record is zero-initialised and at most size − 1 characters are copied, so the text keeps its
// terminator.
MenuTableEntry entry (juce::int32 id, const char* text = "", bool enabled = true, bool ticked = false)
{
    MenuTableEntry e {};
    e.id = id;
    std::strncpy (e.text, text, sizeof (e.text) - 1);
    e.enabled = enabled;
    e.ticked = ticked;
    return e;
}

// "a", "-", "R[...]" per item, with enabled and ticked marks.
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSeparator)
            items.add ("-");
        else if (item.subMenu != nullptr)
            items.add (item.text + "[" + describe (*item.subMenu) + "]");
        else
            items.add (item.text + ":" + juce::String (item.itemID) + (item.isEnabled ? "" : "!") + (item.isTicked ? "*" : ""));
    }
    return items.joinIntoString (",");
}
} // namespace

TEST (MenuTable, MarkersBuildSubmenusAndSeparators)
{
    // In the last case, endAlt closes T, end closes S, and the top-level endAlt stops the walk, so
    // "after end" never appears. The two markers act alike.
    const struct { std::vector<MenuTableEntry> table; const char* menu; } cases[] = {
        { { entry (MenuTableEntry::end) }, "" },
        { { entry (MenuTableEntry::endAlt) }, "" },
        { { entry (MenuTableEntry::subMenuStart, "R"), entry (1, "a"), entry (MenuTableEntry::end), entry (2, "b"),
            entry (MenuTableEntry::end) },
          "R[a:1],b:2" },
        { { entry (1, "x", false, true), entry (MenuTableEntry::separator), entry (MenuTableEntry::subMenuStart, "S"),
            entry (MenuTableEntry::subMenuStart, "T"), entry (3, "deep"), entry (MenuTableEntry::endAlt),
            entry (MenuTableEntry::end), entry (MenuTableEntry::endAlt), entry (99, "after end") },
          "x:1!*,-,S[T[deep:3]]" },
    };

    for (const auto& c : cases)
    {
        auto menu = createMenuFromTable (c.table.data());
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (describe (*menu), juce::String (c.menu));
    }

    // A null table gives no menu, and filling a null menu does nothing.
    EXPECT_EQ (createMenuFromTable (nullptr), nullptr);
    fillMenuFromTable (nullptr, cases[0].table.data());
}

TEST (MenuTable, RecordCountStopsATableWithoutEndMarker)
{
    // Only two records exist: the walk must not look at a third.
    auto* table = new MenuTableEntry[2] { entry (1, "a"), entry (MenuTableEntry::subMenuStart, "open") };
    juce::PopupMenu menu;
    fillMenuFromTable (&menu, table, nullptr, 2);
    EXPECT_EQ (describe (menu), "a:1");   // a submenu left open is dropped
    delete[] table;
}

TEST (MenuTable, TextWithoutTerminatorIsCutAtTheField)
{
    std::vector<MenuTableEntry> table { entry (5), entry (MenuTableEntry::end) };
    // The text fills the whole field with no terminator, so the item text is cut at textSize
    // characters.
    std::memset (table[0].text, 'x', sizeof (table[0].text));
    auto menu = createMenuFromTable (table.data(), nullptr, 2);
    juce::PopupMenu::MenuItemIterator it (*menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, juce::String::repeatedString ("x", (int) MenuTableEntry::textSize));
}

TEST (MenuTable, CommandItemsComeFromTheCommandManager)
{
    struct Target : juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (42); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Command name", "", "", 0);
            info.setActive (false);
            info.setTicked (true);
        }
        bool perform (const InvocationInfo&) override { return true; }
    } target;

    juce::ApplicationCommandManager commands;
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);

    // The entry's text is shown, but the enabled and ticked marks come from the command's info
    // (inactive, ticked) and override the entry's own flags.
    const std::vector<MenuTableEntry> table { entry (42, "Shown text", true, false), entry (MenuTableEntry::end) };
    auto menu = createMenuFromTable (table.data(), &commands);
    EXPECT_EQ (describe (*menu), "Shown text:42!*");
    // Clears the manager's pointer to the target before the test ends.
    commands.setFirstCommandTarget (nullptr);
}
