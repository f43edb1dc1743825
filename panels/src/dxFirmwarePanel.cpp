/*
 * Panel that offers a firmware update. It builds its labels, Download and Skip buttons,
 * release-notes editor and skip checkbox from the skin's "dxFirmwarePanel" section, and fills them
 * from the installed version and the one offered. Both buttons report through
 * changeListenerCallback, which runs handleOkay or handleCancel; when that returns true, the
 * listener is told. Escape is routed to the Skip button, and isSkipTicked exposes the state of the
 * checkbox.
 */
#include <panels/dxFirmwarePanel.h>

#include <comm/syx/ModelRules.h>
#include <skin/SkinValues.h>
#include <widgets/LabelStyle.h>

namespace dexlin
{
dxFirmwarePanel::dxFirmwarePanel (SkinManager* skin)
{
    loadSkin (skin);
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setBounds (250, 50, 550, 465);
}

dxFirmwarePanel::~dxFirmwarePanel()
{
    // The checkbox draws with the panel's lookAndFeel member, so that link is cleared before the
    // checkbox is destroyed.
    if (checkSkip != nullptr)
        checkSkip->setLookAndFeel (nullptr);
    checkSkip.reset();
    btnSkip.reset();
    btnDownload.reset();
    editorReleaseNotes.reset();
    labelDescription2.reset();
    labelDescription1.reset();
    labelImportant.reset();
    labelVersion.reset();
    labelTitle.reset();
}

void dxFirmwarePanel::loadSkin (SkinManager* skin)
{
    if (skin == nullptr || skin->getSkinXml() == nullptr)
        return;
    auto* section = skin->getSkinXml()->getChildByName ("dxFirmwarePanel");
    if (section == nullptr)
        return;

    // Gives each widget its skin name as component ID, and also as its name when it has none yet.
    // A null widget from a failed creation is skipped.
    const auto show = [this] (juce::Component* c, const juce::String& name) {
        if (c == nullptr)
            return;
        c->setComponentID (name);
        if (c->getName().isEmpty())
            c->setName (name);
        addAndMakeVisible (c);
    };

    for (auto* node : section->getChildWithTagNameIterator ("Widget"))
    {
        const auto name = node->getStringAttribute ("name");
        // All five label names share one creation path; any other name falls through to the
        // branches below.
        std::unique_ptr<TVXLabelComponent>* label = name == "labelTitle"          ? &labelTitle
                                                    : name == "labelVersion"      ? &labelVersion
                                                    : name == "labelImportant"    ? &labelImportant
                                                    : name == "labelDescription1" ? &labelDescription1
                                                    : name == "labelDescription2" ? &labelDescription2
                                                                                  : nullptr;
        if (label != nullptr)
        {
            LabelStyle style;
            readLabelStyle (skin, node, style);
            label->reset (TVXLabelComponent::createFromStyle (style));
            show (label->get(), name);
        }
        else if (name == "btnDownload" || name == "btnSkip")
        {
            PaintedButtonStyle style;
            readPaintedButtonStyle (skin, node, style);
            auto& button = name == "btnDownload" ? btnDownload : btnSkip;
            button.reset (TVXPaintedButton::createFromStyle (style));
            // createFromStyle may return null, so the listener is added only to a button that was
            // created.
            if (button != nullptr)
                button->addChangeListener (this);
            show (button.get(), name);
        }
        else if (name == "editorReleaseNotes")
        {
            editorReleaseNotes = std::make_unique<juce::TextEditor> (juce::String());
            editorReleaseNotes->setBounds (parseSkinRectangle (node->getStringAttribute ("bounds")));
            editorReleaseNotes->setColour (0x1000205, juce::Colours::black);
            editorReleaseNotes->setScrollbarsShown (true);
            editorReleaseNotes->setBorder ({});
            editorReleaseNotes->setReadOnly (true);
            editorReleaseNotes->setMultiLine (true, true);
            show (editorReleaseNotes.get(), name);
        }
        else if (name == "checkSkip")
        {
            // On a reload, the old checkbox is detached from the look-and-feel before it is
            // replaced.
            if (checkSkip != nullptr)
                checkSkip->setLookAndFeel (nullptr);
            checkSkip = std::make_unique<juce::ToggleButton> (node->getStringAttribute ("text"));
            checkSkip->setColour (0x1000206, juce::Colour (parseSkinColour (node->getStringAttribute ("focusedOutlineColor"))));
            checkSkip->setColour (0x1000100, juce::Colour (parseSkinColour (node->getStringAttribute ("buttonColor"))));
            checkSkip->setColour (0x1006501, juce::Colour (parseSkinColour (node->getStringAttribute ("textColor"))));
            checkSkip->setBounds (parseSkinRectangle (node->getStringAttribute ("bounds")));
            // Starts from a default font, and changes the typeface or height only when the skin
            // gives them.
            juce::Font font;
            const auto fontName = node->getStringAttribute ("font");
            if (fontName.isNotEmpty())
                applySkinTypeface (skin, fontName, font);
            const auto size = node->getStringAttribute ("fontSize");
            if (size.isNotEmpty())
                font.setHeight (size.getFloatValue());
            lookAndFeel.setToggleFont (font);
            checkSkip->setLookAndFeel (&lookAndFeel);
            show (checkSkip.get(), name);
        }
    }
}

void dxFirmwarePanel::setVersionInfo (const FirmwareVersionReply& installed, const FirmwareFeedInfo& feed)
{
    juce::String modelName, installedText, feedText;
    formatFirmwareVersion (installed, modelName, installedText);

    // Builds a reply from the feed so the same formatter prints both versions. The version is
    // major + revision / 100, so major 2 with revision 5 gives 2.05.
    FirmwareVersionReply offered;
    offered.modelId = (juce::uint8) feed.modelId;
    offered.major = feed.major;
    offered.minor = feed.revision;
    offered.version = (float) feed.revision / 100.0f + (float) feed.major;
    formatFirmwareVersion (offered, modelName, feedText);

    if (labelVersion != nullptr)
        labelVersion->setText ("Firmware version " + feedText + " is available. You have version " + installedText
                                   + " installed.",
                               juce::dontSendNotification);
    if (editorReleaseNotes != nullptr)
        editorReleaseNotes->setText (feed.releaseNotes, false);
    // The checkbox is cleared each time new version info is shown.
    if (checkSkip != nullptr)
        checkSkip->setToggleState (false, juce::dontSendNotification);
}

bool dxFirmwarePanel::isSkipTicked() const { return checkSkip != nullptr && checkSkip->getToggleState(); }

// Escape acts as a click on Skip when that button exists. All other keys are left unconsumed.
bool dxFirmwarePanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && btnSkip != nullptr)
    {
        btnSkip->triggerClick();
        return true;
    }
    return false;
}

void dxFirmwarePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A change counts as a press only when it comes from a TVXEffectParam whose stored value is
    // actionButton; every other change is ignored. The source is then compared with each button.
    auto* param = dynamic_cast<TVXEffectParam*> (source);
    if (param == nullptr || param->getStoredValue() != actionButton)
        return;
    if (source == static_cast<juce::ChangeBroadcaster*> (btnDownload.get()))
    {
        if (handleOkay() && listener != nullptr)
            listener->panelOkayClicked();
    }
    else if (source == static_cast<juce::ChangeBroadcaster*> (btnSkip.get()))
    {
        if (handleCancel() && listener != nullptr)
            listener->panelCancelClicked();
    }
}
} // namespace dexlin
