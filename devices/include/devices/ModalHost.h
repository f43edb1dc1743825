#pragma once
// Runs a confirmation dialog's content modally and ends the run with a result. The
// device keeps its dialog logic apart from the modal run: the default host puts the
// content into the framework's dialog window; tests install a host that drives the
// real widgets of the content instead.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
class ModalHost
{
public:
    virtual ~ModalHost() = default;

    /** Shows the content with the title and blocks until close() ends the run, or the
        window is closed (0). Answers the result. */
    virtual int run (juce::Component& content, const juce::String& title,
                     juce::DialogWindow::LaunchOptions& options) = 0;

    /** Ends the run that shows this content with the result. */
    virtual void close (juce::Component& content, int result) = 0;
};

/** The framework's dialog window: the launch options with the title and the content (not
    owned), run modally; the window's close button answers 0. */
class FrameworkModalHost : public ModalHost
{
public:
    int run (juce::Component& content, const juce::String& title, juce::DialogWindow::LaunchOptions& options) override;
    /** Ends the modal state of the closest dialog window that holds the content. */
    void close (juce::Component& content, int result) override;
};
} // namespace dexlin
