// The serial port thread's message assembly: any byte stream is cut into messages of at
// most 4096 bytes, each handed on as the thread hands it to the reply matching.
#include "ReplyExercise.h"

#include <comm/runtime/CommPortThread.h>

using namespace dexlin;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static SerialMessageAssembler assembler; // too large for the stack of every run
    assembler = SerialMessageAssembler();
    SysExRequest request (juce::MidiMessage::createSysExMessage ("\x00\x5E\x2A\x10\x08", 5));
    request.setExpectedReplies (2);
    request.setInFlight (true);

    for (size_t i = 0; i < size; ++i)
    {
        const bool complete = assembler.feed (data[i]);
        if (! complete)
            continue;
        const int length = assembler.getMessageSize();
        DEXLIN_FUZZ_CHECK (length > 0 && length <= SerialMessageAssembler::maxMessageBytes);
        fuzz::receive (request, juce::MidiMessage (assembler.getMessage(), length, 0.0));
    }
    request.setInFlight (false);
    return 0;
}
