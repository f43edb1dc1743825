// Lint of the shipped skin inside the built-in resource archive: the sections and widget
// names the program looks up, the keys each kind of widget needs to look right, and every
// picture, drawing, typeface and colour the document names.
#include <gtest/gtest.h>
#include <DexlinResources.h>
#include <skin/SkinManager.h>
#include <skin/SkinValues.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

using namespace dexlin;

namespace
{
// Pictures that widgets look up by a fixed name, not through the document.
const char* const fixedPictureNames[] = { "plus.png", "plus-down.png", "minus.png", "minus-down.png",
                                          "missing_image_release.png" };

// What the program builds from a node, and so which keys the node must carry.
enum class Kind
{
    label,           // text label: font, size and colour of its text
    backgroundLabel, // label that only paints a background
    imageButton,     // picture button made by the skin factory
    labelledButton,  // picture button with a text label over the picture
    styledButton,    // drawing button read as a style record: must say it stretches
    paintedButton,   // vector button with a label
    alertButton,     // the painting of message-box buttons: a painted button's style, the text comes from the box
    iconButton,      // vector button with a drawing and a label
    checkBox,        // check box painted with a skin font
    fontToggle,      // toggle button drawn by a look-and-feel given the skin font
    toggle,          // plain toggle button of a backup dialog
    // Drop-down nodes must also hold exactly one child Widget each named field, fieldDisabled and
    // labelValue. The key check holds the first two to the shape keys and labelValue to the label
    // keys.
    dropDown,
    spin,
    multiLine,
    divider,
    combo,
    image,           // a drawing placed at a point
    textEditor,      // text editor made by the skin factory
    notes,           // read-only notes editor
    progressBar,     // bar with one background colour
    updateProgress,  // bar with a background and a foreground colour
    slider,
    fill,            // a colour painted behind everything
    gradient,
    shape,
    circle,
    dropTarget,
    titleIcon,
    titleButton,
};

// Pairs a widget name with the Kind the program builds from it. The kind is the index into
// requiredKeys and knownKeys, and it chooses the kind-specific checks, such as the stretched style
// of styled buttons.
struct Expected
{
    const char* name;
    Kind kind;
};

// One section the program reads. The path goes through BuiltInSkin::section, split at each '/', so
// "FirmwareUpdateSkin/InfoDlg" means the InfoDlg child of FirmwareUpdateSkin. The same string is
// the key into knownSectionKeys and starts every reported place.
struct SectionSpec
{
    const char* path;                            // "Parent/Child" for nested sections
    std::vector<const char*> attributes;         // section attributes that must be given
    std::vector<Expected> widgets;               // names the code looks up, with what it builds
};

// The names each reader asks its section for.
const std::vector<SectionSpec>& sections()
{
    // Each widget name listed here must occur exactly once among its section's direct Widget
    // children. Any Widget whose name is not listed fails the known-names test. The two RV
    // sections are left empty here and are filled in the copy below.
    static const std::vector<SectionSpec> specs {
        { "TitlebarSkin", { "height", "gradientTop", "gradientBtm" },
          { { "trelvoxIcon", Kind::titleIcon }, { "closeButton", Kind::titleButton },
            { "minimizeButton", Kind::titleButton } } },
        { "PopupMenuSkin",
          { "menuBackgroundColor", "menuBorderColor", "fontHeaderColor", "fontColor", "itemHighlightedColor",
            "fontHighlightedColor", "fontSize", "font" },
          {} },
        { "AlertWindowSkin",
          { "backgroundColor", "fontColor", "borderColor", "font", "fontSize", "msgFont", "msgFontSize" },
          { { "button", Kind::alertButton } } },
        { "DexlinDialog", {},
          { { "backgroundColor", Kind::fill },           { "backgroundGradient", Kind::gradient },
            { "backgroundField", Kind::shape },          { "btnLogo", Kind::styledButton },
            { "svgHelpBalloon", Kind::image },           { "btnManual", Kind::styledButton },
            { "btnVideo", Kind::styledButton },          { "btnForum", Kind::styledButton },
            { "btnSupport", Kind::styledButton },        { "svgBot", Kind::image },
            { "svgBotEyes", Kind::image },               { "svgBotEyeLids", Kind::image },
            { "svgTitle", Kind::image },                 { "dropTarget", Kind::dropTarget },
            { "btnTabSend", Kind::paintedButton },       { "btnTabRecv", Kind::paintedButton },
            { "circle1", Kind::circle },                 { "circle2", Kind::circle },
            { "circle3", Kind::circle },                 { "circle4", Kind::circle },
            { "labelStep1", Kind::label },               { "labelStep2", Kind::label },
            { "labelStep3", Kind::label },               { "labelStep4", Kind::label },
            { "labelDescription1", Kind::label },        { "labelDescription2", Kind::label },
            { "labelDescription3", Kind::label },        { "labelDescription4", Kind::label },
            { "checkHideLegacyDevices", Kind::fontToggle }, { "btnDevice", Kind::labelledButton },
            { "btnInput", Kind::labelledButton },        { "btnOutput", Kind::labelledButton },
            { "checkConnected", Kind::image },           { "checkInput", Kind::image },
            { "checkOutput", Kind::image },              { "labelConnected", Kind::label },
            { "labelBufDelay", Kind::label },            { "sliderBufDelay", Kind::slider },
            { "btnFirmwareAvailable", Kind::iconButton }, { "btnBrowse", Kind::paintedButton },
            { "editorDirectory", Kind::textEditor },     { "btnShowFile", Kind::paintedButton },
            { "btnFirmwareReady", Kind::iconButton },    { "btnBegin", Kind::paintedButton },
            { "progressBar", Kind::progressBar },        { "btnCancel", Kind::paintedButton },
            { "checkTransmit", Kind::image },            { "labelProgress", Kind::label },
            { "btnRecvHelp", Kind::iconButton },         { "labelCopyright", Kind::label },
            { "labelCheckUpdate", Kind::label } } },
        { "SendFileSystem", { "width", "height" },
          { { "labelFileName", Kind::label }, { "labelFileType", Kind::label }, { "labelInfo", Kind::label },
            { "labelBackground", Kind::backgroundLabel }, { "btnSend", Kind::imageButton },
            { "btnCancel", Kind::imageButton } } },
        { "SendFileBank", { "width", "height" },
          { { "labelFileName", Kind::label }, { "labelFileType", Kind::label }, { "labelInfo", Kind::label },
            { "labelBackground", Kind::backgroundLabel }, { "btnSend", Kind::imageButton },
            { "btnCancel", Kind::imageButton }, { "btnBank", Kind::labelledButton } } },
        { "SendFileCab", { "width", "height" },
          { { "labelFileName", Kind::label }, { "labelFileType", Kind::label },
            { "labelBackground", Kind::backgroundLabel }, { "btnSend", Kind::imageButton },
            { "btnCancel", Kind::imageButton }, { "labelDirections", Kind::label }, { "labelWarning", Kind::label },
            { "checkUser", Kind::checkBox }, { "checkScratchpad", Kind::checkBox }, { "ddBank", Kind::dropDown },
            { "ddSlot", Kind::dropDown }, { "ddScratchpad", Kind::dropDown } } },
        { "InformationDlg", { "width", "height" },
          { { "labelFileName", Kind::label }, { "labelInfo", Kind::label },
            { "labelBackground", Kind::backgroundLabel }, { "btnSend", Kind::imageButton },
            { "btnCancel", Kind::imageButton } } },
        { "AutoUpdateSkin", { "infoWidth", "infoHeight", "progressWidth", "progressHeight" },
          { { "progressDownloadLabel", Kind::label }, { "progressBar", Kind::updateProgress },
            { "progressCancelButton", Kind::imageButton }, { "infoLabel", Kind::label },
            { "infoNotes", Kind::notes }, { "infoButtonLabel", Kind::label },
            { "infoOkayButton", Kind::imageButton }, { "infoCancelButton", Kind::imageButton } } },
        { "FirmwareUpdateSkin/InfoDlg", { "width", "height" },
          { { "infoLabel", Kind::label }, { "additionalInfoLabel", Kind::notes },
            { "additionalInfoLinkLabel", Kind::label }, { "infoButtonLabel", Kind::label },
            { "infoNotes", Kind::notes }, { "releaseNotesToggle", Kind::toggle }, { "btnOkay", Kind::imageButton },
            { "btnCancel", Kind::imageButton } } },
        { "FirmwareUpdateSkin/DownloadProgressDlg", { "width", "height" },
          { { "progressDownloadLabel", Kind::label }, { "progressBar", Kind::updateProgress },
            { "progressCancelButton", Kind::imageButton } } },
        { "dxBackupPanel", {}, { { "btnOkay", Kind::imageButton }, { "btnCancel", Kind::imageButton } } },
        { "HalvexIIBackupSkin", {},
          { { "backupHalvexIIToggle", Kind::toggle },
            { "selectAllButton", Kind::paintedButton },
            { "deselectAllButton", Kind::paintedButton },
            { "invertSelectionButton", Kind::paintedButton },
            { "backupHalvexIIBankAToggle", Kind::toggle },
            { "backupHalvexIIBankBToggle", Kind::toggle },
            { "backupHalvexIIBankCToggle", Kind::toggle },
            { "backupHalvexIISystemToggle", Kind::toggle },
            { "backupHalvexIISystemDescription", Kind::multiLine },
            { "backupHalvexIIUserCabsToggle", Kind::toggle },
            { "divider1", Kind::divider },
            { "divider2", Kind::divider },
            { "divider3", Kind::divider },
            { "backupHalvexIIPresetToggle", Kind::toggle },
            { "backupHalvexIIPresetSpinControl", Kind::spin },
            { "backupHalvexIIDisplayOffsetWarning", Kind::multiLine },
            { "backupHalvexIIPresetEditBufferToggle", Kind::toggle },
            { "backupHalvexIIPresetEditBufferStripGlobalsToggle", Kind::toggle },
            { "backupHalvexIIUserCabToggle", Kind::toggle },
            { "backupHalvexIIUserCabSpinControl", Kind::spin } } },
        { "HalvexIIXLBackupSkin", {},
          { { "backupHalvexIIXLToggle", Kind::toggle },
            { "selectAllButton", Kind::paintedButton },
            { "deselectAllButton", Kind::paintedButton },
            { "invertSelectionButton", Kind::paintedButton },
            { "backupHalvexIIXLBankAToggle", Kind::toggle },
            { "backupHalvexIIXLBankBToggle", Kind::toggle },
            { "backupHalvexIIXLBankCToggle", Kind::toggle },
            { "backupHalvexIIXLBankDToggle", Kind::toggle },
            { "backupHalvexIIXLBankEToggle", Kind::toggle },
            { "backupHalvexIIXLBankFToggle", Kind::toggle },
            { "backupHalvexIIXLCabBankAToggle", Kind::toggle },
            { "backupHalvexIIXLCabBankBToggle", Kind::toggle },
            { "backupHalvexIIXLCabBankCToggle", Kind::toggle },
            { "backupHalvexIIXLCabBankDToggle", Kind::toggle },
            { "backupHalvexIIXLCabBankEToggle", Kind::toggle },
            { "backupHalvexIIXLCabBankFToggle", Kind::toggle },
            { "backupHalvexIIXLCabBankGToggle", Kind::toggle },
            { "backupHalvexIIXLCabBankHToggle", Kind::toggle },
            { "backupHalvexIIXLSystemToggle", Kind::toggle },
            { "backupHalvexIIXLSystemDescription", Kind::multiLine },
            { "divider1", Kind::divider },
            { "divider2", Kind::divider },
            { "divider3", Kind::divider },
            { "backupHalvexIIXLPresetToggle", Kind::toggle },
            { "backupHalvexIIXLPresetSpinControl", Kind::spin },
            { "backupHalvexIIXLDisplayOffsetWarning", Kind::multiLine },
            { "backupHalvexIIXLPresetEditBufferToggle", Kind::toggle },
            { "backupHalvexIIXLPresetEditBufferStripGlobalsToggle", Kind::toggle },
            { "backupHalvexIIXLUserCabToggle", Kind::toggle },
            { "backupHalvexIIXLUserCabSpinControl", Kind::spin } } },
        { "HalvexIIIBackupSkin", {},
          { { "BackUpAllToggle", Kind::toggle },     { "selectAllButton", Kind::paintedButton },
            { "deselectAllButton", Kind::paintedButton }, { "invertSelectionButton", Kind::paintedButton },
            { "PresetBankAToggle", Kind::toggle },   { "PresetBankBToggle", Kind::toggle },
            { "PresetBankCToggle", Kind::toggle },   { "PresetBankDToggle", Kind::toggle },
            { "PresetBankEToggle", Kind::toggle },   { "PresetBankFToggle", Kind::toggle },
            { "PresetBankGToggle", Kind::toggle },   { "PresetBankHToggle", Kind::toggle },
            { "CabBank1Toggle", Kind::toggle },      { "CabBank2Toggle", Kind::toggle },
            { "CabBankPNToggle", Kind::toggle },     { "SystemToggle", Kind::toggle },
            { "SystemDescription", Kind::multiLine }, { "divider1", Kind::divider },
            { "divider2", Kind::divider },           { "divider3", Kind::divider },
            { "PresetToggle", Kind::toggle },        { "PresetSpinControl", Kind::spin },
            { "PresetCurrentToggle", Kind::toggle }, { "UserCabToggle", Kind::toggle },
            { "UserCabBankCombo", Kind::combo },     { "UserCabSlotSpin", Kind::spin } } },
        { "RV2BackupSkin", {}, {} },  // same names as RV7, filled below
        { "RV7BackupSkin", {}, {} },
        { "PL6BackupSkin", {},
          { { "backupPL6Toggle", Kind::toggle },        { "backupPresetBanksToggle", Kind::toggle },
            { "backupSystemToggle", Kind::toggle },     { "divider1", Kind::divider },
            { "backupPresetBankToggle", Kind::toggle }, { "backupPresetBankSpinControl", Kind::spin },
            { "divider2", Kind::divider },              { "backupPresetToggle", Kind::toggle },
            { "backupPresetSpinControl", Kind::spin },  { "divider3", Kind::divider },
            { "backupCurrentPresetToggle", Kind::toggle } } },
        { "KT4BackupSkin", {},
          { { "backupKT4Toggle", Kind::toggle },
            { "selectAllButtonKT4", Kind::paintedButton },
            { "deselectAllButtonKT4", Kind::paintedButton },
            { "invertSelectionButtonKT4", Kind::paintedButton },
            { "backupPresetBanksToggle", Kind::toggle },
            { "backupUserCabBanksToggle", Kind::toggle },
            { "backupSystemToggle", Kind::toggle },
            { "backupTimeWarning", Kind::multiLine },
            { "divider1", Kind::divider },
            { "backupSetsOfPresetBanksToggle", Kind::toggle },
            { "selectAllButton2KT4", Kind::paintedButton },
            { "deselectAllButton2KT4", Kind::paintedButton },
            { "invertSelectionButton2KT4", Kind::paintedButton },
            { "backupPresetBanks1Toggle", Kind::toggle },
            { "backupPresetBanks2Toggle", Kind::toggle },
            { "backupPresetBanks3Toggle", Kind::toggle },
            { "backupPresetBanks4Toggle", Kind::toggle },
            { "divider2", Kind::divider },
            { "backupPresetBankToggle", Kind::toggle },
            { "backupPresetBankSpinControl", Kind::spin },
            { "backupUserCabBankToggle", Kind::toggle },
            { "backupUserCabBankSpinControl", Kind::spin },
            { "divider3", Kind::divider },
            { "backupPresetToggle", Kind::toggle },
            { "backupPresetSpinControl", Kind::spin },
            { "backupUserCabToggle", Kind::toggle },
            { "backupUserCabSpinControl", Kind::spin },
            { "divider4", Kind::divider },
            { "backupCurrentPresetToggle", Kind::toggle } } },
        { "WFK202BackupSkin", {},
          { { "labelInfo", Kind::label }, { "btnReady", Kind::imageButton }, { "progressBar", Kind::progressBar } } },
        { "dxFirmwarePanel", {},
          { { "labelTitle", Kind::label },
            { "labelVersion", Kind::label },
            { "labelImportant", Kind::label },
            { "labelDescription1", Kind::label },
            { "labelDescription2", Kind::label },
            { "editorReleaseNotes", Kind::notes },
            { "btnSkip", Kind::paintedButton },
            { "btnDownload", Kind::paintedButton },
            { "checkSkip", Kind::fontToggle } } },
    };

    // Built once, on the first call: a copy of specs in which every section whose path begins with
    // "RV" (RV2BackupSkin and RV7BackupSkin) receives the shared rv list, so both are checked for
    // the same twenty names. Callers only ever see this filled copy.
    static const auto filled = [] {
        auto all = specs;
        const std::vector<Expected> rv {
            { "divider1", Kind::divider },           { "divider2", Kind::divider },
            { "divider3", Kind::divider },           { "selectAllButton", Kind::paintedButton },
            { "deselectAllButton", Kind::paintedButton }, { "invertSelectionButton", Kind::paintedButton },
            { "BackUpAllToggle", Kind::toggle },     { "PresetBankAToggle", Kind::toggle },
            { "PresetBankBToggle", Kind::toggle },   { "PresetBankCToggle", Kind::toggle },
            { "PresetBankDToggle", Kind::toggle },   { "CabBank1Toggle", Kind::toggle },
            { "SystemToggle", Kind::toggle },        { "SystemDescription", Kind::multiLine },
            { "PresetToggle", Kind::toggle },        { "PresetSpinControl", Kind::spin },
            { "PresetCurrentToggle", Kind::toggle }, { "UserCabToggle", Kind::toggle },
            { "UserCabBankCombo", Kind::combo },     { "UserCabSlotSpin", Kind::spin },
        };
        for (auto& s : all)
            if (juce::String (s.path).startsWith ("RV"))
                s.widgets = rv;
        return all;
    }();

    return filled;
}

// Sections and widgets whose absence the program relies on.
const char* const absentSections[] = { "MenuBarSkin" };
// Each pair is a section path and a widget name. The presence test reaches these only after
// asserting that every section in sections() exists, and both paths are among those.
const std::pair<const char*, const char*> absentWidgets[] = { { "AutoUpdateSkin", "infoNoCheckOnStartupToggle" },
                                                              { "KT4BackupSkin", "backupCurrentUserCabToggle" } };

// Keys every node of a kind must give (a non-empty text).
const std::map<Kind, std::vector<const char*>>& requiredKeys()
{
    // Checked with hasSkinValue in the presence test, with one failure per lacking key. Every Kind
    // has an entry, so at() finds each kind. notes has an empty list, so a notes widget is only
    // checked for being there once. A drop-down's labelValue part is also held to the label entry.
    static const std::map<Kind, std::vector<const char*>> keys {
        { Kind::label, { "font", "fontSize", "fontColor" } },
        { Kind::backgroundLabel, { "normalBgColor" } },
        { Kind::imageButton, { "upImage" } },
        { Kind::labelledButton, { "upImage", "labelTextRect", "labelFont", "labelFontSize", "labelFontColor" } },
        { Kind::styledButton, { "imageNormal", "style" } },
        { Kind::paintedButton, { "labelText", "labelFont", "labelFontSize", "labelNormalColor", "fillNormalColor1" } },
        { Kind::alertButton, { "labelFont", "labelFontSize", "labelNormalColor", "fillNormalColor1" } },
        { Kind::iconButton, { "imageNormal", "imageBounds", "labelFont", "labelFontSize", "labelNormalColor",
                              "fillNormalColor1", "labelBounds" } },
        { Kind::checkBox, { "text", "font", "fontSize", "fontColor", "buttonColor" } },
        { Kind::fontToggle, { "text", "font", "fontSize", "textColor", "buttonColor", "bounds" } },
        { Kind::toggle, { "text", "toggleRect", "buttonColor", "focusedOutlineColor" } },
        { Kind::dropDown, { "bounds" } },
        { Kind::spin, { "width", "interval", "spinControlRect" } },
        { Kind::multiLine, { "positionX", "positionY", "width", "height", "text", "fontColor", "backgroundColor" } },
        { Kind::divider, { "point" } },
        { Kind::combo, { "rect" } },
        { Kind::image, { "image", "positionX", "positionY" } },
        { Kind::textEditor, { "bounds", "font", "fontSize", "colorBackground", "colorText" } },
        { Kind::notes, {} },
        { Kind::progressBar, { "bounds", "color" } },
        { Kind::updateProgress, { "bounds", "foregroundColor", "backgroundColor" } },
        { Kind::slider, { "bounds" } },
        { Kind::fill, { "color" } },
        { Kind::gradient, { "bounds", "color1", "color2" } },
        { Kind::shape, { "bounds", "fillColor", "radius", "stroke", "strokeColor" } },
        { Kind::circle, { "bounds", "color" } },
        { Kind::dropTarget, { "bounds", "color" } },
        { Kind::titleIcon, { "font", "fontSize", "fontColorActive", "fontColorInactive" } },
        { Kind::titleButton, { "upImage", "overImage", "downImage", "positionX", "positionY" } },
    };
    return keys;
}

// Colour names are only written where the reader of that value knows them.
const std::set<juce::String> namedColourPlaces { "DexlinDialog/backgroundField/strokeColor",
                                                 "dxFirmwarePanel/btnSkip/labelOverColor",
                                                 "dxFirmwarePanel/btnDownload/labelOverColor" };

// Colours that are transparent on purpose: the focus ring of check boxes is left out.
bool mayBeTransparent (const juce::String& key)
{
    // Only this one key is exempt from the alpha check. It is still held to the eight-hex-digit
    // spelling, since that rule runs for every colour key.
    return key == "focusedOutlineColor";
}

// Matches any key containing "color" in any case, so "colorBackground", "fontColor" and
// "fillNormalColor1" all count, while "fillNormalGradient" does not. The title bar's two gradient
// keys are added by name because they lack the word.
bool isColourKey (const juce::String& key)
{
    return key.containsIgnoreCase ("color") || key == "gradientTop" || key == "gradientBtm";
}

// Keys read as whole numbers or lists of whole numbers, and how many each holds.
int numberCount (const juce::String& key)
{
    // A key absent from this table yields 0 and is not checked as a number at all. Rectangles take
    // four values, point takes two and the rest take one. fontSize and labelFontSize are listed
    // too, so a fractional size such as 12.5 fails here even though the looks test reads sizes as
    // doubles.
    static const std::map<juce::String, int> counts {
        { "bounds", 4 },      { "toggleRect", 4 },   { "spinControlRect", 4 }, { "rect", 4 },
        { "labelTextRect", 4 }, { "labelBounds", 4 }, { "imageBounds", 4 },    { "point", 2 },
        { "positionX", 1 },   { "positionY", 1 },    { "centerPositionX", 1 }, { "width", 1 },
        { "height", 1 },      { "infoWidth", 1 },    { "infoHeight", 1 },      { "progressWidth", 1 },
        { "progressHeight", 1 }, { "fontSize", 1 },  { "labelFontSize", 1 },   { "minVal", 1 },
        { "maxVal", 1 },      { "interval", 1 },     { "initialValue", 1 },    { "maxChars", 1 },
        { "radius", 1 },      { "stroke", 1 },       { "borderThickness", 1 }, { "buttonCornerSize", 1 },
        { "labelLineCount", 1 },
    };
    const auto it = counts.find (key);
    return it == counts.end() ? 0 : it->second;
}

// Splits on commas only, without trimming, and needs exactly count pieces, each an optional
// leading minus followed by at least one digit. For count 4, "0,-2,30,40" passes; "0, 2,30,40"
// fails on the space, "1.5,2,3,4" on the dot, "1,,2,3" on the empty piece, and "5,6" has too few
// pieces. An empty text gives no pieces and fails.
bool isWholeNumberList (const juce::String& text, int count)
{
    juce::StringArray parts;
    parts.addTokens (text, ",", "");

    if (parts.size() != count)
        return false;

    for (auto part : parts)
    {
        // Only one leading minus is stripped: "--3" leaves "-3", which then fails the digit check,
        // and a lone "-" leaves an empty piece.
        if (part.startsWithChar ('-'))
            part = part.substring (1);
        if (part.isEmpty() || ! part.containsOnly ("0123456789"))
            return false;
    }

    return true;
}

// Every key a reader of that kind of node takes, or that the document is known to carry
// for a reader that ignores it. Anything else is a misspelt key, which a reader would
// silently pass over.
const std::map<Kind, std::set<juce::String>>& knownKeys()
{
    // Shared pieces that with merges into each kind's set. position carries name and the placement
    // keys every placed widget may have, and each other set holds the keys of one family of
    // readers.
    static const std::set<juce::String> position { "name", "bounds", "positionX", "positionY", "width", "height" };
    static const std::set<juce::String> labelKeys {
        "text", "tooltip", "font", "fontSize", "fontColor", "textJustify", "minHorzScale", "groupLinesColor",
        "groupLinesWidth", "groupLinesStyle", "maxLineCount", "borderSize", "normalTextColor", "selectedTextColor",
        "mouseOverTextColor", "normalBgColor", "selectedBgColor", "mouseOverBgColor", "useAlpha", "alpha",
        "useCharMask", "charMaskIndex", "charMaskAlpha", "emptyText", "emptyTextAlpha", "backgroundSvg",
        "backgroundSvgPlacement", "backgroundImage", "backgroundImagePlacement", "useDropshadow",
        "dropshadowRadius", "dropshadowColor", "dropshadowOffset" };
    static const std::set<juce::String> factoryButtonKeys {
        "upImage", "overImage", "downImage", "disabledImage", "upImageOn", "overImageOn", "downImageOn",
        "disabledImageOn", "toolTip", "style", "labelTextRect", "labelTextJustify", "labelFont", "labelFontSize",
        "labelFontColor", "labelFontColorOver", "labelFontColorDown", "centerPositionX" };
    static const std::set<juce::String> styledButtonKeys {
        "imageNormal", "imageOver", "imageDown", "imageNormalOn", "imageOverOn", "imageDownOn", "style", "toolTip",
        "useOpacity", "opacityNormal", "opacityDown", "opacityOver" };
    static const std::set<juce::String> paintedButtonKeys {
        "toggleMode", "toolTip", "radius", "buttonCornerSize", "borderThickness", "borderNormalColor",
        "borderOverColor", "borderDownColor", "fillNormalGradient", "fillDownGradient", "fillOverGradient",
        "fillNormalColor1", "fillOverColor1", "fillDownColor1", "fillNormalColor2", "fillOverColor2",
        "fillDownColor2", "labelNormalColor", "labelOverColor", "labelDownColor", "labelText", "labelFont",
        "labelFontSecondary", "labelJustify", "labelFontSize", "labelBounds", "labelLineCount", "imageNormal",
        "imageOver", "imageDown", "imageBounds", "useOpacity", "opacityNormal", "opacityDown", "opacityOver",
        "useAlpha", "alphaEnabled", "alphaDisabled", "useFocusRect", "mouseOverChangesLabelOnly" };
    static const std::set<juce::String> shapeKeys { "radius", "fillColor", "stroke", "strokeColor", "dividerColor",
                                                    "dividerRadius", "boundsDivider1", "boundsDivider2" };
    static const std::set<juce::String> editorKeys {
        "colorBackground", "colorText", "colorHighlight", "colorHighlightText", "colorBoxOutline",
        "colorFocusOutline", "colorBoxShadow", "toolTip", "emptyText", "emptyTextColor", "font", "fontSize",
        "multiline", "caretVisible", "readOnly", "selectAllWhenFocused" };

    // Takes the base set by value, adds every key of each extra set and returns the union. It runs
    // only while the static map below is built, which happens once.
    const auto with = [] (std::set<juce::String> keys, std::initializer_list<std::set<juce::String>> more) {
        for (const auto& extra : more)
            keys.insert (extra.begin(), extra.end());
        return keys;
    };

    // Every Kind has an entry, so at() in the key test finds each kind. Some kinds take no
    // position set: alertButton only adds name to the painted-button keys, and toggle, spin,
    // divider, combo and the simple fills list their few keys outright.
    static const std::map<Kind, std::set<juce::String>> keys {
        { Kind::label, with (position, { labelKeys }) },
        { Kind::backgroundLabel, with (position, { labelKeys }) },
        { Kind::imageButton, with (position, { factoryButtonKeys }) },
        { Kind::labelledButton, with (position, { factoryButtonKeys }) },
        { Kind::styledButton, with (position, { styledButtonKeys }) },
        { Kind::paintedButton, with (position, { paintedButtonKeys }) },
        { Kind::alertButton, with ({ "name" }, { paintedButtonKeys }) },
        { Kind::iconButton, with (position, { paintedButtonKeys }) },
        { Kind::checkBox, with (position, { { "text", "font", "fontSize", "disabledOpacity", "fontColor",
                                              "focusedOutlineColor", "buttonColor", "tickColor" } }) },
        { Kind::fontToggle, with (position, { { "text", "font", "fontSize", "textColor", "buttonColor",
                                                "focusedOutlineColor" } }) },
        { Kind::toggle, { "name", "text", "focusedOutlineColor", "buttonColor", "toggleRect" } },
        { Kind::dropDown, { "name", "bounds", "toolTip" } },
        { Kind::spin, { "name", "width", "interval", "spinControlRect", "minVal", "maxVal", "initialValue",
                        "maxChars" } },
        { Kind::multiLine, with (position, { { "text", "fontColor", "backgroundColor", "font", "fontSize" } }) },
        { Kind::divider, { "name", "point" } },
        { Kind::combo, { "name", "rect" } },
        { Kind::image, { "name", "image", "positionX", "positionY" } },
        { Kind::textEditor, with (position, { editorKeys }) },
        { Kind::notes, with (position, { { "font", "fontSize", "colorText" } }) },
        { Kind::progressBar, { "name", "bounds", "color" } },
        { Kind::updateProgress, { "name", "bounds", "foregroundColor", "backgroundColor" } },
        { Kind::slider, { "name", "bounds" } },
        { Kind::fill, { "name", "color" } },
        { Kind::gradient, { "name", "bounds", "color1", "color2" } },
        { Kind::shape, with ({ "name", "bounds" }, { shapeKeys }) },
        { Kind::circle, { "name", "bounds", "color" } },
        { Kind::dropTarget, { "name", "bounds", "color" } },
        { Kind::titleIcon, { "name", "icon", "positionX", "positionY", "font", "fontSize", "fontColorActive",
                             "fontColorInactive" } },
        { Kind::titleButton, { "name", "upImage", "overImage", "downImage", "upImageOn", "overImageOn",
                               "downImageOn", "toolTip", "positionX", "positionY" } },
    };
    return keys;
}

// Section attributes the readers take (the popup menu's two border keys are carried unread).
const std::map<juce::String, std::set<juce::String>> knownSectionKeys {
    { "TitlebarSkin", { "height", "gradientTop", "gradientBtm" } },
    { "PopupMenuSkin", { "menuBackgroundColor", "menuBorderColor", "fontHeaderColor", "fontColor",
                         "itemHighlightedColor", "fontHighlightedColor", "fontSize", "font", "itemBorderColor",
                         "itemHighlightedBorderColor" } },
    { "AutoUpdateSkin", { "infoWidth", "infoHeight", "progressWidth", "progressHeight" } },
    { "AlertWindowSkin", { "backgroundColor", "fontColor", "borderColor", "font", "fontSize", "msgFont", "msgFontSize" } },
};

// The attributes read as typeface names. Each value found under one of these keys, on any element
// of the document, must resolve through findTypeface.
const char* const fontKeys[] = { "font", "labelFont", "labelFontSecondary", "msgFont" };

// Holds the archive, the skin loaded from it and the archive's entry names. The archive lives as
// long as the skin, so resources loaded from it stay backed by it.
struct BuiltInSkin
{
    std::unique_ptr<juce::ZipFile> archive;
    SkinManager skin;
    juce::StringArray entryNames;

