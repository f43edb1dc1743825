#pragma once
// Every message box of the program passes through showAlert, and every popup menu
// through showMenu. The real box or menu is shown; an observer (tests) sees each box
// as it appears and may answer menus without showing them.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace dexlin
{
enum class AlertIcon
{
    none,
    info,
    warning,
    question
};

struct AlertBox
{
    AlertIcon icon = AlertIcon::info;
    juce::String title;
    juce::String text;
    /** Left to right; none means a single "OK". */
    juce::StringArray buttons;
    /** Modal boxes block the caller in a nested message loop until closed; the others
        return at once and close themselves when a button is pressed. */
    bool modal = true;
    /** For a box that does not block: called on the message thread once it has closed. */
    std::function<void()> closed;
    /** Names this box for closeAlert; 0: none. */
    juce::int64 tag = 0;

    static AlertBox warning (const juce::String& title, const juce::String& text, bool modal = true);
    static AlertBox information (const juce::String& title, const juce::String& text, bool modal = false);
    static AlertBox okCancel (const juce::String& title, const juce::String& text);
};

/** Names of the properties every alert window carries, so that a test driver can tell
    what a box on the screen is without a reference to its AlertBox. */
namespace alertProperty
{
inline constexpr const char* title = "dexlinAlertTitle";
inline constexpr const char* text = "dexlinAlertText";
inline constexpr const char* icon = "dexlinAlertIcon";
inline constexpr const char* modal = "dexlinAlertModal";
inline constexpr const char* tag = "dexlinAlertTag";
/** Where the box drew its icon and its message (x y width height, in the box), and how
    many lines the message took. */
inline constexpr const char* iconArea = "dexlinAlertIconArea";
inline constexpr const char* textArea = "dexlinAlertTextArea";
inline constexpr const char* lineCount = "dexlinAlertLineCount";
} // namespace alertProperty

/** Shows the box. A modal box answers the button pressed, 1 for the first, 2 for the
    second and so on, or 0 when it was closed without a button; a box that does not
    block answers 0 at once.
    Boxes come one at a time: a box that does not block, told while another box is open (or
    others wait), waits until those before it have closed, and then opens by itself; a modal
    box waits in its caller until the boxes that do not block told before it have been closed
    (never for a dialog or a modal box it is opened over). The box on the screen is always the
    one that takes the click and the keys. */
int showAlert (const AlertBox& box);

/** Closes the open box shown with this tag (not 0), as if its button had been pressed: a box
    that does not block has its `closed` called, a modal one returns 0 to its caller. A box
    still waiting its turn is taken out unseen (its `closed` called all the same). False when
    no such box is open or waiting. A box is closed by what it names, never by a text another
    box may share. */
bool closeAlert (juce::int64 tag);
/** The text as a box shows it in that width: a word wider than the width is broken onto
    further lines. A path is taken whole, the blanks in its names made blanks the layout does
    not wrap at (U+00A0), and broken after a path separator, never inside a folder's or file's
    name unless that name alone is wider than the line. */
juce::String breakLongWords (const juce::String& text, const juce::Font& font, float width);

/** The program's main window: the first document window on the screen that is not a
    dialog. Boxes and dialogs open centred on it; null before it shows. */
juce::Component* findMainWindow();

/** Bounds of that size centred on the window (on the main screen without one), kept
    within the screen's usable area. */
juce::Rectangle<int> placeOver (juce::Component* window, juce::Point<int> size);

/** Keeps a top-level window at the bounds it has now while it is shown and the window
    manager maps it, asking again where the window manager puts it elsewhere first. */
void keepPlaced (juce::Component& window);

/** Whoever must see every box: told when the box's window exists, before it is shown. */
class AlertObserver
{
public:
    virtual ~AlertObserver() = default;
    virtual void alertShown (const AlertBox& box, juce::AlertWindow& window) = 0;
};

/** One observer at a time; null removes it. */
void setAlertObserver (AlertObserver* observer);
AlertObserver* getAlertObserver();

/** Shows the menu attached to `target` (or at the mouse without one) and waits for the
    choice: the item id, 0 when dismissed. */
int showMenu (const juce::PopupMenu& menu, juce::Component* target);

/** Tests answer menus with this in place of showing them; an empty function restores
    the real menu. */
void setMenuAnswerer (std::function<int (const juce::PopupMenu&, juce::Component*)> answerer);
} // namespace dexlin
