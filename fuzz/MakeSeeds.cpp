// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the project's
// own message builders, so the seeds follow the formats the readers expect:
//   build-fuzz/fuzz/dexlin_fuzz_seeds <source folder>/fuzz/corpus
// Run it again after a format changes; the files are kept in the sources.
#include <comm/protocol/SysExBlockTransfer.h>
#include <comm/protocol/SysExBuilders.h>
#include <comm/protocol/SysExFrame.h>
#include <comm/syx/CabIrFiles.h>
#include <devices/PresetTranslator.h>

#include <cstdio>
#include <cstring>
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

juce::MemoryBlock newerPreset (uint8_t model, int words, const char* name = "Seed Preset")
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
    w[1] = 0xAA55; // the preset has a name
    std::memcpy (static_cast<char*> (data.words.getData()) + 8, name, std::strlen (name) + 1);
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

/** A device's answer to the display-offset query: a block-27, mode-1 record. */
juce::MemoryBlock displayOffsetReply (uint8_t model, int parameter, uint32_t value)
{
    SysExBlockTransfer transfer;
    transfer.modelId = model;
    BlockTransferRecord record;
    record.block = 27;
    record.mode = 1;
    record.parameter = parameter;
    record.value = value;
    juce::MidiMessage m;
    transfer.buildMessage (m, record);
    return juce::MemoryBlock (m.getRawData(), (size_t) m.getRawDataSize());
}

/** Bits written most significant first, as the compact preset's decoder reads them. */
struct BitWriter
{
    std::vector<uint8_t> bytes;
    int used = 0; // bits

    void bit (int b)
    {
        if (used % 8 == 0)
            bytes.push_back (0);
        if (b != 0)
            bytes.back() |= (uint8_t) (0x80 >> (used % 8));
        ++used;
    }
    void bits (uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit ((int) ((value >> i) & 1));
    }
};

/** A compact preset (4096 bytes) whose parameters are stored as a prefix-coded stream:
    the code tree in pre-order (0 inner node, 1 leaf and its 8-bit value), then a code per
    parameter. `oneLeaf`: a tree of one leaf, every parameter that leaf's value. */
juce::MemoryBlock compressedCompactBytes (bool oneLeaf)
{
    BitWriter w;
    if (oneLeaf)
    {
        w.bit (1);
        w.bits (0x2A, 8);
    }
    else
    {
        // Leaves 0 ("0"), 1 ("10"), 2 ("110") and 3 ("111").
        w.bit (0);
        w.bit (1), w.bits (0, 8);
        w.bit (0);
        w.bit (1), w.bits (1, 8);
        w.bit (0);
        w.bit (1), w.bits (2, 8);
        w.bit (1), w.bits (3, 8);
        for (int i = 0; i < PresetTranslator::parameterCount; ++i)
        {
            const int v = i % 16 == 0 ? 1 + (i / 16) % 3 : 0;
            if (v == 0)
                w.bit (0);
            else if (v == 1)
                w.bits (0b10, 2);
            else
                w.bits (v == 2 ? 0b110 : 0b111, 3);
        }
    }
    juce::MemoryBlock preset (PresetTranslator::compactSize, true);
    auto* p = static_cast<uint8_t*> (preset.getData());
    const auto n = (int) w.bytes.size();
    p[2] = (uint8_t) (n & 0xFF);
    p[3] = (uint8_t) (n >> 8);
    const char name[] = "Packed Seed";
    for (int i = 0; i < 32; ++i)
        p[PresetTranslator::nameOffset + 2 * i] = (uint8_t) (i < (int) sizeof (name) - 1 ? name[i] : ' ');
    std::memcpy (p + PresetTranslator::blockOffset, w.bytes.data(), w.bytes.size());
    for (int i = 2048; i < PresetTranslator::compactSize; ++i)
        p[i] = (uint8_t) (i * 7);
    return preset;
}

/** The compact preset's bytes as header, data and footer messages. */
juce::MemoryBlock compactMessages (const juce::MemoryBlock& bytes)
{
    PresetTranslator translator;
    translator.setSource (bytes, 3);
    juce::MemoryBlock out;
    if (translator.convertTo (3))
        translator.writeSysEx (out);
    return out;
}

