#pragma once
// A picture inside a border over an optional background fill, a full-size layer that
// shows a picture with a line of text or covers its area in one colour, and a progress
// window whose worker copies a progress value set from any thread into the window.
#include <widgets/TVXEffectParam.h>
#include <widgets/TVXResizableComponent.h>

#include <atomic>

namespace dexlin
{
class TVXBorderedImageComponent : public juce::ImageComponent,
                                  public TVXResizableComponent,
                                  public TVXEffectParam_Impl
{
public:
    TVXBorderedImageComponent() = default;
    ~TVXBorderedImageComponent() override = default;

    void setBorder (juce::int32 thickness, juce::uint32 colour);
    void setBackground (bool fill, juce::uint32 colour);
    /** Stored for the mixin; this component's painting does not use it. */
    void setEnabledAlpha (float alpha);

    void paint (juce::Graphics& g) override;
    void applyScale (bool apply) override;
    void labelTextChanged() override { repaint(); }

private:
    juce::int32 borderThickness = 0;
    juce::uint32 borderColour = 0;
    bool fillBackground = false;
    juce::uint32 backgroundColour = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXBorderedImageComponent)
};

class TVXOverlay : public juce::Component
{
public:
    TVXOverlay() = default;
    ~TVXOverlay() override = default;

    void setImage (const juce::Image& image);
    void setFillColour (juce::uint32 colour);
    void setText (const juce::String& text, const juce::Font& font, juce::uint32 colour,
                  juce::Rectangle<int> area, juce::int32 justification);

    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    juce::Font font;
    juce::uint32 textColour = 0xFFFFFFFF;
    juce::uint32 fillColour = 0x80000000;
    juce::Rectangle<int> textArea;
    juce::int32 justification = juce::Justification::centred;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXOverlay)
};

/** The window's bar shows what the worker last copied from the requested progress. Any
    thread may request a value; the worker sleeps between passes and wakes at once for a
    new request or a stop. */
class TVXProgressDialog : public juce::ThreadWithProgressWindow
{
public:
    TVXProgressDialog (const juce::String& title, const juce::String& message, bool hasCancelButton,
                       juce::Component* centreAround = nullptr);
    /** Stops the worker before the members it reads are gone. */
    ~TVXProgressDialog() override;

    void setRequestedProgress (double value);
    double getRequestedProgress() const noexcept { return requested.load(); }
    /** The value the worker last handed to the window. */
    double getShownProgress() const noexcept { return lastShown.load(); }

    void run() override;

    /** Longest sleep between passes, in milliseconds. */
    static constexpr int passIntervalMs = 20;

protected:
    /** Called on the worker thread each time a new value reaches the window. */
    virtual void progressShown (double value) {}

private:
    std::atomic<double> requested { 0.0 };
    std::atomic<double> lastShown { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXProgressDialog)
};
} // namespace dexlin
