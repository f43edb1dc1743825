#pragma once
// The firmware notice laid over the main dialog: the new and the installed version, a
// warning that new firmware can change the sound of presets, the release notes, and
// Download or Cancel with a box to skip this version. It only reports the choice.
#include <panels/FirmwareFeedInfo.h>
#include <panels/dxFirmwarePanelLnF.h>
#include <panels/dxPanel.h>
#include <widgets/TVXLabelComponent.h>

namespace dexlin
{
class dxFirmwarePanel : public dxPanel, public juce::ChangeListener
{
public:
    explicit dxFirmwarePanel (SkinManager* skin);
    ~dxFirmwarePanel() override;

    void loadSkin (SkinManager* skin);
    void setVersionInfo (const FirmwareVersionReply& installed, const FirmwareFeedInfo& feed);
    bool isSkipTicked() const;

    bool handleOkay() override { return true; }
    bool handleCancel() override { return true; }
    bool keyPressed (const juce::KeyPress& key) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::Label* getVersionLabel() const noexcept { return labelVersion.get(); }
    juce::TextEditor* getReleaseNotesEditor() const noexcept { return editorReleaseNotes.get(); }
    juce::ToggleButton* getSkipBox() const noexcept { return checkSkip.get(); }

private:
    std::unique_ptr<TVXLabelComponent> labelTitle, labelVersion, labelImportant, labelDescription1, labelDescription2;
    std::unique_ptr<juce::TextEditor> editorReleaseNotes;
    std::unique_ptr<TVXPaintedButton> btnDownload, btnSkip;
    std::unique_ptr<juce::ToggleButton> checkSkip;
    dxFirmwarePanelLnF lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (dxFirmwarePanel)
};
} // namespace dexlin