/** A block message (0x01) of the newer generation that carries `length` data bytes. */
juce::MemoryBlock blockMessage (uint8_t model, int length)
{
    SysExBlockTransfer transfer;
    transfer.modelId = model;
    BlockTransferRecord record;
    record.block = 27;
    record.mode = 2;
    record.parameter = 5;
    record.value = 0x12345678;
    record.length = length;
    for (int i = 0; i < length; ++i)
        record.data[i] = (uint8_t) (i * 37 + 1);
    juce::MidiMessage m;
    transfer.buildMessage (m, record);
    return juce::MemoryBlock (m.getRawData(), (size_t) m.getRawDataSize());
}

/** `count` cabs of `model` one after the other, as a cab bank file holds them. */
juce::MemoryBlock cabBank (uint8_t model, int count)
{
    juce::MemoryBlock out;
    FirmwareVersionReply target;
    target.modelId = model;
    target.major = 20;
    for (int i = 0; i < count; ++i)
    {
        juce::MemoryBlock cab;
        buildCabMessages (cabWords (8), 1, (uint16_t) i, target, nullptr, cab);
        out.append (cab.getData(), cab.getSize());
    }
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
    write ("reply_parsers", "block-data", { 0x10, 6 }, join ({ request ({ 0x00, 0x5E, 0x2A, 0x10, 0x01, 0x00 }), blockMessage (0x10, 10),
                                                               blockMessage (0x12, 1000) }));
    write ("serial_assembler", "frames", {}, join ({ frame (0x10, 0x08, { 3, 0, 20, 0 }), juce::MemoryBlock ("\xFE\x90\x40", 3),
                                                     frame (0x10, 0x64, { 0x1C, 0 }), newerCab }));

    // The translator: type index (bit 7: raw source), target index; types 3 5 6 7 8 10 16.
    write ("preset_translator", "compact-to-large", { 0, 2 }, compact);
    write ("preset_translator", "large-to-compact", { 2, 0 }, large);
    write ("preset_translator", "pl6-to-kt4", { 1, 4 }, pl6);
    write ("preset_translator", "kt4-to-pl6", { 4, 1 }, kt4);
    // Compact presets whose parameters are a prefix-coded stream, expanded for the XL:
    // as messages, and as raw bytes the fuzzer may change without any checksum.
    const auto packed = compressedCompactBytes (false), oneLeaf = compressedCompactBytes (true);
    write ("preset_translator", "packed-compact-to-large", { 0, 2 }, compactMessages (packed));
    write ("preset_translator", "one-leaf-compact-to-xlplus", { 0, 3 }, compactMessages (oneLeaf));
    write ("preset_translator", "raw-packed-compact-to-large", { 0x80, 2 }, packed);
    // A newer preset, its name UTF-8 text (named only, not converted).
    write ("preset_translator", "newer-utf8-name", { 6, 0 }, newerPreset (0x10, 64, "S\xc3\xa9" "ed \xe2\x82\xac Pr\xf0\x9f\x8e\xb8" "set"));
    write ("backup_names", "preset", {}, compact);
    write ("backup_names", "newer-preset", {}, newer);
    write ("backup_names", "cab", {}, cab);
    write ("backup_names", "hires-cab", {}, hiRes);
    write ("backup_names", "newer-utf8-name", {}, newerPreset (0x10, 64, "Caf\xc3\xa9 \xe2\x82\xac"));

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
                                     { "firmware", fileOf (0x10, { 0x7D, 0x7E, 0x7F }) }, { "velmix", fileOf (0x10, { 0x5D }) }, { "bank", join ({ newer, newer }) } } },
        { "kt4_files", 8, { { "preset", kt4 }, { "cab", cab }, { "system", fileOf (8, { 0x61 }) }, { "firmware", fileOf (8, { 0x7D }) } } },
        { "pl6_files", 5, { { "preset", pl6 }, { "cab", cab }, { "system", fileOf (5, { 0x61 }) }, { "firmware", fileOf (5, { 0x7D }) } } },
        { "rv2_files", 0x11, { { "preset", newerPreset (0x11, 64) }, { "cab", cabFile (0x11, 300) }, { "system", fileOf (0x11, { 0x51 }) },
                               { "firmware", fileOf (0x11, { 0x7D, 0x7E, 0x7F }) } } },
        { "rv7_files", 0x12, { { "preset", newerPreset (0x12, 64) }, { "cab", cabFile (0x12, 300) }, { "system", fileOf (0x12, { 0x51 }) },
                               { "firmware", fileOf (0x12, { 0x7D, 0x6D, 0x7F }) } } },
        { "wfk202_files", 2, { { "dump", fileOf (2, { 0x10, 0x11 }) }, { "other", frame (4, 0x20, { 1, 2 }) } } },
        { "utility_files", 255, { { "any", compact }, { "plain", juce::MemoryBlock ("\xF0\x7E\x00\x06\x01\xF7", 6) } } },
    };
    for (const auto& family : families)
        for (size_t i = 0; i < family.files.size(); ++i)
            write (family.target, family.files[i].first, { (uint8_t) i, 20, 0, 2, (uint8_t) (i & 1), (uint8_t) (0x81 + i) },
                   family.files[i].second);

    // The display-offset answer first (choice bit 0x10), then a preset to send.
    // Cab banks at and past the most the Halvex II (100) and the XL (128) take.
    write ("halvexii_files", "cab-bank-100", { 0, 20, 0, 2, 0, 0x01 }, cabBank (3, 100));
    write ("halvexii_files", "cab-bank-101", { 0, 20, 0, 2, 0, 0x01 }, cabBank (3, 101));
    write ("halvexii_files", "xl-cab-bank-128", { 1, 20, 0, 2, 0, 0x01 }, cabBank (6, 128));
    write ("halvexii_files", "xl-cab-bank-129", { 1, 20, 0, 2, 0, 0x01 }, cabBank (6, 129));

    write ("halvexiii_files", "display-offset", { 0, 20, 0, 2, 1, 0x11 }, join ({ displayOffsetReply (0x10, 72, 1), newer }));
    write ("rv7_files", "display-offset", { 0, 20, 0, 2, 0, 0x11 },
           join ({ displayOffsetReply (0x12, 83, 1), newerPreset (0x12, 64) }));

    // Backups: family, model index, actions (count, then control, value high and low),
    // then the device's firmware-version reply, its status reply and its answer to the
    // display-offset query.
    struct Unit
    {
        const char* name;
        uint8_t family, modelIndex, model, major, minor;
        uint16_t userCabs;
        juce::MemoryBlock offsetAnswer;
    };
    const std::vector<Unit> units = {
        { "halvexii", 0, 0, 3, 20, 5, 16, frame (3, 0x35, { 0, 0, 1, 0, 0 }) },
        { "halvexii-old", 0, 0, 3, 12, 0, 0, {} },
        { "halvexii-xl", 0, 1, 6, 15, 4, 0, frame (6, 0x35, { 0, 0, 1, 0, 0 }) },
        { "halvexii-xlplus", 0, 2, 7, 21, 0, 24, {} },
        { "halvexiii", 1, 0, 0x10, 0x45, 2, 20, displayOffsetReply (0x10, 72, 1) },
        { "rv2", 2, 0, 0x11, 3, 0, 20, {} },
        { "rv7", 3, 0, 0x12, 3, 0, 20, displayOffsetReply (0x12, 83, 1) },
        { "pl6", 4, 0, 5, 2, 10, 0, {} },
        { "pl6mk2", 4, 1, 10, 2, 10, 0, {} },
        { "kt4", 5, 0, 8, 4, 0, 12, {} },
        { "wfk202", 6, 1, 4, 1, 0, 0, {} },
        { "utility", 7, 0, 255, 0, 0, 0, {} },
    };
    for (const auto& u : units)
    {
        const auto replies = join ({ frame (u.model, 0x08, { u.major, 0, u.minor, 0, 0, 0 }),
                                     frame (u.model, 0x47, { 1, 0, 2, 0, (uint8_t) (u.userCabs & 0x7F), (uint8_t) (u.userCabs >> 7), 3, 0, 0, 8 }),
                                     u.offsetAnswer });
        write ("backup_plan", juce::String (u.name) + "-as-shown", { u.family, u.modelIndex, 0 }, replies);
        for (uint8_t control = 0; control < 4; ++control)
            write ("backup_plan", juce::String (u.name) + "-control-" + juce::String (control),
                   { u.family, u.modelIndex, 2, control, 0, 1, (uint8_t) (control + 4), 0, 0 }, replies);
    }
    return 0;
}
