#include <widgets/Alerts.h>

#include <algorithm>
#include <deque>

namespace dexlin
{
namespace
{
AlertObserver* observer = nullptr;
std::function<int (const juce::PopupMenu&, juce::Component*)> menuAnswerer;

bool isPathSeparator (juce::juce_wchar c) { return c == '/' || c == '\\'; }

// A blank inside a path is shown as a blank at which the layout does not wrap.
constexpr juce::juce_wchar noBreakBlank = 0x00a0;

struct Chunk
{
    juce::String text;
    bool word = false; // a word or a whole path; otherwise the white space between words
};

/** A path begins here: a separator, a drive ("C:\"), or either after an opening quote. */
bool pathStartsAt (const juce::String& text, int i)
{
    if (text[i] == '"' || text[i] == '\'')
        ++i;
    return isPathSeparator (text[i])
           || (juce::CharacterFunctions::isLetter (text[i]) && text[i + 1] == ':' && isPathSeparator (text[i + 2]));
}

/** The text cut into words and the white space between them. A path is one word with the
    blanks in its names (up to its closing quote, or the end of its line), so that it is
    broken where the path allows it and not wherever a name holds a blank. */
std::vector<Chunk> chunksOf (const juce::String& text)
{
    std::vector<Chunk> chunks;
    const auto add = [&] (juce::juce_wchar c, bool word) {
        if (chunks.empty() || chunks.back().word != word)
            chunks.push_back ({ {}, word });
        chunks.back().text << juce::String::charToString (c);
    };
    for (int i = 0; i < text.length();)
    {
        const auto c = text[i];
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            add (c, false);
            ++i;
            continue;
        }
        const bool wordStart = chunks.empty() || ! chunks.back().word;
        if (wordStart && pathStartsAt (text, i))
        {
            const auto quote = (c == '"' || c == '\'') ? c : juce::juce_wchar (0);
            add (c, true);
            for (++i; i < text.length() && text[i] != '\n' && text[i] != '\r'; ++i)
            {
                add (text[i] == ' ' ? noBreakBlank : text[i], true);
                if (quote != 0 && text[i] == quote)
                {
                    ++i;
                    break;
                }
            }
            // Blanks at the path's end belong to the white space after it.
            auto& path = chunks.back().text;
            int trailing = 0;
            while (path.endsWithChar (noBreakBlank))
            {
                path = path.dropLastCharacters (1);
                ++trailing;
            }
            for (int k = 0; k < trailing; ++k)
                add (' ', false);
            continue;
        }
        add (c, true);
        ++i;
    }
    return chunks;
}

/** The widest part of a word that a box must show on one line: a path's folder or file name
    with the separator after it, or the whole of a word without separators. */
float widestUnbrokenPart (const juce::String& text, const juce::Font& font)
{
    float widest = 0.0f;
    for (const auto& chunk : chunksOf (text))
    {
        if (! chunk.word)
            continue;
        juce::String part;
        for (auto c : chunk.text)
        {
            part << juce::String::charToString (c);
            if (isPathSeparator (c))
            {
                widest = juce::jmax (widest, font.getStringWidthFloat (part));
                part.clear();
            }
        }
        widest = juce::jmax (widest, font.getStringWidthFloat (part));
    }
    return widest;
}

/** Holds a top-level window at the place it was given while it is being mapped. The
    window manager may map a new window somewhere else first (at the screen's corner)
    and only then take the position asked for, or not at all: the framework then learns
    the other place and keeps it. This asks again until the window has stood at its
    place for a few ticks, then deletes itself (also when the window goes). */
class PlacementKeeper : private juce::Timer,
                        private juce::ComponentListener
{
public:
    explicit PlacementKeeper (juce::Component& w) : window (&w), wanted (w.getBounds())
    {
        w.addComponentListener (this);
        startTimer (25);
    }

private:
    // The keeper lives no longer than its window: a window closed before it stood still
    // (or at exit) takes the keeper with it instead of leaving it behind.
    void componentBeingDeleted (juce::Component&) override { finish(); }

    void finish()
    {
        stopTimer();
        if (window != nullptr)
            window->removeComponentListener (this);
        delete this;
    }

    void timerCallback() override
    {
        if (window == nullptr || ++ticks > 400)
        {
            finish();
            return;
        }
        if (! window->isShowing())
            return;
        if (window->getBounds() != wanted)
        {
            window->setBounds (wanted);
            steady = 0;
        }
        else if (++steady >= 8) // a fifth of a second at its place
            finish();
    }

    juce::Component::SafePointer<juce::Component> window;
    juce::Rectangle<int> wanted;
    int ticks = 0, steady = 0;
};

/** The box drawn in the program's look. The framework's own layout balances line lengths
    inside a fixed width and puts a large icon under the title; this one makes the box as
    wide as its longest line (up to a comfortable reading width, then words wrap), puts a
    small icon beside the text and the buttons centred below it. Fonts and colours come
    from the look-and-feel, which reads them from the skin; the buttons are painted by it. */
class ProgramAlertWindow : public juce::AlertWindow
{
public:
    ProgramAlertWindow (const AlertBox& box, juce::Component* centreOn)
        : juce::AlertWindow (box.title, box.text, juce::MessageBoxIconType::NoIcon, centreOn),
          icon (box.icon),
          message (box.text),
          centreTarget (centreOn)
    {
    }

