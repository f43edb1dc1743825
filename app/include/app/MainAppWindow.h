#pragma once
// The main window: the skinned title bar over the main dialog, which it owns as its
// content. The device families join it with their module.
#include <app/DexlinDialog.h>

namespace dexlin
{
class MainAppWindow : public juce::DocumentWindow
{
public:
    MainAppWindow (MidiProcessing* midiProcessing, SkinManager* skin);
    ~MainAppWindow() override;

    void closeButtonPressed() override;

    DexlinDialog* getDialog() const noexcept { return dialog; }

private:
    DexlinDialog* dialog = nullptr; // owned as the window's content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
} // namespace dexlin
