// The main dialog: construction and skin, the settings file, painting, the tabs, the
// notices and the dispatch of its widgets' messages and buttons.
#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <app/Launcher.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/runtime/MidiProcessing.h>
#include <comm/syx/CabIrFiles.h>
#include <comm/syx/CommonUtils.h>
#include <comm/syx/ModelRules.h>
#include <devices/PresetTranslator.h>
#include <devices/dxDevice.h>
#include <panels/dxPanel.h>
#include <widgets/Alerts.h>
#include <widgets/LabelStyle.h>

#include <algorithm>

namespace dexlin
{

namespace
{
/** Shows the device-in-use notice without blocking, as every box, through showAlert. */
struct AlertDeviceNotifier : DeviceInUseNotifier
{
    void showDeviceNotice (const juce::String& title, const juce::String& text) override
    {
        // The third argument is the modal flag, as in showInfo; passing false lets the caller
        // carry on while the notice is open.
        showAlert (AlertBox::information (title, text, false));
    }
};

// One notice sink for the whole file: the constructor registers its address and the destructor
// clears it, and since it is file-static the registered pointer never outlives it.
AlertDeviceNotifier deviceNotifier;

// Shared by loadSettings and settingsLockName, so the lock file's path is derived from the same
// options as the settings file itself: per user, stored as XML, written 3000 ms after the last
// change.
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = AppInfo::productName;
    o.filenameSuffix = ".settings";
    o.folderName = {};
    // Only the macOS build looks at this folder.
    o.osxLibrarySubFolder = "Application Support/Trelvox Audio/Dexlin";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

// True only for a non-empty absolute path that exists as a file or folder; a relative path is
// refused even if it would resolve from the working directory.
bool namesExistingItem (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).exists();
}
} // namespace

juce::String DexlinDialog::settingsLockName()
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework keeps a lock of a plain name in one folder that every user shares;
    // a full path keeps it in this user's own settings folder instead.
    return settingsOptions().getDefaultFile().getSiblingFile ("Prefs Lock").getFullPathName();
   #else
    return "Prefs Lock";
   #endif
}

// The dialog talks to the communication object through two views: as the base class's request sink
// and as the `midi` pointer used below.
DexlinDialog::DexlinDialog (MidiProcessing* midiProcessing, SkinManager* skinManager)
    : ComponentComm (static_cast<RequestSink*> (midiProcessing)),
      skin (skinManager),
      midi (midiProcessing),
      prefsLock (settingsLockName())
{
    // Cleared again in the destructor, so the device layer never holds the notifier through a dead
    // dialog.
    setDeviceInUseNotifier (&deviceNotifier);
    onlineCheckMark.values[2] = 10000;
    // Starts from the count already reached rather than from zero.
    if (midi != nullptr)
        seenPortLosses = midi->getPortLossCount();

    // Settings come before the skin: loadSkin sets the hide-legacy checkbox from hideLegacy, which
    // loadSettings reads.
    loadSettings();
    loadSkin (skin);
    setSize (width, height);
    updateStepLabels(); // the first tick would do it 100 ms later; the window shows before
    startTimer (tickMs);
    startUpdateCheckThread();
    deviceLock = std::make_unique<DeviceLockSlot>();
    // The destructor sets this back to null before anything else of the dialog is freed, so an
    // ended request never calls into a dead dialog.
    if (midi != nullptr)
        midi->onRequestEnded = [this] { backupRequestEnded(); };
}

