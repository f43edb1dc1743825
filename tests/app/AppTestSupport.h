#pragma once
// Shared by the application's tests: a skin with every section the shell reads (the test
// skin document, the typefaces of the built-in archive, and pictures and drawings made
// here), windows that wait until they are on screen, and message pumping.
#include "AsTheProgram.h"

#include <DexlinResources.h>
#include <gtest/gtest.h>
#include <skin/SkinManager.h>

#include "support/Waits.h"
#include "support/ui/DisplayTurn.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/Snapshot.h"
#include "support/ui/TestHome.h"

namespace dexlin::test
{
/** Pumps messages until `done` holds; `timeoutMs` is what an idle machine needs, and the
    wait gives up only against a hang (support/Waits.h). For something that must come: a
    wait that shows something does not happen is a pumpFor or a pumpWatching. */
template <typename Predicate>
bool pumpUntil (Predicate done, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) untilHangMs (timeoutMs);
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

/** Pumps messages for `ms` (a span the test sets, not a limit), and in any case until what
    was posted before the call has been delivered: a loaded machine may let the span pass
    before the loop first runs, and a click's message must not be left for later. */
inline void pumpFor (int ms)
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    do
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (10))
            return; // the loop was told to quit
    while (! *delivered || juce::Time::getMillisecondCounter() < end);
}

/** Pumps messages for exactly `ms` (a span the test sets, not a limit), calling `watch`
    between them. */
template <typename Watch>
void pumpWatching (Watch watch, int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
    {
        watch();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    watch();
}

inline juce::MemoryBlock pictureOf (int width, int height, juce::Colour fill, juce::Colour edge)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        g.setColour (fill);
        g.fillRoundedRectangle (image.getBounds().toFloat(), 3.0f);
        g.setColour (edge);
        g.drawRoundedRectangle (image.getBounds().toFloat().reduced (0.5f), 3.0f, 1.0f);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** Loads the test skin document with the typefaces of the built-in archive, then adds the
    pictures and drawings the document names. */
inline void loadTestSkin (SkinManager& skin)
{
    juce::MemoryBlock document;
    juce::File (DEXLIN_TEST_SKIN).loadFileAsData (document);
    ASSERT_TRUE (skin.loadFromMemory (document, 2.0).wasOk());

    juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                       (size_t) DexlinResources::resources_zipSize, false),
                           true);
    ASSERT_TRUE (skin.loadResources (archive).wasOk());

    const struct
    {
        const char* name;
        int w, h;
        juce::uint32 fill, edge;
    } pictures[] = {
        { "dropdown.png", 232, 27, 0xfff4f4f4, 0xff303030 },    { "btn-ok.png", 78, 26, 0xff4f8f4f, 0xff000000 },
        { "btn-ok-down.png", 78, 26, 0xff2f5f2f, 0xff000000 },  { "btn-cancel.png", 78, 26, 0xff8f4f4f, 0xff000000 },
        { "btn-cancel-down.png", 78, 26, 0xff5f2f2f, 0xff000000 }, { "title-close.png", 19, 15, 0xffc04040, 0xff202020 },
        { "title-close-over.png", 19, 15, 0xffe06060, 0xff202020 }, { "title-close-down.png", 19, 15, 0xff802020, 0xff202020 },
        { "title-min.png", 19, 15, 0xff707070, 0xff202020 },    { "title-min-over.png", 19, 15, 0xff909090, 0xff202020 },
        { "title-min-down.png", 19, 15, 0xff505050, 0xff202020 },
    };
    juce::PNGImageFormat png;
    for (const auto& p : pictures)
    {
        const auto data = pictureOf (p.w, p.h, juce::Colour (p.fill), juce::Colour (p.edge));
        juce::MemoryInputStream in (data, false);
        skin.addImageFromStream (p.name, &png, &in);
    }

    const auto svg = [] (int w, int h, const juce::String& body) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (w) + "\" height=\""
               + juce::String (h) + "\" viewBox=\"0 0 " + juce::String (w) + " " + juce::String (h) + "\">" + body
               + "</svg>";
    };
    const auto balloon = [&] (int w, const char* colour) {
        return svg (w, 18, "<rect x=\"0\" y=\"0\" width=\"" + juce::String (w) + "\" height=\"18\" rx=\"9\" fill=\""
                               + colour + "\"/>");
    };
    const struct
    {
        const char* name;
        juce::String text;
    } drawings[] = {
        { "svg/logo-shaded.svg", svg (180, 34, "<rect width=\"180\" height=\"34\" rx=\"6\" fill=\"#2f68af\"/>"
                                               "<rect x=\"8\" y=\"8\" width=\"18\" height=\"18\" fill=\"#e0e0e0\"/>") },
        { "svg/baloon-need-help.svg", svg (180, 140, "<ellipse cx=\"90\" cy=\"70\" rx=\"88\" ry=\"68\" fill=\"#6a6a6a\"/>") },
        { "svg/baloon-manual.svg", balloon (110, "#9fc3e8") },
        { "svg/baloon-video.svg", balloon (100, "#9fe8b8") },
        { "svg/baloon-forum.svg", balloon (92, "#e8d89f") },
        { "svg/baloon-support.svg", balloon (100, "#e89f9f") },
        { "svg/Dexlin-No-Eyelids.svg", svg (160, 200, "<rect x=\"20\" y=\"10\" width=\"120\" height=\"180\" rx=\"30\" fill=\"#8a8a8a\"/>") },
        { "svg/Dexlin-Eye-Lights.svg", svg (160, 200, "<circle cx=\"60\" cy=\"60\" r=\"10\" fill=\"#40ff40\"/><circle cx=\"100\" cy=\"60\" r=\"10\" fill=\"#40ff40\"/>") },
        { "svg/Dexlin-Eyelids.svg", svg (160, 200, "<rect x=\"45\" y=\"48\" width=\"70\" height=\"8\" fill=\"#555555\"/>") },
        { "svg/title.svg", svg (180, 50, "<rect width=\"180\" height=\"50\" rx=\"4\" fill=\"#3a3a3a\"/>") },
        { "svg/green-check.svg", svg (20, 20, "<circle cx=\"10\" cy=\"10\" r=\"9\" fill=\"#29aa29\"/>") },
        { "svg/blue-check.svg", svg (20, 20, "<circle cx=\"10\" cy=\"10\" r=\"9\" fill=\"#2f68af\"/>") },
        { "svg/blue-plus.svg", svg (24, 24, "<circle cx=\"12\" cy=\"12\" r=\"11\" fill=\"#2f68af\"/>") },
    };
    for (const auto& d : drawings)
    {
        juce::MemoryInputStream in (d.text.toRawUTF8(), d.text.getNumBytesAsUTF8(), false);
        skin.addDrawableFromStream (d.name, &in);
    }
}

/** A menu's item texts in order, a separator as "---". */
inline juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text);
    return texts;
}

/** The id of the menu item of this text; 0 (dismissed) when there is none. */
inline int itemWithText (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().itemID;
    return 0;
}

/** The build folder's place for pictures a person looks at. */
inline juce::File pictureFile (const char* name) { return juce::File (DEXLIN_PICTURE_DIR).getChildFile (name); }
} // namespace dexlin::test
