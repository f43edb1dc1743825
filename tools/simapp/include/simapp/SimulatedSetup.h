#pragma once
// A simulated device of one family, ready for the program to talk to: on virtual MIDI
// ports named as the family's own port texts, or on a pseudo-terminal for the families
// that reach their device as a serial port. The program's communication object gets
// its environment from here.
#include <comm/runtime/MidiProcessing.h>
#include <simulator/DeviceProfile.h>
#include <simulator/HalvexIIIProfile.h>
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

    void unplug();
    void plugIn();
    bool isSerial() const noexcept { return serialDevice != nullptr; }

    DeviceCore core;
    /** The family's store and faults (the Halvex III keeps them in its own profile). */
    DeviceProfile& store() noexcept
    {
        return halvexIII != nullptr ? halvexIII->store() : rv != nullptr ? rv->store() : plainProfile;
    }
    /** Set for the Halvex III: its display offset, late answers and firmware profiles. */
    std::unique_ptr<HalvexIIIProfile> halvexIII;
    /** Set for the RV2 and RV7: the RV7's display offset, slow finals. */
    std::unique_ptr<RVProfile> rv;
    std::shared_ptr<VirtualMidiBackend> backend = std::make_shared<VirtualMidiBackend>();
    std::unique_ptr<MidiDeviceSim> midiDevice;
    std::unique_ptr<SerialDeviceSim> serialDevice;
    /** The display texts the program's port menus show for the device. */
    juce::String inputPortText, outputPortText;
};

/** The setup for a family by its simulator name: the program's device object for the
    family's model decides the transport (a serial port when it lists serial ports) and
    the port names (its model entry's port texts). Null for an unknown family. */
std::unique_ptr<SimulatedSetup> makeSimulatedSetup (const std::string& familyName, const juce::File& folder,
                                                    bool pacedLine = false);
} // namespace dexlin::sim