DexlinDialog::~DexlinDialog()
{
    // Stopped first, so no tick runs on members that the steps below are taking apart.
    stopTimer();
    if (midi != nullptr)
        midi->onRequestEnded = nullptr;
    // A backup request still queued or in flight is taken back before it is freed, and so is
    // the hold's listener.
    dropBackupRequest();
    endProgrammingHold (false);
    closePanels();
    // The update objects and the start-up check's thread use the settings file: they go
    // before it is closed.
    if (softwareUpdater != nullptr)
        closeWindowShowing (softwareUpdater.get());
    if (firmwareUpdater != nullptr)
        closeWindowShowing (firmwareUpdater.get());
    updateCheckThread.reset();
    softwareUpdater.reset();
    firmwareUpdater.reset();
    if (releaseNotesComponent != nullptr)
        closeWindowShowing (releaseNotesComponent.get());

    // The skip list goes into the settings before the explicit save below, so it is written in the
    // same save.
    saveSkipFirmwareList();
    if (auto* settings = getUserSettings())
    {
        // Stored as "1" or "0", which loadSettings reads back through getBoolValue with false when
        // the key is absent.
        settings->setValue ("HIDE_LEGACY", hideLegacy ? "1" : "0");
        // Saved now instead of waiting out the 3000 ms delay, because the files are closed right
        // after.
        if (settings->needsToBeSaved())
            settings->save();
    }
    properties.closeFiles();

    // The checkbox points at the member hideLegacyLookAndFeel; detaching it leaves no component
    // holding that look-and-feel while members are destroyed.
    if (checkHideLegacyDevices != nullptr)
        checkHideLegacyDevices->setLookAndFeel (nullptr);

    // The lock taken for this dialog is given back before its slot is freed.
    if (deviceLock != nullptr)
        releaseDeviceLock (*deviceLock);
    deviceLock.reset();

    setDeviceInUseNotifier (nullptr);
}

//==============================================================================
juce::PropertiesFile* DexlinDialog::getUserSettings() { return properties.getUserSettings(); }

void DexlinDialog::loadSettings()
{
    auto options = settingsOptions();
    // Every read and write of the settings file goes through prefsLock, whose path
    // settingsLockName chose.
    options.processLock = &prefsLock;
    properties.setStorageParameters (options);

    auto* settings = getUserSettings();
    // Without a settings file every field keeps its default and the skip list is not read.
    if (settings == nullptr)
        return;

    // The key under which the application stores the window state when it quits.
    windowState = settings->getValue ("MAIN_WINDOW_STATE3");
    hideLegacy = settings->getBoolValue ("HIDE_LEGACY", false);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // A stored folder that is empty, relative or since removed falls back to the home folder, so a
    // browse never starts from a folder that does not exist.
    for (auto* key : { "SEND_DIR", "RCV_DIR" })
        if (! namesExistingItem (settings->getValue (key)))
            settings->setValue (key, home);

    loadSkipFirmwareList();
}

// Returns an empty string when there is no settings file; any tab other than send reads the
// receive folder.
juce::String DexlinDialog::getDirectory (Tab which)
{
    auto* settings = getUserSettings();
    if (settings == nullptr)
        return {};
    return settings->getValue (which == Tab::send ? "SEND_DIR" : "RCV_DIR");
}

// Does nothing but wake the tick when there is no settings file.
void DexlinDialog::setDirectory (Tab which, const juce::String& path)
{
    wakeTick();
    if (auto* settings = getUserSettings())
        settings->setValue (which == Tab::send ? "SEND_DIR" : "RCV_DIR", path);
}

//==============================================================================
template <typename W>
W* DexlinDialog::keep (std::unique_ptr<W>& member, W* widget, const juce::String& name, bool visible)
{
    // Deletes whatever widget the member held before, as when a later node of the same name comes
    // along, and drops its name first, so findWidget never answers with a freed pointer.
    member.reset (widget);
    widgetsByName.erase (name);
    // A widget that failed to be made leaves the member empty and no name entry behind; callers
    // test the returned pointer.
    if (widget == nullptr)
        return nullptr;

    // The skin's name becomes the component ID always, and the component's name only when the
    // widget has none of its own.
    widget->setComponentID (name);
    if (widget->getName().isEmpty())
        widget->setName (name);
    widgetsByName[name] = widget;
    addChildComponent (widget);
    widget->setVisible (visible);
    return widget;
}

// Answers null for any name the skin did not give or whose widget failed to be made.
juce::Component* DexlinDialog::findWidget (const juce::String& name) const
{
    auto it = widgetsByName.find (name);
    return it == widgetsByName.end() ? nullptr : it->second;
}

