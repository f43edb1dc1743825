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
#include <DexlinResources.h>
#include <skin/SkinManager.h>
#include <skin/SkinValues.h>
#include <widgets/LabelStyle.h>
#include <widgets/TVXCheckBox.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>
#include <widgets/TVXMultiLineLabelComponent.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TVXPaintedDropDown.h>
#include <widgets/TVXProgressBar.h>
#include <widgets/TVXSpinControl.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>

using namespace dexlin;

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "skin_preview: " << message << std::endl;
    return 1;
}

juce::String attr (const juce::XmlElement& n, const char* key)
{
    return n.getStringAttribute (key);
}

bool has (const juce::XmlElement& n, const char* key)
{
    return hasSkinValue (n, key);
}

/** Colours that the program's readers take as plain hexadecimal numbers. */
juce::Colour hexColour (const juce::XmlElement& n, const char* key)
{
    return juce::Colour (attr (n, key).getHexValue32());
}

juce::Font skinFont (SkinManager& skin, const juce::String& name, float height)
{
    juce::Font font;
    applySkinTypeface (&skin, name, font);
    return font.withHeight (height);
}

// ---------------------------------------------------------------------------------
// Texts that the dialogs fill in at run time, so the previews show what a user sees.
juce::String releaseNotes;

juce::String sampleText (const juce::String& section, const juce::String& name)
{
    static const std::map<juce::String, juce::String> texts {
        { "labelFileName", "Factory Bank A.syx" },
        { "SendFileSystem/labelFileType", "You have selected an Halvex III System Backup file." },
        { "SendFileBank/labelFileType", "Halvex III Bank file" },
        { "SendFileCab/labelFileType", "Halvex III Cab File" },
        { "labelInfo", "The file will replace the data in the selected location of your device.\n\n"
                       "Do not disconnect the device or quit Dexlin while the file is sent." },
        { "InformationDlg/labelInfo",
          "A long instruction text goes here: the steps to take on the device before the file is sent, "
          "one paragraph after another.\n\n1. The first step.\n\n2. The second step.\n\n3. Click Send below." },
        { "WFK202BackupSkin/labelInfo",
          "To create a total backup of your WFK-202:\n\n1. Press EDIT on the WFK-202.\n\n2. Press SETUP (#5) on the "
          "WFK-202.\n\n3. Press PAGE LEFT (#6) 4x to go to \"Sysex Data DUMP!\"\n\n4. Click READY (below) to start "
          "Dexlin recording.\n\n5. Press ENTER (#14) on the WFK-202 to begin the dump.\n\tThe WFK-202 will display "
          "different data sections by name\n\tas they are transmitted: (Presets I, Presets II, etc...).\n\n6. When the "
          "dump is complete, the WFK-202 will again display\n\t\"Sysex Data DUMP!\"\n\tPress OK to save the file and "
          "close this window." },
        { "btnBank", "Please select a destination." },
        { "btnDevice", "Halvex III" },
        { "btnInput", "Select an Input Port" },
        { "btnOutput", "Select an Output Port" },
        { "labelVersion", "Firmware version 2.01 is available. You have version 1.09 installed." },
        { "AutoUpdateSkin/infoLabel", "A new version of Dexlin (3.0.17) is available. You have 3.0.16 installed." },
        { "AutoUpdateSkin/infoButtonLabel", "Click OK to download and install the update." },
        { "InfoDlg/infoLabel", "Firmware 2.01 is available. You have 1.09 installed." },
        { "InfoDlg/infoButtonLabel", "Read the Release Notes before downloading and installing the update." },
        { "InfoDlg/additionalInfoLabel", "This update also needs new editor software:" },
        { "InfoDlg/additionalInfoLinkLabel", "Download the editor" },
        { "progressDownloadLabel", "Downloading update..." },
        { "btnFirmwareAvailable", "New firmware 2.01 is available for your device. Click for details." },
        { "btnFirmwareReady", "Firmware 2.01 is downloaded. Click Begin to send it to the device." },
    };

    for (auto key : { section + "/" + name, name })
        if (auto it = texts.find (key); it != texts.end())
            return it->second;
    return {};
}

