// Renders every section of the built-in skin at its size into a PNG each, the way the
// program's dialogs build them: the main dialog with its title bar, the send dialogs,
// every backup dialog over the backup panel's strip, the firmware panel and both update
// dialogs, plus a sheet of every picture and drawing of the archive.
//
//   skin_preview [--check-layout] <out folder> [skin document]
//
// The optional document replaces the built-in one (the pictures, drawings and
// typefaces still come from the built-in archive), to look at a skin before it is
// built in. Every rendered section's layout is checked too: a text that runs past its
// widget or into another, or entries of one column at different x, is named on the
// error output (and fails the run with --check-layout). No display is needed: the
// widgets are painted straight into images.
//
// The widgets are made generically: each Widget node's kind follows from the keys it
// carries (image names make an image button, "labelFontSize" a painted button,
// "toggleRect" a toggle, "spinControlRect" a spin control, child nodes a drop-down, and
// so on), with the factories and style readers of the skin and widget libraries.
//
// This file owns the run: the document and archive, the sections and their moments, the
// title bars, the popup menu and the picture sheet, and writing the PNG files.
#include "PreviewSheet.h"

#include <DexlinResources.h>

#include <iostream>
#include <set>

using namespace dexlin;
using namespace dexlin::skinpreview;

namespace
{
// Prints the message with the tool's prefix and returns 1, so main can return the result directly.
int fail (const juce::String& message)
{
    std::cerr << "skin_preview: " << message << std::endl;
    return 1;
}

// ---------------------------------------------------------------------------------
// Window title bars, drawn as the look-and-feel draws them from "TitlebarSkin".

struct TitleBar
{
    // Default-constructed colours and images stay in place when the "TitlebarSkin" section is
    // missing; invalid button images are then simply not drawn.
    juce::Colour top, bottom, text;
    juce::Font font;
    struct Button
    {
        juce::Image image;
        juce::Point<int> offset;
    };
    Button close, minimise;
};

TitleBar readTitleBar (SkinManager& skin)
{
    TitleBar bar;
    // Guards a document that failed to give any XML.
    auto* section = skin.getSkinXml() != nullptr ? skin.getSkinXml()->getChildByName ("TitlebarSkin") : nullptr;
    if (section == nullptr)
        return bar;
    bar.top = hexColour (*section, "gradientTop");
    bar.bottom = hexColour (*section, "gradientBtm");
    for (auto* n : section->getChildIterator())
    {
        const auto name = n->getStringAttribute ("name");
        // The title font and text colour come from the node named "trelvoxIcon".
        if (name == "trelvoxIcon")
        {
            bar.font = skinFont (skin, attr (*n, "font"), (float) n->getDoubleAttribute ("fontSize"));
            bar.text = hexColour (*n, "fontColorActive");
        }
        else if (name == "closeButton" || name == "minimizeButton")
        {
            auto& button = name == "closeButton" ? bar.close : bar.minimise;
            // The picture is looked up by the 64-bit hash of its file name.
            button.image = SkinManager::getImage (attr (*n, "upImage").hashCode64());
            // The x offset is added to the window's right edge when drawn: an x of −30 on an
            // 850-wide sheet puts the button at 820.
            button.offset = { n->getIntAttribute ("positionX"), n->getIntAttribute ("positionY") };
        }
    }
    return bar;
}

/** The section's image under a title bar of `height` pixels. */
juce::Image withTitleBar (const TitleBar& bar, const juce::Image& content, int height, const juce::String& title,
                          bool mainWindow, bool closeOnly)
{
    // The image is the section's height plus the bar, cleared to transparent.
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight() + height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const int w = content.getWidth();
    g.setGradientFill (juce::ColourGradient::vertical (bar.top, 0.0f, bar.bottom, (float) height));
    g.fillRect (0, 0, w, height);
    g.setColour (bar.text);
    g.setFont (bar.font);
    // The main window's title box starts 15 pixels in, so its centred title sits 7.5 pixels right
    // of the dialogs'.
    g.drawText (title, mainWindow ? 15 : 0, 0, w, height, juce::Justification::centred, true);
    // Dialog windows have a close button only.
    for (auto* button : { &bar.close, closeOnly ? nullptr : &bar.minimise })
        if (button != nullptr && button->image.isValid())
            g.drawImageAt (button->image, w + button->offset.x, button->offset.y);
    // The section's image goes below the bar, at y = height.
    g.drawImageAt (content, 0, height);
    return image;
}
// Paints the component and all its children into a software image, so no display is needed; zero
// sizes are raised to 1 because an image needs at least one pixel.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Deleted first because a JUCE FileOutputStream opened on an existing file appends to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// ---------------------------------------------------------------------------------

struct Previewer
{
    SkinManager& skin;
    juce::File folder;
    TitleBar titleBar;
    int written = 0;
    // Findings are kept without duplicates across all sections; notes are collected as they come
    // and deduplicated in main.
    juce::StringArray layoutFindings {}, layoutNotes {};

