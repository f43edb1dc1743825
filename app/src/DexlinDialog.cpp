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

namespace dexlin
{
namespace
{
/** Shows the device-in-use notice without blocking, as every box, through showAlert. */
struct AlertDeviceNotifier : DeviceInUseNotifier
{
    void showDeviceNotice (const juce::String& title, const juce::String& text) override
    {
        showAlert (AlertBox::information (title, text, false));
    }
};

AlertDeviceNotifier deviceNotifier;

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

bool namesExistingItem (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).exists();
}

void setVisibleIf (juce::Component* c, bool visible)
{
    if (c != nullptr)
        c->setVisible (visible);
}

void setEnabledIf (juce::Component* c, bool enabled)
{
    if (c != nullptr)
        c->setEnabled (enabled);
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

DexlinDialog::DexlinDialog (MidiProcessing* midiProcessing, SkinManager* skinManager)
    : ComponentComm (static_cast<RequestSink*> (midiProcessing)),
      skin (skinManager),
      midi (midiProcessing),
      prefsLock (settingsLockName())
{
    setDeviceInUseNotifier (&deviceNotifier);
    onlineCheckMark.values[2] = 10000;

    loadSettings();
    loadSkin (skin);
    setSize (width, height);
    updateStepLabels(); // the first tick would do it 100 ms later; the window shows before
    startTimer (100);
    startUpdateCheckThread();
    deviceLock = std::make_unique<DeviceLockSlot>();
}

DexlinDialog::~DexlinDialog()
{
    stopTimer();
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

    saveSkipFirmwareList();
    if (auto* settings = getUserSettings())
    {
        settings->setValue ("HIDE_LEGACY", hideLegacy ? "1" : "0");
        if (settings->needsToBeSaved())
            settings->save();
    }
    properties.closeFiles();

    if (checkHideLegacyDevices != nullptr)
        checkHideLegacyDevices->setLookAndFeel (nullptr);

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
    options.processLock = &prefsLock;
    properties.setStorageParameters (options);

    auto* settings = getUserSettings();
    if (settings == nullptr)
        return;

    windowState = settings->getValue ("MAIN_WINDOW_STATE3");
    hideLegacy = settings->getBoolValue ("HIDE_LEGACY", false);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    for (auto* key : { "SEND_DIR", "RCV_DIR" })
        if (! namesExistingItem (settings->getValue (key)))
            settings->setValue (key, home);

    loadSkipFirmwareList();
}

juce::String DexlinDialog::getDirectory (Tab which)
{
    auto* settings = getUserSettings();
    if (settings == nullptr)
        return {};
    return settings->getValue (which == Tab::send ? "SEND_DIR" : "RCV_DIR");
}

void DexlinDialog::setDirectory (Tab which, const juce::String& path)
{
    if (auto* settings = getUserSettings())
        settings->setValue (which == Tab::send ? "SEND_DIR" : "RCV_DIR", path);
}

//==============================================================================
template <typename W>
W* DexlinDialog::keep (std::unique_ptr<W>& member, W* widget, const juce::String& name, bool visible)
{
    member.reset (widget);
    widgetsByName.erase (name);
    if (widget == nullptr)
        return nullptr;

    widget->setComponentID (name);
    if (widget->getName().isEmpty())
        widget->setName (name);
    widgetsByName[name] = widget;
    addChildComponent (widget);
    widget->setVisible (visible);
    return widget;
}

juce::Component* DexlinDialog::findWidget (const juce::String& name) const
{
    auto it = widgetsByName.find (name);
    return it == widgetsByName.end() ? nullptr : it->second;
}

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

void DexlinDialog::updateCopyrightLabel (juce::String& text) const
{
    text = juce::String::fromUTF8 ("Dexlin ") + AppInfo::version
           + juce::String::fromUTF8 (" \xc2\xa9 Trelvox Audio. All rights reserved. View Release Notes.");
}

void DexlinDialog::readPaintingEntry (const juce::String& name, const juce::XmlElement& node)
{
    if (name == "backgroundColor")
    {
        backgroundColour = juce::Colour (readSkinColour (node, "color"));
    }
    else if (name == "backgroundGradient")
    {
        auto r = parseSkinRectangle (node.getStringAttribute ("bounds")).toFloat();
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
    const auto painted = [&] (const juce::XmlElement& node) -> TVXPaintedButton* {
        PaintedButtonStyle style;
        readPaintedButtonStyle (skinManager, &node, style);
        auto* button = TVXPaintedButton::createFromStyle (style);
        if (button != nullptr)
            button->addChangeListener (this);
        return button;
    };
    const auto drawableFromStyle = [&] (const juce::XmlElement& node) {
        DrawableButtonStyle style;
        readDrawableButtonStyle (skinManager, &node, style);
        auto* button = TVXDrawableButton::createFromStyle (style);
        button->addListener (this);
        return button;
    };
    const auto image = [&] (const juce::XmlElement& node) { return placeSkinImage (skinManager, node).release(); };

    for (auto* nodePtr : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto& node = *nodePtr;
        const auto name = node.getStringAttribute ("name");

        readPaintingEntry (name, node);

        if (name == "btnLogo")
        {
            if (auto* logo = keep (btnLogo, drawableFromStyle (node), name, true))
                logo->setWantsKeyboardFocus (false);
        }
        else if (name == "svgBot")
            keep (svgBot, image (node), name, true);
        else if (name == "svgBotEyeLids")
        {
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
            const int i = name.getLastCharacter() - '1';
            if (i >= 0 && i < 4)
                keep (labelStep[i], label (node), name, true);
        }
        else if (name.startsWith ("labelDescription") && name.length() == 17)
        {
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
                juce::String text;
                updateCopyrightLabel (text);
                l->setText (text, juce::dontSendNotification);
                l->setClickable();
                l->addChangeListener (this);
            }
        }
        else if (name == "labelCheckUpdate")
        {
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
            keep (labelConnected, label (node), name, false);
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
            if (auto* e = keep (editorDirectory, skinManager->createTextEditor (&node, name), name, true))
                e->setMouseCursor (juce::MouseCursor::NormalCursor);
        }
        else if (name == "progressBar")
        {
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
            hideLegacyLookAndFeel.setToggleFont (font);
            box->setLookAndFeel (&hideLegacyLookAndFeel);
            box->setToggleState (hideLegacy, juce::dontSendNotification);
            box->addListener (this);
        }
    }
}

//==============================================================================
void DexlinDialog::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (! gradientBounds.isEmpty())
    {
        g.setGradientFill (backgroundGradient);
        g.fillRect (gradientBounds);
    }

    drawShapeStyle (g, backgroundField);

    if (! isPanelShown())
        for (const auto& c : circles)
            drawCircleStyle (g, c);

    if (dropHighlight)
        paintDropHighlight (g, dropTarget, dropColour);
}

void DexlinDialog::paintDropHighlight (juce::Graphics& g, juce::Rectangle<float> target, juce::Colour colour)
{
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
bool DexlinDialog::confirmClose()
{
    if (midi == nullptr || midi->sender.getState() != MultiMsgState::running)
        return true;

    if (showAlert (AlertBox::okCancel (AppInfo::productName,
                                       "Closing the application will cancel the current transfer.\nDo you want to close?"))
        != 1)
        return false;

    if (midi->sender.cancel())
        return true;

    return showAlert (AlertBox::okCancel (AppInfo::productName,
                                          "Transfer could not be canceled.\nPress 'OK' to force quit."))
           == 1;
}

//==============================================================================
void DexlinDialog::showTab (Tab newTab)
{
    tab = newTab;
    updateStepLabels();
    repaint();
}

void DexlinDialog::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto codeOf = [source] {
        auto* param = dynamic_cast<TVXEffectParam*> (source);
        return param != nullptr ? (int) param->getStoredValue() : -1;
    };
    const auto is = [source] (auto& member) {
        return member != nullptr && static_cast<juce::ChangeBroadcaster*> (member.get()) == source;
    };

    if (is (btnFirmwareAvailable) && codeOf() == actionButton)
        showFirmwarePanel();
    else if (is (btnFirmwareReady) && codeOf() == actionButton)
        saveDownloadedFirmware();
    else if (is (btnTabRecv) && codeOf() == actionButton)
    {
        if (tab == Tab::send && selectedDevice != nullptr && ! deviceNeedsInput())
            closePorts (true);
        showTab (Tab::receive);
    }
    else if (is (btnTabSend) && codeOf() == actionButton)
    {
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
    if (button == nullptr)
        return;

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

//==============================================================================
namespace
{
/** A message counts as present when it starts with F0 and is not the empty F0 F7. */
bool isPresent (const juce::MidiMessage& m)
{
    return m.getRawDataSize() > 0 && m.getRawData()[0] == 0xf0 && m.getRawDataSize() != 2;
}

juce::MidiMessage emptyMessage()
{
    const juce::uint8 bytes[] = { 0xf0, 0xf7 };
    return juce::MidiMessage (bytes, 2);
}

constexpr const char* noPortName = "<< none >>";

#if JUCE_LINUX || JUCE_BSD
// The framework's "native" chooser here is a helper program that may be missing, and then
// the chooser fails as if cancelled: its own chooser always works.
constexpr bool nativeChooser = false;
#else
constexpr bool nativeChooser = true;
#endif

bool namesPort (const juce::String& name) { return name.isNotEmpty() && name != noPortName; }

void showInfo (const juce::String& text, bool modal = false)
{
    showAlert (AlertBox::information (AppInfo::productName, text, modal));
}
} // namespace

bool DexlinDialog::deviceNeedsInput() const { return selectedDevice != nullptr && selectedDevice->needsInputPort(); }
bool DexlinDialog::deviceNeedsOutput() const { return selectedDevice != nullptr && selectedDevice->needsOutputPort(); }

void DexlinDialog::timerCallback()
{
    pollUpdateCheckThread();
    const auto now = juce::Time::getMillisecondCounter();

    if (midi != nullptr)
    {
        const bool in = midi->isInputPresent();
        const bool out = midi->isOutputPresent();
        const bool threadRunning = midi->isRunning();
        const bool needIn = deviceNeedsInput();
        const bool needOut = deviceNeedsOutput();
        const auto model = selectedModelId;

        updateStepLabels();
        updateProgress();

        if (threadRunning && (in || ! needIn) && (out || ! needOut))
        {
            if (selectedDevice != nullptr)
                advanceConnection (now);

            if (transferEndOwed)
            {
                transferEndOwed = false;
                sendTransferEnd();
            }

            if (tab == Tab::send)
                pollTransfer();
            else
                pollBackup();
        }
        else
        {
            closePanels();
            if (model != 254)
            {
                resetConnectionState();
                // A send cut off by the lost port has ended once its sender stopped: the
                // screen stops showing a transfer, so that another device or port can be
                // chosen while this one is away. The device hears of the end when it is back.
                const auto state = midi->sender.getState();
                if (tab == Tab::send && running && state != MultiMsgState::running && state != MultiMsgState::paused)
                {
                    running = false;
                    transferEndOwed = true;
                }
                if (elapsedMs (lastReopenTime, now) > 1000)
                    reopenPorts();
            }
        }
    }
    else
    {
        updateStepLabels();
    }

    processQueue();
}

void DexlinDialog::advanceConnection (juce::uint32 now)
{
    if (*deviceLock == nullptr)
    {
        juce::String inName, outName;
        if (! midi->getInputName (true, inName))
            inName.clear();
        if (! midi->getOutputName (true, outName))
            outName.clear();
        if (! acquireDeviceLock (*deviceLock, selectedModelId, inName, outName))
        {
            closePorts (false);
            return;
        }
    }

    auto* device = selectedDevice;
    if (device->queriesFirmwareVersion() && ! versionKnown && ! versionMark.isPending (now))
    {
        auto query = emptyMessage();
        buildSysEx (query, 0x08, nullptr, 0, currentModelId.load());
        sendRequest (query);
        versionMark.setPending (now);
    }

    if (device->sendsStatusQuery() && ! statusKnown && ! statusMark.isPending (now))
    {
        auto query = emptyMessage();
        buildSysEx (query, 0x47, nullptr, 0, currentModelId.load());
        sendRequest (query);
        statusMark.setPending (now);
    }

    if (device->checksOnlineFirmware())
    {
        if (! connected)
            return;
        if (! firmwareCheckDone && ! onlineCheckMark.isPending (now))
        {
            // The check may show a box with its own message loop, in which this tick
            // fires again: the mark is set first so that no second check starts.
            onlineCheckMark.setPending (now);
            checkFirmwareUpdate();
        }
    }

    if (connected && ! displayOffsetSent && selectedDevice != nullptr)
    {
        auto query = emptyMessage();
        selectedDevice->buildDisplayOffsetQuery (firmwareReply, query);
        if (isPresent (query))
            sendRequest (query);
        displayOffsetSent = true;
    }
}

void DexlinDialog::updateStepLabels()
{
    const bool busy = running;
    const bool out = midi != nullptr && midi->isOutputPresent();
    const bool in = midi != nullptr && midi->isInputPresent();
    const bool sendTab = tab == Tab::send;
    const bool device = selectedDevice != nullptr;

    // Activity indicator: lit for at least 50 ms per burst, dark for at least 50 ms between.
    if (svgBotEyes != nullptr && midi != nullptr)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (svgBotEyes->isVisible())
        {
            if (now - eyesShownAt >= 50)
            {
                svgBotEyes->setVisible (false);
                eyesHiddenAt = now;
            }
        }
        else if (now - eyesHiddenAt >= 50)
        {
            const bool traffic = midi->takeSentFlag() || midi->takeArrivalFlag();
            if (traffic)
            {
                svgBotEyes->setVisible (true);
                eyesShownAt = now;
            }
        }
    }

    if (btnTabSend != nullptr)
    {
        btnTabSend->setToggleState (sendTab ? 0 : 1);
        btnTabSend->setEnabled (! busy);
    }
    if (btnTabRecv != nullptr)
    {
        btnTabRecv->setToggleState (sendTab ? 1 : 0);
        btnTabRecv->setEnabled (! busy && firmwarePanel == nullptr);
    }

    const auto setText = [] (TVXLabelComponent* label, const char* text) {
        if (label != nullptr && label->getText() != text)
            label->setText (text, juce::dontSendNotification);
    };
    setText (labelDescription[1].get(), sendTab ? "CHOOSE A FILE TO SEND" : "CHOOSE WHERE TO SAVE FILES");
    setText (labelDescription[2].get(), sendTab ? "SEND THE FILE!" : "RECEIVE FILES!");

    if (btnDevice != nullptr)
    {
        setEnabledWithAlpha (*btnDevice, ! busy, 0.3f, 1.0f);
        if (! device)
            btnDevice->setLabelText ("Select Device");
    }

    const auto portButton = [&] (TVXDrawableButton* b, bool inputSide, const char* prompt) {
        if (b == nullptr)
            return;
        juce::String label;
        bool enabled = false;
        if (! device)
            label = prompt;
        else if (! (inputSide ? selectedDevice->needsInputPort() : selectedDevice->needsOutputPort()))
            label = "Port is not needed";
        else
        {
            enabled = selectedModelId != 254 && ! busy;
            const bool present = inputSide ? in : out;
            juce::String shown;
            const bool open = midi != nullptr
                              && (inputSide ? midi->getInputName (false, shown) : midi->getOutputName (false, shown));
            label = present && open ? shown : juce::String (prompt);
        }
        if (b->getLabelText() != label)
            b->setLabelText (label);
        setEnabledWithAlpha (*b, enabled, 0.7f, 1.0f);
    };
    portButton (btnInput.get(), true, "Select an Input Port");
    portButton (btnOutput.get(), false, "Select an Output Port");

    setVisibleIf (checkConnected.get(), selectedModelId != 254);
    setVisibleIf (labelConnected.get(), in && out && connected);
    setVisibleIf (checkInput.get(), device && deviceNeedsInput() && in);
    setVisibleIf (checkOutput.get(), device && deviceNeedsOutput() && out);
    setEnabledIf (btnBrowse.get(), ! busy && out);

    if (editorDirectory != nullptr)
    {
        const auto text = sendTab ? loadedName : getDirectory (Tab::receive);
        if (editorDirectory->getText() != text)
            editorDirectory->setText (text, false);
    }

    setVisibleIf (btnFirmwareAvailable.get(),
                  sendTab && firmwareAvailable && ! downloadedFirmwareLoaded && firmwarePanel == nullptr);
    setVisibleIf (btnFirmwareReady.get(), sendTab && firmwareAvailable && downloadedFirmwareLoaded);

    const bool beginEnabled = sendTab ? (! loadedData.isEmpty() && ! busy) : (in && ! busy);
    setEnabledIf (btnBegin.get(), beginEnabled);
    setEnabledIf (progressBar.get(), busy);
    const bool singleItem = loadedKind == FileKind::Preset || loadedKind == FileKind::Cab;
    setEnabledIf (btnCancel.get(), busy && ! (sendTab && singleItem));
    setVisibleIf (checkTransmit.get(), sendTab && busy);
    setVisibleIf (labelProgress.get(), busy || postTransferWait);

    const bool delayShown = sendTab && device && out && currentEntry.usesBufferDelay;
    setVisibleIf (labelBufDelay.get(), delayShown);
    if (sliderBufDelay != nullptr)
    {
        sliderBufDelay->setVisible (delayShown);
        sliderBufDelay->setEnabled (delayShown ? ! busy : (out && ! busy));
    }

    setVisibleIf (btnRecvHelp.get(), ! sendTab && ! busy && btnBegin != nullptr && btnBegin->isEnabled());
}

void DexlinDialog::onFirmwareVersionReply (const FirmwareVersionReply& reply, const bool& ok)
{
    firmwareReply = reply;
    versionKnown = ok;
    versionMark.flag = false;

    juce::String text;
    if (ok && reply.modelId == currentEntry.modelId)
    {
        connected = true;
        juce::String modelName;
        formatFirmwareVersion (reply, modelName, versionText);
        text = "Connected (FW: " + versionText + ")";
    }
    if (labelConnected != nullptr)
        labelConnected->setText (text, juce::dontSendNotification);
}

void DexlinDialog::onStatusQueryReply (const StatusQueryReply& reply, const bool& ok)
{
    statusReply = reply;
    statusKnown = ok;
    statusMark.flag = false;
}

void DexlinDialog::onOtherReply (SysExRequest* request)
{
    if (selectedDevice != nullptr)
        selectedDevice->handleReply (request);
}

//==============================================================================
void DexlinDialog::addDevice (dxDevice* device)
{
    if (device == nullptr)
        return;
    registeredDevices.add (device);
    device->appendModelsTo (mergedModels);
}

int DexlinDialog::findModelEntry (int modelId) const
{
    for (size_t i = 0; i < mergedModels.size(); ++i)
        if (mergedModels[i].modelId == modelId)
            return (int) i;
    return -1;
}

dxDevice* DexlinDialog::findDeviceForModel (int modelId) const
{
    if (modelId < 0 || modelId > 255)
        return nullptr;
    for (auto* d : registeredDevices)
        if (d->acceptsModel ((uint8_t) modelId))
            return d;
    return nullptr;
}

juce::PopupMenu DexlinDialog::buildDeviceMenu() const
{
    const bool hide = checkHideLegacyDevices != nullptr && checkHideLegacyDevices->isVisible()
                      && checkHideLegacyDevices->getToggleState();
    juce::PopupMenu menu;
    const ModelEntry* utility = nullptr;
    for (const auto& e : mergedModels)
    {
        if (e.modelId == 0)
            continue;
        if (e.modelId == 255)
        {
            if (tab == Tab::send)
                utility = &e;
            continue;
        }
        if (e.legacy && hide)
            continue;
        menu.addItem (e.modelId, e.name, true, false);
    }
    if (utility != nullptr)
    {
        menu.addSeparator();
        menu.addItem (utility->modelId, utility->name, true, false);
    }
    return menu;
}

void DexlinDialog::showDeviceMenu()
{
    const auto chosen = showMenu (buildDeviceMenu(), btnDevice.get());
    if (chosen != 0)
        selectDevice (chosen);
}

juce::PopupMenu DexlinDialog::buildPortMenu (bool inputSide) const
{
    juce::PopupMenu menu;
    menu.addItem (-1, noPortName);
    menu.addSeparator();
    PortList ports;
    if (midi != nullptr)
    {
        if (inputSide)
            midi->getInputList (ports);
        else
            midi->getOutputList (ports);
    }
    for (size_t i = 0; i < ports.size(); ++i)
        menu.addItem ((int) i + 1, ports[i].identifier);
    return menu;
}


void DexlinDialog::showInputPortMenu()
{
    if (midi == nullptr || btnInput == nullptr)
        return;
    // The list is read again after the menu: its lines are what the user saw, and a
    // refresh in between may have moved them; the name is taken from the fresh copy only
    // when the line still shows the same port.
    PortList shown;
    midi->getInputList (shown);
    const auto chosen = showMenu (buildPortMenu (true), btnInput.get());
    if (chosen == -1)
        selectInputPort (noPortName);
    else if (chosen >= 1 && (size_t) chosen <= shown.size())
        selectInputPort (shown[(size_t) chosen - 1].name);
}

void DexlinDialog::showOutputPortMenu()
{
    if (midi == nullptr || btnOutput == nullptr)
        return;
    PortList shown;
    midi->getOutputList (shown);
    const auto chosen = showMenu (buildPortMenu (false), btnOutput.get());
    if (chosen == -1)
        selectOutputPort (noPortName);
    else if (chosen >= 1 && (size_t) chosen <= shown.size())
        selectOutputPort (shown[(size_t) chosen - 1].name);
}

bool DexlinDialog::selectDevice (int modelId)
{
    closePorts (true);
    transferEndOwed = false; // owed to the device chosen before
    const auto index = findModelEntry (modelId);
    if (index < 0)
        return false;

    currentEntry = mergedModels[(size_t) index];
    selectedModelId = currentEntry.modelId;
    if (btnDevice != nullptr)
        btnDevice->setLabelText (currentEntry.name);

    // The device is known before the ports open, so that only the directions it needs
    // are used.
    selectedDevice = findDeviceForModel (modelId);
    if (selectedDevice != nullptr && midi != nullptr)
        midi->setIncludeSerialPorts (selectedDevice->listsSerialPorts());

    selectInputPort (currentEntry.inputPortName);
    selectOutputPort (currentEntry.outputPortName);
    currentModelId.store (currentEntry.modelId);

    if (sliderBufDelay != nullptr)
        sliderBufDelay->setValue (currentEntry.bufferDelayMs, juce::dontSendNotification);

    // Ctrl held while choosing: the model's skipped firmware is forgotten and the
    // feed's firmware offered again.
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isCtrlDown())
    {
        removeSkipFirmwareEntry (currentEntry.modelId);
        setFirmwareOfferForced (true);
    }
    return true;
}

bool DexlinDialog::selectPort (bool inputSide, const juce::String& name)
{
    if (midi == nullptr)
        return false;
    const bool useInput = selectedDevice == nullptr || selectedDevice->needsInputPort();
    const bool useOutput = selectedDevice == nullptr || selectedDevice->needsOutputPort();

    resetConnectionState();
    (inputSide ? inputPortName : outputPortName) = name;

    if (midi->isRunning())
    {
        midi->stopProcessingThread();
        if (inputSide)
            midi->closeInput();
        else
            midi->closeOutput();
        releaseDeviceLock (*deviceLock);
    }

    if (! namesPort (name))
        return false;
    const bool opened = inputSide ? midi->openInputByName (name) : midi->openOutputByName (name);
    return opened && midi->startCommunication (useInput, useOutput);
}

bool DexlinDialog::selectInputPort (const juce::String& name) { return selectPort (true, name); }
bool DexlinDialog::selectOutputPort (const juce::String& name) { return selectPort (false, name); }

void DexlinDialog::closePorts (bool forgetDevice)
{
    selectInputPort (noPortName);
    selectOutputPort (noPortName);
    resetConnectionState();
    if (forgetDevice)
    {
        selectedDevice = nullptr;
        currentEntry = ModelEntry();
        selectedModelId = 254;
    }
    inputPortName.clear();
    outputPortName.clear();
}

void DexlinDialog::reopenPorts()
{
    if (midi == nullptr)
        return;
    bool inOpen = false, outOpen = false;
    if (namesPort (inputPortName))
        inOpen = midi->isInputPresent() || midi->openInputByName (inputPortName);
    if (namesPort (outputPortName))
        outOpen = midi->isOutputPresent() || midi->openOutputByName (outputPortName);
    if (inOpen || outOpen)
        midi->startCommunication (true, true);
    lastReopenTime = juce::Time::getMillisecondCounter();
}

void DexlinDialog::resetConnectionState()
{
    versionKnown = statusKnown = false;
    firmwareReply = {};
    statusReply = {};
    connected = false;
    displayOffsetSent = false;
    postTransferWait = false;
    versionMark.flag = statusMark.flag = onlineCheckMark.flag = false;
    firmwareCheckDone = firmwareAvailable = false;
    feedVersionText.clear();
    loadedData.reset();
    loadedPath.clear();
    loadedName.clear();
    loadedKind = FileKind::None;
    downloadedFirmwareLoaded = false;
    feedEntry = {};
    firmwareCheckDone = firmwareAvailable = firmwareOfferForced = false;
    if (midi != nullptr && midi->sender.getState() != MultiMsgState::running)
        midi->sender.resetState();
}

//==============================================================================
// Send tab.
void DexlinDialog::loadFileForSending (const juce::MemoryBlock& data, const juce::String& path,
                                       bool isDownloadedFirmware)
{
    if (tab != Tab::send || selectedDevice == nullptr)
        return;

    selectedDevice->setStatusReplyKnown (statusKnown);
    selectedDevice->setDeviceInfo (currentEntry.modelId, firmwareReply, statusReply);
    juce::String errorText;
    const auto kind = (FileKind) selectedDevice->identifyFile (data, errorText);

    if (kind == FileKind::Unsupported || kind == FileKind::WrongModel)
    {
        showAlert (AlertBox::information (AppInfo::productName, errorText, true));
        loadedData.reset();
        loadedKind = kind;
        loadedPath.clear();
        loadedName.clear();
        return;
    }

    copyBlock (loadedData, data); // an empty file is loaded too (it sends nothing)
    downloadedFirmwareLoaded = isDownloadedFirmware;
    loadedKind = kind;
    if (isDownloadedFirmware)
    {
        loadedName = currentEntry.name + " firmware " + feedVersionText;
        loadedPath.clear();
    }
    else
    {
        loadedPath = path;
        const auto sep = path.lastIndexOfChar (juce::File::getSeparatorChar());
        loadedName = sep >= 0 ? path.substring (sep + 1) : path;
    }
    if (progressBar != nullptr)
        progressBar->progress = 0.0;
}

void DexlinDialog::browseClicked()
{
    if (tab == Tab::send)
    {
        auto location = getDirectory (Tab::send);
        juce::FileChooser chooser ("Select a file", juce::File (location), "*.syx", nativeChooser);
        if (chooser.browseForFileToOpen())
        {
            const auto file = chooser.getResult();
            location = file.getParentDirectory().getFullPathName();
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            loadFileForSending (data, file.getFullPathName(), false);
        }
        setDirectory (Tab::send, location);
    }
    else
    {
        auto location = getDirectory (Tab::receive);
        juce::FileChooser chooser ("Choose save location", juce::File (location), {}, nativeChooser);
        if (chooser.browseForDirectory())
            location = chooser.getResult().getFullPathName();
        setDirectory (Tab::receive, location);
    }
}

void DexlinDialog::beginClicked()
{
    if (selectedDevice == nullptr)
        return;

    if (tab == Tab::receive)
    {
        closePanels();
        selectedDevice->setStatusReplyKnown (statusKnown);
        selectedDevice->setDeviceInfo (currentEntry.modelId, firmwareReply, statusReply);
        auto* panel = selectedDevice->getBackupPanel();
        if (panel == nullptr)
            return;
        panel->setDeviceInfo (firmwareReply, statusReply); // tells the panel once
        shownBackupPanel = panel;
        panel->setListener (this);
        addAndMakeVisible (panel);
        panel->toFront (true);
        setMainControlsVisible (false);
        repaint();
        return;
    }

    if (midi == nullptr)
        return;

    TransmitPlan plan;
    if (! selectedDevice->prepareTransmit (loadedName, loadedData, plan))
        return;
    // The confirmation dialog runs its own message loop: the connection may be gone now.
    if (running || selectedDevice == nullptr)
        return;

    if (isPresent (plan.preMessage))
        sendRequest (plan.preMessage);

    auto& sender = midi->sender;
    if (isPresent (plan.firstMessage))
        sender.setFirstMessage (&plan.firstMessage, plan.firstMessageExpectsReply, plan.firstMessageDelayMs);
    else
        sender.setFirstMessage (nullptr, true, 0);

    if (plan.data.isEmpty())
    {
        // A device switched into its transfer mode must not be left there: with nothing
        // to send, close the mode at once and say so.
        if (isPresent (plan.preMessage))
        {
            auto message = emptyMessage();
            selectedDevice->buildTransferModeMessage (false, message);
            if (isPresent (message))
                sendRequest (message);
            showInfo ("Nothing was sent: the file held nothing that could be prepared for the " + currentEntry.name + ".");
        }
        return;
    }

    sender.clearTimeouts();
    sender.setDefaultTimeout (3000);
    for (const auto& t : plan.replyTimeouts)
    {
        if (t.functionId == 0)
            sender.setDefaultTimeout (t.timeoutMs);
        else
            sender.addTimeout (t.functionId, t.timeoutMs);
    }
    sender.setNoReplyMode (! (selectedDevice->needsInputPort() && plan.waitForReplies));

    const auto selector = messageSelectorFor (versionKnown, firmwareReply);
    int interval = 1;
    if (sliderBufDelay != nullptr && sliderBufDelay->isVisible())
        interval = (int) sliderBufDelay->getValue();

    {
        const juce::ScopedLock sl (sender.getStateLock());
        const auto state = sender.getState();
        if (state != MultiMsgState::running && state != MultiMsgState::paused)
            sender.loadMessages (plan.data.getData(), plan.data.getSize(), selector);
    }
    sender.start (interval);
    running = true;
}

void DexlinDialog::pollTransfer()
{
    if (midi == nullptr)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    const auto state = midi->sender.getState();
    juce::String text;
    bool showText = false;

    switch (state)
    {
        case MultiMsgState::running:
        case MultiMsgState::paused:
            running = true;
            break;
        case MultiMsgState::cancelled:
            if (selectedDevice != nullptr)
                showText = selectedDevice->getTransferCancelledText (text);
            break;
        case MultiMsgState::finished:
            if (selectedDevice != nullptr)
                showText = selectedDevice->getTransferCompleteText (text);
            if (loadedKind == FileKind::Firmware || loadedKind == FileKind::AuxFirmware
                || loadedKind == FileKind::VelmixFile)
            {
                postTransferWait = true;
                waitStart = now;
            }
            break;
        case MultiMsgState::timedOut:
            text = "No response received.\nPlease ensure the device is connected and powered on, then try again.";
            showText = true;
            break;
        case MultiMsgState::idle:
        case MultiMsgState::deviceError:
        case MultiMsgState::outputLost:
            break;
    }

    if (state != MultiMsgState::running && state != MultiMsgState::paused)
    {
        if (running)
        {
            midi->sender.resetState();
            running = false;
            sendTransferEnd();
        }

        if (showText)
            showInfo (text);
    }

    if (postTransferWait && selectedDevice != nullptr)
    {
        if (elapsedMs (waitStart, now) >= (juce::uint32) juce::jmax (0, selectedDevice->getPostTransferDelayMs()))
        {
            postTransferWait = false;
            if (! showText)
                selectedDevice->showFirmwareCompleteNotice();
        }
    }
}

void DexlinDialog::sendTransferEnd()
{
    if (selectedDevice == nullptr)
        return;
    auto message = emptyMessage();
    selectedDevice->buildTransferModeMessage (false, message);
    if (isPresent (message))
        sendRequest (message);
}

void DexlinDialog::updateProgress()
{
    if (progressBar == nullptr)
        return;

    juce::String label;
    double value = 0.0;
    bool percentage = true;

    if (tab == Tab::send && running && midi != nullptr)
    {
        value = midi->sender.progress;
        label = "Transferring sysex...";
    }
    else if (tab == Tab::send && postTransferWait)
    {
        value = 1.0;
        percentage = false;
        label = "Please wait...";
    }
    else if (tab == Tab::receive && running)
    {
        label = "Now receiving: " + stepDescription;
        if (backupCancel)
            label << " (Cancel pending)";
        if (stepProgress >= 0.0)
            value = stepProgress;
        else if (backupRequest != nullptr && backupRequest->getExpectedReplies() > 0)
            value = (double) backupRequest->getReplyCount() / (double) backupRequest->getExpectedReplies();
    }

    progressBar->progress = value;
    progressBar->setPercentageDisplay (percentage);
    progressBar->repaint();
    if (labelProgress != nullptr && labelProgress->getText() != label)
        labelProgress->setText (label, juce::dontSendNotification);
}

void DexlinDialog::cancelTransfer()
{
    if (tab == Tab::send)
    {
        if (midi != nullptr)
            midi->sender.cancel();
    }
    else
        backupCancel = true;
}

//==============================================================================
// Receive tab.
void DexlinDialog::requestNextBackupStep()
{
    if (retryPending && backupRequest != nullptr)
    {
        backupRequest->clearReplies();
        backupRequest->reset (backupRequest->getTimeout());
    }
    else
    {
        backupRequest.reset();
        if (selectedDevice != nullptr)
            backupRequest = selectedDevice->nextBackupRequest (itemPrefix, stepFileName, stepDescription, stepProgress,
                                                               stepDone);
        retryPending = false;
        retryCount = 0;
        retryTime = 0;
    }

    if (backupRequest != nullptr && isPresent (backupRequest->getMessage()) && midi != nullptr)
        midi->enqueueRequest (backupRequest.get());
}

void DexlinDialog::pollBackup()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (retryPending)
    {
        if (elapsedMs (retryTime, now) > 1500)
        {
            requestNextBackupStep();
            retryPending = false;
        }
    }
    else if (backupRequest != nullptr)
    {
        const auto state = backupRequest->getState();
        const bool allReplies = (int) backupRequest->getReplyCount() == backupRequest->getExpectedReplies();
        const bool unsent = ! isPresent (backupRequest->getMessage());

        if (unsent && state == SysExRequestState::pending && ! allReplies)
        {
            // A step request with no message that still awaits replies is never sent and
            // never answered: the backup ends here, and no file is written for it.
            juce::String text = "Message timeout: " + stepDescription;
            backupRequest.reset();
            backupCancel = false;
            receiveBuffer.reset();
            showInfo (text);
            running = false;
            return;
        }

        if ((state == SysExRequestState::complete || (unsent && state == SysExRequestState::pending)) && allReplies)
        {
            backupRequest->appendRepliesTo (receiveBuffer);
            if (stepDone)
            {
                stepDone = false;
                writeReceivedFile (false);
            }
            if (backupCancel)
            {
                backupCancel = false;
                backupRequest.reset();
                juce::String text = "Backup has been cancelled.";
                if (! receiveBuffer.isEmpty())
                {
                    text << "\nPartial backup file written to disk.";
                    writeReceivedFile (true);
                }
                showInfo (text);
            }
            else
            {
                requestNextBackupStep();
                if (backupRequest == nullptr)
                    showInfo ("Backup complete.");
            }
        }
        else if (state == SysExRequestState::timedOut || state == SysExRequestState::complete)
        {
            if (retryCount < 3)
            {
                retryPending = true;
                retryTime = now;
                ++retryCount;
            }
            else
            {
                juce::String text = "Message timeout: " + stepDescription;
                backupRequest.reset();
                backupCancel = false;
                if (! receiveBuffer.isEmpty())
                {
                    text << "\nPartial backup file written to disk.";
                    writeReceivedFile (true);
                }
                showInfo (text);
            }
        }
    }