    /** Sizes the box for its text and buttons and centres it on the window it belongs to. */
    void layoutBox()
    {
        auto& lf = getLookAndFeel();
        titleFont = lf.getAlertWindowFont();
        const auto messageFont = lf.getAlertWindowMessageFont();

        float widest = titleFont.getStringWidthFloat (getName());
        for (const auto& line : juce::StringArray::fromLines (message))
            widest = juce::jmax (widest, messageFont.getStringWidthFloat (line));
        // A box wider than the reading width rather than a folder's or file's name split over
        // two lines, as far as the screen allows.
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const float widestAllowed = (float) ((display != nullptr ? display->userArea.getWidth() : 1024)
                                             - 2 * margin - iconSize - iconGap - 2 * margin);
        const float readingWidth = juce::jmax ((float) maxTextWidth,
                                               juce::jmin (widestUnbrokenPart (message, messageFont), widestAllowed));
        const int textWidth = (int) std::ceil (juce::jmin (widest, readingWidth)) + 2;

        juce::AttributedString text;
        text.setJustification (juce::Justification::topLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (breakLongWords (message, messageFont, (float) textWidth - 2.0f), messageFont,
                     findColour (juce::AlertWindow::textColourId));
        layout.createLayout (text, (float) textWidth);

        const int textX = margin + (icon == AlertIcon::none ? 0 : iconSize + iconGap);
        const int titleHeight = (int) std::ceil (titleFont.getHeight());
        const int messageTop = margin + titleHeight + (message.isEmpty() ? 0 : titleGap);
        const int textBottom = messageTop + (int) std::ceil (layout.getHeight());

        int buttonsWidth = -buttonGap;
        juce::Array<juce::Button*> buttons;
        for (auto* child : getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
            {
                const auto labelWidth = lf.getTextButtonFont (*b, buttonHeight).getStringWidth (b->getButtonText());
                b->setSize (juce::jmax (minButtonWidth, labelWidth + 2 * buttonPadding), buttonHeight);
                buttons.add (b);
                buttonsWidth += b->getWidth() + buttonGap;
            }

        const int width = juce::jmax (minWidth, textX + textWidth + margin, buttonsWidth + 2 * margin);
        const int buttonsTop = juce::jmax (textBottom, margin + iconSize) + buttonsAbove;
        const int height = buttonsTop + buttonHeight + margin;

        titleArea = { textX, margin, width - textX - margin, titleHeight };
        textArea = { textX, messageTop, textWidth, textBottom - messageTop };

        // Buttons in the order given, left to right, centred as a row.
        int x = (width - buttonsWidth) / 2;
        for (auto* b : buttons)
        {
            b->setTopLeftPosition (x, buttonsTop);
            x += b->getWidth() + buttonGap;
        }

        setBounds (placeOver (centreTarget, { width, height }));

        auto& properties = getProperties();
        properties.set (alertProperty::iconArea, icon == AlertIcon::none ? juce::String() : iconBounds().toString());
        properties.set (alertProperty::textArea, textArea.toString());
        properties.set (alertProperty::lineCount, layout.getNumLines());
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (juce::AlertWindow::backgroundColourId));
        g.setColour (findColour (juce::AlertWindow::outlineColourId));
        g.drawRect (getLocalBounds(), 1);

        if (icon != AlertIcon::none)
            drawIcon (g, iconBounds().toFloat());

        g.setColour (findColour (juce::AlertWindow::textColourId));
        g.setFont (titleFont);
        g.drawText (getName(), titleArea, juce::Justification::centredLeft, true);
        layout.draw (g, textArea.toFloat());
    }

    void lookAndFeelChanged() override
    {
        juce::AlertWindow::lookAndFeelChanged();
        layoutBox();
    }

    static constexpr int margin = 16, iconSize = 32, iconGap = 14, titleGap = 10, buttonsAbove = 20;
    static constexpr int buttonHeight = 28, minButtonWidth = 86, buttonPadding = 16, buttonGap = 12;
    static constexpr int minWidth = 300, maxTextWidth = 460;

private:
    static juce::Rectangle<int> iconBounds() { return { margin, margin, iconSize, iconSize }; }

    void drawIcon (juce::Graphics& g, juce::Rectangle<float> area) const
    {
        juce::Colour colour;
        juce::String glyph;
        juce::Path shape;
        switch (icon)
        {
            case AlertIcon::warning:
                colour = juce::Colour (0xffc7820c);
                glyph = "!";
                shape.addTriangle (area.getCentreX(), area.getY() + 1.0f, area.getRight(), area.getBottom() - 2.0f,
                                   area.getX(), area.getBottom() - 2.0f);
                break;
            case AlertIcon::question:
                colour = juce::Colour (0xff2f68af);
                glyph = "?";
                shape.addEllipse (area);
                break;
            case AlertIcon::info:
            case AlertIcon::none:
                colour = juce::Colour (0xff1b5245);
                glyph = "i";
                shape.addEllipse (area);
                break;
        }
        g.setColour (colour);
        g.fillPath (shape);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font ((float) iconSize * 0.62f, juce::Font::bold));
        const auto glyphArea = icon == AlertIcon::warning ? area.withTrimmedTop (area.getHeight() * 0.28f) : area;
        g.drawText (glyph, glyphArea, juce::Justification::centred, false);
    }