    BuiltInSkin()
    {
        // The memory stream reads the linked-in bytes without an internal copy (false), and the
        // zip file takes ownership of the stream (true).
        archive = std::make_unique<juce::ZipFile> (
            new juce::MemoryInputStream (DexlinResources::resources_zip, (size_t) DexlinResources::resources_zipSize,
                                         false),
            true);

        // Entry names are kept in archive order. The picture test matches referenced names against
        // them exactly, with case counting.
        for (int i = 0; i < archive->getNumEntries(); ++i)
            entryNames.add (archive->getEntry (i)->filename);

        juce::MemoryBlock document;
        // Without that entry the block stays empty and is passed to loadFromMemory as it is.
        // Resources are loaded only after the document loaded, so loadResult keeps the first
        // failure.
        if (const auto* entry = archive->getEntry ("__components.xml"))
            std::unique_ptr<juce::InputStream> (archive->createStreamForEntry (*entry))->readIntoMemoryBlock (document);

        loadResult = skin.loadFromMemory (document, 2.0);
        if (loadResult.wasOk())
            loadResult = skin.loadResources (*archive);
    }

    // Every test that walks the document asserts that this is non-null before using it.
    juce::XmlElement* root() const { return skin.getSkinXml(); }

    // Follows the path one '/'-separated part at a time, taking the first child with that tag.
    // Once a part is missing, or the root is null, the rest yields null. For example,
    // "FirmwareUpdateSkin/InfoDlg" goes root, then FirmwareUpdateSkin, then InfoDlg.
    juce::XmlElement* section (const juce::String& path) const
    {
        auto* node = root();
        for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
            node = node != nullptr ? node->getChildByName (part) : nullptr;
        return node;
    }