// ---------------------------------------------------------------------------------
// The toggle of the firmware panel and the main dialog: the standard tick box with a
// skin font, its text on up to two lines.
struct TwoLineToggleLookAndFeel : juce::LookAndFeel_V2
{
    juce::Font font;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool down) override
    {
        if (b.hasKeyboardFocus (true))
        {
            g.setColour (b.findColour (juce::TextEditor::focusedOutlineColourId));
            g.drawRect (b.getLocalBounds());
        }
        const float t = juce::jmin (15.0f, (float) b.getHeight() * 0.75f) * 1.1f;
        drawTickBox (g, b, 4.0f, ((float) b.getHeight() - t) * 0.5f, t, t, b.getToggleState(), b.isEnabled(),
                     highlighted, down);
        g.setColour (b.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (b.isEnabled() ? 1.0f : 0.5f));
        g.setFont (font);
        const int r = juce::roundToInt (t);
        g.drawFittedText (b.getButtonText(), r + 5, 0, juce::jmax (0, b.getWidth() - (r + 5) - 2), b.getHeight(),
                          juce::Justification::centredLeft, 2);
    }
};

// ---------------------------------------------------------------------------------
/** One rendered section: background, painted entries and the widgets as children. */
struct Sheet : juce::Component
{
    juce::Colour background { 0xFFD3D3D3 };
    bool buttonStrip = false;
    std::vector<std::function<void (juce::Graphics&)>> underlays;
    std::vector<juce::Point<int>> dividers;
    juce::OwnedArray<juce::Component> widgets;
    juce::OwnedArray<juce::Drawable> drawings;
    juce::OwnedArray<TwoLineToggleLookAndFeel> lookAndFeels;
    juce::String currentName;  // the node being built

    void paint (juce::Graphics& g) override
    {
        g.fillAll (background);
        if (buttonStrip)
        {
            g.setColour (juce::Colour (0xFFB0B0B0));
            g.fillRect (0, 430, 550, 35);
        }
        for (auto& u : underlays)
            u (g);
        g.setColour (juce::Colours::black);
        for (auto p : dividers)
            if (p.x < 550 - p.x)
                g.fillRect (p.x, p.y, 550 - 2 * p.x, 1);
    }

    ~Sheet() override
    {
        for (auto* w : widgets)
            w->setLookAndFeel (nullptr);
    }

    void add (juce::Component* c, bool visible = true)
    {
        widgets.add (c);
        c->getProperties().set ("skinName", currentName);
        addChildComponent (c);
        c->setVisible (visible);
    }
};

bool isBackupSection (const juce::String& section)
{
    return section.endsWith ("BackupSkin");
}