    AlertIcon icon;
    juce::String message;
    juce::Component::SafePointer<juce::Component> centreTarget;
    juce::Font titleFont;
    juce::TextLayout layout;
    juce::Rectangle<int> titleArea, textArea;
};
} // namespace

juce::String breakLongWords (const juce::String& text, const juce::Font& font, float width)
{
    // Word wrapping keeps a word whole, so a word wider than the box (a file's path) would
    // run past its edge. Such a word is broken after the last path separator that fits on
    // the line, so that no folder's or file's name is split; without one, at the last blank
    // of a name that fits; only a name wider than the line itself is cut where the line ends.
    juce::String out;
    for (auto chunk : chunksOf (text))
    {
        auto& word = chunk.text;
        if (chunk.word)
            while (font.getStringWidthFloat (word) > width)
            {
                int fits = 1;
                while (fits < word.length() && font.getStringWidthFloat (word.substring (0, fits + 1)) <= width)
                    ++fits;
                int cut = fits, blank = 0;
                for (int i = fits; i > 0; --i)
                {
                    if (isPathSeparator (word[i - 1]) && i > 1) // never a line of the root alone
                    {
                        cut = i;
                        blank = 0;
                        break;
                    }
                    if (blank == 0 && word[i - 1] == noBreakBlank)
                        blank = i;
                }
                if (blank > 0)
                    cut = blank;
                out << word.substring (0, cut).trimCharactersAtEnd (juce::String::charToString (noBreakBlank)) << "\n";
                word = word.substring (cut);
            }
        out << word;
    }
    return out;
}

juce::Component* findMainWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        if (c->isShowing() && dynamic_cast<juce::DocumentWindow*> (c) != nullptr
            && dynamic_cast<juce::DialogWindow*> (c) == nullptr)
            return c;
    }
    return nullptr;
}