    // Starts as ok. The constructor body overwrites it with the document result and then, only if
    // that worked, with the resource result.
    juce::Result loadResult { juce::Result::ok() };
};

// Loaded once and released when the tests have run, while the framework is still up.
BuiltInSkin& builtIn()
{
    // Created on first use by whichever test runs first, so the archive is opened and the skin
    // parsed once for the whole run.
    static std::unique_ptr<BuiltInSkin> instance;

    if (instance == nullptr)
    {
        // AddGlobalTestEnvironment takes ownership of the new Release object, and its TearDown
        // clears the static pointer, which destroys the skin and the archive.
        struct Release : ::testing::Environment
        {
            void TearDown() override { instance.reset(); }
        };

        instance = std::make_unique<BuiltInSkin>();
        ::testing::AddGlobalTestEnvironment (new Release());
    }

    return *instance;
}

// Looks only at direct children and returns every match rather than the first. Callers can then
// tell absence (empty) from a duplicate (two or more) and from the single node they want.
std::vector<juce::XmlElement*> widgetsNamed (const juce::XmlElement& section, const juce::String& name)
{
    std::vector<juce::XmlElement*> found;
    for (auto* child : section.getChildIterator())
        if (isSkinTag (*child, "Widget") && child->getStringAttribute ("name") == name)
            found.push_back (child);
    return found;
}

// Every element below the root with its path: "Section/widget" or "Section/Sub/widget/child".
void walk (const juce::XmlElement& node, const juce::String& path,
           const std::function<void (const juce::XmlElement&, const juce::String&)>& visit)
{
    // Visits each node before its children, depth first. A Widget child adds its name attribute to
    // the path and any other child adds its tag, giving "DexlinDialog/btnLogo" for a button and
    // "FirmwareUpdateSkin/InfoDlg/btnOkay" for a widget in a nested section.
    visit (node, path);
    for (auto* child : node.getChildIterator())
    {
        const auto step = isSkinTag (*child, "Widget") ? child->getStringAttribute ("name") : child->getTagName();
        walk (*child, path.isEmpty() ? step : path + "/" + step, visit);
    }
}

void forEachElement (const std::function<void (const juce::XmlElement&, const juce::String&)>& visit)
{
    // The root itself is never visited: each top-level section starts a walk with its tag as the
    // path. Callers assert that root() is non-null first.
    for (auto* section : builtIn().root()->getChildIterator())
        walk (*section, section->getTagName(), visit);
}

// Picture and drawing names of an attribute value: lists may hold several.
juce::StringArray artworkNames (const juce::String& value)
{
    // Splits on commas and semicolons, trims each piece and keeps those ending in .png or .svg in
    // any case. "a.png, b.svg;c.txt" gives "a.png" and "b.svg". A value with no picture name gives
    // an empty array.
    juce::StringArray names;
    for (auto token : juce::StringArray::fromTokens (value, ",;", ""))
    {
        token = token.trim();
        if (token.endsWithIgnoreCase (".png") || token.endsWithIgnoreCase (".svg"))
            names.add (token);
    }
    return names;
}


// Counts as missing when the lookup returns no image at all, or when it returns the same pixel
// data as the missing-image picture, which is what getImage hands back for an unknown name. The
// missing-image picture itself is exempt, since it shares its own pixel data.
bool isMissingPicture (const juce::String& name)
{
    const auto missing = SkinManager::getImage (juce::String ("missing_image_release.png").hashCode64());
    const auto image = SkinManager::getImage (name.hashCode64());
    return ! image.isValid() || (name != "missing_image_release.png" && image.getPixelData() == missing.getPixelData());
}

juce::Image pictureOf (const juce::String& name)
{
    // Gives an invalid Image for any missing picture, so a caller's isValid() check fails instead
    // of measuring the fallback picture.
    return isMissingPicture (name) ? juce::Image() : SkinManager::getImage (name.hashCode64());
}
} // namespace

