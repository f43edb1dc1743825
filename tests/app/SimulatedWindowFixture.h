#pragma once
// The main window against a simulated device of a chosen family: the real communication
// object on the simulator's ports, menus answered through the program's menu seam as a
// user would choose, and snapshots of the window for a person to look at.
#include "AppTestSupport.h"

#include <app/DeviceAlertRoute.h>
#include <app/DexlinApplication.h>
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

/** The main window on a simulated device's ports, built from the skin the test chooses;
    torn down in the order the window needs (the window before the communication object,
    both before the skin and its look). */
class WindowOnSimulator : public ::testing::Test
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

    /** The skin the program ships, loaded by the program's own loader. */
    static void loadSkinAsTheProgramDoes (SkinManager& s)
    {
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                           (size_t) DexlinResources::resources_zipSize, false),
                               true);
        ASSERT_TRUE (loadSkinFromArchive (s, archive));
    }

    void SetUp() override
    {
        folder.createDirectory();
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
        folder.deleteRecursively();
    }

    /** The window on the simulated device of that family, shown. `pacedLine`: a serial
        family's line is as slow as a 9600-baud line; `prepare` sets the simulated device up
        before the program sees it. */
    DexlinDialog& open (const std::string& family, bool pacedLine = false, const std::function<void()>& prepare = {})
    {
        setup = sim::makeSimulatedSetup (family, folder, pacedLine);
        if (prepare)
            prepare();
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

    void click (juce::Component* c, const char* name = "")
    {
        ASSERT_NE (c, nullptr) << name;
        ASSERT_TRUE (clickComponent (*c)) << name;
        pumpFor (150);
    }

    void click (const char* name) { click (dialog().findWidget (name), name); }

    /** Clicks the button that opens a menu and chooses the item of this text there; the
        texts the menu showed. */
    juce::StringArray choose (const char* button, const juce::String& itemText)
    {
        juce::StringArray shown;
        setMenuAnswerer ([&] (const juce::PopupMenu& menu, juce::Component*) {
            shown = itemTexts (menu);
            return itemWithText (menu, itemText);
        });
        click (button);
        setMenuAnswerer ({});
        EXPECT_TRUE (shown.contains (itemText)) << button << ": " << shown.joinIntoString (" | ");
        return shown;
    }

    /** A folder of the test's own, made the receive tab's folder. */
    juce::File useReceiveFolder()
    {
        const auto received = folder.getChildFile ("received");
        received.createDirectory();
        dialog().setDirectory (DexlinDialog::Tab::receive, received.getFullPathName());
        return received;
    }

    /** Drops the file on the dialog as a user would; whether Begin is enabled in time. */
    bool dropFile (const juce::File& file, int timeoutMs = 2000)
    {
        dialog().filesDropped ({ file.getFullPathName() }, 5, 5);
        return pumpUntil ([this] { return widget ("btnBegin")->isEnabled(); }, timeoutMs);
    }

    bool portsListed() { return setup->isListedBy (*comm); }

    /** The window's device object of that family; null when there is none. */
    template <typename Device>
    Device* findDevice()
    {
        for (auto& device : window->getDevices())
            if (auto* found = dynamic_cast<Device*> (device.get()))
                return found;
        return nullptr;
    }

    /** How many messages of this function the simulated device has received. */
    size_t receivedOf (std::uint8_t function)
    {
        size_t n = 0;
        for (auto& r : setup->core.getReceived())
            n += r.bytes.size() > 5 && r.bytes[5] == function ? 1 : 0;
        return n;
    }

    void snapshot (const char* name)
    {
        pumpFor (150);
        writeSnapshot (*window, pictureFile (name));
    }
};

/** The window on a simulated device as the application runs it: the device-in-use lock
    in a folder of the test's own and the device objects' boxes shown as the program's. */
class SimulatedWindow : public WindowOnSimulator
{
protected:
    void SetUp() override
    {
        // The device-in-use lock is machine-wide: tests running side by side, in this
        // program or another, would hold each other's simulated device.
        setDeviceLockFolder (folder.getChildFile ("locks"));
        routeDeviceAlertsAsTheProgram();
        WindowOnSimulator::SetUp();
    }

    void TearDown() override
    {
        WindowOnSimulator::TearDown();
        setDeviceLockFolder ({});
        routeDeviceAlerts ({});
    }

    /** Keeps a family of the test's own until the window is gone and offers it in the
        device menu. */
    template <typename Family>
    Family& addFamily (std::unique_ptr<Family> family)
    {
        auto& added = *family;
        dialog().addDevice (&added);
        extraFamilies.push_back (std::move (family));
        return added;
    }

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
        return findDevice<Device>();
    }
};
} // namespace dexlin::test
