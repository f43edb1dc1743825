// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the project's
// own message builders, so the seeds follow the formats the readers expect:
//   build-fuzz/fuzz/dexlin_fuzz_seeds <source folder>/fuzz/corpus
// Run it again after a format changes; the files are kept in the sources.
#include <comm/protocol/SysExBuilders.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/syx/CabIrFiles.h>
#include <devices/PresetTranslator.h>

#include <cstdio>
#include <initializer_list>
#include <vector>

using namespace dexlin;

namespace
{
using Bytes = std::vector<uint8_t>;

juce::File corpus;

void write (const char* target, const juce::String& name, std::initializer_list<uint8_t> parameters, const juce::MemoryBlock& body)
{
    juce::MemoryBlock out;
    for (auto p : parameters)
        out.append (&p, 1);
    out.append (body.getData(), body.getSize());
    auto folder = corpus.getChildFile (target);
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (out.getData(), out.getSize());
}

void write (const char* target, const juce::String& name, std::initializer_list<uint8_t> parameters, const juce::String& text)
{
    write (target, name, parameters, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

/** F0 00 5E 2A model function payload checksum F7, as a device frames a message. */
juce::MemoryBlock frame (uint8_t model, uint8_t function, const Bytes& payload = {})
{
    Bytes f { 0xF0, 0x00, 0x5E, 0x2A, model, function };
    f.insert (f.end(), payload.begin(), payload.end());
    uint8_t x = 0;
    for (auto b : f)
        x ^= b;
    f.push_back (x & 0x7F);
    f.push_back (0xF7);
    return juce::MemoryBlock (f.data(), f.size());
}

juce::MemoryBlock join (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock out;
    for (const auto& p : parts)
        out.append (p.getData(), p.getSize());
    return out;
}

juce::MemoryBlock emptyPreset (uint8_t type)
{
    const ScopedModelId model (type);
    PresetTranslator translator;
    juce::MemoryBlock out;
    if (translator.initEmpty (type) && translator.convertTo (type))
        translator.writeSysEx (out);
    return out;
}

juce::MemoryBlock newerPreset (uint8_t model, int words)
{
    const ScopedModelId scoped (model);
    juce::MemoryBlock out;
    juce::MidiMessage m;
    PresetHeader header;
    header.wordCount = (uint16_t) words;
    buildPresetHeader (m, header);
    out.append (m.getRawData(), (size_t) m.getRawDataSize());
    PresetDataBlock data;
    data.count = (uint16_t) words;
    data.words.setSize ((size_t) words * 2, true);
    auto* w = static_cast<uint16_t*> (data.words.getData());
    w[2] = 0xAA55;
    const char name[] = "Seed Preset";
    std::memcpy (static_cast<char*> (data.words.getData()) + 8, name, sizeof (name));
    uint16_t check = 0;
    for (int i = 0; i < words; ++i)
        check ^= w[i];
    buildPresetData (m, data);
    out.append (m.getRawData(), (size_t) m.getRawDataSize());
    buildPresetFooter (m, check);
    out.append (m.getRawData(), (size_t) m.getRawDataSize());
    return out;
}

juce::MemoryBlock cabWords (int count)
{
    juce::MemoryBlock words ((size_t) count * 4, true);
    const char name[] = "Seed Cab";
    std::memcpy (words.getData(), name, sizeof (name));
    auto* w = static_cast<uint32_t*> (words.getData());
    for (int i = 8; i < count; ++i)
        w[i] = (uint32_t) (i * 2654435761u);
    return words;
}

juce::MemoryBlock cabFile (uint8_t model, int count)
{
    FirmwareVersionReply target;
    target.modelId = model;
    target.major = 20;
    juce::MemoryBlock out;
    buildCabMessages (cabWords (count), 1, 0, target, nullptr, out);
    return out;
}

juce::MemoryBlock hiResCabFile (uint8_t model, int count)
{
    juce::MemoryBlock out;
    buildHiResCabMessages (cabWords (count), model, 0, 1, out);
    return out;
}

juce::MemoryBlock fileOf (uint8_t model, std::initializer_list<uint8_t> functions)
{
    juce::MemoryBlock out;
    for (auto f : functions)
    {
        const auto m = frame (model, f, { 0x01, 0x02, 0x03, 0x04 });
        out.append (m.getData(), m.getSize());
    }
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <fuzz/corpus folder>\n", argv[0]);
        return 2;
    }
    corpus = juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    const auto compact = emptyPreset (3), large = emptyPreset (6), pl6 = emptyPreset (5), kt4 = emptyPreset (8);
    const auto newer = newerPreset (0x10, 64);
    const auto cab = cabFile (3, 64), newerCab = cabFile (0x10, 300), hiRes = hiResCabFile (0x10, 300);

    // The message list and blob utilities.
    write ("syx_message_list", "compact-any", { 255 }, compact);
    write ("syx_message_list", "large-maker", { 254 }, join ({ juce::MemoryBlock ("junk", 4), large }));
    write ("syx_message_list", "cab-model", { 3 }, cab);
    write ("blob_utils", "preset-split", { 0x78, 3, 3 }, compact);
    write ("blob_utils", "cab-retarget", { 0x7B, 0x10, 5 }, newerCab);

    // Cab IR files: destination model, firmware, user cabs, kind, number.
    write ("cab_ir", "standard", { 3, 20, 0, 8, 1, 0, 0 }, cab);
    write ("cab_ir", "newer", { 0x10, 30, 0, 40, 2, 5, 0 }, newerCab);
    write ("cab_ir", "hires", { 0x11, 30, 0, 40, 0, 1, 0 }, hiRes);

    // Replies: the model, the request's length and bytes, then the replies.
    const auto request = [] (std::initializer_list<uint8_t> bytes) { return juce::MemoryBlock (bytes.begin(), bytes.size()); };
    write ("reply_parsers", "firmware", { 0x10, 6 }, join ({ request ({ 0x00, 0x5E, 0x2A, 0x10, 0x08, 0x72 }),
                                                             frame (0x10, 0x08, { 0x03, 0x00, 0x14, 0x00, 0x00, 0x00 }) }));
    write ("reply_parsers", "status", { 0x10, 6 }, join ({ request ({ 0x00, 0x5E, 0x2A, 0x10, 0x47, 0x35 }),
                                                           frame (0x10, 0x47, { 1, 0, 2, 0, 0x10, 0, 3, 0, 0, 8 }) }));
    write ("reply_parsers", "result", { 3, 6 }, join ({ request ({ 0x00, 0x5E, 0x2A, 0x03, 0x1C, 0x00 }),
                                                        frame (3, 0x64, { 0x1C, 0x00 }) }));
    write ("reply_parsers", "preset-dump", { 3, 6 }, join ({ request ({ 0x00, 0x5E, 0x2A, 0x03, 0x03, 0x00 }), compact }));
    write ("serial_assembler", "frames", {}, join ({ frame (0x10, 0x08, { 3, 0, 20, 0 }), juce::MemoryBlock ("\xFE\x90\x40", 3),
                                                     frame (0x10, 0x64, { 0x1C, 0 }), newerCab }));

    // The translator: type index (bit 7: raw source), target index; types 3 5 6 7 8 10 16.
    write ("preset_translator", "compact-to-large", { 0, 2 }, compact);
    write ("preset_translator", "large-to-compact", { 2, 0 }, large);
    write ("preset_translator", "pl6-to-kt4", { 1, 4 }, pl6);
    write ("preset_translator", "kt4-to-pl6", { 4, 1 }, kt4);
    write ("backup_names", "preset", {}, compact);
    write ("backup_names", "newer-preset", {}, newer);
    write ("backup_names", "cab", {}, cab);
    write ("backup_names", "hires-cab", {}, hiRes);

    // Feeds: option bits (1: "win" attribute, 2: Windows), or the firmware feed's model.
    write ("update_feed", "feed", { 3 },
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UPDATE>\n  <VERSION major=\"3\" minor=\"1\" revision=\"2\" "
           "compatibility=\"true\" eol=\"true\" encrypted=\"false\">\n    <URL win=\"https://www.example.org/files/Dexlin-3.1.2\" "
           "winExtension=\".exe\" mac=\"https://www.example.org/files/Dexlin-3.1.2\" macExtension=\".dmg\"/>\n  </VERSION>\n"
           "  <RELEASENOTES url=\"https://www.example.org/notes.txt\"/>\n  <EOLNOTES url=\"\"/>\n"
           "  <FIRMWARE major=\"1\" minor=\"2\" revision=\"3\"/>\n</UPDATE>\n");
    write ("firmware_feed", "feed", { 16 },
           "<?xml version=\"1.0\"?>\n<FIRMWARE>\n  <PRODUCT modelID=\"16\" name=\"Halvex III\">\n    <VERSION major=\"5\" "
           "revision=\"1\" compatibility=\"1\" eol=\"1\">\n      <FIRMWARE url=\"https://www.example.org/fw/h3.syx\"/>\n"
           "      <RELEASENOTES url=\"https://www.example.org/fw/h3.txt\"/>\n      <EOLNOTES url=\"\"/>\n    </VERSION>\n"
           "  </PRODUCT>\n  <PRODUCT modelID=\"3\" name=\"Halvex II\"><VERSION major=\"9\" revision=\"4\"/></PRODUCT>\n</FIRMWARE>\n");

    // An encrypted installer: marker 1, block length, XOR of the block's 16-bit words.
    {
        juce::MemoryOutputStream out;
        out.writeIntBigEndian (1);
        out.writeIntBigEndian (8);
        out.writeIntBigEndian (0x0201 ^ 0x0403 ^ 0x0605 ^ 0x0807);
        for (uint8_t b = 1; b <= 8; ++b)
            out.writeByte ((char) b);
        out.writeString ("installer body");
        write ("installer", "with-key", { 1 }, out.getMemoryBlock());
        write ("installer", "without-key", { 0 }, out.getMemoryBlock());
    }

    // The skin document: the built-in skin and the device tests' dialog fragment.
    const auto sources = corpus.getParentDirectory().getParentDirectory();
    juce::MemoryBlock skin, fragment;
    sources.getChildFile ("resources/skin/__components.xml").loadFileAsData (skin);
    sources.getChildFile ("tests/devices/skin/ConfirmDialogsSkin.xml").loadFileAsData (fragment);
    write ("skin_document", "built-in", {}, skin);
    write ("skin_document", "dialogs", {}, fragment);

    // Device files: model index, firmware major and minor, user cabs, preset count,
    // choices (bank entry, cab box, status known), then the file.
    struct Family
    {
        const char* target;
        uint8_t model;
        std::vector<std::pair<const char*, juce::MemoryBlock>> files;
    };
    const std::vector<Family> families = {
        { "halvexii_files", 3, { { "preset", compact }, { "large-preset", large }, { "cab", cab }, { "system", fileOf (3, { 0x61, 0x61 }) },
                                 { "firmware", fileOf (3, { 0x7D, 0x7D }) }, { "fpga", fileOf (3, { 0x6A }) }, { "bank", join ({ compact, compact }) } } },
        { "halvexiii_files", 0x10, { { "preset", newer }, { "cab", newerCab }, { "hires-cab", hiRes }, { "system", fileOf (0x10, { 0x51, 0x51 }) },
                                     { "firmware", fileOf (0x10, { 0x7D }) }, { "velmix", fileOf (0x10, { 0x5D }) }, { "bank", join ({ newer, newer }) } } },
        { "kt4_files", 8, { { "preset", kt4 }, { "cab", cab }, { "system", fileOf (8, { 0x61 }) }, { "firmware", fileOf (8, { 0x7D }) } } },
        { "pl6_files", 5, { { "preset", pl6 }, { "cab", cab }, { "system", fileOf (5, { 0x61 }) }, { "firmware", fileOf (5, { 0x7D }) } } },
        { "rv2_files", 0x11, { { "preset", newerPreset (0x11, 64) }, { "cab", cabFile (0x11, 300) }, { "system", fileOf (0x11, { 0x51 }) },
                               { "firmware", fileOf (0x11, { 0x7D }) } } },
        { "rv7_files", 0x12, { { "preset", newerPreset (0x12, 64) }, { "cab", cabFile (0x12, 300) }, { "system", fileOf (0x12, { 0x51 }) },
                               { "firmware", fileOf (0x12, { 0x7D, 0x6D }) } } },
        { "wfk202_files", 2, { { "dump", fileOf (2, { 0x10, 0x11 }) }, { "other", frame (4, 0x20, { 1, 2 }) } } },
        { "utility_files", 255, { { "any", compact }, { "plain", juce::MemoryBlock ("\xF0\x7E\x00\x06\x01\xF7", 6) } } },
    };
    for (const auto& family : families)
        for (size_t i = 0; i < family.files.size(); ++i)
            write (family.target, family.files[i].first, { (uint8_t) i, 20, 0, 2, (uint8_t) (i & 1), (uint8_t) (0x81 + i) },
                   family.files[i].second);
    return 0;
}
