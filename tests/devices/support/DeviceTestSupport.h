#pragma once
// Shared by the device tests: the skin the confirmation dialogs are built from, a modal
// host that scripts the dialogs' real widgets instead of running a window, and a
// recorder of the boxes the devices show.
#include <devices/DeviceAlerts.h>
#include <devices/ModalHost.h>
#include <devices/dxDevice.h>

#include <DexlinResources.h>
#include <skin/SkinManager.h>

#include "widgets/core/WidgetTestSupport.h"

#include <functional>
#include <memory>
#include <vector>

#ifndef DEXLIN_DEVICES_TEST_DIR
#error "DEXLIN_DEVICES_TEST_DIR must name tests/devices"
#endif

namespace dexlin::test
{
inline std::unique_ptr<juce::ZipFile> builtInArchive()
{
    return std::make_unique<juce::ZipFile> (
        new juce::MemoryInputStream (DexlinResources::resources_zip, (size_t) DexlinResources::resources_zipSize, false), true);
}

inline bool holdsDialogSections (const SkinManager& skin)
{
    auto* root = skin.getSkinXml();
    if (root == nullptr)
        return false;
    for (auto* name : dxDevice::sectionNames)
        if (root->getChildByName (name) == nullptr)
            return false;
    return true;
}

/** A skin with the built-in archive's resources and the given document. */
inline std::unique_ptr<SkinManager> loadSkin (const juce::MemoryBlock& document)
{
    auto skin = std::make_unique<SkinManager>();
    auto archive = builtInArchive();
    if (! skin->loadFromMemory (document, 2.0).wasOk() || ! skin->loadResources (*archive).wasOk())
        return nullptr;
    return skin;
}

/** A button or field picture for the test skin: a rounded box with a text, or with a
    down arrow at its right end when the text is empty. */
inline void addPicture (SkinManager& skin, const juce::String& name, int width, int height, juce::Colour fill,
                        juce::Colour ink, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        const auto area = image.getBounds().toFloat().reduced (1.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (ink);
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
        if (text.isNotEmpty())
        {
            g.setFont (juce::Font ((float) height * 0.55f, juce::Font::bold));
            g.drawText (text, image.getBounds(), juce::Justification::centred);
        }
        else
        {
            juce::Path arrow;
            const auto x = (float) width - 18.0f, y = (float) height * 0.5f;
            arrow.addTriangle (x, y - 3.0f, x + 10.0f, y - 3.0f, x + 5.0f, y + 4.0f);
            g.fillPath (arrow);
        }
    }
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    juce::MemoryInputStream in (png.getData(), png.getDataSize(), false);
    juce::PNGImageFormat format;
    skin.addImageFromStream (name, &format, &in);
}

/** The test skin fragment that carries the four dialog sections, with pictures of its own
    for the buttons the sections name. */
inline SkinManager& fragmentSkin()
{
    static std::unique_ptr<SkinManager> skin;
    if (skin == nullptr)
    {
        juce::MemoryBlock document;
        juce::File (DEXLIN_DEVICES_TEST_DIR).getChildFile ("skin/ConfirmDialogsSkin.xml").loadFileAsData (document);
        skin = loadSkin (document);
        jassert (skin != nullptr);
        const juce::Colour face (0xff3a3a3a), over (0xff5a5a5a), down (0xff202020), white (0xffffffff);
        for (auto [suffix, fill] : { std::pair<const char*, juce::Colour> { "", face }, { "-over", over }, { "-down", down } })
        {
            addPicture (*skin, juce::String ("btn-sendsmall") + suffix + ".png", 80, 30, fill, white, "Send");
            addPicture (*skin, juce::String ("btn-cancel") + suffix + ".png", 78, 30, fill, white, "Cancel");
        }
        addPicture (*skin, "dropdown.png", 232, 27, white, juce::Colour (0xff292929), {});
        releaseAtTestEnd ([] { skin.reset(); });
    }
    return *skin;
}

/** The built-in skin, when it carries the four dialog sections; null until it does. */
inline SkinManager* shippedSkinWithDialogs()
{
    static std::unique_ptr<SkinManager> skin;
    static bool tried = false;
    if (! tried)
    {
        tried = true;
        auto archive = builtInArchive();
        juce::MemoryBlock document;
        if (auto* entry = archive->getEntry ("__components.xml"))
            std::unique_ptr<juce::InputStream> (archive->createStreamForEntry (*entry))->readIntoMemoryBlock (document);
        skin = loadSkin (document);
        if (skin != nullptr && ! holdsDialogSections (*skin))
            skin.reset();
        if (skin != nullptr)
            releaseAtTestEnd ([] { skin.reset(); });
    }
    return skin.get();
}

/** Lets the framework deliver what is queued (posted clicks, change messages). */
inline void pump (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

inline juce::Component* childNamed (juce::Component& content, const juce::String& name)
{
    for (auto* c : content.getChildren())
        if (c->getName() == name)
            return c;
    return nullptr;
}

/** Clicks a button of the content as the user would (the click is posted, then delivered). */
inline bool click (juce::Component& content, const juce::String& name)
{
    auto* button = dynamic_cast<juce::Button*> (childNamed (content, name));
    if (button == nullptr)
        return false;
    button->triggerClick();
    pump();
    return true;
}

/** Runs a script on the content in place of a modal window; close() ends the run. */
struct ScriptedHost : ModalHost
{
    using Script = std::function<void (juce::Component& content, ScriptedHost& host)>;

    int run (juce::Component& content, const juce::String& runTitle, juce::DialogWindow::LaunchOptions&) override
    {
        ++runs;
        title = runTitle;
        closed = false;
        result = 0;
        if (script)
            script (content, *this);
        return closed ? result : 0; // a script that never closes stands for the window's close button
    }

    void close (juce::Component&, int r) override
    {
        if (! closed)
        {
            closed = true;
            result = r;
        }
        ++closeCalls;
    }

    Script script;
    juce::String title;
    int runs = 0, closeCalls = 0, result = 0;
    bool closed = false;
};

/** What a user does in each dialog a device shows: picks bank entry `bankEntry` in the bank
    dialog, ticks the box named `*tick` (read now; none when null) in the cab dialog, then
    presses Send. */
inline void answerWithSend (dxDevice& device, juce::Component& content, int bankEntry, const juce::String* tick = nullptr)
{
    if (content.getName() == "Bank Dialog")
        device.chooseBankEntry (bankEntry);
    if (tick != nullptr)
        if (auto* box = dynamic_cast<juce::Button*> (childNamed (content, *tick)))
        {
            box->setToggleState (true, juce::sendNotificationSync);
            device.updateCabDialogControls();
        }
    if (auto* send = dynamic_cast<juce::Button*> (childNamed (content, "btnSend")))
        device.buttonClicked (send);
}

/** identifyFile's answer, its text copied to `*error` when asked for. */
inline int identifyKind (dxDevice& device, const juce::MemoryBlock& file, juce::String* error)
{
    juce::String e;
    const auto kind = device.identifyFile (file, e);
    if (error != nullptr)
        *error = e;
    return kind;
}

/** A family's backup chooser that hands out the options the test sets and shows no panel;
    a family's further calls are the deriving test's. */
template <typename Chooser, typename Options>
struct FixedOptions : Chooser
{
    dxBackupPanel* getPanel() override { return nullptr; }
    void getOptions (Options& out) override { out = options; }
    Options options;
};

/** Records every box the devices show while it lives. */
struct AlertRecorder
{
    AlertRecorder()
    {
        previous = setDeviceAlertFunction ([this] (const DeviceAlert& a) { alerts.push_back (a); });
    }
    ~AlertRecorder() { setDeviceAlertFunction (previous); }

    std::vector<DeviceAlert> alerts;
    DeviceAlertFunction previous;
};
} // namespace dexlin::test