    running = backupRequest != nullptr;
}

void DexlinDialog::writeReceivedFile (bool partial)
{
    juce::String path;
    if (stepFileName.isNotEmpty())
    {
        path = getDirectory (Tab::receive);
        if (! path.endsWithChar (juce::File::getSeparatorChar()))
            path << juce::File::getSeparatorString();
        path << stepFileName;
    }
    else
        path = makeReceivedPresetFileName (receiveBuffer, itemPrefix);

    if (partial)
    {
        if (path.endsWithIgnoreCase (".syx"))
            path = path.dropLastCharacters (4);
        path << "-partial.syx";
    }

    const auto error = writeBlockToFile (path, receiveBuffer);
    if (error.isNotEmpty())
        showAlert (AlertBox::warning (AppInfo::productName, error, false));
    receiveBuffer.reset();
}

juce::String DexlinDialog::makeReceivedPresetFileName (const juce::MemoryBlock& received, const juce::String& prefix)
{
    const auto folder = juce::File (getDirectory (Tab::receive));
    juce::String name;
    const auto* b = static_cast<const juce::uint8*> (received.getData());
    if (received.getSize() > 5 && b[0] == 0xf0 && b[1] == 0x00 && b[2] == 0x5e && b[3] == 0x2a)
    {
        const auto function = b[5];
        if (function == 0x7a || function == 0x5a)
        {
            juce::MemoryBlock words;
            if (parseCabIrFile (received, words) && words.getSize() >= 2
                && ! (static_cast<const juce::uint8*> (words.getData())[0] == 0xff
                      && static_cast<const juce::uint8*> (words.getData())[1] == 0xff))
            {
                juce::String cabName;
                if (cabNameFromWords (words, cabName))
                {
                    juce::String clean;
                    for (auto c : cabName)
                        clean << (c >= 0x80 ? juce::juce_wchar (' ') : c);
                    name = clean;
                }
            }
        }
        else if (function == 0x77)
        {
            PresetTranslator translator;
            if (translator.loadFromSysEx (received, b[4]))
            {
                translator.getPresetName (name);
                name = name.trim();
            }
        }
    }
    if (name.isEmpty())
        name = "Unnamed";

    const auto legal = prefix + juce::File::createLegalFileName (name);
    return folder.getNonexistentChildFile (legal, ".syx", true).getFullPathName();
}