/** Builds one Widget node into `sheet`. Kinds are told apart by the keys they carry. */
void buildWidget (SkinManager& skin, const juce::String& section, const juce::XmlElement& n, Sheet& sheet)
{
    const auto name = attr (n, "name");
    const auto sample = sampleText (section, name);
    sheet.currentName = name;

    // Entries the dialog paints itself.
    if (has (n, "color1"))
    {
        auto r = parseSkinRectangle (attr (n, "bounds"));
        if (r.getWidth() == 0)
            r.setWidth (sheet.getWidth());
        const auto c1 = juce::Colour (parseSkinColour (attr (n, "color1")));
        const auto c2 = juce::Colour (parseSkinColour (attr (n, "color2")));
        sheet.underlays.push_back ([=] (juce::Graphics& g) {
            g.setGradientFill (juce::ColourGradient::vertical (c1, (float) r.getY(), c2, (float) r.getBottom()));
            g.fillRect (r);
        });
        return;
    }
    if (has (n, "fillColor") || has (n, "strokeColor") || has (n, "dividerColor"))
    {
        ShapeStyle shape;
        readShapeStyle (&n, shape);
        sheet.underlays.push_back ([=] (juce::Graphics& g) { drawShapeStyle (g, shape); });
        return;
    }
    if (has (n, "point"))
    {
        sheet.dividers.push_back (parseSkinPoint (attr (n, "point")));
        return;
    }
    if (has (n, "image"))
    {
        if (auto* d = skin.getDrawable (attr (n, "image"), true))
        {
            d->setTopLeftPosition (n.getIntAttribute ("positionX"), n.getIntAttribute ("positionY"));
            sheet.add (d);
        }
        return;
    }
    if (has (n, "color") && ! name.containsIgnoreCase ("progress"))
    {
        const auto colour = juce::Colour (parseSkinColour (attr (n, "color")));
        if (! has (n, "bounds"))
            sheet.background = colour;
        else if (name.startsWith ("circle"))
        {
            const auto r = parseSkinRectangleFloat (attr (n, "bounds"));
            sheet.underlays.push_back ([=] (juce::Graphics& g) {
                g.setColour (colour);
                g.fillEllipse (r);
            });
        }
        return;  // the drop target shows only while a file is dragged over
    }

    // Widgets.
    if (has (n, "upImage"))
    {
        auto* button = skin.createDrawableButton (&n, name, nullptr, false);
        if (sample.isNotEmpty())
            button->setLabelText (sample);
        sheet.add (button);
        return;
    }
    if (has (n, "labelFontSize") || has (n, "labelText") || has (n, "fillNormalColor1") || has (n, "borderNormalColor"))
    {
        TVXPaintedButton* button = nullptr;
        if (isBackupSection (section))
            button = skin.createPaintedButton (&n, false);
        else
        {
            PaintedButtonStyle style;
            readPaintedButtonStyle (&skin, &n, style);
            button = TVXPaintedButton::createFromStyle (style);
        }
        if (button != nullptr)
        {
            if (sample.isNotEmpty() && ! has (n, "labelText"))
                button->setLabelText (sample);
            if (name == "btnTabRecv")
                button->setToggleState (1);  // the send tab is the one chosen
            if (name == "btnTabSend" || name == "btnTabRecv")
                button->setToggleMode (true);
            sheet.add (button);
        }
        return;
    }
    if (has (n, "imageNormal"))
    {
        DrawableButtonStyle style;
        readDrawableButtonStyle (&skin, &n, style);
        sheet.add (TVXDrawableButton::createFromStyle (style));
        return;
    }
    if (has (n, "spinControlRect"))
    {
        auto* spin = new TVXSpinControl (&skin, n.getIntAttribute ("width"), n.getIntAttribute ("minVal", 1),
                                         n.getIntAttribute ("maxVal", 1024), n.getIntAttribute ("interval", 1),
                                         n.getIntAttribute ("initialValue", 1), "1234567890", 0);
        spin->setBounds (parseSkinRectangle (attr (n, "spinControlRect")));
        sheet.add (spin);
        return;
    }
    if (has (n, "toggleRect"))
    {
        auto* toggle = new juce::ToggleButton (attr (n, "text"));
        toggle->setColour (juce::TextEditor::focusedOutlineColourId, hexColour (n, "focusedOutlineColor"));
        toggle->setColour (juce::TextButton::buttonColourId, hexColour (n, "buttonColor"));
        auto r = parseSkinRectangle (attr (n, "toggleRect"));
        toggle->setBounds (r);
        if (r.getWidth() == 0)
            toggle->changeWidthToFitText();
        // The whole-unit choice and its group start ticked, the single-item choices not.
        const auto text = attr (n, "text");
        toggle->setToggleState (! (text.startsWith ("Back up an ") || text.startsWith ("Back up current")
                                   || text.startsWith ("Back up sets") || text.startsWith ("Unlink")),
                                juce::dontSendNotification);
        sheet.add (toggle);
        return;
    }
    if (has (n, "rect"))
    {
        auto* combo = new juce::ComboBox();
        combo->addItem ("USER 1", 2);
        combo->addItem ("USER 2", 3);
        combo->setSelectedId (2, juce::dontSendNotification);
        combo->setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
        combo->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        combo->setColour (juce::ComboBox::textColourId, juce::Colours::black);
        combo->setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
        combo->setColour (juce::ComboBox::buttonColourId, juce::Colour (0xFFD3D3D3));
        combo->setBounds (parseSkinRectangle (attr (n, "rect")));
        combo->setEnabled (false);
        sheet.add (combo);
        return;
    }
    if (n.getChildByName ("Widget") != nullptr)
    {
        DropDownStyle style;
        readDropDownStyle (&skin, &n, style);
        auto* dropDown = TVXPaintedDropDown::createFromStyle (style);
        if (name == "ddSlot")
        {
            dropDown->setFreeEntry();
            dropDown->selectItemByValue (1);
        }
        else
        {
            dropDown->setItemTexts (name == "ddBank" ? juce::StringArray { "USER 1", "USER 2" }
                                                     : juce::StringArray { "1", "2", "3", "4" });
        }
        dropDown->setEnabled (name != "ddScratchpad");
        sheet.add (dropDown);
        return;
    }
    if (name.containsIgnoreCase ("notes"))
    {
        auto* editor = new juce::TextEditor();
        editor->setMultiLine (true, true);
        editor->setReadOnly (true);
        editor->setScrollbarsShown (true);
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
        editor->setBounds (readSkinPosition (n));
        editor->setText (releaseNotes, false);
        sheet.add (editor);
        return;
    }
    if (has (n, "colorBackground") || has (n, "colorText") || has (n, "readOnly") || has (n, "multiline"))
    {
        auto* editor = skin.createTextEditor (&n, name);
        editor->setText (name == "editorDirectory" ? "/home/user/Documents/Dexlin" : sample, false);
        sheet.add (editor);
        return;
    }
    if (has (n, "textColor"))
    {
        auto* lnf = sheet.lookAndFeels.add (new TwoLineToggleLookAndFeel());
        lnf->font = skinFont (skin, attr (n, "font"), (float) n.getDoubleAttribute ("fontSize", 14.0));
        auto* toggle = new juce::ToggleButton (attr (n, "text"));
        toggle->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (parseSkinColour (attr (n, "focusedOutlineColor"))));
        toggle->setColour (juce::TextButton::buttonColourId, juce::Colour (parseSkinColour (attr (n, "buttonColor"))));
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (parseSkinColour (attr (n, "textColor"))));
        toggle->setBounds (readSkinPosition (n));
        toggle->setLookAndFeel (lnf);
        sheet.add (toggle);
        return;
    }
    if (has (n, "buttonColor") || has (n, "tickColor"))
    {
        auto* box = skin.createCheckBox (&n);
        box->setToggleState (name == "checkUser", juce::dontSendNotification);
        sheet.add (box);
        return;
    }
    if (name.containsIgnoreCase ("progress") && ! has (n, "font"))
    {
        auto* bar = new TVXProgressBar();
        bar->setBounds (readSkinPosition (n));
        const auto background = has (n, "color") ? attr (n, "color") : attr (n, "backgroundColor");
        bar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (parseSkinColour (background)));
        bar->setColour (juce::ProgressBar::foregroundColourId,
                        has (n, "foregroundColor") ? hexColour (n, "foregroundColor") : juce::Colour (0xFF29AA29));
        bar->progress = 0.4;
        if (section == "WFK202BackupSkin")
            bar->setText ("2048 bytes received");
        sheet.add (bar);
        return;
    }
    if (name.containsIgnoreCase ("slider"))
    {
        auto* slider = new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        slider->setRange (0.0, 1000.0, 10.0);
        slider->setTextValueSuffix (" ms");
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
        slider->setColour (juce::Slider::thumbColourId, juce::Colours::black);
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black);
        slider->setValue (100.0, juce::dontSendNotification);
        slider->setBounds (readSkinPosition (n));
        sheet.add (slider);
        return;
    }
    if (! has (n, "bounds") && has (n, "positionX") && has (n, "width"))
    {
        sheet.add (new TVXMultiLineLabelComponent (&skin, n.getIntAttribute ("positionX"), n.getIntAttribute ("positionY"),
                                                   n.getIntAttribute ("width"), n.getIntAttribute ("height"), name,
                                                   attr (n, "text"), hexColour (n, "backgroundColor").getARGB(),
                                                   hexColour (n, "fontColor").getARGB(), {}));
        return;
    }

    LabelStyle style;
    readLabelStyle (&skin, &n, style);
    if (sample.isNotEmpty())
        style.text = sample;
    auto* label = TVXLabelComponent::createFromStyle (style);
    if (name == "labelDescription4")
        label->setFont (label->getFont().italicised());
    sheet.add (label);
}