// loadResult covers both loading steps, so a failure here comes from either the document or the
// resources, and its message is printed.
TEST (SkinLint, BuiltInDocumentAndArchiveLoad)
{
    ASSERT_TRUE (builtIn().loadResult.wasOk()) << builtIn().loadResult.getErrorMessage();
    EXPECT_TRUE (builtIn().skin.isLoaded());
    EXPECT_EQ (builtIn().root()->getTagName(), "SKIN");
    EXPECT_EQ (builtIn().root()->getStringAttribute ("skinEngineVersion"), "2.0");
}

TEST (SkinLint, SectionsAndLookedUpWidgetsArePresentOnceAndTheAbsentOnesAbsent)
{
    ASSERT_NE (builtIn().root(), nullptr);

    for (const auto& spec : sections())
    {
        // SCOPED_TRACE adds the section path to every failure reported within this iteration.
        SCOPED_TRACE (spec.path);
        const auto* section = builtIn().section (spec.path);
        // The ASSERT stops the whole test at the first missing section, so sections after it are
        // not checked in that run.
        ASSERT_NE (section, nullptr);

        for (const auto* attribute : spec.attributes)
            EXPECT_TRUE (hasSkinValue (*section, attribute)) << attribute;

        for (const auto& expected : spec.widgets)
        {
            const auto nodes = widgetsNamed (*section, expected.name);
            EXPECT_EQ (nodes.size(), 1u) << expected.name;
            // Keys are checked only when there is a single match. A missing or doubled widget has
            // already been reported by the count expectation above.
            if (nodes.size() != 1)
                continue;

            for (const auto* key : requiredKeys().at (expected.kind))
                EXPECT_TRUE (hasSkinValue (*nodes.front(), key)) << expected.name << " lacks " << key;
        }
    }

    // getChildByName looks at every direct child of the root, so a MenuBarSkin section in any
    // position fails.
    for (const auto* name : absentSections)
        EXPECT_EQ (builtIn().root()->getChildByName (name), nullptr) << name;

    for (const auto& [section, name] : absentWidgets)
        EXPECT_TRUE (widgetsNamed (*builtIn().section (section), name).empty()) << section << "/" << name;
}