    /** Checks the section's layout as it stands, then renders it. */
    juce::Image checked (const juce::String& section, Sheet& sheet)
    {
        for (auto& problem : layoutProblems (section, sheet, layoutNotes))
            layoutFindings.addIfNotAlreadyThere (problem);
        return render (sheet);
    }

    bool save (const juce::String& name, const juce::Image& image)
    {
        if (! writePng (image, folder.getChildFile (name + ".png")))
            return false;
        std::cout << name << ".png " << image.getWidth() << " x " << image.getHeight() << std::endl;
        ++written;
        return true;
    }

    // Only used after main has loaded the document, which is where the XML comes from.
    juce::XmlElement* section (const juce::String& name) const
    {
        return skin.getSkinXml()->getChildByName (name);
    }

    bool mainDialog()
    {
        auto* s = section ("DexlinDialog");
        // A missing section is skipped, not a failure; false always means a file could not be
        // written.
        if (s == nullptr)
            return true;

        // Three moments of the dialog: just started; connected and sending; the
        // receive tab of a foot controller with a firmware download ready.
        const std::set<juce::String> hiddenAtStart { "svgBotEyes", "labelProgress", "checkConnected", "labelConnected",
                                                     "checkInput", "checkOutput", "checkTransmit", "btnFirmwareAvailable",
                                                     "btnFirmwareReady", "labelBufDelay", "sliderBufDelay", "btnRecvHelp" };
        // For each moment, a widget in hiddenAtStart is shown only if the moment's set names it;
        // the first moment has no set, so all of them stay hidden.
        const std::set<juce::String> sending { "svgBotEyes", "labelProgress", "checkConnected", "labelConnected",
                                               "checkInput", "checkOutput", "checkTransmit", "btnFirmwareAvailable" };
        const std::set<juce::String> receiving { "checkInput", "checkOutput", "labelBufDelay", "sliderBufDelay",
                                                 "btnRecvHelp", "btnFirmwareReady" };

        const std::pair<const char*, const std::set<juce::String>*> moments[] = {
            { "DexlinDialog", nullptr }, { "DexlinDialog-sending", &sending }, { "DexlinDialog-receiving", &receiving }
        };

        for (auto& [file, shown] : moments)
        {
            // Each moment builds a fresh sheet from the same section, so visibility from one
            // moment never carries into the next.
            Sheet sheet;
            // The main dialog has a fixed size rather than one read from the section.
            sheet.setSize (850, 538);
            buildSection (skin, "DexlinDialog", *s, sheet);
            applyVisibility (*s, sheet, hiddenAtStart, shown);
            if (! save (file, withTitleBar (titleBar, checked ("DexlinDialog", sheet), 27, "DEXLIN", true, false)))
                return false;
        }
        return true;
    }

    void applyVisibility (const juce::XmlElement&, Sheet& sheet, const std::set<juce::String>& hidden,
                          const std::set<juce::String>* shown)
    {
        for (auto* w : sheet.widgets)
        {
            const auto name = w->getProperties()["skinName"].toString();
            // Worked example: "labelBufDelay" is hidden at start, stays hidden while sending (not
            // in that set) and shows while receiving; a name not in hiddenAtStart is always shown.
            w->setVisible (! hidden.count (name) || (shown != nullptr && shown->count (name)));
        }
    }

    bool dialog (const char* name, const char* title)
    {
        auto* s = section (name);
        if (s == nullptr)
            return true;
        Sheet sheet;
        // A missing "width" or "height" reads as 0, and render then falls back to a 1 × 1 image.
        sheet.setSize (s->getIntAttribute ("width"), s->getIntAttribute ("height"));
        buildSection (skin, name, *s, sheet);
        return save (name, withTitleBar (titleBar, checked (name, sheet), 26, title, false, true));
    }