juce::Rectangle<int> placeOver (juce::Component* window, juce::Point<int> size)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = window != nullptr ? displays.getDisplayForRect (window->getScreenBounds())
                                            : displays.getPrimaryDisplay();
    const auto screen = display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1280, 1024);
    const auto centre = window != nullptr ? window->getScreenBounds().getCentre() : screen.getCentre();
    return juce::Rectangle<int> (size.x, size.y).withCentre (centre).constrainedWithin (screen);
}

void keepPlaced (juce::Component& window)
{
    new PlacementKeeper (window);
}

AlertBox AlertBox::warning (const juce::String& title, const juce::String& text, bool modal)
{
    return { AlertIcon::warning, title, text, {}, modal, {} };
}

AlertBox AlertBox::information (const juce::String& title, const juce::String& text, bool modal)
{
    return { AlertIcon::info, title, text, {}, modal, {} };
}

AlertBox AlertBox::okCancel (const juce::String& title, const juce::String& text)
{
    return { AlertIcon::warning, title, text, { "OK", "Cancel" }, true, {} };
}

void setAlertObserver (AlertObserver* newObserver) { observer = newObserver; }
AlertObserver* getAlertObserver() { return observer; }

namespace
{
/** A box shown as the program's: a modal one answers its button, one that does not block
    answers 0 at once and calls its `closed` once it has closed. */
int showNow (const AlertBox& box);

/** One of the program's boxes is open, waiting for its button. */
bool boxOpen()
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* c = modals.getModalComponent (i); c != nullptr && c->getProperties().contains (alertProperty::text))
            return true;
    return false;
}

/** The box on top is one of the program's boxes that do not block: the user can close it. */
bool noticeOnTop()
{
    auto* top = juce::Component::getCurrentlyModalComponent();
    if (top == nullptr)
        return false;
    const auto& p = top->getProperties();
    return p.contains (alertProperty::modal) && ! (bool) p[alertProperty::modal];
}

/** The boxes that do not block, told while another box was open: each waits, in the order
    they were told, until the boxes before it have closed, so that there is only ever one box
    on the screen, and the one the user sees is the one that takes the click and the keys.
    (Two boxes opened in the same moment are stacked as the window manager likes: the one
    that takes the input may lie under the other.) A box shows the next the moment it closes;
    the timer covers a closing seen by no one (a blocking box whose caller has not yet
    returned from its loop). */
class WaitingBoxes : private juce::Timer,
                     public juce::DeletedAtShutdown
{
public:
    static WaitingBoxes& get()
    {
        if (instance == nullptr)
            instance = new WaitingBoxes();
        return *instance;
    }
    static WaitingBoxes* find() { return instance; }

    ~WaitingBoxes() override
    {
        stopTimer();
        if (instance == this)
            instance = nullptr;
    }

    bool empty() const { return boxes.empty(); }

    void add (const AlertBox& box)
    {
        boxes.push_back (box);
        startTimer (50);
    }

    /** Shows the first box waiting once no box is open. */
    void showNext()
    {
        if (boxes.empty() || boxOpen())
            return;
        auto box = std::move (boxes.front());
        boxes.pop_front();
        if (boxes.empty())
            stopTimer();
        showNow (box);
    }

    /** A blocking box of this tag waits in its caller for its turn; false once it has been
        closed unseen meanwhile. */
    void addBlocking (juce::int64 tag) { blocking.push_back ({ tag, false }); }
    bool takeBlocking (juce::int64 tag)
    {
        const auto it = std::find_if (blocking.begin(), blocking.end(), [tag] (const auto& b) { return b.first == tag; });
        if (it == blocking.end())
            return true;
        const bool stands = ! it->second;
        blocking.erase (it);
        return stands;
    }

    /** Takes a box that has not been shown yet out of the queue, as if it had been closed. */
    bool remove (juce::int64 tag)
    {
        const auto waiting = std::find_if (blocking.begin(), blocking.end(), [tag] (const auto& b) { return b.first == tag && ! b.second; });
        if (waiting != blocking.end())
        {
            waiting->second = true;
            return true;
        }
        const auto it = std::find_if (boxes.begin(), boxes.end(), [tag] (const AlertBox& b) { return b.tag == tag; });
        if (it == boxes.end())
            return false;
        // Told after it would have closed: never inside the caller's own step.
        if (auto closed = it->closed)
            juce::MessageManager::callAsync (std::move (closed));
        boxes.erase (it);
        return true;
    }

private:
    WaitingBoxes() = default;
    void timerCallback() override { showNext(); }

    std::deque<AlertBox> boxes;
    std::vector<std::pair<juce::int64, bool>> blocking; // tag, closed while it waited
    static inline WaitingBoxes* instance = nullptr;
};

