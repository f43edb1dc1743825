#include <app/DexlinApplication.h>

#include <DexlinResources.h>
#include <app/AppInfo.h>
#include <app/DeviceAlertRoute.h>
#include <comm/runtime/MidiProcessing.h>
#include <widgets/Alerts.h>

#include <iostream>

namespace dexlin
{
DexlinApplication::DexlinApplication()
    : skinManager (std::make_unique<SkinManager>())
{
    midiProcessing = MidiProcessing::getInstance();
}

DexlinApplication::DexlinApplication (std::unique_ptr<MidiProcessing> communication)
    : skinManager (std::make_unique<SkinManager>())
{
    ownCommunication = std::move (communication);
    midiProcessing = ownCommunication.get();
}

DexlinApplication::~DexlinApplication()
{
    if (ownCommunication != nullptr)
        ownCommunication.reset();
    else
        MidiProcessing::deleteInstance();
    midiProcessing = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    skinManager.reset();
    mainWindow.reset();
}

const juce::String DexlinApplication::getApplicationName() { return AppInfo::applicationName; }
const juce::String DexlinApplication::getApplicationVersion() { return AppInfo::version; }

bool DexlinApplication::moreThanOneInstanceAllowed()
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework's own rule here is one lock for every user of the machine, and it never
    // tells the running instance; ours (initialise) holds per user and does tell it.
    return true;
   #else
    return false;
   #endif
}

juce::File DexlinApplication::userSettingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Dexlin");
}

bool DexlinApplication::loadApplicationResources (juce::ZipFile& archive)
{
    return loadSkinFromArchive (*skinManager, archive);
}

bool loadSkinFromArchive (SkinManager& skin, juce::ZipFile& archive)
{
    juce::MemoryBlock document;
    if (auto* entry = archive.getEntry (AppInfo::skinDocumentEntry, false))
        if (std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (*entry)); in != nullptr)
            in->readIntoMemoryBlock (document);

    bool ok = skin.loadFromMemory (document, AppInfo::skinEngineVersion).wasOk();
    if (ok)
        ok = skin.loadResources (archive).wasOk();

    if (! ok)
        showAlert (AlertBox::warning (AppInfo::productName, "Unable to load application resources."));
    return ok;
}

void DexlinApplication::initialise (const juce::String&)
{
    // Without a display there is nothing to show the program on, and the framework's first
    // window would take the process down: say why on the terminal and end.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << AppInfo::productName << ": no display could be opened; start it from a graphical session"
                  << " (on Linux, DISPLAY must name a running X server)." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

   #if JUCE_LINUX || JUCE_BSD
    instanceChannel = std::make_unique<InstanceChannel> (userSettingsFolder());
    if (instanceChannel->claim ([this] { anotherInstanceStarted ({}); }) == InstanceChannel::Role::second)
    {
        quit();
        return;
    }

    // In place of the framework's own handler, which quits where it stands: a backup would
    // lose what it received, a device would stay in its transfer mode. Installed before the
    // window shows, so that no signal sent once it is there finds the framework's handler.
    quitSignals = std::make_unique<QuitSignals> ([this] { quitOnSignal(); });
   #endif

    {
        juce::ZipFile archive (new juce::MemoryInputStream (DexlinResources::resources_zip,
                                                           (size_t) DexlinResources::resources_zipSize, false),
                               true);
        if (! loadApplicationResources (archive))
        {
            systemRequestedQuit();
            return;
        }
    }

    lookAndFeel = std::make_unique<DexlinLookAndFeel> (skinManager.get());
    lookAndFeel->readPopupMenuSkin();
    lookAndFeel->readMenuBarSkin();
    lookAndFeel->readAlertWindowSkin();
    lookAndFeel->readTitlebarSkin();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    // The device objects' boxes are the program's own boxes.
    routeDeviceAlerts ([] (bool warning, const juce::String& title, const juce::String& text, bool blocking) {
        showAlert (warning ? AlertBox::warning (title, text, blocking) : AlertBox::information (title, text, blocking));
    });

    mainWindow = std::make_unique<MainAppWindow> (midiProcessing, skinManager.get());
    tooltips.watch (*mainWindow);

}

void DexlinApplication::shutdown()
{
    auto window = std::move (mainWindow);
    window.reset();
    routeDeviceAlerts ({});
    instanceChannel.reset();
    quitSignals.reset();
}

void DexlinApplication::anotherInstanceStarted (const juce::String&)
{
    showAlert (AlertBox::warning (AppInfo::productName,
                                  juce::String ("Another instance of ") + AppInfo::productName
                                      + " was trying to start.\nOnly one instance can execute at a time."));
}

void DexlinApplication::systemRequestedQuit()
{
    if (mainWindow == nullptr)
    {
        quit();
        return;
    }

    auto* dialog = mainWindow->getDialog();
    if (dialog != nullptr && ! dialog->confirmClose())
        return;

    storeWindowState();
    quit();
    // The close question and the end of a transfer ran loops of their own inside this round.
    if (quitSignals != nullptr)
        quitSignals->wakeLoop();
}

void DexlinApplication::quitOnSignal()
{
    if (mainWindow != nullptr)
    {
        if (auto* dialog = mainWindow->getDialog())
            for (const auto& text : dialog->endTransferWithoutAsking())
                sayOnTerminal (text);
        storeWindowState();
    }
    quit();
}

void DexlinApplication::storeWindowState()
{
    if (mainWindow != nullptr)
        if (auto* dialog = mainWindow->getDialog())
            if (auto* settings = dialog->getUserSettings())
                settings->setValue ("MAIN_WINDOW_STATE3", mainWindow->getWindowStateAsString());
}
} // namespace dexlin
