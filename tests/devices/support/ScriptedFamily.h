#pragma once
// A family's device as its tests drive it, shared by the Halvex III, RV, KT4 and PL6 tests.
#include "DeviceTestSupport.h"
#include "SyxFixtures.h"

#include <memory>

namespace dexlin::test
{
/** The device with its dialogs built from the fragment skin, its backup chooser replaced by a
    `Chooser` the test fills, its clock fixed at 12 Dec 2026, 17:04:09, and a host that notes
    each dialog's name and warning text and answers it with Send: bank entry `chosenBank`, the box named
    `cabCheckBox` ticked first where `ticksCabBox`; no answer at all while `cancel` is set. */
template <typename Device, typename Chooser>
struct ScriptedFamily
{
    ScriptedFamily (int chosenBank, bool ticksCabBox)
    {
        device.setBackupDialogFactory ([this] (SkinManager&) {
            auto c = std::make_unique<Chooser>();
            chooser = c.get();
            return c;
        });
        device.createDialogs (fragmentSkin());
        device.setClock ([] { return juce::Time (2026, 11, 12, 17, 4, 9); }); // 12 Dec 2026, 17:04:09
        host = std::make_shared<ScriptedHost>();
        host->script = [this, chosenBank, ticksCabBox] (juce::Component& content, ScriptedHost&) {
            dialogs.add (content.getName());
            if (auto* info = dynamic_cast<juce::Label*> (childNamed (content, "labelInfo")))
                infos.add (info->getText());
            if (cancel)
                return;
            answerWithSend (device, content, chosenBank, ticksCabBox ? &cabCheckBox : nullptr);
        };
        device.setModalHost (host);
    }

    int identify (const fixture::Bytes& file, juce::String* error = nullptr)
    {
        return identifyKind (device, fixture::block (file), error);
    }

    Device device;
    Chooser* chooser = nullptr;
    std::shared_ptr<ScriptedHost> host;
    juce::StringArray dialogs;
    juce::StringArray infos; // the warning each dialog showed, where it has one
    juce::String cabCheckBox; // ticked in the cab dialog before Send
    bool cancel = false;
    AlertRecorder alerts;
};
} // namespace dexlin::test