//==============================================================================
// Panels.
void DexlinDialog::closePanels()
{
    if (shownBackupPanel != nullptr)
    {
        removeChildComponent (shownBackupPanel);
        shownBackupPanel->removeListener();
        shownBackupPanel = nullptr;
        repaint(); // the circles come back
    }
    if (firmwarePanel != nullptr)
    {
        firmwarePanel.reset();
        repaint();
    }
    setMainControlsVisible (true);
}

void DexlinDialog::setMainControlsVisible (bool show)
{
    juce::Component* controls[] = { labelStep[0].get(), labelStep[1].get(), labelStep[2].get(), labelStep[3].get(),
                                    labelDescription[0].get(), labelDescription[1].get(), labelDescription[2].get(),
                                    labelDescription[3].get(), btnDevice.get(), btnInput.get(), btnOutput.get(),
                                    btnBrowse.get(), editorDirectory.get(), btnShowFile.get(), btnBegin.get(),
                                    progressBar.get(), btnCancel.get() };
    bool changed = false;
    for (auto* c : controls)
        if (c != nullptr && c->isVisible() != show)
        {
            c->setVisible (show);
            changed = true;
        }

    // Called on every tick while the ports are absent: an unchanged screen is not
    // painted again.
    if (changed)
        repaint();
}

