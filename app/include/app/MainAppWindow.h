#pragma once
// The main window: the skinned title bar over the main dialog, which it owns as its
// content, and the device family objects that the dialog borrows.
#include <app/DexlinDialog.h>

#include <memory>
#include <vector>

namespace dexlin
{
/** One object of each device family, in the order of the device menu. A family joins
    with one line here. `communication` is the object whose capture the foot controller's
    dump recorder switches (null: none). */
std::vector<std::unique_ptr<dxDevice>> makeDeviceFamilies (MidiProcessing* communication = nullptr);

class MainAppWindow : public juce::DocumentWindow
{
public:
    MainAppWindow (MidiProcessing* midiProcessing, SkinManager* skin);
    ~MainAppWindow() override;

    void closeButtonPressed() override;

    DexlinDialog* getDialog() const noexcept { return dialog; }
    const std::vector<std::unique_ptr<dxDevice>>& getDevices() const noexcept { return devices; }

private:
    std::vector<std::unique_ptr<dxDevice>> devices; // outlive the dialog that borrows them
    DexlinDialog* dialog = nullptr;                 // owned as the window's content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainAppWindow)
};
} // namespace dexlin
