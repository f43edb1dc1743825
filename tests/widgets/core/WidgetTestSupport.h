#pragma once
// Shared by the widget tests: the built-in skin, painting into images and probes.
#include <DexlinResources.h>
#include <gtest/gtest.h>
#include <skin/SkinManager.h>

#include <functional>

namespace dexlin::test
{
/** Replaces `file` with the picture as PNG. */
inline void savePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

/** Runs `release` when the tests have run, while the framework is still up. A skin kept
    in a static until the program exits would outlive the framework's shutdown and be
    reported as leaked pictures and drawings. */
inline void releaseAtTestEnd (std::function<void()> release)
{
    struct Release : ::testing::Environment
    {
        explicit Release (std::function<void()> r) : release (std::move (r)) {}
        void TearDown() override { release(); }
        std::function<void()> release;
    };
    ::testing::AddGlobalTestEnvironment (new Release (std::move (release)));
}

/** A skin shared by the tests of one program, made by `fill` on first use and released
    when the tests have run. */
template <typename Fill>
SkinManager& sharedSkin (std::unique_ptr<SkinManager>& skin, Fill fill)
{
    if (skin == nullptr)
    {
        skin = std::make_unique<SkinManager>();
        fill (*skin);
        releaseAtTestEnd ([&skin] { skin.reset(); });
    }

    return *skin;
}

/** The built-in skin, loaded the way the application loads it. */
inline SkinManager& builtInSkin()
{
    static std::unique_ptr<SkinManager> shared;

    return sharedSkin (shared, [] (SkinManager& skin) {
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                           (size_t) DexlinResources::resources_zipSize, false),
                               true);
        juce::MemoryBlock document;
        std::unique_ptr<juce::InputStream> (archive.createStreamForEntry (*archive.getEntry ("__components.xml")))
            ->readIntoMemoryBlock (document);
        skin.loadFromMemory (document, 2.0);
        skin.loadResources (archive);
    });
}

inline std::unique_ptr<juce::XmlElement> widgetNode (const char* attributes)
{
    return juce::parseXML (juce::String ("<Widget name=\"w\" ") + attributes + "/>");
}

/** The style that `reader` reads from a Widget node with these attributes in `skin`. */
template <typename Style, typename Reader>
Style readStyle (Reader reader, SkinManager& skin, const char* attributes)
{
    Style style;
    auto node = widgetNode (attributes);
    reader (&skin, node.get(), style);
    return style;
}

/** The component painted on its own into a transparent image of its size. */
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** The highest alpha among the pixels of `area` that `accept` takes (all by default). */
template <typename Accept>
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area, Accept accept)
{
    int result = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (accept (p))
                result = juce::jmax (result, (int) p.getAlpha());
        }
    return result;
}

inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    return maxAlpha (image, area, [] (juce::Colour) { return true; });
}

inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, position, now, 1, dragged);
}
} // namespace dexlin::test
