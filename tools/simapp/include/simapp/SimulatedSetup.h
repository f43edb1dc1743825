#pragma once
// A simulated device of one family, ready for the program to talk to: on virtual MIDI
// ports named as the family's own port texts, or on a pseudo-terminal for the families
// that reach their device as a serial port. The program's communication object gets
// its environment from here.
#include <comm/runtime/MidiProcessing.h>
#include <simulator/DeviceProfile.h>
#include <simulator/HalvexIIIProfile.h>
#include <simulator/HalvexIIProfile.h>
#include <simulator/WFK202Profile.h>
#include <simulator/KT4Profile.h>
#include <simulator/PL6Profile.h>
#include <simulator/RVProfile.h>

#include <memory>
#include <string>

namespace dexlin::sim
{
class SimulatedSetup
{
public:
    /** A serial family's pseudo-terminal is linked inside `folder`; `pacedLine` makes it
        as slow as a 9600-baud line both ways. */
    SimulatedSetup (const FamilyInfo& family, bool serialLine, const juce::String& inputPortText,
                    const juce::String& outputPortText, const juce::File& folder, bool pacedLine = false);
    ~SimulatedSetup();

private:
    DeviceProfile plainProfile;

public:
    /** Where the program's communication object finds its ports. */
    CommEnvironment environment() const;

    /** True once the communication object's port lists show the device's ports. */
    bool isListedBy (const MidiProcessing& comm) const;

    void unplug();
    void plugIn();
    /** The unit restarts, as after its power switch or its own restart once it has written
        its flash: every answer it owes is dropped (a held-back closing answer and all held
        behind it too) and what comes next is answered afresh, with the delays configured.
        Unlike unplug() and plugIn(), its MIDI ports stay listed under the same identifiers
        and its serial line stays open. Safe from any thread. */
    void reboot();
    /** The answer to the message that closes a firmware or auxiliary image (0x7F, 0x6F;
        the Halvex III's Velmix 0x5F too) comes this many ms late, as from a unit that
        programs its flash before it answers; the answers to messages received meanwhile
        follow that answer, in order (a unit writing its flash takes nothing else in). Only
        the Halvex III and the RV families close their images with such a message: false,
        changing nothing, for the others. */
    bool setFinalAnswerDelayMs (int ms);
    /** The Halvex III answers as `settings` make it (a Mark I, another firmware), with a
        store of its own: done before the program sees the device, and before any fault is set
        on the store. False, changing nothing, for another family. */
    bool useHalvexIII (const HalvexIIIProfile::Settings& settings);
    bool isSerial() const noexcept { return serialDevice != nullptr; }
    /** Sends a message no one asked for at once, ahead of answers due later and past a
        held-back closing answer, which stays owed and still holds later answers back. */
    void sendUnasked (const Frame& message);
    /** The unit is done with its flash now: its held-back closing answer goes out at once as
        `answer` (the result the test chooses) in place of the one due later, and the answers
        held behind it follow in order. False, sending nothing, when none is held back. */
    bool giveHeldAnswerNow (const Frame& answer);

    DeviceCore core;
    /** The family's store and faults (the Halvex III keeps them in its own profile). */
    DeviceProfile& store() noexcept
    {
        if (kt4 != nullptr)
            return kt4->store();
        if (pl6 != nullptr)
            return pl6->store();
        if (rv != nullptr)
            return rv->store();
        return halvexII != nullptr ? halvexII->store() : halvexIII != nullptr ? halvexIII->store() : plainProfile;
    }
    /** Set for the Halvex III: its display offset, late answers and firmware profiles. */
    std::unique_ptr<HalvexIIIProfile> halvexIII;
    /** Set for the Halvex II models: display offset, firmware profiles, slow restores. */
    std::unique_ptr<HalvexIIProfile> halvexII;
    /** Set for the RV2 and RV7: the RV7's display offset, slow finals. */
    std::unique_ptr<RVProfile> rv;
    /** Set for the KT4: its transfer mode, addressing and whole-device answers. */
    std::unique_ptr<KT4Profile> kt4;
    /** Set for the PL6 and PL6 MK II: banks, firmware per model, slow system restores. */
    std::unique_ptr<PL6Profile> pl6;
    /** Set for the WFK-202 models: never answers, and sends its dump into the program's input. */
    std::unique_ptr<WFK202Profile> wfk202;
    std::shared_ptr<VirtualMidiBackend> backend = std::make_shared<VirtualMidiBackend>();
    std::unique_ptr<MidiDeviceSim> midiDevice;
    std::unique_ptr<SerialDeviceSim> serialDevice;
    /** The display texts the program's port menus show for the device. */
    juce::String inputPortText, outputPortText;
};

/** The line the terminal shows when the device has taken a message that closes what it
    then programs by itself (a firmware or auxiliary image: 0x7F, 0x6F; a Velmix file:
    0x5F) and answers it `delayMs` late; empty for any other message and for an answer
    that is not late. */
std::string lateClosingNote (const Frame& message, int delayMs);

/** The setup for a family by its simulator name: the program's device object for the
    family's model decides the transport (a serial port when it lists serial ports) and
    the port names (its model entry's port texts). Null for an unknown family. */
std::unique_ptr<SimulatedSetup> makeSimulatedSetup (const std::string& familyName, const juce::File& folder,
                                                    bool pacedLine = false);
} // namespace dexlin::sim