    bool panels()
    {
        // The backup panel's own widgets are built into every backup sheet first, so each backup
        // section's widgets are drawn over them.
        auto* base = section ("dxBackupPanel");
        for (auto* s : skin.getSkinXml()->getChildIterator())
        {
            const auto name = s->getTagName();
            // Backup sections are found by tag name, in document order.
            if (! isBackupSection (name))
                continue;
            Sheet sheet;
            sheet.setSize (550, 465);
            // Set before building, so a colour node without bounds in either section can still
            // override it.
            sheet.background = juce::Colour (0xFFD2D2D2);
            // Draws the grey strip from y 430 to 465 across the bottom of the 550 × 465 sheet.
            sheet.buttonStrip = true;
            if (base != nullptr)
                buildSection (skin, "dxBackupPanel", *base, sheet);
            buildSection (skin, name, *s, sheet);
            if (! save (name, checked (name, sheet)))
                return false;
        }

        if (auto* s = section ("dxFirmwarePanel"))
        {
            Sheet sheet;
            sheet.setSize (550, 465);
            sheet.background = juce::Colour (0xFFD2D2D2);
            buildSection (skin, "dxFirmwarePanel", *s, sheet);
            if (! save ("dxFirmwarePanel", checked ("dxFirmwarePanel", sheet)))
                return false;
        }
        return true;
    }

    bool updateDialogs()
    {
        if (auto* s = section ("AutoUpdateSkin"))
        {
            // Splits one section into two sheets by name prefix (case-sensitive), so every widget
            // lands in exactly one of them.
            const auto isProgress = [] (const juce::String& n) { return n.startsWith ("progress"); };
            Sheet info, progress;
            info.setSize (s->getIntAttribute ("infoWidth"), s->getIntAttribute ("infoHeight"));
            progress.setSize (s->getIntAttribute ("progressWidth"), s->getIntAttribute ("progressHeight"));
            buildSection (skin, "AutoUpdateSkin", *s, info, [&] (const juce::String& n) { return ! isProgress (n); });
            buildSection (skin, "AutoUpdateSkin", *s, progress, isProgress);
            // The second dialog is not written if the first fails.
            if (! save ("AutoUpdateSkin-info", withTitleBar (titleBar, checked ("AutoUpdateSkin", info), 26, "Software Update", false, true))
                || ! save ("AutoUpdateSkin-progress",
                           withTitleBar (titleBar, checked ("AutoUpdateSkin", progress), 26, "Dexlin Update", false, true)))
                return false;
        }
        if (auto* s = section ("FirmwareUpdateSkin"))
        {
            for (auto [sub, title] : { std::pair<const char*, const char*> { "InfoDlg", "Firmware Update" },
                                       { "DownloadProgressDlg", "Firmware Update" } })
                if (auto* d = s->getChildByName (sub))
                {
                    Sheet sheet;
                    sheet.setSize (d->getIntAttribute ("width"), d->getIntAttribute ("height"));
                    // The sub-dialog's name is passed as the section, so sample keys such as
                    // "InfoDlg/infoLabel" match; the layout check sees the full
                    // "FirmwareUpdateSkin/InfoDlg".
                    buildSection (skin, sub, *d, sheet);
                    if (! save (juce::String ("FirmwareUpdateSkin-") + sub,
                                withTitleBar (titleBar, checked (juce::String ("FirmwareUpdateSkin/") + sub, sheet), 26, title, false, true)))
                        return false;
                }
        }
        return true;
    }