void buildSection (SkinManager& skin, const juce::String& sectionName, const juce::XmlElement& section, Sheet& sheet,
                   std::function<bool (const juce::String&)> accept = {})
{
    for (auto* n : section.getChildIterator())
        if (isSkinTag (*n, "Widget") && (! accept || accept (n->getStringAttribute ("name"))))
            buildWidget (skin, sectionName, *n, sheet);
}

// ---------------------------------------------------------------------------------
// Window title bars, drawn as the look-and-feel draws them from "TitlebarSkin".

struct TitleBar
{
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
    auto* section = skin.getSkinXml() != nullptr ? skin.getSkinXml()->getChildByName ("TitlebarSkin") : nullptr;
    if (section == nullptr)
        return bar;
    bar.top = hexColour (*section, "gradientTop");
    bar.bottom = hexColour (*section, "gradientBtm");
    for (auto* n : section->getChildIterator())
    {
        const auto name = n->getStringAttribute ("name");
        if (name == "trelvoxIcon")
        {
            bar.font = skinFont (skin, attr (*n, "font"), (float) n->getDoubleAttribute ("fontSize"));
            bar.text = hexColour (*n, "fontColorActive");
        }
        else if (name == "closeButton" || name == "minimizeButton")
        {
            auto& button = name == "closeButton" ? bar.close : bar.minimise;
            button.image = SkinManager::getImage (attr (*n, "upImage").hashCode64());
            button.offset = { n->getIntAttribute ("positionX"), n->getIntAttribute ("positionY") };
        }
    }
    return bar;
}

