/*
 * Supplies the interactive widget tests with one in-memory skin and small helpers. The skin is
 * filled by a lambda handed to sharedSkin together with a static pointer; its pictures are
 * solid-colour PNGs that pngOf encodes on the spot, plus one SVG drawing, each added under the
 * name the tests look up. The other helpers build synthetic mouse events for calling handlers
 * directly, hash names, and pump the message loop until a condition holds or time runs out.
 */
#pragma once
// Shared by the interactive widget tests: a small skin of known pictures and drawings.
#include <skin/SkinManager.h>
#include <widgets/TVXEffectParam.h>

#include "support/Waits.h"
#include "../core/ActionRecorder.h"
#include "../core/WidgetTestSupport.h"

namespace dexlin::test
{
inline juce::MemoryBlock pngOf (int width, int height, juce::Colour colour)
{
    // The image starts cleared to transparent, then clear paints every pixel in the colour, so
    // pngOf (10, 10, c) encodes 100 identical pixels of c.
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A skin holding "svg/a.svg" (a 120.4 x 30.6 bar), "pic.png" (10 x 10 red), the spin
    buttons' pictures and "up.png" (40 x 20), "over.png", "down.png", "disabled.png". */
inline SkinManager& testSkin()
{
    static std::unique_ptr<SkinManager> shared;

    return sharedSkin (shared, [] (SkinManager& skin) {
        const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
                                "<rect x=\"0\" y=\"0\" width=\"120.4\" height=\"30.6\" fill=\"#0000ff\"/></svg>");
        // The stream reads the string's bytes without copying them, which holds only because svg
        // outlives svgStream in this scope.
        juce::MemoryInputStream svgStream (svg.toRawUTF8(), svg.getNumBytesAsUTF8(), false);
        skin.addDrawableFromStream ("svg/a.svg", &svgStream);

        const struct
        {
            const char* name;
            int w, h;
            juce::uint32 argb;
        } pictures[] = {
            { "pic.png", 10, 10, 0xFFFF0000 },   { "up.png", 40, 20, 0xFF00FF00 },
            { "over.png", 40, 20, 0xFF00FFFF },  { "down.png", 40, 20, 0xFF0000FF },
            { "disabled.png", 40, 20, 0xFF808080 }, { "plus.png", 24, 14, 0xFF30A030 },
            { "plus-down.png", 24, 14, 0xFF105010 }, { "minus.png", 24, 14, 0xFFA03030 },
            { "minus-down.png", 24, 14, 0xFF501010 },
        };

        juce::PNGImageFormat png;
        for (const auto& p : pictures)
        {
            const auto data = pngOf (p.w, p.h, juce::Colour (p.argb));
            // Reads data in place; data lives until the end of this iteration, after
            // addImageFromStream has returned.
            juce::MemoryInputStream in (data, false);
            skin.addImageFromStream (p.name, &png, &in);
        }
    });
}

/** A mouse event on `c` with these buttons and a click count. */
inline juce::MouseEvent mouseEventWith (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                                        int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    // Both the event and the originating component are c, and the down position and time equal the
    // event's own, so the event reads as an undragged press where it lands.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, clicks, false);
}

inline juce::MouseEvent rightPress (juce::Component& c, juce::Point<float> position)
{
    return mouseEventWith (c, position, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

inline juce::int64 hashOf (const char* name) { return juce::String (name).hashCode64(); }

/** Pumps messages until `done` holds; gives up only against a hang (support/Waits.h). */
template <typename Predicate>
bool pumpUntil (Predicate done, int timeoutMs = 10000)
{
    // The deadline is whatever untilHangMs makes of timeoutMs; each pass runs the loop for at most
    // 10 ms before the condition is checked again.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) untilHangMs (timeoutMs);
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Checked once more, so a condition met during the last slice still counts as success.
    return done();
}
} // namespace dexlin::test
