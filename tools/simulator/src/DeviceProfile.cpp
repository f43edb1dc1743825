/*
 * Defines the table of simulated families and DeviceProfile, a store that answers every function
 * of a DeviceCore through one responder. `answer` first looks up any fault and reply-count
 * override. It then passes the frame to `serveRequest` for the six request functions, to the
 * core's own replies for 0x08 and 0x47, or else to `storeAndAcknowledge`, which files sent objects
 * (preset, cab, hi-res cab, system) under a key and acknowledges them. `countPresetIntake` checks
 * each preset send for completeness on the side. All stores, the object being received, the intake
 * tally, faults and settings share one mutex.
 */
#include <simulator/DeviceProfile.h>

#include "FrameFields.h"

#include <algorithm>

namespace dexlin::sim
{
using namespace frames;

// The last entry, with a null name, ends the table: `findFamily` and `simulatedFamilyNames` stop
// at it rather than at a count.
const FamilyInfo simulatedFamilies[] = {
    { "halvex2", 0x03, false, 31, 2 },  { "halvex2xl", 0x06, false, 31, 2 }, { "halvex2xlplus", 0x07, false, 31, 2 },
    { "halvex3", 0x10, false, 22, 5 },  { "rv2", 0x11, false, 3, 1 },        { "rv7", 0x12, false, 3, 1 },
    { "pl6", 0x05, false, 4, 0 },       { "pl6mk2", 0x0A, false, 4, 0 },     { "kt4", 0x08, false, 9, 2 },
    { "wfk", 0x02, true, 1, 0 },        { "wfkmk3", 0x04, true, 1, 0 },      { "utility", 0xFF, true, 0, 0 },
    { nullptr, 0, false, 0, 0 },
};

// A linear search by exact name; an unknown name gives null.
const FamilyInfo* findFamily (const std::string& name)
{
    for (const auto* f = simulatedFamilies; f->name != nullptr; ++f)
        if (name == f->name)
            return f;
    return nullptr;
}

// Each name is preceded by a space, so the result starts with one: " halvex2 halvex2xl ...".
std::string simulatedFamilyNames()
{
    std::string names;
    for (const auto* f = simulatedFamilies; f->name != nullptr; ++f)
        names += std::string (" ") + f->name;
    return names;
}

namespace
{
// Byte 4 of a frame is its model; a frame shorter than five bytes gives 0.
std::uint8_t modelOf (const Frame& f) { return f.size() > 4 ? f[4] : 0; }

// Needs at least eight bytes, the four leading bytes F0 00 5E 2A and a closing F7; other frames
// get no answer at all from `answer`.
bool isMakerFrame (const Frame& f)
{
    return f.size() >= 8 && f[0] == 0xF0 && f[1] == 0x00 && f[2] == 0x5E && f[3] == 0x2A && f.back() == 0xF7;
}

// XORs every byte before the last two, the start byte included, keeps the low seven bits and
// writes them into the byte before F7. For a ten-byte frame, bytes 0 to 7 give the value for byte
// 8.
void reseal (Frame& f)
{
    if (f.size() < 3)
        return;
    std::uint8_t x = 0;
    for (size_t i = 0; i + 2 < f.size(); ++i)
        x ^= f[i];
    f[f.size() - 2] = (std::uint8_t) (x & 0x7F);
}

} // namespace

// Counts include the header and footer, so 34 means 32 data messages. Unknown models give 0, and
// `blankPreset` then builds nothing.
int DeviceProfile::messagesPerPreset (std::uint8_t model)
{
    switch (model)
    {
        case 0x03: case 0x05: case 0x0A: return 34;
        case 0x06: case 0x07: case 0x08: return 66;
        case 0x10: return 18;
        case 0x11: case 0x12: return 10;
        default: return 0;
    }
}

// Any model from 0x10 up, 0xFF included, gets 10; all others get 66.
int DeviceProfile::messagesPerCab (std::uint8_t model)
{
    return model >= 0x10 ? 10 : 66;
}

// Models 6 to 8 put the high seven bits first, models from 0x10 put them second, and older models
// use one byte. Bytes 2 and 5 give 261 for model 0x07 but 642 for model 0x11.
int DeviceProfile::cabNumber (const Frame& f, std::uint8_t model)
{
    if (model >= 0x06 && model <= 0x08)
        return byteAt (f, 6) * 128 + byteAt (f, 7);
    if (model >= 0x10)
        return byteAt (f, 6) | (byteAt (f, 7) << 7);
    return byteAt (f, 6);
}

std::vector<Frame> DeviceProfile::split (const Frame& joined)
{
    return splitFrames (joined);
}

// The same responder goes on all 128 functions; it captures `this`, so the profile must outlive
// the core's use of it.
void DeviceProfile::attach (DeviceCore& core)
{
    for (int function = 0; function < 128; ++function)
        core.setResponder ((std::uint8_t) function,
                           [this] (DeviceCore& c, const Frame& request) { return answer (c, request); });
}

// Sets the model and version before installing the responders, which read the model back from the
// core when they build blank answers.
void DeviceProfile::attach (DeviceCore& core, const FamilyInfo& family)
{
    core.setModelId (family.modelId);
    core.setFirmwareVersion (family.versionMajor, family.versionMinor);
    setSink (family.sink);
    attach (core);
}

void DeviceProfile::setSink (bool s)
{
    std::lock_guard<std::mutex> g (lock);
    sink = s;
}

bool DeviceProfile::isSink() const
{
    std::lock_guard<std::mutex> g (lock);
    return sink;
}

// Resets the occurrence count, so `firstOccurrences` counts from this call.
void DeviceProfile::setFault (std::uint8_t function, Fault fault)
{
    std::lock_guard<std::mutex> g (lock);
    faults[function] = fault;
    occurrences[function] = 0;
}

void DeviceProfile::clearFaults()
{
    std::lock_guard<std::mutex> g (lock);
    faults.clear();
    occurrences.clear();
}

// Maps the bank and preset of a sent header to the store key. It is not applied to the edit buffer
// (bank 127) nor to request keys.
void DeviceProfile::setPresetPlace (std::function<Key (int, int)> place)
{
    std::lock_guard<std::mutex> g (lock);
    presetPlace = std::move (place);
}

// Maps a requested key to the bank and preset written into the header of a blank answer.
void DeviceProfile::setEmptyPresetName (std::function<Key (int, int)> name)
{
    std::lock_guard<std::mutex> g (lock);
    emptyPresetName = std::move (name);
}

// A negative count removes the override, so the natural number of replies comes back.
void DeviceProfile::setReplyCount (std::uint8_t function, int count)
{
    std::lock_guard<std::mutex> g (lock);
    if (count < 0)
        replyCounts.erase (function);
    else
        replyCounts[function] = count;
}

std::map<DeviceProfile::Key, Frame> DeviceProfile::presets() const
{
    std::lock_guard<std::mutex> g (lock);
    return presetStore;
}

std::map<int, Frame> DeviceProfile::cabs() const
{
    std::lock_guard<std::mutex> g (lock);
    return cabStore;
}

std::map<DeviceProfile::Key, Frame> DeviceProfile::hiResCabs() const
{
    std::lock_guard<std::mutex> g (lock);
    return hiResStore;
}

Frame DeviceProfile::systemData() const
{
    std::lock_guard<std::mutex> g (lock);
    return systemStore;
}

// The edit buffer lives under key (127, 0), where both `storeAndAcknowledge` and `serveRequest`
// put it.
Frame DeviceProfile::editBuffer() const
{
    std::lock_guard<std::mutex> g (lock);
    const auto found = presetStore.find ({ 127, 0 });
    return found != presetStore.end() ? found->second : Frame();
}

void DeviceProfile::putPreset (int bank, int preset, const Frame& frames)
{
    std::lock_guard<std::mutex> g (lock);
    presetStore[{ bank, preset }] = frames;
}

void DeviceProfile::eraseCab (int number)
{
    std::lock_guard<std::mutex> g (lock);
    cabStore.erase (number);
}

void DeviceProfile::eraseHiResCab (Key bankAndSlot)
{
    std::lock_guard<std::mutex> g (lock);
    hiResStore.erase (bankAndSlot);
}

void DeviceProfile::clearStore()
{
    std::lock_guard<std::mutex> g (lock);
    presetStore.clear();
    cabStore.clear();
    hiResStore.clear();
    systemStore.clear();
    current = ObjectKind::none;
    currentFrames.clear();
}

// A send still open (a header without its footer) is counted as broken in the returned copy only;
// the tally itself is unchanged, so a footer arriving later can still make it whole.
PresetIntake DeviceProfile::presetIntake() const
{
    std::lock_guard<std::mutex> g (lock);
    auto counted = intake;
    if (intakeOpen)
        ++counted.broken;
    return counted;
}

void DeviceProfile::resetPresetIntake()
{
    std::lock_guard<std::mutex> g (lock);
    intake = PresetIntake();
    intakeOpen = false;
}

// Runs with the lock held. A 0x77 header opens an intake; each 0x78 lowers the count of data
// messages still due and XORs in its words; a 0x79 footer counts the preset whole only if no data
// is still due and its check matches. Any other header arriving first marks the open send broken.
void DeviceProfile::countPresetIntake (std::uint8_t function, const Frame& frame)
{
    const bool header = function == 0x77 || function == 0x7A || function == 0x5A || function == 0x51 || function == 0x61;
    if (intakeOpen && function == 0x78)
    {
        --intakeDataLeft;
        // Bytes 6 and 7 give the word count; a word is read only while its three bytes lie before
        // the last two bytes of the frame.
        const auto words = byteAt (frame, 6) | (byteAt (frame, 7) << 7);
        for (int i = 0; i < words && (size_t) (10 + 3 * i) < frame.size(); ++i)
        {
            const auto at = (size_t) (8 + 3 * i);
            // A word is two low 7-bit bytes plus a third shifted by 14, cut to 16 bits before the
            // XOR.
            intakeCheck ^= (std::uint32_t) ((byteAt (frame, at) & 0x7F) | ((byteAt (frame, at + 1) & 0x7F) << 7)
                                            | (byteAt (frame, at + 2) << 14))
                           & 0xFFFF;
        }
        return;
    }
    if (intakeOpen && function == 0x79)
    {
        const auto check = (std::uint32_t) (byteAt (frame, 6) | (byteAt (frame, 7) << 7) | (byteAt (frame, 8) << 14));
        ++(intakeDataLeft <= 0 && check == intakeCheck ? intake.whole : intake.broken);
        intakeOpen = false;
        return;
    }
    if (intakeOpen && header)
    {
        ++intake.broken;
        intakeOpen = false;
    }
    if (function != 0x77)
        return;
    const auto model = modelOf (frame);
    const bool newer = model >= 0x10;
    std::uint32_t words = 0;
    // Model 0x08 with size bytes 0, 32 gives 4096 words, and 4096 / 64 = 64 data messages due;
    // models from 0x10 use three size bytes and 1024 words per message.
    for (int k = 0; k < (newer ? 3 : 2); ++k)
        words |= (std::uint32_t) (byteAt (frame, (size_t) (8 + k)) & 0x7F) << (7 * k);
    const std::uint32_t perMessage = newer ? 1024 : 64;
    intakeOpen = true;
    intakeCheck = 0;
    intakeDataLeft = words > 0 ? (int) ((words + perMessage - 1) / perMessage) : 0;
}

// Has the sent layout with all words zero, so its footer check of 0 matches and a blank sent back
// counts as whole. Model 0x11 (10 messages) gives 8 data messages of 1024 words, 8192 words, with
// size bytes 0, 64, 0.
std::vector<Frame> DeviceProfile::blankPreset (std::uint8_t model, int bank, int preset) const
{
    const auto count = messagesPerPreset (model);
    std::vector<Frame> frames;
    // Unknown models (count 0) get no blank at all.
    if (count < 3)
        return frames;
    const auto dataMessages = count - 2;
    const int wordsPer = model >= 0x10 ? 1024 : 64;
    const std::uint32_t words = (std::uint32_t) (dataMessages * wordsPer);
    Frame header { (std::uint8_t) (bank & 0x7F), (std::uint8_t) (preset & 0x7F) };
    for (int i = 0; i < (model >= 0x10 ? 3 : 2); ++i)
        header.push_back ((std::uint8_t) ((words >> (7 * i)) & 0x7F));
    frames.push_back (makeFrame (model, 0x77, header));
    for (int m = 0; m < dataMessages; ++m)
    {
        // Each data message declares its word count in two 7-bit bytes (64 as 64, 0; 1024 as 0, 8)
        // followed by three zero bytes per word.
        Frame payload { (std::uint8_t) (wordsPer & 0x7F), (std::uint8_t) (wordsPer >> 7) };
        payload.resize (payload.size() + (size_t) wordsPer * 3, 0);
        frames.push_back (makeFrame (model, 0x78, payload));
    }
    frames.push_back (makeFrame (model, 0x79, { 0, 0, 0 }));
    return frames;
}

// The number is written in the same layout `cabNumber` reads, so model 0x07 cab 261 gets bytes 2,
// 5 and reads back as 261. Two zero bytes follow, then count minus 2 empty data messages and a
// footer of five zeros.
std::vector<Frame> DeviceProfile::blankCab (std::uint8_t model, int number) const
{
    const auto count = messagesPerCab (model);
    std::vector<Frame> frames;
    Frame header;
    if (model >= 0x06 && model <= 0x08)
        header = { (std::uint8_t) ((number >> 7) & 0x7F), (std::uint8_t) (number & 0x7F) };
    else if (model >= 0x10)
        header = { (std::uint8_t) (number & 0x7F), (std::uint8_t) ((number >> 7) & 0x7F) };
    else
        header = { (std::uint8_t) (number & 0x7F) };
    header.insert (header.end(), { 0, 0 });
    frames.push_back (makeFrame (model, 0x7A, header));
    for (int m = 0; m < count - 2; ++m)
        frames.push_back (makeFrame (model, 0x7B, { 0, 0 }));
    frames.push_back (makeFrame (model, 0x7C, { 0, 0, 0, 0, 0 }));
    return frames;
}

// A header replaces the object being received; later frames are appended to it until a footer (or
// 0x53 or 0x63 for system data) closes it. Frames that arrive with nothing open are acknowledged
// but not kept. Every frame gets result 0.
std::vector<Frame> DeviceProfile::storeAndAcknowledge (DeviceCore& core, const Frame& frame)
{
    const auto function = functionOf (frame);
    const auto model = modelOf (frame);
    const bool isHeader = function == 0x77 || function == 0x7A || function == 0x5A || function == 0x51 || function == 0x61;

    {
        std::lock_guard<std::mutex> g (lock);
        countPresetIntake (function, frame);
        if (isHeader)
        {
            currentFrames = frame;
            if (function == 0x77)
            {
                current = ObjectKind::preset;
                currentKey = { byteAt (frame, 6), byteAt (frame, 7) };
                // Bank 127 is the edit buffer whatever the preset byte says, and `presetPlace` is
                // not applied to it.
                if (currentKey.first == 127)
                    currentKey.second = 0; // the edit buffer
                else if (presetPlace)
                    currentKey = presetPlace (currentKey.first, currentKey.second);
            }
            else if (function == 0x7A)
            {
                current = ObjectKind::cab;
                currentKey = { cabNumber (frame, model), 0 };
            }
            else if (function == 0x5A)
            {
                current = ObjectKind::hiResCab;
                // A hi-res key is bank byte 6 and a slot of bytes 7 and 8, low seven bits first.
                currentKey = { byteAt (frame, 6), byteAt (frame, 7) | (byteAt (frame, 8) << 7) };
            }
            else
            {
                current = ObjectKind::system;
                // A system header replaces any system data stored before, so only the latest
                // system send is kept.
                systemStore = frame;
            }
        }
        else if (current != ObjectKind::none)
        {
            if (current == ObjectKind::system)
                systemStore.insert (systemStore.end(), frame.begin(), frame.end());
            else
                currentFrames.insert (currentFrames.end(), frame.begin(), frame.end());
        }

        const bool footer = function == 0x79 || function == 0x7C || function == 0x5C;
        if (current != ObjectKind::none && current != ObjectKind::system && (isHeader || footer))
        {
            // Stored as it stands after every header and footer, so a cut send keeps what came.
            if (current == ObjectKind::preset)
                presetStore[currentKey] = currentFrames;
            else if (current == ObjectKind::cab)
                cabStore[currentKey.first] = currentFrames;
            else if (current == ObjectKind::hiResCab)
                hiResStore[currentKey] = currentFrames;
        }
        // The system data's footer ends it, so what a later send brings is not taken in.
        if (footer || (current == ObjectKind::system && (function == 0x53 || function == 0x63)))
            current = ObjectKind::none;
    }

    return { core.resultReply (function, 0) };
}

// Answers with the core's model, not the request's, and holds the lock throughout; `served` turns
// false for any function it does not handle, so `answer` can treat the frame as a send.
std::vector<Frame> DeviceProfile::serveRequest (DeviceCore& core, const Frame& request, bool& served)
{
    const auto function = functionOf (request);
    const auto model = core.getModelId();
    served = true;
    std::vector<Frame> replies;
    const auto appendStored = [&replies] (const Frame& joined) {
        for (auto& f : split (joined))
            replies.push_back (f);
    };

    std::lock_guard<std::mutex> g (lock);
    switch (function)
    {
        case 0x03:
        {
            // The request's bytes 6 and 7 are looked up directly, bank 127 again meaning the edit
            // buffer; an empty place is answered with a blank named by `emptyPresetName`.
            Key key { byteAt (request, 6), byteAt (request, 7) };
            if (key.first == 127)
                key.second = 0;
            const auto found = presetStore.find (key);
            if (found != presetStore.end())
                appendStored (found->second);
            else
            {
                const auto named = key.first != 127 && emptyPresetName ? emptyPresetName (key.first, key.second) : key;
                replies = blankPreset (model, named.first, named.second);
            }
            break;
        }
        case 0x1C:
        {
            const auto bank = byteAt (request, 6);
            // Bank 127 means every bank: 4 for model 0x08, else 8. Model 0x05 asking for bank 3
            // gets keys (3, 0) to (3, 7): 8 presets of 34, 272 messages.
            const int banks = bank == 127 ? (model == 0x08 ? 4 : 8) : 1;
            const int perBank = (model == 0x05 || model == 0x0A || model == 0x08) ? 8 : 128;
            for (int b = 0; b < banks; ++b)
                for (int p = 0; p < perBank; ++p)
                {
                    const Key key { bank == 127 ? b : bank, p };
                    const auto found = presetStore.find (key);
                    if (found != presetStore.end())
                        appendStored (found->second);
                    else
                        for (auto& f : blankPreset (model, key.first, key.second))
                            replies.push_back (std::move (f));
                }
            break;
        }
        case 0x19:
        {
            const auto number = cabNumber (request, model);
            const auto found = cabStore.find (number);
            if (found != cabStore.end())
                appendStored (found->second);
            else
                replies = blankCab (model, number);
            break;
        }
        case 0x44:
        {
            // Bank 2 covers cab numbers 256 to 383; each missing one is a blank cab.
            const auto bank = byteAt (request, 6);
            for (int n = 0; n < 128; ++n)
            {
                const auto number = bank * 128 + n;
                const auto found = cabStore.find (number);
                if (found != cabStore.end())
                    appendStored (found->second);
                else
                    for (auto& f : blankCab (model, number))
                        replies.push_back (std::move (f));
            }
            break;
        }
        case 0x1A:
        {
            const Key key { byteAt (request, 6), byteAt (request, 7) | (byteAt (request, 8) << 7) };
            const auto found = hiResStore.find (key);
            // An empty hi-res place is answered with three messages: a header naming the key, an
            // empty data message and a footer of zeros.
            if (found != hiResStore.end())
                appendStored (found->second);
            else
                replies = { makeFrame (model, 0x5A, { (std::uint8_t) key.first, (std::uint8_t) (key.second & 0x7F),
                                                      (std::uint8_t) (key.second >> 7), 0, 0, 0 }),
                            makeFrame (model, 0x5B, {}), makeFrame (model, 0x5C, { 0, 0, 0, 0, 0 }) };
            break;
        }
        case 0x43:
            // With no system data stored, the answer is a lone header of zeros: 0x51 for models
            // from 0x10, 0x61 for older ones.
            if (! systemStore.empty())
                appendStored (systemStore);
            else
                replies = { makeFrame (model, (std::uint8_t) (model >= 0x10 ? 0x51 : 0x61), { 0, 0, 0 }) };
            break;
        default: served = false; break;
    }
    return replies;
}

std::vector<Frame> DeviceProfile::answer (DeviceCore& core, const Frame& request)
{
    // Frames of another maker or of broken shape are recorded by the core but never answered.
    if (! isMakerFrame (request))
        return {};

    const auto function = functionOf (request);
    bool faulty = false;
    Fault fault;
    int count = -1;
    {
        std::lock_guard<std::mutex> g (lock);
        const auto f = faults.find (function);
        if (f != faults.end())
        {
            auto& seen = occurrences[function];
            // A negative `firstOccurrences` makes every occurrence faulty; otherwise only the
            // first ones since `setFault` are. With 2, the third request is answered normally.
            // Occurrences are counted even when the profile is a sink.
            faulty = f->second.firstOccurrences < 0 || seen < f->second.firstOccurrences;
            fault = f->second;
            ++seen;
        }
        const auto c = replyCounts.find (function);
        if (c != replyCounts.end())
            count = c->second;
    }

    bool served = false;
    auto replies = serveRequest (core, request, served);
    if (! served)
    {
        if (function == 0x08)
            replies = { core.firmwareVersionReply() };
        else if (function == 0x47)
            replies = { core.statusReply() };
        else
            replies = storeAndAcknowledge (core, request);
    }

    // A sink records (the core did) and stores what a send brings, but never answers.
    if (isSink())
        return {};

    if (count >= 0)
    {
        // A count overrides the number of replies: it pads with copies of the last reply, or with
        // result 0 when there is none, or cuts the list. Count 3 on one acknowledgement sends it
        // three times; count 0 sends nothing.
        const auto filler = replies.empty() ? core.resultReply (function, 0) : replies.back();
        replies.resize ((size_t) count, filler);
    }

    if (faulty)
    {
        switch (fault.kind)
        {
            case Fault::Kind::silence: replies.clear(); break;
            // Every reply is replaced by a single result carrying the fault's value as its code.
            case Fault::Kind::errorCode: replies = { core.resultReply (function, (std::uint8_t) fault.value) }; break;
            case Fault::Kind::wrongCount:
            {
                // The value is added to the number of replies, and 0 means one fewer. Three
                // replies become 2 with 0 and 5 with 2, and never fewer than zero.
                const auto wanted = std::max (0, (int) replies.size() + (fault.value != 0 ? fault.value : -1));
                const auto filler = replies.empty() ? core.resultReply (function, 0) : replies.back();
                replies.resize ((size_t) wanted, filler);
                break;
            }
            case Fault::Kind::badChecksum:
                // Only the first reply's checksum byte gets its low bit flipped; later replies
                // stay valid.
                if (! replies.empty() && replies.front().size() >= 3)
                    replies.front()[replies.front().size() - 2] ^= 0x01;
                break;
            case Fault::Kind::wrongModel:
                for (auto& r : replies)
                {
                    if (r.size() > 4)
                        r[4] = (std::uint8_t) fault.value;
                    // Resealing after the model byte changes leaves the checksum right, so only
                    // the model is wrong.
                    reseal (r);
                }
                break;
        }
    }
    return replies;
}
} // namespace dexlin::sim
