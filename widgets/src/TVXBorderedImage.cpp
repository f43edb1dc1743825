/*
 * Three components that paint from stored fields: an image view that can fill a background,
 * stretches its picture inside a border and draws that border over it; an overlay that shows
 * either a flat colour or an image with text on top; and a progress window whose worker thread
 * passes requested values on to the bar. Each setter stores its values and calls repaint, so paint
 * reads them on the next pass. setRequestedProgress stores into an atomic, so it can be called
 * while the worker runs, and run picks up the latest value on its next loop.
 */
#include <widgets/TVXBorderedImage.h>

namespace dexlin
{
void TVXBorderedImageComponent::setBorder (juce::int32 thickness, juce::uint32 colour)
{
    borderThickness = thickness;
    borderColour = colour;
    repaint();
}

void TVXBorderedImageComponent::setBackground (bool fill, juce::uint32 colour)
{
    fillBackground = fill;
    backgroundColour = colour;
    repaint();
}

void TVXBorderedImageComponent::setEnabledAlpha (float alpha)
{
    // Exact equality skips both the alpha change and the repaint when nothing would change.
    if (alpha == getEnabledAlpha())
        return;

    setAlphas (alpha, getDisabledAlpha());
    repaint();
}

void TVXBorderedImageComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight(), b = borderThickness;

    if (fillBackground)
        g.fillAll (juce::Colour (backgroundColour));

    // The picture fills the inside whatever its proportions; the placement setting of
    // the framework's image component is not used.
    const auto& image = getImage();
    if (image.isValid())
        g.drawImage (image, b, b, w - 2 * b, h - 2 * b, 0, 0, image.getWidth(), image.getHeight());

    g.setColour (juce::Colour (borderColour));
    // Drawn last so the border lies over the image edges and the background.
    g.drawRect (0, 0, w, h, b);
}

void TVXBorderedImageComponent::applyScale (bool apply)
{
    applyScaleTo (*this, apply);
}

void TVXOverlay::setImage (const juce::Image& newImage)
{
    image = newImage;
    repaint();
}

void TVXOverlay::setFillColour (juce::uint32 colour)
{
    fillColour = colour;
    repaint();
}

void TVXOverlay::setText (const juce::String& newText, const juce::Font& newFont, juce::uint32 colour,
                          juce::Rectangle<int> area, juce::int32 newJustification)
{
    text = newText;
    font = newFont;
    textColour = colour;
    textArea = area;
    justification = newJustification;
    repaint();
}

void TVXOverlay::paint (juce::Graphics& g)
{
    // Without a valid image only the fill colour shows, and the text is not drawn either.
    if (! image.isValid())
    {
        g.fillAll (juce::Colour (fillColour));
        return;
    }

    g.drawImageAt (image, 0, 0);
    g.setFont (font);
    g.setColour (juce::Colour (textColour));
    g.drawText (text, textArea, juce::Justification (justification), false);
}

TVXProgressDialog::TVXProgressDialog (const juce::String& title, const juce::String& message, bool hasCancelButton,
                                      juce::Component* centreAround)
    : juce::ThreadWithProgressWindow (title, true, hasCancelButton, 1000, {}, centreAround)
{
    setStatusMessage (message);
}

TVXProgressDialog::~TVXProgressDialog()
{
    // Waits up to 1000 ms for run to leave its loop before the members it reads are destroyed.
    stopThread (1000);
}

void TVXProgressDialog::setRequestedProgress (double value)
{
    requested.store (value);
    notify();
}

void TVXProgressDialog::run()
{
    while (! threadShouldExit())
    {
        const auto value = requested.load();

        // Only changes reach the bar: requests 0.3, 0.3, 0.5 call setProgress and progressShown
        // twice.
        if (value != lastShown.load())
        {
            lastShown.store (value);
            setProgress (value);
            progressShown (value);
        }

        // A new request or a stop wakes the worker at once.
        wait (passIntervalMs);
    }
}
} // namespace dexlin
