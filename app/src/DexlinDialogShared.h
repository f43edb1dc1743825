// Small helpers that the main dialog's files share: messages counted as present, the
// empty message that stands for "none", the port menus' "none" entry, and the chooser kind.
#pragma once

#include <app/AppInfo.h>
#include <widgets/Alerts.h>

#include <app/DexlinDialog.h>
#include <devices/dxDevice.h>

namespace dexlin::dialog
{
/** A message counts as present when it starts with F0 and is not the empty F0 F7. */
inline bool isPresent (const juce::MidiMessage& m)
{
    return m.getRawDataSize() > 0 && m.getRawData()[0] == 0xf0 && m.getRawDataSize() != 2;
}

inline juce::MidiMessage emptyMessage()
{
    const juce::uint8 bytes[] = { 0xf0, 0xf7 };
    return juce::MidiMessage (bytes, 2);
}

// A cancel lets the backup request in flight finish for this long, so that a short one's
// answer still goes into the partial file; a longer one (a whole-device dump may take
// minutes) is taken back, and the backup ends on screen at once. A request that is not yet
// written has no grace: it is taken back at once.
constexpr juce::uint32 cancelGraceMs = 800;
// A failed backup request is asked again this long after its failure.
constexpr juce::uint32 retryDelayMs = 1500;

constexpr const char* noPortName = "<< none >>";
// The connection line while the device leaves the connection's questions unanswered.
constexpr const char* notAnsweringText = "Device not answering";
// ... while it answers the question for its version with something that is not a version.
constexpr const char* noVersionText = "Device gives no firmware version";
// What the line adds to "Connected" while the unit gives no valid status.
constexpr const char* noStatusText = ", no status";

#if JUCE_LINUX || JUCE_BSD
// The framework's "native" chooser here is a helper program that may be missing, and then
// the chooser fails as if cancelled: its own chooser always works.
constexpr bool nativeChooser = false;
#else
constexpr bool nativeChooser = true;
#endif

inline bool namesPort (const juce::String& name) { return name.isNotEmpty() && name != noPortName; }

/** The word on a downloaded firmware that is not loaded because its connection has ended. */
inline juce::String droppedFirmwareText (const juce::String& version, const juce::String& model)
{
    return "The downloaded firmware " + (version.isNotEmpty() ? version + " " : juce::String()) + "for the " + model
           + " was dropped: the connection to the device ended before it could be loaded.\n"
             "Download it again once the device is connected.";
}
/** What a box says of the file that an unplugging took while the unit programs. */
inline juce::String noLongerLoadedText (const juce::String& fileName)
{
    return "the file \"" + fileName + "\" is no longer loaded";
}
/** What a box says of the hold while the unit programs: until when, at the latest, nothing
    new goes to it. */
inline juce::String heldUntilText (const juce::String& model, juce::Time latest)
{
    return juce::String (AppInfo::productName) + " sends nothing to the " + model
           + ", and takes no new file, until it answers that it has finished, or until " + latest.formatted ("%H:%M")
           + " at the latest.";
}
/** The text followed by the words the device adds about this send, when it has any. */
inline juce::String withSendNote (const juce::String& text, const dxDevice* device, const char* gap = "\n\n")
{
    if (device == nullptr || device->getSendNote().isEmpty())
        return text;
    return text + gap + device->getSendNote();
}
} // namespace dexlin::dialog