/** The section's image under a title bar of `height` pixels. */
juce::Image withTitleBar (const TitleBar& bar, const juce::Image& content, int height, const juce::String& title,
                          bool mainWindow, bool closeOnly)
{
    juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight() + height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const int w = content.getWidth();
    g.setGradientFill (juce::ColourGradient::vertical (bar.top, 0.0f, bar.bottom, (float) height));
    g.fillRect (0, 0, w, height);
    g.setColour (bar.text);
    g.setFont (bar.font);
    g.drawText (title, mainWindow ? 15 : 0, 0, w, height, juce::Justification::centred, true);
    // Dialog windows have a close button only.
    for (auto* button : { &bar.close, closeOnly ? nullptr : &bar.minimise })
        if (button != nullptr && button->image.isValid())
            g.drawImageAt (button->image, w + button->offset.x, button->offset.y);
    g.drawImageAt (content, 0, height);
    return image;
}

// ---------------------------------------------------------------------------------
// The layout check: in every rendered section, each text (measured with the typeface and
// size it is drawn in) stays inside its widget and clear of every other widget, and
// entries stacked in one column stand at one x.

/** Where a widget's text is drawn, and whether it fits the space it is given. */
struct TextPlace
{
    juce::Rectangle<int> area; // the text's ink, in the widget
    bool fits = true;
    juce::String detail;
    float squeeze = 1.0f; // below 1: drawn narrower than its natural width to fit
};

/** Lines the text takes in `width` when words wrap at their ends. */
juce::StringArray wrapped (const juce::String& text, const juce::Font& font, int width)
{
    juce::StringArray out;
    for (auto& paragraph : juce::StringArray::fromLines (text))
    {
        juce::String line;
        for (auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
        {
            const auto longer = line.isEmpty() ? word : line + " " + word;
            if (line.isNotEmpty() && font.getStringWidthFloat (longer) > (float) width)
            {
                out.add (line);
                line = word;
            }
            else
                line = longer;
        }
        out.add (line);
    }
    return out;
}

/** The pixels the lines cover at `font`, as a block justified in `space`, each line at
    most `squeeze` of its natural width. */
juce::Rectangle<int> inkOf (const juce::StringArray& lines, const juce::Font& font, juce::Rectangle<int> space,
                            juce::Justification justification, float squeeze)
{
    float widest = 0.0f;
    for (auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line) * squeeze);
    const auto block = justification.appliedToRectangle (
        juce::Rectangle<float> (widest, font.getHeight() * (float) juce::jmax (1, lines.size())), space.toFloat());

    juce::GlyphArrangement glyphs;
    for (int i = 0; i < lines.size(); ++i)
        glyphs.addLineOfText (font.withHorizontalScale (font.getHorizontalScale() * squeeze), lines[i], block.getX(),
                              block.getY() + font.getAscent() + font.getHeight() * (float) i);
    juce::Path ink;
    glyphs.createPath (ink);
    return ink.getBounds().getSmallestIntegerContainer();
}

/** Text of at most `maxLines` lines in `space`: one line when it fits, else wrapped when
    lines are left, else squeezed down to `minSqueeze` as the widget's drawing does. */
TextPlace placeText (const juce::String& text, const juce::Font& font, juce::Rectangle<int> space, int maxLines,
                     juce::Justification justification, float minSqueeze = 1.0f)
{
    // Half a pixel of rounding is nothing anyone sees.
    const auto room = (float) space.getWidth() + 1.0f;
    auto lines = juce::StringArray::fromLines (text);
    float widest = 0.0f;
    juce::String widestLine;
    for (auto& line : lines)
        if (font.getStringWidthFloat (line) > widest)
        {
            widest = font.getStringWidthFloat (line);
            widestLine = line;
        }

    TextPlace place;
    if (widest > room && maxLines > lines.size())
    {
        const auto rewrapped = wrapped (text, font, space.getWidth());
        bool each = true;
        for (auto& line : rewrapped)
            each = each && font.getStringWidthFloat (line) <= room;
        const int linesRoom = juce::jmin (maxLines, (int) (((float) space.getHeight() + 1.0f) / font.getHeight()));
        if (each && rewrapped.size() <= linesRoom)
        {
            lines = rewrapped;
            widest = 0.0f;
        }
        else if (each)
        {
            place.fits = false;
            place.detail = "needs " + juce::String (rewrapped.size()) + " lines, room for " + juce::String (linesRoom);
        }
    }
    if (widest > room)
    {
        place.squeeze = room / widest;
        if (place.squeeze < minSqueeze)
        {
            place.fits = false;
            place.detail = "\"" + widestLine + "\" is " + juce::String (widest, 1) + " pixels wide in "
                           + juce::String (space.getWidth());
        }
    }
    place.area = inkOf (lines, font, space, justification, juce::jmax (place.squeeze, minSqueeze));
    return place;
}

