#pragma once
// Shared by the display widget tests: solid pictures, mouse events with a chosen time,
// held modifier keys and the "nothing posted" mark.
#include <gtest/gtest.h>
#include <widgets/TVXEffectParam.h>

#include "../interactive/InteractiveTestSupport.h"

namespace dexlin::test
{
constexpr int nothingPosted = 99;

/** Pure colours that pictures are painted in and checked against. */
inline const juce::Colour red (0xFFFF0000), green (0xFF00FF00), blue (0xFF0000FF), yellow (0xFFFFFF00);

/** Marks the widget's stored code so a test can tell that nothing was posted since. */
inline void clearAction (TVXEffectParam& widget)
{
    widget.setStoredValue (nothingPosted, false, 0);
}

inline juce::Image solidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

/** A mouse event on `c`: the left button (or `mods`), a click count, a time stamp and
    where the button went down. */
inline juce::MouseEvent eventOn (juce::Component& c, juce::Point<float> position, int clicks = 1,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::int64 timeMs = 0, juce::Point<float> downAt = { -1.0f, -1.0f })
{
    const auto time = timeMs != 0 ? juce::Time (timeMs) : juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, time,
                             downAt.x < 0.0f ? position : downAt, time, clicks, downAt.x >= 0.0f);
}

inline juce::MouseWheelDetails wheelBy (float deltaY)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = deltaY;
    return wheel;
}

/** Holds exactly these modifier keys for the framework's current state while in scope. */
struct HeldModifiers
{
    explicit HeldModifiers (int flags) { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags); }
    ~HeldModifiers() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
};

/** Whether the pixel is close to `expected` in every channel. */
inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 8)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
        && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}
} // namespace dexlin::test