void DexlinDialog::showBackupPanel (dxBackupPanel* panel)
{
    closePanels();
    if (panel == nullptr)
        return;

    panel->setDeviceInfo (firmwareReply, statusReply);
    shownBackupPanel = panel;
    panel->setListener (this);
    addAndMakeVisible (panel);
    panel->toFront (true);
    setMainControlsVisible (false);
}

void DexlinDialog::showFileClicked()
{
    // Only absolute paths are looked at: a setting edited by hand may hold anything.
    const auto existing = [] (const juce::String& path) {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    };

    if (tab == Tab::receive)
    {
        // The receive folder opens in the desktop's file manager. Anything else under that
        // setting opens nothing: a file would be run or opened by its program instead.
        const auto folder = existing (getDirectory (Tab::receive));
        if (folder.isDirectory())
            launch (folder.getFullPathName());
        return;
    }

    if (downloadedFirmwareLoaded)
    {
        showInfo ("The downloaded firmware file is contained in Dexlin memory. It is not written to disk.", true);
        return;
    }

    const auto location = existing (loadedPath.isNotEmpty() ? loadedPath : getDirectory (Tab::send));
    if (location != juce::File() && location.exists())
        revealFile (location);
}

void DexlinDialog::panelOkayClicked()
{
    if (handleFirmwarePanelOkay())
        return;

    if (selectedDevice != nullptr)
    {
        receiveBuffer.reset();
        retryPending = false;
        retryCount = 0;
        backupCancel = false;
        selectedDevice->beginBackup();
        requestNextBackupStep();
        running = backupRequest != nullptr;
    }
    closePanels();
}

void DexlinDialog::panelCancelClicked()
{
    if (! handleFirmwarePanelCancel())
        closePanels();
}

//==============================================================================
// Drag and drop.
bool DexlinDialog::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && midi != nullptr && midi->isOutputPresent() && ! running && ! postTransferWait
           && ! isPanelShown();
}

void DexlinDialog::fileDragEnter (const juce::StringArray&, int, int)
{
    dropHighlight = true;
    repaint();
}

void DexlinDialog::fileDragMove (const juce::StringArray&, int, int) {}

void DexlinDialog::fileDragExit (const juce::StringArray&)
{
    dropHighlight = false;
    repaint();
}

void DexlinDialog::filesDropped (const juce::StringArray& files, int, int)
{
    const auto path = files.isEmpty() ? juce::String() : files[0];
    if (tab == Tab::receive)
    {
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            setDirectory (Tab::receive, path);
    }
    else if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
    {
        const juce::File file (path);
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        setDirectory (Tab::send, file.getFullPathName());
        loadFileForSending (data, file.getFullPathName(), false);
    }
    dropHighlight = false;
    repaint();
}
} // namespace dexlin