/** How far the framework's tick-box toggles of the backup dialogs may squeeze their text
    to fit (their drawing squeezes; they have no font of their own to make smaller). */
constexpr float toggleSqueeze = 0.9f;

/** The text of a widget and where it goes; nothing for widgets without text. */
std::optional<TextPlace> textOf (juce::Component& c)
{
    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        if (label->getText().isEmpty())
            return {};
        const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        const auto font = label->getFont();
        const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
        return placeText (label->getText(), font, area, lines, label->getJustificationType());
    }
    if (auto* button = dynamic_cast<TVXPaintedButton*> (&c))
    {
        if (button->getLabelText().isEmpty())
            return {};
        const auto b = juce::roundToInt (button->getBorderThickness());
        auto space = button->getLabelBounds();
        if (space.isEmpty())
            space = button->getLocalBounds().reduced (b);
        auto font = button->getLabelFont();
        font.setHeight (button->getLabelFontSize());
        return placeText (button->getLabelText(), font, space, button->getLabelLineCount(),
                          juce::Justification (button->getLabelJustification()));
    }
    if (auto* box = dynamic_cast<TVXCheckBox*> (&c))
    {
        const auto size = (float) box->getStyle().fontSize;
        const auto textX = (int) (1.1f * size + 5.0f);
        const juce::Rectangle<int> space (textX, 0, juce::jmax (0, box->getWidth() - textX - 2), box->getHeight());
        return placeText (box->getButtonText(), box->getStyle().font.withHeight (size), space, 10,
                          juce::Justification (box->getStyle().textJustify));
    }
    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
    {
        if (toggle->getButtonText().isEmpty())
            return {};
        // As the look-and-feels draw it: the tick box, then the text on up to two lines
        // (the skin-font toggles) or as the framework's toggle does.
        if (auto* twoLines = dynamic_cast<TwoLineToggleLookAndFeel*> (&toggle->getLookAndFeel()))
        {
            const int r = juce::roundToInt (juce::jmin (15.0f, (float) toggle->getHeight() * 0.75f) * 1.1f);
            const juce::Rectangle<int> space (r + 5, 0, juce::jmax (0, toggle->getWidth() - (r + 5) - 2), toggle->getHeight());
            return placeText (toggle->getButtonText(), twoLines->font, space, 2, juce::Justification::centredLeft);
        }
        const float fontSize = juce::jmin (15.0f, (float) toggle->getHeight() * 0.75f);
        const int textX = (int) (fontSize * 1.1f) + 5;
        const juce::Rectangle<int> space (textX, 0, juce::jmax (0, toggle->getWidth() - textX - 2), toggle->getHeight());
        return placeText (toggle->getButtonText(), juce::Font (fontSize), space, 1, juce::Justification::centredLeft,
                          toggleSqueeze);
    }
    if (auto* box = dynamic_cast<TVXMultiLineLabelComponent*> (&c))
    {
        if (box->getText().isEmpty())
            return {};
        const juce::Rectangle<int> space (box->getLeftIndent(), box->getTopIndent(),
                                          box->getWidth() - 2 * box->getLeftIndent(),
                                          box->getHeight() - box->getTopIndent());
        const auto lines = wrapped (box->getText(), box->getFont(), space.getWidth());
        auto place = placeText (lines.joinIntoString ("\n"), box->getFont(), space, lines.size(),
                                juce::Justification::topLeft);
        if ((float) lines.size() * box->getFont().getHeight() > (float) space.getHeight() + 1.0f)
        {
            place.fits = false;
            place.detail = "its " + juce::String (lines.size()) + " lines need "
                           + juce::String ((float) lines.size() * box->getFont().getHeight(), 0) + " pixels, it has "
                           + juce::String (space.getHeight());
        }
        return place;
    }
    return {};
}

bool isEntry (juce::Component& c)
{
    return dynamic_cast<TVXSpinControl*> (&c) != nullptr || dynamic_cast<juce::ComboBox*> (&c) != nullptr
           || dynamic_cast<TVXPaintedDropDown*> (&c) != nullptr;
}

juce::String widgetName (juce::Component& c)
{
    return c.getProperties()["skinName"].toString();
}

/** Pixels kept clear between a text and a widget beside it. */
constexpr int clearance = 3;