    bool popupMenu()
    {
        auto* s = section ("PopupMenuSkin");
        if (s == nullptr)
            return true;
        const juce::StringArray items { "Halvex II", "Halvex III", "KT4", "PL6", "RV2", "RV7", "WFK-202", "Utility" };
        const int itemHeight = 22, width = 180;
        // Drawn directly, with no sheet and no layout check; eight items of 22 pixels plus a
        // 2-pixel border top and bottom make it 180 pixels high.
        juce::Image image (juce::Image::ARGB, width, itemHeight * items.size() + 4, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (hexColour (*s, "menuBackgroundColor"));
        g.setColour (hexColour (*s, "menuBorderColor"));
        g.drawRect (image.getBounds());
        g.setFont (skinFont (skin, attr (*s, "font"), (float) s->getDoubleAttribute ("fontSize")));
        for (int i = 0; i < items.size(); ++i)
        {
            const juce::Rectangle<int> r (2, 2 + i * itemHeight, width - 4, itemHeight);
            // The second item is shown highlighted.
            const bool highlighted = i == 1;
            if (highlighted)
            {
                g.setColour (hexColour (*s, "itemHighlightedColor"));
                g.fillRect (r);
            }
            g.setColour (hexColour (*s, highlighted ? "fontHighlightedColor" : "fontColor"));
            g.drawText (items[i], r.withTrimmedLeft (24), juce::Justification::centredLeft, true);
        }
        return save ("PopupMenuSkin", image);
    }

    /** Every picture and drawing of the archive, twice its size, on a dark and a light
        tile, with its name and size. */
    bool pictureSheet (juce::ZipFile& archive)
    {
        struct Item
        {
            juce::String name;
            std::unique_ptr<juce::Drawable> drawing;
            juce::Image image;
            juce::Rectangle<float> bounds;
        };
        std::vector<Item> items;
        for (int i = 0; i < archive.getNumEntries(); ++i)
        {
            const auto name = archive.getEntry (i)->filename;
            // PNG entries carry an image and SVG entries a drawing owned by the item; other
            // entries are skipped.
            Item item { name, nullptr, {}, {} };
            if (name.endsWithIgnoreCase (".png"))
            {
                item.image = SkinManager::getImage (name.hashCode64());
                item.bounds = item.image.getBounds().toFloat();
            }
            else if (name.endsWithIgnoreCase (".svg"))
            {
                item.drawing.reset (skin.getDrawable (name, true));
                // An SVG the skin cannot load is left off the sheet.
                if (item.drawing == nullptr)
                    continue;
                item.bounds = item.drawing->getDrawableBounds();
            }
            else
                continue;
            items.push_back (std::move (item));
        }

        // Items flow down columns of at most 1100 pixels.
        const int columnWidth = 560, margin = 10, columnHeight = 1100;
        std::vector<juce::Point<int>> origins;
        std::vector<float> scales;
        int x = 0, y = margin, height = 0;
        for (auto& item : items)
        {
            // Twice the size, but no taller than 240 and no wider than 260: 100 × 50 gives min(2,
            // 4.8, 2.6) = 2; 400 × 300 gives min(2, 0.8, 0.65) = 0.65. jmax avoids dividing by
            // zero for empty bounds.
            const float scale = juce::jmin (2.0f, 240.0f / juce::jmax (1.0f, item.bounds.getHeight()),
                                            260.0f / juce::jmax (1.0f, item.bounds.getWidth()));
            // 28 pixels above the scaled height hold the caption line and the gap before the next
            // item.
            const int block = (int) std::ceil (item.bounds.getHeight() * scale) + 28;
            // The y > margin test keeps an item taller than a column in an empty column instead of
            // opening one new column after another.
            if (y + block > columnHeight && y > margin)
            {
                x += columnWidth;
                y = margin;
            }
            origins.push_back ({ x + margin, y });
            scales.push_back (scale);
            y += block;
            height = juce::jmax (height, y);
        }

        // x is where the last column starts, so one more column width covers it; the height is the
        // lowest point any column reached.
        juce::Image image (juce::Image::ARGB, x + columnWidth, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF303030));
        for (size_t i = 0; i < items.size(); ++i)
        {
            auto& item = items[i];
            const auto size = item.bounds.withZeroOrigin() * scales[i];
            const auto o = origins[i];
            g.setColour (juce::Colours::white);
            g.setFont (13.0f);
            g.drawText (item.name + "  " + juce::String ((int) item.bounds.getWidth()) + " x "
                            + juce::String ((int) item.bounds.getHeight()),
                        o.x, o.y, columnWidth - margin, 16, juce::Justification::centredLeft);
            for (int tile = 0; tile < 2; ++tile)
            {
                // The tiles sit 275 pixels apart; a scaled width of at most 260 plus the 2-pixel
                // border keeps them from overlapping.
                const auto area = size.translated ((float) (o.x + tile * 275), (float) o.y + 20.0f);
                g.setColour (tile == 0 ? juce::Colour (0xFF444444) : juce::Colour (0xFFD2D2D2));
                g.fillRect (area.expanded (2.0f));
                if (item.image.isValid())
                    g.drawImage (item.image, area, juce::RectanglePlacement::stretchToFit);
                else
                    item.drawing->drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
            }
        }
        return save ("pictures", image);
    }
};
/** Names every picture or drawing the document gives that the archive lacks: the
    preview would show the missing-image picture, or nothing, in its place. */
void warnOfMissingResources (const juce::XmlElement& element, juce::ZipFile& archive)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        juce::StringArray names;
        // Each attribute is split on commas and semicolons, so every name in a list is checked on
        // its own.
        names.addTokens (element.getAttributeValue (i), ",;", {});
        for (auto name : names)
        {
            name = name.trim();
            if ((name.endsWithIgnoreCase (".png") || name.endsWithIgnoreCase (".svg")) && archive.getEntry (name) == nullptr)
                std::cerr << "skin_preview: warning: " << element.getStringAttribute ("name") << " " << element.getAttributeName (i)
                          << " names " << name << ", which the archive does not hold" << std::endl;
        }
    }
    // Recurses through every child node, so nested dialogs are checked too.
    for (auto* child : element.getChildIterator())
        warnOfMissingResources (*child, archive);
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up JUCE's graphics and fonts, which painting into images needs even without a window.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel_V2 lookAndFeel;
    // Reset to null before main returns, while this look-and-feel still exists.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // --check-layout: the layout findings end the run with a failure, not only a warning.
    const bool checkLayout = argc > 1 && juce::String (argv[1]) == "--check-layout";
    if (checkLayout)
    {
        --argc;
        // The flag is dropped from the arguments so the rest parse the same with or without it.
        ++argv;
    }
    if (argc < 2 || argc > 3)
        return fail ("usage: skin_preview [--check-layout] <out folder> [skin document]");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative to the working directory; an absolute path is used as given.
    const auto folder = cwd.getChildFile (juce::CharPointer_UTF8 (argv[1]));
    // Succeeds when the folder already exists.
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    // The stream reads the built-in bytes without copying them, and the archive takes ownership of
    // the stream.
    juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                       (size_t) DexlinResources::resources_zipSize, false),
                           true);
    // Taken from the named file when one is given, otherwise from the archive's built-in document;
    // if neither exists it stays empty and loading decides.
    juce::MemoryBlock document;
    if (argc == 3)
    {
        if (! cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])).loadFileAsData (document))
            return fail ("cannot read " + juce::String (juce::CharPointer_UTF8 (argv[2])));
    }
    else if (auto* entry = archive.getEntry ("__components.xml"))
        std::unique_ptr<juce::InputStream> (archive.createStreamForEntry (*entry))->readIntoMemoryBlock (document);

    // The notes are optional; without them the notes view shows empty text.
    if (auto* notes = archive.getEntry ("Dexlin-Release-Notes.txt"))
    {
        std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (*notes));
        releaseNotes = in->readEntireStreamAsString();
    }

    auto result = juce::Result::ok();
    {
        // Scoped so the skin is destroyed before the default look-and-feel is reset.
        SkinManager skin;
        result = skin.loadFromMemory (document, 2.0);
        if (result.wasOk())
            result = skin.loadResources (archive);
        if (result.wasOk())
            warnOfMissingResources (*skin.getSkinXml(), archive);
        if (result.wasOk())
        {
            Previewer preview { skin, folder, readTitleBar (skin) };
            // Stops at the first call that returns false.
            const bool ok = preview.pictureSheet (archive) && preview.mainDialog()
                            && preview.dialog ("SendFileSystem", "Transmit System File")
                            && preview.dialog ("SendFileBank", "Transmit Bank File")
                            && preview.dialog ("SendFileCab", "Transmit One Cab")
                            && preview.dialog ("InformationDlg", "Transmit File") && preview.panels()
                            && preview.updateDialogs() && preview.popupMenu();
            if (! ok)
                result = juce::Result::fail ("cannot write into " + folder.getFullPathName());
            // false keeps duplicates that differ only in letter case.
            preview.layoutNotes.removeDuplicates (false);
            for (auto& note : preview.layoutNotes)
                std::cout << "layout: " << note << std::endl;
            for (auto& problem : preview.layoutFindings)
                std::cerr << "skin_preview: " << (checkLayout ? "layout: " : "warning: layout: ") << problem << std::endl;
            // A write failure keeps its own message; the layout count only fails a run that
            // otherwise succeeded.
            if (result.wasOk() && checkLayout && ! preview.layoutFindings.isEmpty())
                result = juce::Result::fail (juce::String (preview.layoutFindings.size()) + " layout problem(s)");
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result.wasOk() ? 0 : fail (result.getErrorMessage());
}
