#include <app/DexlinDialog.h>

#include <app/AppInfo.h>
#include <app/Launcher.h>
#include <comm/runtime/MidiProcessing.h>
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
bool DexlinDialog::deviceNeedsInput() const { return false; }
bool DexlinDialog::deviceNeedsOutput() const { return false; }

void DexlinDialog::timerCallback()
{
    pollUpdateCheckThread();

    if (midi != nullptr)
    {
        const bool in = midi->isInputPresent();
        const bool out = midi->isOutputPresent();
        const bool threadRunning = midi->isRunning();

        updateStepLabels();
        updateProgress();

        if (threadRunning && (in || ! deviceNeedsInput()) && (out || ! deviceNeedsOutput()))
        {
            // The device steps (lock, queries, online check, display offset) come with the
            // device families; without a device only the shown tab's work advances.
            if (tab == Tab::send)
                pollTransfer();
            else
                pollBackup();
        }
        else
        {
            closePanels();
            if (selectedModelId != 254)
                resetConnectionState();
        }
    }
    else
    {
        updateStepLabels();
    }

    processQueue();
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

    const auto portButton = [&] (TVXDrawableButton* b, const char* prompt) {
        if (b == nullptr)
            return;
        // Without a device there is no port to choose yet.
        if (! device)
        {
            b->setLabelText (prompt);
            setEnabledWithAlpha (*b, false, 0.7f, 1.0f);
        }
    };
    portButton (btnInput.get(), "Select an Input Port");
    portButton (btnOutput.get(), "Select an Output Port");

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
    setEnabledIf (btnCancel.get(), busy);
    setVisibleIf (checkTransmit.get(), sendTab && busy);
    setVisibleIf (labelProgress.get(), busy || postTransferWait);

    const bool delayShown = false; // needs a selected model that paces its messages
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
}

void DexlinDialog::onStatusQueryReply (const StatusQueryReply& reply, const bool& ok)
{
    statusReply = reply;
    statusKnown = ok;
    statusMark.flag = false;
}

void DexlinDialog::onOtherReply (SysExRequest*) {}

//==============================================================================
// The connection, send, backup and update paths build on the device families and the
// update services; until those exist these entry points do what they can without them.
void DexlinDialog::addDevice (dxDevice* device)
{
    if (device != nullptr)
        registeredDevices.add (device);
}

void DexlinDialog::showDeviceMenu() {}
void DexlinDialog::showInputPortMenu() {}
void DexlinDialog::showOutputPortMenu() {}

void DexlinDialog::closePorts (bool forgetDevice)
{
    resetConnectionState();
    if (forgetDevice)
    {
        selectedDevice = nullptr;
        selectedModelId = 254;
    }
    inputPortName.clear();
    outputPortName.clear();
}

void DexlinDialog::resetConnectionState()
{
    versionKnown = statusKnown = false;
    firmwareReply = {};
    statusReply = {};
    connected = false;
    postTransferWait = false;
    versionMark.flag = statusMark.flag = onlineCheckMark.flag = false;
    loadedData.reset();
    loadedPath.clear();
    loadedName.clear();
    downloadedFirmwareLoaded = false;
    feedEntry = {};
    firmwareCheckDone = firmwareAvailable = firmwareOfferForced = false;
    if (midi != nullptr && midi->sender.getState() != MultiMsgState::running)
        midi->sender.resetState();
}

void DexlinDialog::pollTransfer() {}
void DexlinDialog::updateProgress() {}
void DexlinDialog::pollBackup() {}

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

void DexlinDialog::browseClicked() {}
void DexlinDialog::beginClicked() {}

void DexlinDialog::cancelTransfer()
{
    if (tab == Tab::send && midi != nullptr)
        midi->sender.cancel();
}

void DexlinDialog::showFileClicked() {}

void DexlinDialog::panelOkayClicked()
{
    if (! handleFirmwarePanelOkay())
        closePanels();
}

void DexlinDialog::panelCancelClicked()
{
    if (! handleFirmwarePanelCancel())
        closePanels();
}

bool DexlinDialog::isInterestedInFileDrag (const juce::StringArray&) { return false; }
void DexlinDialog::fileDragEnter (const juce::StringArray&, int, int) {}
void DexlinDialog::fileDragMove (const juce::StringArray&, int, int) {}
void DexlinDialog::fileDragExit (const juce::StringArray&) {}
void DexlinDialog::filesDropped (const juce::StringArray&, int, int) {}
} // namespace dexlin