void showWaitingBox()
{
    if (auto* waiting = WaitingBoxes::find())
        waiting->showNext();
}

int showNow (const AlertBox& box)
{
    auto buttons = box.buttons;
    if (buttons.isEmpty())
        buttons.add ("OK");

    auto window = std::make_unique<ProgramAlertWindow> (box, findMainWindow());
    for (int i = 0; i < buttons.size(); ++i)
    {
        // Return presses the first button, Escape the last (the only one of a one-button box).
        const auto first = i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress();
        const auto last = i == buttons.size() - 1 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress();
        window->addButton (buttons[i], i + 1, first, last);
    }
    window->setEscapeKeyCancels (true);
    window->layoutBox();
    keepPlaced (*window);

    auto& properties = window->getProperties();
    properties.set (alertProperty::title, box.title);
    properties.set (alertProperty::text, box.text);
    properties.set (alertProperty::icon, (int) box.icon);
    properties.set (alertProperty::modal, box.modal);
    if (box.tag != 0)
        properties.set (alertProperty::tag, box.tag);

    if (observer != nullptr)
        observer->alertShown (box, *window);

    if (box.modal)
    {
       #if JUCE_MODAL_LOOPS_PERMITTED
        const auto result = window->runModalLoop();
        window.reset();
        showWaitingBox();
        return result;
       #else
        jassertfalse;
        return 0;
       #endif
    }

    // The window deletes itself once a button closes it; the box waiting behind it follows.
    auto whenClosed = juce::ModalCallbackFunction::create ([closed = box.closed] (int) {
        if (closed)
            closed();
        showWaitingBox();
    });
    window.release()->enterModalState (true, whenClosed, true);
    return 0;
}
} // namespace

int showAlert (const AlertBox& box)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! box.modal)
    {
        // Behind the box open, and behind the boxes already waiting.
        auto* waiting = WaitingBoxes::find();
        if (boxOpen() || (waiting != nullptr && ! waiting->empty()))
        {
            WaitingBoxes::get().add (box);
            return 0;
        }
        return showNow (box);
    }

   #if JUCE_MODAL_LOOPS_PERMITTED
    // A box the caller waits for comes after the boxes told before it, once the user has
    // closed them; it does not wait for a dialog or a box it was opened from, which it must
    // go over to be answered. Closed by its tag meanwhile, it is never shown.
    showWaitingBox();
    if (noticeOnTop())
    {
        if (box.tag != 0)
            WaitingBoxes::get().addBlocking (box.tag);
        while (noticeOnTop())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            showWaitingBox();
        }
        if (box.tag != 0 && ! WaitingBoxes::get().takeBlocking (box.tag))
            return 0;
    }
   #endif
    return showNow (box);
}

bool closeAlert (juce::int64 tag)
{
    if (tag == 0)
        return false;
    if (auto* waiting = WaitingBoxes::find(); waiting != nullptr && waiting->remove (tag))
        return true;
    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int i = modals.getNumModalComponents(); --i >= 0;)
        if (auto* c = modals.getModalComponent (i); c != nullptr)
        {
            const auto& shown = c->getProperties();
            if (shown.contains (alertProperty::tag) && (juce::int64) shown[alertProperty::tag] == tag)
            {
                c->exitModalState (0);
                return true;
            }
        }
    return false;
}

void setMenuAnswerer (std::function<int (const juce::PopupMenu&, juce::Component*)> answerer)
{
    menuAnswerer = std::move (answerer);
}

int showMenu (const juce::PopupMenu& menu, juce::Component* target)
{
    if (menuAnswerer)
        return menuAnswerer (menu, target);

    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target);

   #if JUCE_MODAL_LOOPS_PERMITTED
    auto shown = menu;
    return shown.showMenu (options);
   #else
    jassertfalse;
    return 0;
   #endif
}
} // namespace dexlin