// A later Widget of the same name replaces the earlier one in every reader: no section
// may hold two.
TEST (SkinLint, NoSectionNamesAWidgetTwice)
{
    ASSERT_NE (builtIn().root(), nullptr);

    // The visitor runs for every element, not only sections, so Widgets nested inside a widget (a
    // drop-down's parts) must be unique among their siblings too. The seen set is new for each
    // node, so the same name in two different sections is allowed.
    forEachElement ([] (const juce::XmlElement& node, const juce::String& path) {
        std::set<juce::String> seen;
        for (auto* child : node.getChildIterator())
        {
            if (! isSkinTag (*child, "Widget"))
                continue;
            const auto name = child->getStringAttribute ("name");
            EXPECT_TRUE (name.isNotEmpty()) << path << " has a Widget without a name";
            EXPECT_TRUE (seen.insert (name).second) << path << "/" << name << " appears twice";
        }
    });
}

TEST (SkinLint, KindSpecificLooks)
{
    ASSERT_NE (builtIn().root(), nullptr);

    for (const auto& spec : sections())
    {
        const auto* section = builtIn().section (spec.path);
        if (section == nullptr)
            continue;

        for (const auto& expected : spec.widgets)
        {
            const auto nodes = widgetsNamed (*section, expected.name);
            if (nodes.size() != 1)
                continue;
            const auto& n = *nodes.front();
            const auto where = juce::String (spec.path) + "/" + expected.name;

            // Read as a style record, a drawing button keeps its pictures unscaled unless told.
            if (expected.kind == Kind::styledButton)
            {
                // equalsIgnoreCase accepts any casing of ImageStretched. Any other style, or none
                // at all, fails.
                EXPECT_TRUE (n.getStringAttribute ("style").equalsIgnoreCase ("ImageStretched")) << where;
            }

            // A font of size 0 draws nothing.
            for (const auto* key : { "fontSize", "labelFontSize" })
                if (hasSkinValue (n, key))
                {
                    // Checked only where hasSkinValue finds the key. getDoubleAttribute reads the
                    // value, so "0" and "-3" fail here while "0.5" would pass.
                    EXPECT_GT (n.getDoubleAttribute (key), 0.0) << where << " " << key;
                }

            if (expected.kind == Kind::dropDown)
            {
                // Each part must be a single direct child Widget of the drop-down node itself,
                // found by the same name lookup used for a section's widgets.
                for (const auto* part : { "field", "fieldDisabled", "labelValue" })
                    EXPECT_EQ (widgetsNamed (n, part).size(), 1u) << where << " " << part;

                const auto value = widgetsNamed (n, "labelValue");
                if (value.size() == 1)
                {
                    // labelValue is held to the label's required keys: a drop-down's shown value
                    // needs its own font, size and colour.
                    for (const auto* key : requiredKeys().at (Kind::label))
                        EXPECT_TRUE (hasSkinValue (*value.front(), key)) << where << "/labelValue lacks " << key;
                }
            }
        }
    }

    // The send dialogs' Cancel lies over the right part of Send: it has to come later in
    // the document so that it is the one on top.
    for (const auto* path : { "SendFileSystem", "SendFileBank", "SendFileCab", "InformationDlg" })
    {
        const auto* section = builtIn().section (path);
        ASSERT_NE (section, nullptr);
        // The indices count every direct child, Widget or not. A name met twice keeps its last
        // index, and a name never met stays -1.
        int sendIndex = -1, cancelIndex = -1, index = 0;
        for (auto* child : section->getChildIterator())
        {
            const auto name = child->getStringAttribute ("name");
            sendIndex = name == "btnSend" ? index : sendIndex;
            cancelIndex = name == "btnCancel" ? index : cancelIndex;
            ++index;
        }
        EXPECT_LT (sendIndex, cancelIndex) << path;
    }
}

