#pragma once
// The application object: loads the built-in skin, installs the look-and-feel, opens
// the main window, keeps to one running instance per user and runs the one quit path.
#include <app/DexlinLookAndFeel.h>
#include <app/HoverTooltips.h>
#include <app/InstanceChannel.h>
#include <app/MainAppWindow.h>
#include <app/QuitSignals.h>

namespace dexlin
{
/** Loads the skin document (the archive's exact entry "__components.xml") and then the
    images, drawings and typefaces of the same archive; on a failure shows the modal
    warning "Unable to load application resources." and answers false. */
bool loadSkinFromArchive (SkinManager& skin, juce::ZipFile& archive);

class DexlinApplication : public juce::JUCEApplication
{
public:
    DexlinApplication();
    /** An application that talks through the given communication object in place of the
        process-wide one (a test fixture pointing the program at a simulated device). */
    explicit DexlinApplication (std::unique_ptr<MidiProcessing> communication);
    ~DexlinApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Loads the skin document and its resources from the archive; on a failure shows
        "Unable to load application resources." and answers false. */
    bool loadApplicationResources (juce::ZipFile& archive);

    MainAppWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    SkinManager& getSkinManager() noexcept { return *skinManager; }

    /** The folder of this user's settings file, where the instance lock lives too. */
    static juce::File userSettingsFolder();

    /** Ctrl+C or SIGTERM: a running transfer ends as a quit ends it, without the question
        (what its end says goes to the error output), then the program quits. */
    void quitOnSignal();

private:
    /** The window's place and size, kept in the settings for the next start. */
    void storeWindowState();

    HoverTooltips tooltips; // before the window, so that it outlives it
    std::unique_ptr<MainAppWindow> mainWindow;
    std::unique_ptr<DexlinLookAndFeel> lookAndFeel;
    MidiProcessing* midiProcessing = nullptr;
    std::unique_ptr<MidiProcessing> ownCommunication; // set only when one was given
    std::unique_ptr<SkinManager> skinManager;
    std::unique_ptr<InstanceChannel> instanceChannel;
    std::unique_ptr<QuitSignals> quitSignals;
};
} // namespace dexlin
