// The floor the program's idle figures are read against: a window of the framework alone,
// of the main window's size and build, with a title bar drawn by the framework as the
// program draws its own, and nothing else running. The start-up benchmark runs it beside
// the program.
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int contentWidth = 850, contentHeight = 538, titleBarPixels = 27;
const juce::Colour background (0xff868686);

class Content final : public juce::Component
{
public:
    Content() { setSize (contentWidth, contentHeight); }
    void paint (juce::Graphics& g) override { g.fillAll (background.darker()); }
};

class BareWindow final : public juce::DocumentWindow
{
public:
    BareWindow() : juce::DocumentWindow ("BARE", background, juce::DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (titleBarPixels);
        setContentOwned (new Content(), true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class BareApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "BARE"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override { window = std::make_unique<BareWindow>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<BareWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BareApplication)
