#pragma once
// What a simulated device of one family keeps and answers, on top of DeviceCore:
//
// - a store of presets (by bank and preset, the edit buffer at bank 127), cabs (by cab
//   number), high-resolution cabs (by bank and slot) and the system data. A send fills
//   it: a header message (0x77 preset, 0x7A cab, 0x5A high-resolution cab, 0x51 / 0x61
//   system) opens an object and every frame up to its footer (0x79, 0x7C, 0x5C) or the
//   next header belongs to it. A backup reads it back: the requests 0x03 (preset),
//   0x1C (preset bank, 127 all), 0x19 (cab), 0x44 (cab bank), 0x1A (high-resolution
//   cab) and 0x43 (system) are answered with the stored frames, byte for byte, so a
//   restore followed by a backup can be compared. An empty place is answered with a
//   blank object of exactly the number of messages the family's model sends.
// - a sink mode that records and never answers (the utility device, the WFK-202).
// - an exact reply count per request function, when a test sets one.
// - faults per function: silence, an error code, a wrong count, a bad checksum, a
//   wrong model, for every occurrence or only the first k.
//
// Frames of the store are kept as received; the profile writes its own answers
// (results, blank objects) with makeFrame.
#include <simulator/DeviceSimulator.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace dexlin::sim
{
struct Fault
{
    enum class Kind
    {
        silence,     // no answer at all
        errorCode,   // a result 0x64 echoing the function with `value` as its code, instead of the answer
        wrongCount,  // `value` replies more (or fewer, when negative) than the answer holds
        badChecksum, // the first reply's checksum is wrong
        wrongModel,  // every reply carries model `value`
    };
    Kind kind = Kind::silence;
    int value = 0;
    int firstOccurrences = -1; // -1: every request of the function; k: only the first k
};

/** The families the simulator can stand in for. */
struct FamilyInfo
{
    const char* name;     // as the stand-alone server takes it
    std::uint8_t modelId;
    bool sink;            // records and never answers
    int versionMajor, versionMinor;
};

/** The known families; ends with a row whose name is null. */
extern const FamilyInfo simulatedFamilies[];
const FamilyInfo* findFamily (const std::string& name);
/** The known families' names, each after a space (for a usage line). */
std::string simulatedFamilyNames();

/** The presets sends brought in. Whole: a header, every data message it announces (its
    word count's worth; a renumbered header announces none) and a footer whose check value
    is the XOR of the data words that came. Broken: any other preset, one that another
    header cut off and one still waiting for its footer included. */
struct PresetIntake
{
    int whole = 0;
    int broken = 0;
};

class DeviceProfile
{
public:
    using Key = std::pair<int, int>;

    DeviceProfile() = default;

    /** Takes over every function of the core: answers come from the store, the faults and
        the counts from now on; the core's model, version and status stay the core's. */
    void attach (DeviceCore& core);
    /** Sets the core's model and version from the family and attaches. */
    void attach (DeviceCore& core, const FamilyInfo& family);

    void setSink (bool sink);
    bool isSink() const;

    void setFault (std::uint8_t function, Fault fault);
    void clearFaults();
    /** Answers `count` replies to every request of the function (cut from, or padded
        with blank messages after, the answer it would give). Negative: no override. */
    void setReplyCount (std::uint8_t function, int count);

    /** Where a sent preset header (bank, preset) is kept in the store; by default there.
        Families whose sends and requests address presets differently map one onto the
        other here. The edit buffer (bank 127) is not mapped. */
    void setPresetPlace (std::function<Key (int bank, int preset)> place);
    /** How the blank preset answered for an empty place that a preset request (0x03) asks
        for names that place in its header; by default as the request names it. The edit
        buffer is not mapped. */
    void setEmptyPresetName (std::function<Key (int bank, int preset)> name);

    // The store.
    std::map<Key, Frame> presets() const;         // (bank, preset) -> the preset's frames, joined
    std::map<int, Frame> cabs() const;            // cab number -> frames
    std::map<Key, Frame> hiResCabs() const;       // (bank, slot) -> frames
    Frame systemData() const;
    Frame editBuffer() const;
    void putPreset (int bank, int preset, const Frame& frames);
    /** Empties one cab place (a family whose two kinds of cab share their places). */
    void eraseCab (int number);
    void eraseHiResCab (Key bankAndSlot);
    void clearStore();

    /** The presets taken in since the profile was made or the intake was reset. */
    PresetIntake presetIntake() const;
    void resetPresetIntake();

    /** The answer to one received frame (what the responders hand to the core). */
    std::vector<Frame> answer (DeviceCore& core, const Frame& request);

    /** An empty place as the model answers it: a whole preset / cab of blank messages. */
    std::vector<Frame> blankPreset (std::uint8_t model, int bank, int preset) const;
    std::vector<Frame> blankCab (std::uint8_t model, int number) const;

    /** Messages one preset / cab takes on the model (blank objects are made this long). */
    static int messagesPerPreset (std::uint8_t model);
    static int messagesPerCab (std::uint8_t model);

private:
    enum class ObjectKind
    {
        none,
        preset,
        cab,
        hiResCab,
        system
    };

    std::vector<Frame> storeAndAcknowledge (DeviceCore& core, const Frame& frame);
    std::vector<Frame> serveRequest (DeviceCore& core, const Frame& request, bool& served);
    static std::vector<Frame> split (const Frame& joined);
    static int cabNumber (const Frame& frame, std::uint8_t model);

    mutable std::mutex lock;
    bool sink = false;
    std::map<std::uint8_t, Fault> faults;
    std::map<std::uint8_t, int> occurrences;
    std::map<std::uint8_t, int> replyCounts;
    std::function<Key (int, int)> presetPlace;
    std::function<Key (int, int)> emptyPresetName;

    std::map<Key, Frame> presetStore;
    std::map<int, Frame> cabStore;
    std::map<Key, Frame> hiResStore;
    Frame systemStore;

    void countPresetIntake (std::uint8_t function, const Frame& frame);

    PresetIntake intake;
    bool intakeOpen = false;
    int intakeDataLeft = 0;
    std::uint32_t intakeCheck = 0; // the XOR of the open preset's data words

    ObjectKind current = ObjectKind::none;
    Key currentKey { 0, 0 };
    Frame currentFrames;
};
} // namespace dexlin::sim
