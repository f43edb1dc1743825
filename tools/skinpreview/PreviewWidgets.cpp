// Builds a section's Widget nodes into a sheet as the program's dialogs build them. Each
// node's kind follows from the keys it carries (image names make an image button,
// "labelFontSize" a painted button, "toggleRect" a toggle, "spinControlRect" a spin
// control, child nodes a drop-down, and so on); the texts the dialogs fill in at run time
// get samples, so the previews show what a user sees.
#include "PreviewSheet.h"

#include <widgets/LabelStyle.h>
#include <widgets/TVXCheckBox.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>
#include <widgets/TVXMultiLineLabelComponent.h>
#include <widgets/TVXPaintedButton.h>
#include <widgets/TVXPaintedDropDown.h>
#include <widgets/TVXProgressBar.h>
#include <widgets/TVXSpinControl.h>

#include <map>

namespace dexlin::skinpreview
{
// Filled by main from the archive before any section is built; the notes editor copies it when its
// widget is built, so a sheet built earlier would show empty text.
juce::String releaseNotes;

namespace
{
// Gives the sample text a dialog would fill in at run time, looking first for "section/name" and
// then for the bare name, so one entry can serve every section while a section can override it.
// For section "InfoDlg" and name "infoLabel" the qualified key matches; for section "SendFileBank"
// and name "labelInfo" only the bare "labelInfo" entry does.
juce::String sampleText (const juce::String& section, const juce::String& name)
{
    // Static, so the table is built once, on the first call.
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

    // The qualified key is tried first, so a section's own text wins over the shared one.
    for (auto key : { section + "/" + name, name })
        if (auto it = texts.find (key); it != texts.end())
            return it->second;
    // Empty means no sample: callers test isNotEmpty and keep the skin's own text.
    return {};
}

/** Builds one Widget node into `sheet`. Kinds are told apart by the keys they carry. */
void buildWidget (SkinManager& skin, const juce::String& section, const juce::XmlElement& n, Sheet& sheet)
{
    const auto name = attr (n, "name");
    const auto sample = sampleText (section, name);
    // Must be set before any sheet.add, which stamps this name on the widget as "skinName"; the
    // main dialog's visibility rules find widgets by that property.
    sheet.currentName = name;

    // Entries the dialog paints itself.
    if (has (n, "color1"))
    {
        // The checks below run in order and the first match wins, so a node carrying keys of
        // several kinds becomes the earliest kind.
        auto r = parseSkinRectangle (attr (n, "bounds"));
        // A zero width stretches the band across the sheet, so the sheet's size must be set before
        // buildSection; bounds "0,0,0,40" on an 850-wide sheet fill 0..850.
        if (r.getWidth() == 0)
            r.setWidth (sheet.getWidth());
        const auto c1 = juce::Colour (parseSkinColour (attr (n, "color1")));
        const auto c2 = juce::Colour (parseSkinColour (attr (n, "color2")));
        // Captures by value, so the band is drawn at paint time after the node is gone; underlays
        // paint in build order, before the child widgets.
        sheet.underlays.push_back ([=] (juce::Graphics& g) {
            g.setGradientFill (juce::ColourGradient::vertical (c1, (float) r.getY(), c2, (float) r.getBottom()));
            g.fillRect (r);
        });
        return;
    }
    if (has (n, "fillColor") || has (n, "strokeColor") || has (n, "dividerColor"))
    {
        // The style is read now and copied into the lambda that paints it.
        ShapeStyle shape;
        readShapeStyle (&n, shape);
        sheet.underlays.push_back ([=] (juce::Graphics& g) { drawShapeStyle (g, shape); });
        return;
    }
    if (has (n, "point"))
    {
        // Sheet::paint turns a point (x, y) into a one-pixel line from x to 550 − x, drawn only
        // while x < 275.
        sheet.dividers.push_back (parseSkinPoint (attr (n, "point")));
        return;
    }
    if (has (n, "image"))
    {
        // A drawable the skin cannot give adds nothing.
        if (auto* d = skin.getDrawable (attr (n, "image"), true))
        {
            // Missing position keys read as 0.
            d->setTopLeftPosition (n.getIntAttribute ("positionX"), n.getIntAttribute ("positionY"));
            sheet.add (d);
        }
        return;
    }
    // Names containing "progress" skip this branch, so a progress bar's "color" key reaches the
    // progress-bar branch further down.
    if (has (n, "color") && ! name.containsIgnoreCase ("progress"))
    {
        const auto colour = juce::Colour (parseSkinColour (attr (n, "color")));
        // A colour without bounds recolours the whole sheet; a later such node overrides an
        // earlier one.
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
        // Only a non-empty sample replaces the label the button was created with.
        if (sample.isNotEmpty())
            button->setLabelText (sample);
        sheet.add (button);
        return;
    }
    if (has (n, "labelFontSize") || has (n, "labelText") || has (n, "fillNormalColor1") || has (n, "borderNormalColor"))
    {
        TVXPaintedButton* button = nullptr;
        // Backup sections go through the skin's own factory; all other sections read the style and
        // build from it.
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
            // A node with its own "labelText" keeps it even when a sample exists.
            if (sample.isNotEmpty() && ! has (n, "labelText"))
                button->setLabelText (sample);
            if (name == "btnTabRecv")
                button->setToggleState (1);  // the send tab is the one chosen
            // Both tab buttons are put in toggle mode so their chosen state shows.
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
        // Missing keys fall back to a range of 1..1024, step 1, starting at 1.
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
        // A zero-width rectangle lets the toggle size itself to its text.
        if (r.getWidth() == 0)
            toggle->changeWidthToFitText();
        // The whole-unit choice and its group start ticked, the single-item choices not.
        const auto text = attr (n, "text");
        // Any text starting with one of these four prefixes starts unticked; every other text
        // starts ticked.
        toggle->setToggleState (! (text.startsWith ("Back up an ") || text.startsWith ("Back up current")
                                   || text.startsWith ("Back up sets") || text.startsWith ("Unlink")),
                                juce::dontSendNotification);
        sheet.add (toggle);
        return;
    }
    if (has (n, "rect"))
    {
        // JUCE combo item IDs must be non-zero, so the items take 2 and 3, and USER 1 shows
        // selected.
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
    // Any child Widget node makes this a drop-down, whatever other keys the node carries.
    if (n.getChildByName ("Widget") != nullptr)
    {
        DropDownStyle style;
        readDropDownStyle (&skin, &n, style);
        auto* dropDown = TVXPaintedDropDown::createFromStyle (style);
        if (name == "ddSlot")
        {
            dropDown->setFreeEntry();
            // The slot drop-down shows a free entry with value 1 instead of a fixed list.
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
    // Checked before the text-editor keys, so any node whose name contains "notes", in any case,
    // becomes the read-only release-notes view.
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
        // Other names take the sample, which may be empty.
        editor->setText (name == "editorDirectory" ? "/home/user/Documents/Dexlin" : sample, false);
        sheet.add (editor);
        return;
    }
    if (has (n, "textColor"))
    {
        // The sheet owns the look-and-feel; Sheet's destructor unhooks every widget's
        // look-and-feel before its members are destroyed, so the toggle never refers to a freed
        // one. A missing "fontSize" gives 14.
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
        // Only "checkUser" starts ticked.
        box->setToggleState (name == "checkUser", juce::dontSendNotification);
        sheet.add (box);
        return;
    }
    // Progress names that carry a font fall through to the label branch at the end.
    if (name.containsIgnoreCase ("progress") && ! has (n, "font"))
    {
        auto* bar = new TVXProgressBar();
        bar->setBounds (readSkinPosition (n));
        // "color" wins over "backgroundColor"; without a "foregroundColor" the bar uses a fixed
        // fill colour.
        const auto background = has (n, "color") ? attr (n, "color") : attr (n, "backgroundColor");
        bar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (parseSkinColour (background)));
        bar->setColour (juce::ProgressBar::foregroundColourId,
                        has (n, "foregroundColor") ? hexColour (n, "foregroundColor") : juce::Colour (0xFF29AA29));
        // Shows the bar 40 % filled.
        bar->progress = 0.4;
        if (section == "WFK202BackupSkin")
            bar->setText ("2048 bytes received");
        sheet.add (bar);
        return;
    }
    if (name.containsIgnoreCase ("slider"))
    {
        // 0..1000 ms in steps of 10, shown at 100 ms, as a fixed preview value.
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
    // Nodes placed by positionX and width but without "bounds" become multi-line labels; all
    // remaining nodes become plain labels below.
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
    // A sample replaces the style's text before the label is created from it.
    if (sample.isNotEmpty())
        style.text = sample;
    auto* label = TVXLabelComponent::createFromStyle (style);
    if (name == "labelDescription4")
        label->setFont (label->getFont().italicised());
    sheet.add (label);
}
} // namespace

// Only direct children tagged Widget are built, in document order; later widgets are added in
// front of earlier ones. An empty `accept` builds all of them; otherwise it is asked with each
// node's "name".
void buildSection (SkinManager& skin, const juce::String& sectionName, const juce::XmlElement& section, Sheet& sheet,
                   std::function<bool (const juce::String&)> accept)
{
    for (auto* n : section.getChildIterator())
        if (isSkinTag (*n, "Widget") && (! accept || accept (n->getStringAttribute ("name"))))
            buildWidget (skin, sectionName, *n, sheet);
}
} // namespace dexlin::skinpreview