// Only a composite drawing is accepted; any other kind, or none, is deleted by the unique_ptr and
// null is returned. Missing position attributes place it at 0, and it lets clicks through to what
// lies below.
std::unique_ptr<juce::Drawable> DexlinDialog::placeSkinImage (SkinManager* skinManager, const juce::XmlElement& node)
{
    if (skinManager == nullptr)
        return nullptr;

    std::unique_ptr<juce::Drawable> drawing (skinManager->getDrawable (node.getStringAttribute ("image"), true));
    if (dynamic_cast<juce::DrawableComposite*> (drawing.get()) == nullptr)
        return nullptr;

    drawing->setTopLeftPosition (node.getIntAttribute ("positionX"), node.getIntAttribute ("positionY"));
    drawing->setInterceptsMouseClicks (false, false);
    return drawing;
}

// The version comes from AppInfo; the text written here replaces whatever the skin gave the label.
void DexlinDialog::updateCopyrightLabel (juce::String& text) const
{
    text = juce::String::fromUTF8 ("Dexlin ") + AppInfo::version
           + juce::String::fromUTF8 (" \xc2\xa9 Trelvox Audio. All rights reserved. View Release Notes.");
}

// Called for every widget node before widget creation, so one node may both set painting state and
// make a widget; names matched nowhere are ignored.
void DexlinDialog::readPaintingEntry (const juce::String& name, const juce::XmlElement& node)
{
    if (name == "backgroundColor")
    {
        backgroundColour = juce::Colour (readSkinColour (node, "color"));
    }
    else if (name == "backgroundGradient")
    {
        auto r = parseSkinRectangle (node.getStringAttribute ("bounds")).toFloat();
        // A zero width stretches the band over the whole dialog width; the gradient runs straight
        // down, from the band's top in color1 to its bottom in color2.
        if (r.getWidth() == 0.0f)
            r.setWidth ((float) width);
        gradientBounds = r;
        backgroundGradient = juce::ColourGradient (juce::Colour (readSkinColour (node, "color1")), 0.0f, r.getY(),
                                                   juce::Colour (readSkinColour (node, "color2")), 0.0f,
                                                   r.getBottom(), false);
    }
    else if (name == "backgroundField")
    {
        readShapeStyle (&node, backgroundField);
    }
    else if (name.startsWith ("circle") && name.length() == 7 && name.getLastCharacter() >= '1'
             && name.getLastCharacter() <= '4')
    {
        // The last digit picks the slot: circle1 to circle4 fill slots 0 to 3, while circle5 or
        // circle10 fail the checks above and are ignored.
        auto& c = circles[name.getLastCharacter() - '1'];
        c.bounds = parseSkinRectangleFloat (node.getStringAttribute ("bounds"));
        c.colour = readSkinColour (node, "color");
    }
    else if (name == "dropTarget")
    {
        dropTarget = parseSkinRectangle (node.getStringAttribute ("bounds")).toFloat();
        dropColour = juce::Colour (readSkinColour (node, "color"));
    }
}

