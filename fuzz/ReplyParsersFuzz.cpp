// The reply parsers and the reply matching: a request (its message from the input) and
// the messages that follow it, each ending at an F7, received one after the other.
#include "ReplyExercise.h"

#include <comm/protocol/SysExFrame.h>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::Input in { data, size };
    const ScopedModelId model (in.byte (254));
    const size_t requestLength = juce::jmin ((size_t) (in.byte() % 24), in.size);

    juce::MemoryBlock requestBytes;
    requestBytes.append ("\xF0", 1);
    requestBytes.append (in.data, requestLength);
    requestBytes.append ("\xF7", 1);
    in.data += requestLength;
    in.size -= requestLength;

    SysExRequest request (juce::MidiMessage (requestBytes.getData(), (int) requestBytes.getSize()));
    request.setExpectedReplies (1);
    request.setInFlight (true);

    size_t start = 0;
    for (size_t i = 0; i < in.size; ++i)
    {
        if (in.data[i] != 0xF7 && i + 1 < in.size)
            continue;
        fuzz::receive (request, juce::MidiMessage (in.data + start, (int) (i + 1 - start)));
        start = i + 1;
    }
    request.setInFlight (false);
    juce::MemoryBlock replies;
    request.appendRepliesTo (replies);
    return 0;
}