// A misspelt key or widget name is passed over in silence by the readers: every key and
// every widget must be one that something reads.
TEST (SkinLint, EveryKeyAndWidgetIsOneTheReadersKnow)
{
    ASSERT_NE (builtIn().root(), nullptr);

    // Each attribute name of the node must be in the known set, and values are not looked at here.
    // Every unknown key is its own failure.
    const auto checkKeys = [] (const juce::XmlElement& node, const std::set<juce::String>& known,
                               const juce::String& where) {
        for (int i = 0; i < node.getNumAttributes(); ++i)
            EXPECT_TRUE (known.count (node.getAttributeName (i)) > 0)
                << where << ": unknown key " << node.getAttributeName (i);
    };

    // A top-level tag passes when it equals a spec path or is the first part of a nested one, so
    // "FirmwareUpdateSkin" is accepted through "FirmwareUpdateSkin/InfoDlg".
    for (auto* section : builtIn().root()->getChildIterator())
    {
        const auto tag = section->getTagName();
        EXPECT_TRUE (std::any_of (sections().begin(), sections().end(), [&tag] (const SectionSpec& spec) {
            return tag == spec.path || juce::String (spec.path).startsWith (tag + "/");
        })) << tag << " is read by nothing";
    }

    for (const auto& spec : sections())
    {
        const auto* section = builtIn().section (spec.path);
        if (section == nullptr)
            continue;

        // Sections with an entry in knownSectionKeys take those attributes, and every other
        // specified section may carry only width and height. A parent such as FirmwareUpdateSkin
        // is not itself a spec, so its own attributes are not checked.
        const auto sizeKeys = knownSectionKeys.count (spec.path) > 0 ? knownSectionKeys.at (spec.path)
                                                                     : std::set<juce::String> { "width", "height" };
        checkKeys (*section, sizeKeys, spec.path);

        for (auto* child : section->getChildIterator())
        {
            if (! isSkinTag (*child, "Widget"))
            {
                // Only sub-sections, which are specified sections of their own.
                EXPECT_NE (builtIn().section (juce::String (spec.path) + "/" + child->getTagName()), nullptr);
                continue;
            }

            const auto name = child->getStringAttribute ("name");
            const auto where = juce::String (spec.path) + "/" + name;
            // The first expected entry with this name decides the kind, which picks the known-key
            // set the widget is held to.
            const auto expected = std::find_if (spec.widgets.begin(), spec.widgets.end(),
                                                [&name] (const Expected& e) { return name == e.name; });
            if (expected == spec.widgets.end())
            {
                // A Widget whose name is not listed for its own section fails here, even when the
                // same name is listed for another section.
                ADD_FAILURE() << where << " is looked up by nothing";
                continue;
            }

            checkKeys (*child, knownKeys().at (expected->kind), where);

            // Children of a widget are allowed only in drop-downs, and only as field,
            // fieldDisabled or labelValue. Any other child fails but still has its keys checked,
            // against the label keys, since it is not a field.
            for (auto* part : child->getChildIterator())
            {
                const auto partName = part->getStringAttribute ("name");
                const auto isField = partName == "field" || partName == "fieldDisabled";
                EXPECT_TRUE (expected->kind == Kind::dropDown && (isField || partName == "labelValue"))
                    << where << " holds " << partName;
                checkKeys (*part, knownKeys().at (isField ? Kind::shape : Kind::label), where + "/" + partName);
            }
        }
    }
}