void DexlinDialog::loadSkin (SkinManager* skinManager)
{
    // Without a loaded skin or its DexlinDialog section the dialog keeps no widgets at all, and
    // the painting fields keep their defaults.
    if (skinManager == nullptr || ! skinManager->isLoaded() || skinManager->getSkinXml() == nullptr)
        return;

    auto* section = skinManager->getSkinXml()->getChildByName ("DexlinDialog");
    if (section == nullptr)
        return;

    const auto label = [&] (const juce::XmlElement& node) {
        LabelStyle style;
        readLabelStyle (skinManager, &node, style);
        return TVXLabelComponent::createFromStyle (style);
    };
    // Painted buttons report through change messages, so the dialog listens to each one; their
    // clicks arrive in changeListenerCallback.
    const auto painted = [&] (const juce::XmlElement& node) -> TVXPaintedButton* {
        PaintedButtonStyle style;
        readPaintedButtonStyle (skinManager, &node, style);
        auto* button = TVXPaintedButton::createFromStyle (style);
        if (button != nullptr)
            button->addChangeListener (this);
        return button;
    };
    // Drawable buttons report through the button listener, so their clicks arrive in
    // buttonClicked.
    const auto drawableFromStyle = [&] (const juce::XmlElement& node) {
        DrawableButtonStyle style;
        readDrawableButtonStyle (skinManager, &node, style);
        auto* button = TVXDrawableButton::createFromStyle (style);
        button->addListener (this);
        return button;
    };
    // The drawing's ownership passes straight to keep.
    const auto image = [&] (const juce::XmlElement& node) { return placeSkinImage (skinManager, node).release(); };

    // Nodes are taken in document order; a second node with the same name replaces the first one's
    // widget through keep.
    for (auto* nodePtr : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto& node = *nodePtr;
        const auto name = node.getStringAttribute ("name");

        readPaintingEntry (name, node);

        if (name == "btnLogo")
        {
            // The logo never takes keyboard focus.
            if (auto* logo = keep (btnLogo, drawableFromStyle (node), name, true))
                logo->setWantsKeyboardFocus (false);
        }
        else if (name == "svgBot")
            keep (svgBot, image (node), name, true);
        else if (name == "svgBotEyeLids")
        {
            // The lids stay above their siblings, so they cover the eyes made hidden below.
            if (auto* lids = keep (svgBotEyeLids, image (node), name, true))
                lids->setAlwaysOnTop (true);
        }
        else if (name == "svgBotEyes")
            keep (svgBotEyes, image (node), name, false);
        else if (name == "svgTitle")
            keep (svgTitle, image (node), name, true);
        else if (name == "svgHelpBalloon")
            keep (svgHelpBalloon, image (node), name, true);
        else if (name == "btnTabSend" || name == "btnTabRecv")
        {
            if (auto* b = keep (name == "btnTabSend" ? btnTabSend : btnTabRecv, painted (node), name, true))
                b->setToggleState (1);
        }
        else if (name.startsWith ("labelStep") && name.length() == 10)
        {
            // A name ten characters long has one digit: labelStep1 to labelStep4 land in slots 0
            // to 3, and labelStep0 or labelStep5 are dropped.
            const int i = name.getLastCharacter() - '1';
            if (i >= 0 && i < 4)
                keep (labelStep[i], label (node), name, true);
        }
        else if (name.startsWith ("labelDescription") && name.length() == 17)
        {
            // labelDescription4 alone gets italic added to the style the skin gave it.
            const int i = name.getLastCharacter() - '1';
            if (i >= 0 && i < 4)
                if (auto* l = keep (labelDescription[i], label (node), name, true); l != nullptr && i == 3)
                    l->setFont (l->getFont().withStyle (l->getFont().getStyleFlags() | juce::Font::italic));
        }
        else if (name == "btnBrowse")
            keep (btnBrowse, painted (node), name, true);
        else if (name == "btnBegin")
            keep (btnBegin, painted (node), name, true);
        else if (name == "btnCancel")
            keep (btnCancel, painted (node), name, true);
        else if (name == "btnDevice" || name == "btnInput" || name == "btnOutput")
        {
            auto& member = name == "btnDevice" ? btnDevice : name == "btnInput" ? btnInput : btnOutput;
            // The port buttons get their prompt texts here, whatever the skin says.
            if (auto* b = keep (member, skinManager->createDrawableButton (&node, name, this, false), name, true))
            {
                if (name == "btnInput")
                    b->setLabelText ("Select an Input Port");
                else if (name == "btnOutput")
                    b->setLabelText ("Select an Output Port");
            }
        }
        else if (name == "labelCopyright")
        {
            if (auto* l = keep (labelCopyright, label (node), name, true))
            {
                // A click on this label reaches changeListenerCallback as actionClick and opens
                // the release notes.
                juce::String text;
                updateCopyrightLabel (text);
                l->setText (text, juce::dontSendNotification);
                l->setClickable();
                l->addChangeListener (this);
            }
        }
        else if (name == "labelCheckUpdate")
        {
            // A click here reaches changeListenerCallback as actionClick and runs the update
            // check.
            if (auto* l = keep (labelCheckUpdate, label (node), name, true))
            {
                l->setClickable();
                l->addChangeListener (this);
            }
        }
        else if (name == "labelProgress")
            keep (labelProgress, label (node), name, false);
        else if (name == "checkConnected")
            keep (checkConnected, image (node), name, false);
        else if (name == "labelConnected")
        {
            keep (labelConnected, label (node), name, false);
            notAnsweringShown = false; // a new line starts in the skin's colour and place
            connectionLineBounds = {};
        }
        else if (name == "checkInput")
            keep (checkInput, image (node), name, false);
        else if (name == "checkOutput")
            keep (checkOutput, image (node), name, false);
        else if (name == "checkTransmit")
            keep (checkTransmit, image (node), name, false);
        else if (name == "btnFirmwareAvailable")
            keep (btnFirmwareAvailable, painted (node), name, false);
        else if (name == "btnFirmwareReady")
            keep (btnFirmwareReady, painted (node), name, false);
        else if (name == "editorDirectory")
        {
            // The normal arrow cursor is shown over the folder field instead of the text cursor.
            if (auto* e = keep (editorDirectory, skinManager->createTextEditor (&node, name), name, true))
                e->setMouseCursor (juce::MouseCursor::NormalCursor);
        }
        else if (name == "progressBar")
        {
            // The skin gives the bounds and the background; the fill colour is fixed here.
            if (auto* bar = keep (progressBar, new TVXProgressBar(), name, true))
            {
                bar->setBounds (parseSkinRectangle (node.getStringAttribute ("bounds")));
                bar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (readSkinColour (node, "color")));
                bar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff29aa29));
            }
        }
        else if (name == "btnShowFile")
            keep (btnShowFile, painted (node), name, true);
        else if (name == "btnManual")
            keep (btnManual, drawableFromStyle (node), name, true);
        else if (name == "btnVideo")
            keep (btnVideo, drawableFromStyle (node), name, true);
        else if (name == "btnForum")
            keep (btnForum, drawableFromStyle (node), name, true);
        else if (name == "btnSupport")
            keep (btnSupport, drawableFromStyle (node), name, true);
        else if (name == "labelBufDelay")
            keep (labelBufDelay, label (node), name, false);
        else if (name == "sliderBufDelay")
        {
            if (auto* s = keep (sliderBufDelay, new juce::Slider ("MIDI Buffer Delay"), name, false))
            {
                // Zero to 1000 ms in 10 ms steps; the value popup shows in this dialog on drag and
                // on hover, with a 2000 ms hover timeout.
                s->setRange (0.0, 1000.0, 10.0);
                s->setSliderStyle (juce::Slider::LinearHorizontal);
                s->setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 20);
                s->setTextValueSuffix (" ms");
                s->setPopupDisplayEnabled (true, true, this, 2000);
                s->setColour (juce::Slider::thumbColourId, juce::Colour (0xff000000));
                s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff000000));
                s->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xffd3d3d3));
                s->setBounds (parseSkinRectangle (node.getStringAttribute ("bounds")));
            }
        }
        else if (name == "btnRecvHelp")
            keep (btnRecvHelp, painted (node), name, false);
        else if (name == "checkHideLegacyDevices")
        {
            // The old box lets go of the shared look-and-feel before keep deletes it.
            if (checkHideLegacyDevices != nullptr)
                checkHideLegacyDevices->setLookAndFeel (nullptr);
            auto* box = keep (checkHideLegacyDevices, new juce::ToggleButton (node.getStringAttribute ("text")), name,
                              false);
            box->setColour (juce::TextEditor::focusedOutlineColourId,
                            juce::Colour (parseSkinColour (node.getStringAttribute ("focusedOutlineColor"))));
            box->setColour (juce::TextButton::buttonColourId,
                            juce::Colour (parseSkinColour (node.getStringAttribute ("buttonColor"))));
            box->setColour (juce::ToggleButton::textColourId,
                            juce::Colour (parseSkinColour (node.getStringAttribute ("textColor"))));
            box->setBounds (parseSkinRectangle (node.getStringAttribute ("bounds")));

            juce::Font font;
            applySkinTypeface (skinManager, node.getStringAttribute ("font"), font);
            if (node.hasAttribute ("fontSize"))
                font.setHeight ((float) node.getDoubleAttribute ("fontSize"));
            // The skin's typeface and size reach the box only through its look-and-feel.
            hideLegacyLookAndFeel.setToggleFont (font);
            box->setLookAndFeel (&hideLegacyLookAndFeel);
            // Set from the loaded flag without a notification, so buttonClicked does not run for
            // it.
            box->setToggleState (hideLegacy, juce::dontSendNotification);
            box->addListener (this);
        }
    }
}