/** What is wrong with the layout of the visible widgets of one rendered section. */
juce::StringArray layoutProblems (const juce::String& section, Sheet& sheet, juce::StringArray& notes)
{
    juce::StringArray problems;
    std::vector<juce::Component*> shown;
    for (auto* w : sheet.widgets)
        if (w->isVisible() && ! w->getBounds().isEmpty())
            shown.push_back (w);

    for (auto* w : shown)
    {
        const auto place = textOf (*w);
        if (! place)
            continue;
        const auto where = section + ": " + widgetName (*w) + ": ";
        if (! place->fits)
            problems.add (where + "its text runs past its bounds (" + place->detail + ")");
        else if (place->squeeze < 1.0f)
            notes.add (where + "text shrunk to fit, to " + juce::String (juce::roundToInt (place->squeeze * 100.0f)) + "%");

        const auto text = place->area.translated (w->getX(), w->getY()).getIntersection (w->getBounds());
        for (auto* other : shown)
        {
            // A widget behind the whole of this one is its ground, not a neighbour.
            if (other == w || other->getBounds().contains (w->getBounds()) || w->getBounds().contains (other->getBounds()))
                continue;
            // A text that touches its neighbour reads as running into it: keep a few pixels clear.
            if (text.expanded (clearance, 0).intersects (other->getBounds()))
                problems.add (where + "its text " + text.toString() + " runs into " + widgetName (*other) + " "
                              + other->getBounds().toString());
        }
    }

    // Entries a row or two apart whose x differ a little were meant to stand in a column.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
        {
            auto* a = shown[i];
            auto* b = shown[j];
            if (! isEntry (*a) || ! isEntry (*b))
                continue;
            const int dx = std::abs (a->getX() - b->getX());
            const int dy = std::abs (a->getY() - b->getY());
            if (dx > 0 && dx <= 60 && dy > 0 && dy <= 100)
                problems.add (section + ": " + widgetName (*a) + " at x " + juce::String (a->getX()) + " and "
                              + widgetName (*b) + " at x " + juce::String (b->getX()) + " do not line up");
        }
    return problems;
}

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

    juce::XmlElement* section (const juce::String& name) const
    {
        return skin.getSkinXml()->getChildByName (name);
    }

    bool mainDialog()
    {
        auto* s = section ("DexlinDialog");
        if (s == nullptr)
            return true;

        // Three moments of the dialog: just started; connected and sending; the
        // receive tab of a foot controller with a firmware download ready.
        const std::set<juce::String> hiddenAtStart { "svgBotEyes", "labelProgress", "checkConnected", "labelConnected",
                                                     "checkInput", "checkOutput", "checkTransmit", "btnFirmwareAvailable",
                                                     "btnFirmwareReady", "labelBufDelay", "sliderBufDelay", "btnRecvHelp" };
        const std::set<juce::String> sending { "svgBotEyes", "labelProgress", "checkConnected", "labelConnected",
                                               "checkInput", "checkOutput", "checkTransmit", "btnFirmwareAvailable" };
        const std::set<juce::String> receiving { "checkInput", "checkOutput", "labelBufDelay", "sliderBufDelay",
                                                 "btnRecvHelp", "btnFirmwareReady" };

        const std::pair<const char*, const std::set<juce::String>*> moments[] = {
            { "DexlinDialog", nullptr }, { "DexlinDialog-sending", &sending }, { "DexlinDialog-receiving", &receiving }
        };

        for (auto& [file, shown] : moments)
        {
            Sheet sheet;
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
            w->setVisible (! hidden.count (name) || (shown != nullptr && shown->count (name)));
        }
    }

    bool dialog (const char* name, const char* title)
    {
        auto* s = section (name);
        if (s == nullptr)
            return true;
        Sheet sheet;
        sheet.setSize (s->getIntAttribute ("width"), s->getIntAttribute ("height"));
        buildSection (skin, name, *s, sheet);
        return save (name, withTitleBar (titleBar, checked (name, sheet), 26, title, false, true));
    }

    bool panels()
    {
        auto* base = section ("dxBackupPanel");
        for (auto* s : skin.getSkinXml()->getChildIterator())
        {
            const auto name = s->getTagName();
            if (! isBackupSection (name))
                continue;
            Sheet sheet;
            sheet.setSize (550, 465);
            sheet.background = juce::Colour (0xFFD2D2D2);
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
            const auto isProgress = [] (const juce::String& n) { return n.startsWith ("progress"); };
            Sheet info, progress;
            info.setSize (s->getIntAttribute ("infoWidth"), s->getIntAttribute ("infoHeight"));
            progress.setSize (s->getIntAttribute ("progressWidth"), s->getIntAttribute ("progressHeight"));
            buildSection (skin, "AutoUpdateSkin", *s, info, [&] (const juce::String& n) { return ! isProgress (n); });
            buildSection (skin, "AutoUpdateSkin", *s, progress, isProgress);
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
        juce::Image image (juce::Image::ARGB, width, itemHeight * items.size() + 4, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (hexColour (*s, "menuBackgroundColor"));
        g.setColour (hexColour (*s, "menuBorderColor"));
        g.drawRect (image.getBounds());
        g.setFont (skinFont (skin, attr (*s, "font"), (float) s->getDoubleAttribute ("fontSize")));
        for (int i = 0; i < items.size(); ++i)
        {
            const juce::Rectangle<int> r (2, 2 + i * itemHeight, width - 4, itemHeight);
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
            Item item { name, nullptr, {}, {} };
            if (name.endsWithIgnoreCase (".png"))
            {
                item.image = SkinManager::getImage (name.hashCode64());
                item.bounds = item.image.getBounds().toFloat();
            }
            else if (name.endsWithIgnoreCase (".svg"))
            {
                item.drawing.reset (skin.getDrawable (name, true));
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
            const float scale = juce::jmin (2.0f, 240.0f / juce::jmax (1.0f, item.bounds.getHeight()),
                                            260.0f / juce::jmax (1.0f, item.bounds.getWidth()));
            const int block = (int) std::ceil (item.bounds.getHeight() * scale) + 28;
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
        names.addTokens (element.getAttributeValue (i), ",;", {});
        for (auto name : names)
        {
            name = name.trim();
            if ((name.endsWithIgnoreCase (".png") || name.endsWithIgnoreCase (".svg")) && archive.getEntry (name) == nullptr)
                std::cerr << "skin_preview: warning: " << element.getStringAttribute ("name") << " " << element.getAttributeName (i)
                          << " names " << name << ", which the archive does not hold" << std::endl;
        }
    }
    for (auto* child : element.getChildIterator())
        warnOfMissingResources (*child, archive);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel_V2 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // --check-layout: the layout findings end the run with a failure, not only a warning.
    const bool checkLayout = argc > 1 && juce::String (argv[1]) == "--check-layout";
    if (checkLayout)
    {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3)
        return fail ("usage: skin_preview [--check-layout] <out folder> [skin document]");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (juce::CharPointer_UTF8 (argv[1]));
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                       (size_t) DexlinResources::resources_zipSize, false),
                           true);
    juce::MemoryBlock document;
    if (argc == 3)
    {
        if (! cwd.getChildFile (juce::CharPointer_UTF8 (argv[2])).loadFileAsData (document))
            return fail ("cannot read " + juce::String (juce::CharPointer_UTF8 (argv[2])));
    }
    else if (auto* entry = archive.getEntry ("__components.xml"))
        std::unique_ptr<juce::InputStream> (archive.createStreamForEntry (*entry))->readIntoMemoryBlock (document);

    if (auto* notes = archive.getEntry ("Dexlin-Release-Notes.txt"))
    {
        std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (*notes));
        releaseNotes = in->readEntireStreamAsString();
    }

    auto result = juce::Result::ok();
    {
        SkinManager skin;
        result = skin.loadFromMemory (document, 2.0);
        if (result.wasOk())
            result = skin.loadResources (archive);
        if (result.wasOk())
            warnOfMissingResources (*skin.getSkinXml(), archive);
        if (result.wasOk())
        {
            Previewer preview { skin, folder, readTitleBar (skin) };
            const bool ok = preview.pictureSheet (archive) && preview.mainDialog()
                            && preview.dialog ("SendFileSystem", "Transmit System File")
                            && preview.dialog ("SendFileBank", "Transmit Bank File")
                            && preview.dialog ("SendFileCab", "Transmit One Cab")
                            && preview.dialog ("InformationDlg", "Transmit File") && preview.panels()
                            && preview.updateDialogs() && preview.popupMenu();
            if (! ok)
                result = juce::Result::fail ("cannot write into " + folder.getFullPathName());
            preview.layoutNotes.removeDuplicates (false);
            for (auto& note : preview.layoutNotes)
                std::cout << "layout: " << note << std::endl;
            for (auto& problem : preview.layoutFindings)
                std::cerr << "skin_preview: " << (checkLayout ? "layout: " : "warning: layout: ") << problem << std::endl;
            if (result.wasOk() && checkLayout && ! preview.layoutFindings.isEmpty())
                result = juce::Result::fail (juce::String (preview.layoutFindings.size()) + " layout problem(s)");
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result.wasOk() ? 0 : fail (result.getErrorMessage());
}
