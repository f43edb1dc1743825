#pragma once
// The main window against a simulated device of a chosen family: the real communication
// object on the simulator's ports, menus answered through the program's menu seam as a
// user would choose, and snapshots of the window for a person to look at.
#include "AppTestSupport.h"

#include <app/DeviceAlertRoute.h>
#include <app/DexlinLookAndFeel.h>
#include <app/MainAppWindow.h>
#include <comm/runtime/DeviceLock.h>
#include <comm/runtime/MidiProcessing.h>
#include <devices/dxDevice.h>
#include <simapp/SimulatedSetup.h>
#include <widgets/TVXDrawableButton.h>

namespace dexlin::test
{
using sim::Frame;

inline juce::MemoryBlock blockOf (const std::vector<Frame>& frames)
{
    // Sized once: grown frame by frame, tens of thousands of frames are copied over and
    // over wherever the allocator cannot grow a block in place (the sanitizers' cannot).
    size_t total = 0;
    for (auto& f : frames)
        total += f.size();
    juce::MemoryBlock b (total);
    size_t at = 0;
    for (auto& f : frames)
    {
        if (! f.empty())
            b.copyFrom (f.data(), (int) at, f.size());
        at += f.size();
    }
    return b;
}

class SimulatedWindow : public ::testing::Test
{
protected:
    TestHome home;
    juce::File folder = juce::File::createTempFile ("simwin");
    std::unique_ptr<SkinManager> skin = std::make_unique<SkinManager>();
    std::unique_ptr<DexlinLookAndFeel> lookAndFeel;
    std::unique_ptr<sim::SimulatedSetup> setup;
    std::unique_ptr<MidiProcessing> comm;
    std::unique_ptr<MainAppWindow> window;
    std::vector<std::unique_ptr<dxDevice>> extraFamilies;

    /** The skin the window is built from: the test skin unless a test says otherwise. */
    virtual void loadSkinInto (SkinManager& s) { loadTestSkin (s); }

    void SetUp() override
    {
        folder.createDirectory();
        // The device-in-use lock is machine-wide: tests running side by side, in this
        // program or another, would hold each other's simulated device.
        setDeviceLockFolder (folder.getChildFile ("locks"));
        // The device objects' boxes are the program's own boxes, as the application routes them.
        routeDeviceAlerts ([] (bool warning, const juce::String& title, const juce::String& text, bool blocking) {
            showAlert (warning ? AlertBox::warning (title, text, blocking) : AlertBox::information (title, text, blocking));
        });
        loadSkinInto (*skin);
        lookAndFeel = std::make_unique<DexlinLookAndFeel> (skin.get());
        lookAndFeel->readAllSkins();
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    }

    void TearDown() override
    {
        setMenuAnswerer ({});
        window.reset();
        comm.reset();
        setup.reset();
        extraFamilies.clear();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
        skin.reset();
        setDeviceLockFolder ({});
        routeDeviceAlerts ({});
        folder.deleteRecursively();
    }

    /** `pacedLine`: a serial family's line is as slow as a 9600-baud line. */
    DexlinDialog& open (const std::string& family, bool pacedLine = false)
    {
        setup = sim::makeSimulatedSetup (family, folder, pacedLine);
        comm = std::make_unique<MidiProcessing> (setup->environment());
        window = std::make_unique<MainAppWindow> (comm.get(), skin.get());
        EXPECT_TRUE (pumpUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
        pumpFor (200);
        return *window->getDialog();
    }

    DexlinDialog& dialog() { return *window->getDialog(); }

    template <typename W = juce::Component>
    W* widget (const char* name)
    {
        return dynamic_cast<W*> (dialog().findWidget (name));
    }

    juce::String buttonLabel (const char* name) { return widget<TVXDrawableButton> (name)->getLabelText(); }

    void click (const char* name)
    {
        auto* c = dialog().findWidget (name);
        ASSERT_NE (c, nullptr) << name;
        ASSERT_TRUE (clickComponent (*c)) << name;
        pumpFor (150);
    }

    /** Clicks the button that opens a menu and chooses the item of this text there. */
    void choose (const char* button, const juce::String& itemText)
    {
        juce::StringArray shown;
        setMenuAnswerer ([&] (const juce::PopupMenu& menu, juce::Component*) {
            shown = itemTexts (menu);
            return itemWithText (menu, itemText);
        });
        click (button);
        setMenuAnswerer ({});
        EXPECT_TRUE (shown.contains (itemText)) << button << ": " << shown.joinIntoString (" | ");
    }

    bool portsListed() { return setup->isListedBy (*comm); }

    /** Once the ports are listed, chooses the family from the device menu as a user would,
        waits for the connection and returns the window's device object of that family. */
    template <typename Device>
    Device* connectFromDeviceMenu (const juce::String& deviceItem)
    {
        auto& d = dialog();
        EXPECT_TRUE (pumpUntil ([this] { return portsListed(); }, 8000));
        choose ("btnDevice", deviceItem);
        EXPECT_TRUE (pumpUntil ([&] { return d.isConnected(); }, 10000));
        pumpFor (300);
        for (auto& device : window->getDevices())
            if (auto* found = dynamic_cast<Device*> (device.get()))
                return found;
        return nullptr;
    }

    void snapshot (const char* name)
    {
        pumpFor (150);
        writeSnapshot (*window, pictureFile (name));
    }
};
} // namespace dexlin::test