//==============================================================================
void DexlinDialog::paint (juce::Graphics& g)
{
    // Layers in order: plain fill, gradient band, background field, the circles, and the dashed
    // drop frame last, on top.
    g.fillAll (backgroundColour);

    if (! gradientBounds.isEmpty())
    {
        g.setGradientFill (backgroundGradient);
        g.fillRect (gradientBounds);
    }

    drawShapeStyle (g, backgroundField);

    // The circles are hidden whenever a panel covers the dialog.
    if (! isPanelShown())
        for (const auto& c : circles)
            drawCircleStyle (g, c);

    if (dropHighlight)
        paintDropHighlight (g, dropTarget, dropColour);
}

void DexlinDialog::paintDropHighlight (juce::Graphics& g, juce::Rectangle<float> target, juce::Colour colour)
{
    // The frame sits 2 pixels outside the target on every side, as a 1-pixel stroke cut into
    // 3-pixel dashes and 3-pixel gaps.
    const auto r = target.expanded (2.0f);
    juce::Path outline;
    outline.addRectangle (r);
    juce::Path dashed;
    const float dashes[] = { 3.0f, 3.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (colour);
    g.fillPath (dashed);
}

//==============================================================================
void DexlinDialog::showInfo (const juce::String& text, bool modal)
{
    // While notices are held or closing boxes are on screen, the text is queued with a fresh id
    // taken now, so the id belongs to the moment it was decided; the queue keeps arrival order.
    if (holdNotices || closingBoxesShown)
        heldNotices.push_back ({ text, false, false, ++endBoxCount });
    else
        showAlert (AlertBox::information (AppInfo::productName, text, modal));
}

void DexlinDialog::showWarning (const juce::String& text, bool modal)
{
    if (holdNotices || closingBoxesShown)
        heldNotices.push_back ({ text, true, false, ++endBoxCount });
    else
        showAlert (AlertBox::warning (AppInfo::productName, text, modal));
}

void DexlinDialog::showHeldNotices (bool modal)
{
    // Each says how a transfer ended, under the id it was given when its text was decided, so
    // that what makes it wrong later closes it, open, waiting its turn or still held. Until its
    // box has been closed, a signal that ends the program says it on standard error; the boxes
    // still to come are held meanwhile, and said too. The boxes come one at a time: those that
    // do not block wait, each until the one before it is closed (showAlert keeps them in
    // turn), and those of a close each wait for their OK. Boxes the close shows one after the
    // other before the program ends take what the ticks say meanwhile (the unit's answer, say)
    // after them, and a quit that asks again meanwhile shows the rest once it is answered.
    const bool closing = std::exchange (closingBoxesShown, modal && closeChosen);
    // Stops early if something run while a box was open set holdNotices again; the rest stay
    // queued for the next call.
    while (! heldNotices.empty() && ! holdNotices)
    {
        // Copied before removal, first in, first out.
        auto notice = heldNotices.front();
        heldNotices.erase (heldNotices.begin());
        // A held notice keeps the id given when it was queued.
        const auto id = rememberEndBox (notice.text, notice.id);
        showEndAlert (notice.warning ? AlertBox::warning (AppInfo::productName, notice.text, modal)
                                     : AlertBox::information (AppInfo::productName, notice.text, modal),
                      id);
    }
    closingBoxesShown = closing;
}

// An id of 0 takes the next number: with endBoxCount at 4 the box gets 5. Every call adds an
// entry, even for an id already open.
int DexlinDialog::rememberEndBox (const juce::String& text, int id)
{
    if (id == 0)
        id = ++endBoxCount;
    openEndBoxes.emplace_back (id, text);
    return id;
}

void DexlinDialog::forgetEndBox (int id)
{
    // Removes every entry with that id; an unknown id changes nothing.
    openEndBoxes.erase (std::remove_if (openEndBoxes.begin(), openEndBoxes.end(), [id] (const auto& open) { return open.first == id; }),
                        openEndBoxes.end());
}

void DexlinDialog::showEndAlert (AlertBox box, int id)
{
    // Holds the dialog through a SafePointer, so a box closed after the dialog is gone does
    // nothing.
    const auto forget = [dialog = juce::Component::SafePointer<DexlinDialog> (this), id] {
        if (dialog != nullptr)
            dialog->forgetEndBox (id);
    };
    // A box that does not block is forgotten when it closes; a modal one once showAlert returns.
    if (! box.modal)
        box.closed = forget;
    box.tag = id;
    showAlert (box);
    if (box.modal)
        forget();
}

//==============================================================================
void DexlinDialog::showTab (Tab newTab)
{
    wakeTick();
    // The step labels follow the tab at once instead of on the next tick.
    tab = newTab;
    updateStepLabels();
    repaint();
}

void DexlinDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    wakeTick();
    // A source that is not an effect parameter yields -1, which matches neither actionButton nor
    // actionClick, so only the updater branches can take it.
    const auto codeOf = [source] {
        auto* param = dynamic_cast<TVXEffectParam*> (source);
        return param != nullptr ? (int) param->getStoredValue() : -1;
    };
    // Compares by the ChangeBroadcaster address, so a null member never matches.
    const auto is = [source] (auto& member) {
        return member != nullptr && static_cast<juce::ChangeBroadcaster*> (member.get()) == source;
    };

    // The tick disables what may not start now; a click that comes before that tick (the
    // wait began in the same one) is not taken either.
    if ((isStandingBy() && isStartingControl (dynamic_cast<juce::Component*> (source)))
        || (isHeld() && (is (btnFirmwareAvailable) || is (btnTabRecv) || is (btnTabSend))))
        return;

    if (is (btnFirmwareAvailable) && codeOf() == actionButton)
        showFirmwarePanel();
    else if (is (btnFirmwareReady) && codeOf() == actionButton)
        saveDownloadedFirmware();
    else if (is (btnTabRecv) && codeOf() == actionButton)
    {
        // Leaving send for receive closes the ports when a device is chosen that needs no input.
        if (tab == Tab::send && selectedDevice != nullptr && ! deviceNeedsInput())
            closePorts (true);
        showTab (Tab::receive);
    }
    else if (is (btnTabSend) && codeOf() == actionButton)
    {
        // Leaving receive for send closes any open panel first.
        if (tab == Tab::receive)
            closePanels();
        showTab (Tab::send);
    }
    else if (is (btnBrowse) && codeOf() == actionButton)
        browseClicked();
    else if (is (btnBegin) && codeOf() == actionButton)
        beginClicked();
    else if (is (btnShowFile) && codeOf() == actionButton)
        showFileClicked();
    else if (is (btnCancel) && codeOf() == actionButton && selectedDevice != nullptr)
        cancelTransfer();
    else if (is (labelCheckUpdate) && codeOf() == actionClick)
        runSoftwareUpdateCheck();
    else if (is (labelCopyright) && codeOf() == actionClick)
        showReleaseNotes();
    else if (is (softwareUpdater))
        onInstallerDownloadFinished();
    else if (is (firmwareUpdater))
        onFirmwareDownloadFinished();
}

void DexlinDialog::buttonClicked (juce::Button* button)
{
    wakeTick();
    if (button == nullptr)
        return;

    // Any click is dropped while standing by on a control that would start something.
    if (isStandingBy() && isStartingControl (button))
    {
        // Clicked before the tick disabled it: the box goes back to what the flag holds.
        if (button == checkHideLegacyDevices.get())
            checkHideLegacyDevices->setToggleState (hideLegacy, juce::dontSendNotification);
        return;
    }

    // Each help button opens its address through launch.
    if (button == btnManual.get())
        launch (manualAddress);
    else if (button == btnVideo.get())
        launch (videoAddress);
    else if (button == btnSupport.get())
        launch (supportAddress);
    else if (button == btnForum.get())
        launch (forumAddress);
    else if (button == btnDevice.get())
        showDeviceMenu();
    else if (button == btnInput.get())
        showInputPortMenu();
    else if (button == btnOutput.get())
        showOutputPortMenu();
    else if (button == checkHideLegacyDevices.get())
        hideLegacy = checkHideLegacyDevices->getToggleState();
}
} // namespace dexlin