TEST (SkinLint, NumbersAreWholeAndListsUsePlainCommas)
{
    ASSERT_NE (builtIn().root(), nullptr);

    // Only keys that numberCount knows are checked, on every element whatever its kind. A "width"
    // on a spin control and a "width" on a section are held to the same rule.
    forEachElement ([] (const juce::XmlElement& node, const juce::String& path) {
        for (int i = 0; i < node.getNumAttributes(); ++i)
        {
            const auto key = node.getAttributeName (i);
            const auto count = numberCount (key);
            if (count > 0)
            {
                EXPECT_TRUE (isWholeNumberList (node.getAttributeValue (i), count))
                    << path << " " << key << "=\"" << node.getAttributeValue (i) << "\"";
            }
        }
    });
}

TEST (SkinLint, ColoursAreOpaqueEnoughAndWrittenWithAlpha)
{
    ASSERT_NE (builtIn().root(), nullptr);

    // Every attribute whose key looks like a colour is held to two rules: how it is spelt and its
    // alpha.
    forEachElement ([] (const juce::XmlElement& node, const juce::String& path) {
        for (int i = 0; i < node.getNumAttributes(); ++i)
        {
            const auto key = node.getAttributeName (i);
            if (! isColourKey (key))
                continue;

            const auto value = node.getAttributeValue (i);
            const auto place = path + "/" + key;
            // A hex colour is exactly eight hex digits, in either case. Anything else, such as a
            // colour name or a six-digit value, is allowed only at the three places in
            // namedColourPlaces, whose paths are built as element path plus "/" plus key.
            const auto isHex = value.length() == 8 && value.containsOnly ("0123456789abcdefABCDEF");

            if (! isHex)
            {
                EXPECT_TRUE (namedColourPlaces.count (place) > 0)
                    << place << "=\"" << value << "\": eight hex digits, or a name where its reader knows names";
            }

            if (! mayBeTransparent (key))
            {
                // The value is parsed with parseSkinColour and wrapped in a juce::Colour, and an
                // alpha of 0 fails. This runs for named colours as well as hex ones.
                EXPECT_GT (juce::Colour (parseSkinColour (value)).getAlpha(), 0) << place << " is transparent";
            }
        }
    });
}

