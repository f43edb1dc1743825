/*
 * Records a WFK-202 dump by switching on the MIDI processor's sniffing while the user starts the
 * dump on the device, and then hands over the captured messages. The instruction label, READY
 * button and progress bar come from the skin. READY empties any old capture, starts sniffing and
 * starts a timer that shows the running byte count. OK stops the capture and moves the buffer into
 * recording, while Cancel stops it and throws the buffer away. copyRecordingTo later copies each
 * recorded message into a SysExRequest as a reply. recordingRuns stops READY from restarting a
 * capture that is already running, and lets the destructor switch sniffing off.
 */
#include <panels/WFK202BackupDialog.h>

#include <skin/SkinValues.h>
#include <widgets/LabelStyle.h>

namespace dexlin
{
namespace
{
// Fill colour of the progress bar; its background colour comes from the skin.
constexpr juce::uint32 barColour = 0xff29aa29;
constexpr float dimmedAlpha = 0.3f;
// Refresh period of the byte count in milliseconds, which gives ten updates a second.
constexpr int refreshMs = 100;
} // namespace

std::unique_ptr<WFK202DumpRecorder> createWFK202BackupDialog (SkinManager& skin, MidiProcessing* communication)
{
    return std::make_unique<WFK202BackupDialog> (skin, communication);
}

WFK202BackupDialog::WFK202BackupDialog (SkinManager& skin, MidiProcessing* communication) : midi (communication)
{
    setName ("WFK202 Backup");
    loadSkin (&skin);
}

// The timer is stopped first so no callback reads midi during destruction. Sniffing is switched
// off only if a recording is still running.
WFK202BackupDialog::~WFK202BackupDialog()
{
    stopTimer();
    if (recordingRuns && midi != nullptr)
        midi->setSniffing (false);
}

juce::String WFK202BackupDialog::instructions()
{
    return juce::String ("To create a total backup of your WFK-202:\n\n") + "1. Press EDIT on the WFK-202.\n\n"
           + "2. Press SETUP (#5) on the WFK-202.\n\n" + "3. Press PAGE LEFT (#6) 4x to go to \"Sysex Data DUMP!\"\n\n"
           + "4. Click READY (below) to start Dexlin recording.\n\n" + "5. Press ENTER (#14) on the WFK-202 to begin the dump.\n"
           + "\tThe WFK-202 will display different data sections by name\n"
           + "\tas they are transmitted: (Presets I, Presets II, etc...).\n\n"
           + "6. When the dump is complete, the WFK-202 will again display\n" + "\t\"Sysex Data DUMP!\"\n"
           + "\tPress OK to save the file and close this window.";
}

void WFK202BackupDialog::loadSkin (SkinManager* skin)
{
    dxBackupPanel::loadSkin (skin);
    // The base skin is always loaded; the WFK section is skipped when no skin is loaded.
    if (skin == nullptr || ! skin->isLoaded() || skin->getSkinXml() == nullptr)
        return;
    auto* section = skin->getSkinXml()->getChildByName ("WFK202BackupSkin");
    if (section == nullptr)
        return;

    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        if (name == "labelInfo")
        {
            LabelStyle style;
            readLabelStyle (skin, node, style);
            labelInfo.reset (TVXLabelComponent::createFromStyle (style));
            labelInfo->setComponentID (name);
            labelInfo->setText (instructions(), juce::dontSendNotification);
            addAndMakeVisible (*labelInfo);
        }
        else if (name == "btnReady")
        {
            btnReady.reset (skin->createDrawableButton (node, name, nullptr, false));
            if (btnReady != nullptr)
            {
                btnReady->setComponentID (name);
                btnReady->addListener (this);
                addAndMakeVisible (*btnReady);
            }
        }
        else if (name == "progressBar")
        {
            progressBar = std::make_unique<TVXProgressBar>();
            progressBar->setComponentID (name);
            progressBar->setBounds (parseSkinRectangle (node->getStringAttribute ("bounds")));
            progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (readSkinColour (*node, "color")));
            progressBar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (barColour));
            progressBar->setPercentageDisplay (false);
            addAndMakeVisible (*progressBar);
        }
    }
}

void WFK202BackupDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (juce::Colour (stripColour));
    // Draws a fixed strip 550 pixels wide and 35 pixels high, starting at stripTop.
    g.fillRect (0, stripTop, 550, 35);
}

void WFK202BackupDialog::buttonClicked (juce::Button* button)
{
    // A READY click during a recording starts nothing here, but it is still passed to the base
    // class below.
    if (button != nullptr && button == btnReady.get() && ! recordingRuns)
    {
        if (midi != nullptr)
        {
            // Start from an empty capture: bytes of a recording that was never handed
            // over must not end up in this one. Nothing is captured while it is off, so
            // emptying it before switching it on loses nothing of this recording.
            juce::MidiBuffer stale;
            midi->takeSniffBuffer (stale);
            midi->setSniffing (true);
        }
        recordingRuns = true;
        if (progressBar != nullptr)
        {
            // The bar is filled at once; only its text follows the byte count.
            progressBar->setProgress (1.0);
            progressBar->setText ("0 bytes received");
        }
        // btnReady cannot be null here, because the click came from it.
        btnReady->setAlpha (dimmedAlpha);
        btnReady->setEnabled (false);
        startTimer (refreshMs);
    }
    // Every click, READY included, is also forwarded to dxBackupPanel.
    dxBackupPanel::buttonClicked (button);
}

void WFK202BackupDialog::timerCallback()
{
    // Without a MIDI processor, the count shows as 0 bytes.
    const int count = midi != nullptr ? midi->getSniffByteCount() : 0;
    if (progressBar != nullptr)
        progressBar->setText (juce::String::formatted ("%d bytes received", count));
}

// Shared by OK and Cancel. It returns the progress bar and READY button to their idle state so a
// new recording can start.
void WFK202BackupDialog::endCapture()
{
    stopTimer();
    if (midi != nullptr)
        midi->setSniffing (false);
    recordingRuns = false;
    if (progressBar != nullptr)
    {
        progressBar->setProgress (0.0);
        progressBar->setText ({});
    }
    if (btnReady != nullptr)
    {
        btnReady->setAlpha (1.0f);
        btnReady->setEnabled (true);
    }
}

// Also throws away whatever was captured, so a later READY or OK never sees it.
void WFK202BackupDialog::stopRecording()
{
    endCapture();
    if (midi != nullptr)
    {
        juce::MidiBuffer dropped;
        midi->takeSniffBuffer (dropped);
    }
}

// recording is emptied before the take, so an OK without a MIDI processor leaves it empty and
// copyRecordingTo then returns false.
bool WFK202BackupDialog::handleOkay()
{
    // The capture goes off first, so nothing arrives between taking it and switching off.
    recording.clear();
    endCapture();
    if (midi != nullptr)
        midi->takeSniffBuffer (recording);
    return true;
}

bool WFK202BackupDialog::handleCancel()
{
    stopRecording();
    return true;
}

// Returns false, without touching request, when nothing was recorded. Otherwise it replaces the
// request's replies with one message per recorded event, using the event's sample position as the
// timestamp. For example, 3 recorded events give setExpectedReplies (3) followed by three addReply
// calls.
bool WFK202BackupDialog::copyRecordingTo (SysExRequest* request)
{
    if (request == nullptr || recording.getNumEvents() == 0)
        return false;

    request->clearReplies();
    request->setExpectedReplies (recording.getNumEvents());
    for (const auto metadata : recording)
        request->addReply (juce::MidiMessage (metadata.data, metadata.numBytes, (double) metadata.samplePosition));
    return true;
}
} // namespace dexlin
