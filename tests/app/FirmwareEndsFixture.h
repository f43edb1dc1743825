#pragma once
// What the tests of a firmware send's end share: the families, the window on the simulated
// unit with a firmware loaded, the close question, and the boxes open on the screen.
#include "SimulatedWindowFixture.h"
#include "devices/support/ItemFixtures.h"
#include "support/ui/PointerMotion.h"

#include <widgets/TVXProgressBar.h>

#include <functional>

namespace dexlin::test
{
using fixture::Bytes;

inline const juce::String closeQuestion = "Closing the application will cancel the current transfer.\nDo you want to close?";

/** Presses the button of that text on the box, when it is one of the program's boxes. */
inline void press (juce::Component* box, const juce::String& buttonText = "OK")
{
    if (box != nullptr)
        for (auto* child : box->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == buttonText)
                b->triggerClick();
}

/** Polls on the message thread until `ready`, then runs `act` once. */
struct WhenReady : juce::Timer
{
    WhenReady (std::function<bool()> readyTest, std::function<void()> action) : ready (std::move (readyTest)), act (std::move (action))
    {
        startTimer (20);
    }
    void timerCallback() override
    {
        if (! ready())
            return;
        stopTimer();
        act();
    }
    std::function<bool()> ready;
    std::function<void()> act;
};

/** The program's boxes open on the screen now. */
inline std::vector<juce::Component*> openBoxes()
{
    std::vector<juce::Component*> open;
    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* c = modals.getModalComponent (i); c != nullptr && c->getProperties().contains (alertProperty::text))
            open.push_back (c);
    return open;
}
enum class End
{
    cancel,
    close,
    signal
};

struct Family
{
    const char* family;   // the simulator's name
    const char* menuItem; // the device menu's item
    uint8_t model;
};

inline const Family halvex3 { "halvex3", "Halvex III", 0x10 };
inline const Family rv2 { "rv2", "RV2", 0x11 };
inline const Family kt4 { "kt4", "KT4", 0x08 };

class FirmwareEnds : public SimulatedWindow
{
protected:
    DexlinDialog& connect (const Family& f) { return connectForSending (f.family, f.menuItem); }

    /** A whole firmware image of the family, loaded for sending. */
    void loadFirmware (const Bytes& image)
    {
        ASSERT_TRUE (dropFile (writeTestFile ("firmware.syx", image)));
        ASSERT_EQ (dialog().getLoadedKind(), FileKind::Firmware);
    }

    Bytes newerImage (const Family& f)
    {
        const auto messages = fixture::imageMessages (f.model, 0x7D);
        return fixture::joinMessages (messages, 0, messages.size());
    }

    /** Begin, until the unit has the message that closes the file's first image and the screen
        says that it programs it; the line's clock stands from then on. */
    void beginUntilProgramming (std::uint8_t closing = 0x7F)
    {
        click ("btnBegin");
        ASSERT_TRUE (pumpUntil ([&] { return receivedOf (closing) == 1; }, 60000));
        lineClock->hold();
        ASSERT_TRUE (pumpUntil ([&] { return progressLine().contains ("programming"); })) << progressLine();
    }

    /** The box whose text holds `part`, read as a user reads it: once it opens it must be the
        only box on the screen, the one that takes the keys (the active modal component, its
        window the display's keyboard focus), and a click of the mouse on its OK, where that
        is on the screen, closes it. Whatever is left open on a failure is closed. */
    void readAndClickOk (const juce::String& part)
    {
        const auto textOf = [] (juce::Component* b) { return b->getProperties()[alertProperty::text].toString(); };
        const auto allOpen = [&] {
            juce::StringArray texts;
            for (auto* b : openBoxes())
                texts.add (textOf (b));
            return texts.joinIntoString (" | ");
        };
        const auto closeAll = [] {
            std::vector<juce::Component::SafePointer<juce::Component>> open;
            for (auto* b : openBoxes())
                open.emplace_back (b);
            for (auto& b : open)
                press (b.getComponent());
        };
        juce::Component::SafePointer<juce::Component> box;
        ASSERT_TRUE (pumpUntil ([&] {
            for (auto* b : openBoxes())
                if (textOf (b).contains (part) && b->isShowing() && b->getPeer() != nullptr)
                    box = b;
            return box != nullptr;
        }, 20000)) << "no box \"" << part << "\"; open: " << allOpen();
        const auto said = textOf (box);
        EXPECT_TRUE (pumpUntil ([&] { return box == nullptr || box->getPeer()->isFocused(); }))
            << "the keyboard is elsewhere while this box is open: " << said;
        EXPECT_EQ (openBoxes().size(), 1u) << "boxes open at once: " << allOpen();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), box.getComponent())
            << "another box takes the click and the keys: " << allOpen();
        juce::Button* ok = nullptr;
        if (box != nullptr)
            for (auto* child : box->getChildren())
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                    ok = b;
        ASSERT_NE (ok, nullptr) << said;
        const auto at = ok->getScreenBounds().getCentre();
        ASSERT_TRUE (clickAt (at.x, at.y));
        EXPECT_TRUE (pumpUntil ([&] { return box == nullptr; }, 2000)) << "a click on its OK did nothing: " << said << "; open: " << allOpen();
        if (box != nullptr)
            closeAll();
    }

    juce::String progressLine() { return widget<juce::Label> ("labelProgress")->getText(); }
    double progress() { return widget<TVXProgressBar> ("progressBar")->progress; }
};

/** The family's firmware and auxiliary images, in this order or the other, as one file. */
struct TwoImageFile
{
    TwoImageFile (const Family& family, bool firmwareFirst)
    {
        const auto firmware = fixture::imageMessages (family.model, 0x7D), aux = fixture::imageMessages (family.model, 0x6D);
        const auto& first = firmwareFirst ? firmware : aux;
        const auto& second = firmwareFirst ? aux : firmware;
        bytes = fixture::cat ({ fixture::joinMessages (first, 0, first.size()), fixture::joinMessages (second, 0, second.size()) });
        firstClosing = firmwareFirst ? 0x7F : 0x6F;
        secondStart = firmwareFirst ? 0x6D : 0x7D;
        firstName = firmwareFirst ? "firmware" : "auxiliary firmware";
        secondName = firmwareFirst ? "auxiliary firmware" : "firmware";
    }
    Bytes bytes;
    uint8_t firstClosing = 0, secondStart = 0;
    juce::String firstName, secondName;
};

} // namespace dexlin::test