TEST (SkinLint, EveryTypefaceNameIsALoadedTypeface)
{
    ASSERT_NE (builtIn().root(), nullptr);

    // Checks each of the four font keys on every element and resolves the value with findTypeface.
    // A key that is present but names no loaded typeface fails, and the message gives the path and
    // value.
    forEachElement ([] (const juce::XmlElement& node, const juce::String& path) {
        for (const auto* key : fontKeys)
            if (hasSkinValue (node, key))
            {
                EXPECT_NE (builtIn().skin.findTypeface (node.getStringAttribute (key)), nullptr)
                    << path << " " << key << "=\"" << node.getStringAttribute (key) << "\"";
            }
    });
}

// Every picture resolves to itself, not to the missing-image picture, and every drawing
// loads as a composite drawing with an area.
TEST (SkinLint, EveryPictureAndDrawingResolves)
{
    ASSERT_NE (builtIn().root(), nullptr);
    // Seeded with the fixed names, which no attribute mentions, so they are checked like
    // referenced ones. The set also removes duplicates, so each picture is checked once.
    std::set<juce::String> referenced (std::begin (fixedPictureNames), std::end (fixedPictureNames));

    // Every attribute value of every element is scanned whatever its key, so a picture name in any
    // attribute is collected.
    forEachElement ([&referenced] (const juce::XmlElement& node, const juce::String&) {
        for (int i = 0; i < node.getNumAttributes(); ++i)
            for (const auto& name : artworkNames (node.getAttributeValue (i)))
                referenced.insert (name);
    });

    for (const auto& name : referenced)
    {
        SCOPED_TRACE (name.toStdString());
        // contains is case-sensitive here, so the name must match the archive entry exactly,
        // folder part included, as in "svg/dexlin_logo.svg".
        const auto inArchive = builtIn().entryNames.contains (name);

        EXPECT_TRUE (inArchive);

        // artworkNames keeps only .png and .svg names, so the else branch handles drawings.
        if (name.endsWithIgnoreCase (".png"))
        {
            EXPECT_FALSE (isMissingPicture (name));
        }
        else
        {
            auto* drawing = builtIn().skin.getDrawable (name, false);
            // The ASSERT returns from the test at the first drawing that does not load, so names
            // after it in the set's order are not checked in that run.
            ASSERT_NE (drawing, nullptr);
            // The drawing must load as a DrawableComposite and have bounds with an area: an empty
            // drawing fails.
            EXPECT_NE (dynamic_cast<juce::DrawableComposite*> (drawing), nullptr);
            EXPECT_FALSE (drawing->getDrawableBounds().isEmpty());
        }
    }
}

// Buttons drawn at their pictures' own size must fit where the document puts them.
TEST (SkinLint, PicturesFitTheirPlaces)
{
    ASSERT_NE (builtIn().root(), nullptr);

    // pictureOf gives an invalid image for a fallback, so a missing OK or Cancel picture stops the
    // test before any width is used. Side by side then means the OK button's x plus its picture
    // width is at most the Cancel button's x.
    const auto ok = pictureOf ("btn-ok.png"), cancel = pictureOf ("btn-cancel.png");
    ASSERT_TRUE (ok.isValid() && cancel.isValid());

    // Reads an integer key of the one widget with that name. For an absent or doubled widget it
    // gives -10000, and those cases are reported by the presence test.
    const auto x = [] (const char* path, const char* widget, const char* key = "positionX") {
        const auto nodes = widgetsNamed (*builtIn().section (path), widget);
        return nodes.size() == 1 ? nodes.front()->getIntAttribute (key) : -10000;
    };

    // OK and Cancel side by side, OK on the left, without overlapping.
    for (const auto& [path, okName, cancelName] :
         { std::tuple { "dxBackupPanel", "btnOkay", "btnCancel" },
           std::tuple { "AutoUpdateSkin", "infoOkayButton", "infoCancelButton" },
           std::tuple { "FirmwareUpdateSkin/InfoDlg", "btnOkay", "btnCancel" } })
        EXPECT_LE (x (path, okName) + ok.getWidth(), x (path, cancelName)) << path;

    // Alone, the OK button sits in the middle of its view.
    for (const auto& [path, widthKey, okName] : { std::tuple { "AutoUpdateSkin", "infoWidth", "infoOkayButton" },
                                                  std::tuple { "FirmwareUpdateSkin/InfoDlg", "width", "btnOkay" } })
    {
        // The view width comes from the section attribute given for each case: infoWidth for the
        // update skin, width for the firmware info dialog.
        const auto viewWidth = builtIn().section (path)->getIntAttribute (widthKey);
        // Centred means the left edge times two plus the picture width equals the view width,
        // within 2 for rounding. A 400-wide view and a 100-wide picture want centerPositionX 150,
        // since 150 * 2 + 100 = 400.
        EXPECT_NEAR (x (path, okName, "centerPositionX") * 2 + ok.getWidth(), viewWidth, 2) << path;
    }

    // The window buttons stay inside the title bar, apart from each other.
    const auto titleHeight = builtIn().section ("TitlebarSkin")->getIntAttribute ("height");
    // Both title-bar pictures must resolve to themselves before their sizes are used.
    const auto close = pictureOf ("btn-close.png"), minimise = pictureOf ("btn-minimize.png");
    ASSERT_TRUE (close.isValid() && minimise.isValid());
    // The close button's positionX plus its picture width must be at most 0, so its positionX is
    // zero or negative. The minimise button must end at or before the close button's positionX.
    EXPECT_LE (x ("TitlebarSkin", "closeButton") + close.getWidth(), 0);
    EXPECT_LE (x ("TitlebarSkin", "minimizeButton") + minimise.getWidth(), x ("TitlebarSkin", "closeButton"));
    for (const auto* button : { "closeButton", "minimizeButton" })
    {
        // y must be at least 0, and y plus the picture height at most the title bar height. With
        // height 30 and a 20-high picture, y may be anywhere from 0 to 10.
        const auto y = x ("TitlebarSkin", button, "positionY");
        EXPECT_GE (y, 0);
        EXPECT_LE (y + (juce::String (button) == "closeButton" ? close : minimise).getHeight(), titleHeight);
    }
}
