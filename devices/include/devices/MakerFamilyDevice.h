#pragma once
// The base of the families that talk to their unit over both ports, ask its firmware and
// status, and take files that start with the maker's header: the Halvex II, the Halvex
// III and the RV2/RV7. It sets those flags and holds the opening and the refusals of a
// file's classification.
#include <devices/dxDevice.h>

namespace dexlin
{
class MakerFamilyDevice : public dxDevice
{
public:
    /** The family's classification (classifyFile); a file it would keep is then refused
        when it holds a cut message or a preset or cab that is not whole. A file with bytes
        before its first message is refused as damaged, as one with bytes after its last
        is, unless what follows those bytes is refused sooner (for another model, say). */
    int identifyFile (const juce::MemoryBlock& data, juce::String& errorText) override;

protected:
    virtual int classifyFile (const juce::MemoryBlock& data, juce::String& errorText) = 0;

    MakerFamilyDevice (bool listsSerialPorts, int postTransferDelay);

    /** Clears the text and the file kind; a file with the maker's header has its messages
        counted, and one that only the maker's editor can send (function 0x46) is refused.
        True while the classification goes on. */
    bool beginClassifying (const juce::MemoryBlock& data, juce::String& errorText);
    /** Unsupported, with the text; answers the kind as int. */
    int refuseFile (juce::String& errorText, const juce::String& text);
    /** WrongModel, with the text naming the file's model and the connected one's
        `shownName`; answers the kind as int. */
    int refuseWrongModel (juce::String& errorText, uint8_t fileModel, const juce::String& shownName);
    /** Unsupported, with the text, for a reason that goes before any damage of the file;
        answers the kind as int. */
    int refuseBeforeDamage (juce::String& errorText, const juce::String& text);

    /** Set by a classification that has judged the file's messages and items itself (at
        its own step, between its refusals): identifyFile then reads only its images. */
    bool damageJudged = false;

private:
    /** The last refusal came before any damage of the file was judged (another model, a
        file only the maker's editor sends). */
    bool refusedBeforeDamage = false;
};
} // namespace dexlin
