// The update feed's rules on texts (version comparison, reading, installer names and
// encrypted installers), and fetching from the loopback feed server with its limits.
#include <juce_cryptography/juce_cryptography.h>
#include <update/HttpFetch.h>
#include <update/TVXAutoUpdate.h>
#include <update/TVXFirmwareUpdate.h>

#include <gtest/gtest.h>

#include "FeedServer.h"

using namespace dexlin;
using namespace dexlin::test;

namespace
{
TEST (UpdateFeed, VersionComparison)
{
    struct Case
    {
        int feed[3], installed[3];
        bool newer;
    };
    const Case cases[] = {
        { { 3, 0, 17 }, { 3, 0, 16 }, true },  { { 3, 0, 16 }, { 3, 0, 16 }, false },
        { { 4, 0, 0 }, { 3, 9, 99 }, true },   { { 3, 9, 99 }, { 4, 0, 0 }, false },
        { { 3, 1, 0 }, { 3, 0, 99 }, true },   { { 0, 0, 0 }, { 3, 0, 16 }, false },
        // Unsigned: a negative number in a feed counts as a very large one.
        { { -1, 0, 0 }, { 3, 0, 16 }, true },  { { 3, 0, 16 }, { -1, 0, 0 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isNewerVersion (c.feed[0], c.feed[1], c.feed[2], c.installed[0], c.installed[1], c.installed[2]),
                   c.newer)
            << c.feed[0] << "." << c.feed[1] << "." << c.feed[2] << " against " << c.installed[0] << "."
            << c.installed[1] << "." << c.installed[2];
}

TEST (UpdateFeed, ReadsTheFeedAndItsNotes)
{
    std::map<juce::String, juce::String> pages = { { "https://n/rel", "Release text" },
                                                   { "https://n/page", "<!DOCTYPE x><html><body>oops" },
                                                   { "https://n/eol", "Last one" } };
    juce::StringArray fetched;
    const NotesFetcher fetcher = [&] (const juce::String& address, juce::String& text) {
        fetched.add (address);
        auto it = pages.find (address);
        if (it == pages.end())
            return false;
        text = it->second;
        return true;
    };

    struct Case
    {
        const char* name;
        juce::String xml;
        bool windows;
        juce::String release, eol, installer, extension;
        bool endOfLife;
    };
    const Case cases[] = {
        { "release notes fetched", "<a><VERSION major='3' minor='0' revision='17'><URL win='https://x/W' mac='https://x/M' "
                                   "winExtension='.exe' macExtension='.dmg'/></VERSION><RELEASENOTES url='https://n/rel'/></a>",
          false, "Release text", "", "https://x/M", ".dmg", false },
        { "windows attributes", "<a><VERSION><URL win='https://x/W' winExtension='.exe' mac='https://x/M'/></VERSION></a>",
          true, "", "", "https://x/W", ".exe", false },
        { "windows without its address", "<a><VERSION><URL mac='https://x/M'/></VERSION></a>", true, "", "", "", "", false },
        { "empty notes address", "<a><RELEASENOTES url=''/></a>", false, "No release notes available.", "", "", "", false },
        { "a web page", "<a><RELEASENOTES url='https://n/page'/></a>", false, "No release notes available.", "", "", "", false },
        { "unreachable notes", "<a><RELEASENOTES url='https://n/none'/></a>", false, "", "", "", "", false },
        { "eol notes ignored without eol", "<a><VERSION/><EOLNOTES url='https://n/eol'/></a>", false, "", "", "", "", false },
        { "eol notes", "<a><VERSION eol='1'/><EOLNOTES url='https://n/eol'/></a>", false, "", "Last one", "", "", true },
        { "eol default", "<a><VERSION eol='true'/><EOLNOTES/></a>", false, "", "No notes available.", "", "", true },
    };
    for (const auto& c : cases)
    {
        UpdateFeedInfo info;
        fetched.clear();
        ASSERT_TRUE (readUpdateFeed (c.xml, {}, c.windows, info, fetcher)) << c.name;
        EXPECT_EQ (info.releaseNotes, c.release) << c.name;
        EXPECT_EQ (info.endOfLifeNotes, c.eol) << c.name;
        EXPECT_EQ (info.installerAddress, c.installer) << c.name;
        EXPECT_EQ (info.extension, c.extension) << c.name;
        EXPECT_EQ (info.endOfLife, c.endOfLife) << c.name;
        if (juce::String (c.name) == "eol notes ignored without eol")
        {
            EXPECT_TRUE (fetched.isEmpty());
        }
    }

    UpdateFeedInfo info;
    EXPECT_FALSE (readUpdateFeed ("not xml at all", {}, false, info, fetcher));
    info.encrypted = true;
    ASSERT_TRUE (readUpdateFeed ("<a><VERSION major='3' minor='1' revision='2' compatibility='yes'><URL linux='https://x/L'/>"
                                 "</VERSION><FIRMWARE major='1' minor='2' revision='3'/></a>",
                                 "linux", false, info, fetcher));
    EXPECT_TRUE (info.encrypted) << "an absent encrypted attribute keeps the flag";
    EXPECT_EQ (info.installerAddress, "https://x/L");
    EXPECT_TRUE (info.compatibility) << "booleans read as the framework reads them";
    EXPECT_EQ (juce::String (info.major) + "." + juce::String (info.minor) + "." + juce::String (info.revision), "3.1.2");
    EXPECT_EQ (info.firmwareMajor * 100 + info.firmwareMinor * 10 + info.firmwareRevision, 123);
}

TEST (UpdateFeed, InstallerFileNameIsOneLegalName)
{
    struct Case
    {
        const char* address;
        const char* extension;
        const char* name;
    };
    const Case cases[] = {
        { "https://site.example/files/Installer", ".exe", "Installer.exe" },
        { "https://site.example/files/Dexlin-3.0.17?token=a/b", ".dmg", "Dexlin-3.0.17.dmg" },
        { "https://site.example/files/Installer", "", "Installer" },
        { "https://site.example/files/..", ".exe", "" },
        { "https://site.example/files/..%2F..%2Fbashrc", "", "" },
        { "https://site.example/files/.bashrc", "", "" },
        { "https://site.example/files/", ".exe", "" },
        { "https://site.example/files/a%00b", "", "" },
        { "https://site.example/files/Installer", "/../x", "" },
        { "https://site.example/files/Installer", ".e x", "" },
        { "https://site.example/files/Installer", "exe", "" },
        { "http://site.example/files/Installer", ".exe", "" },
        { "file:///etc/passwd", "", "" },
        // The framework would read these as paths, not as names inside the folder.
        { "https://site.example/files/~", "", "" },
        { "https://site.example/files/~root", ".exe", "" },
        { "https://site.example/files/a%2F..%2Fb", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (installerFileName (c.address, c.extension), juce::String (c.name)) << c.address << " " << c.extension;
}

juce::MemoryBlock encryptedInstaller (juce::uint32 marker, juce::uint32 length, juce::uint32 check,
                                      std::initializer_list<juce::uint8> block, const char* rest)
{
    juce::MemoryOutputStream out;
    out.writeIntBigEndian ((int) marker);
    out.writeIntBigEndian ((int) length);
    out.writeIntBigEndian ((int) check);
    for (auto b : block)
        out.writeByte ((char) b);
    out.writeString (rest);
    return out.getMemoryBlock();
}

TEST (UpdateFeed, EncryptedInstallerIsCheckedAndNeedsAKey)
{
    // Words 0x0201 and 0x0403 (little-endian) XOR to 0x0602; an odd last byte takes no part.
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };
    const Case failing[] = {
        { "shorter than its header", juce::MemoryBlock ("\0\0\0\1\0\0", 6) },
        { "another marker", encryptedInstaller (2, 4, 0x0602, { 1, 2, 3, 4 }, "") },
        { "wrong check value", encryptedInstaller (1, 4, 0x0603, { 1, 2, 3, 4 }, "") },
        { "length past the end", encryptedInstaller (1, 0xfffffff0u, 0, { 1, 2, 3, 4 }, "") },
        { "good header, no key", encryptedInstaller (1, 5, 0x0602, { 1, 2, 3, 4, 9 }, "rest") },
    };
    for (const auto& c : failing)
    {
        auto data = c.data;
        EXPECT_FALSE (processInstallerData ({}, data)) << c.name;
        EXPECT_TRUE (data == c.data) << c.name << ": the data is left as it was";
    }

    // With a key given by the caller the block goes through it and the rest follows.
    juce::RSAKey publicKey, privateKey;
    juce::RSAKey::createKeyPair (publicKey, privateKey, 128);
    juce::BigInteger plain;
    plain.parseString ("123456789abcdef", 16);
    auto block = plain;
    privateKey.applyToValue (block);
    auto blockBytes = block.toMemoryBlock();
    juce::uint32 check = 0;
    for (size_t i = 0; i + 1 < blockBytes.getSize(); i += 2)
        check ^= (juce::uint8) blockBytes[i] | ((juce::uint32) (juce::uint8) blockBytes[i + 1] << 8);
    juce::MemoryOutputStream out;
    out.writeIntBigEndian (1);
    out.writeIntBigEndian ((int) blockBytes.getSize());
    out.writeIntBigEndian ((int) check);
    out.write (blockBytes.getData(), blockBytes.getSize());
    out.write ("REST", 4);
    auto data = out.getMemoryBlock();
    ASSERT_TRUE (processInstallerData (publicKey.toString(), data));
    auto expected = plain.toMemoryBlock();
    expected.setSize ((size_t) (plain.getHighestBit() + 8) / 8);
    expected.append ("REST", 4);
    EXPECT_TRUE (data == expected);
}

TEST (FirmwareFeed, ComparisonWithBetaAndMajorFirst)
{
    struct Case
    {
        int feedMajor, feedRevision, installedMajor, installedMinor;
        bool beta, newer;
    };
    const Case cases[] = {
        { 24, 3, 24, 2, false, true },  { 24, 3, 24, 3, false, false }, { 24, 3, 24, 3, true, true },
        { 24, 2, 24, 3, true, false },  { 24, 99, 25, 0, false, false }, { 25, 0, 24, 99, false, true },
        { 1, 0, -1, 0, false, false }, // unsigned: an installed -1 is the largest
    };
    for (const auto& c : cases)
        EXPECT_EQ (isNewerFirmware (c.feedMajor, c.feedRevision, c.installedMajor, c.installedMinor, c.beta), c.newer)
            << c.feedMajor << "." << c.feedRevision << " against " << c.installedMajor << "." << c.installedMinor
            << (c.beta ? " beta" : "");
}

TEST (FirmwareFeed, ReadsTheModelsEntryTheLaterOneWinning)
{
    const NotesFetcher none = [] (const juce::String&, juce::String&) { return false; };
    const juce::String xml = "<x><PRODUCT modelID='16' name='First'><VERSION major='24' revision='1'/></PRODUCT>"
                             "<PRODUCT modelID='17'><VERSION major='9' revision='9'/></PRODUCT>"
                             "<PRODUCT modelID='16' name='Halvex III'><VERSION major='24' revision='3' eol='true'"
                             " compatibility='1'><FIRMWARE url='https://s/f.syx'/><RELEASENOTES url=''/>"
                             "<EOLNOTES/></VERSION></PRODUCT><PRODUCT modelID='8'/></x>";
    FirmwareFeedInfo info;
    ASSERT_TRUE (readFirmwareFeed (xml, 16, info, none));
    EXPECT_EQ (info.name, "Halvex III");
    EXPECT_EQ (info.major * 100 + info.revision, 2403);
    EXPECT_TRUE (info.endOfLife && info.compatibility);
    EXPECT_EQ (info.firmwareAddress, "https://s/f.syx");
    EXPECT_EQ (info.releaseNotes, "No release notes available.");
    EXPECT_EQ (info.endOfLifeNotes, "No notes available.");

    FirmwareFeedInfo untouched;
    untouched.name = "kept";
    EXPECT_FALSE (readFirmwareFeed (xml, 8, untouched, none)) << "an entry without VERSION";
    EXPECT_FALSE (readFirmwareFeed (xml, 18, untouched, none));
    EXPECT_FALSE (readFirmwareFeed ("<x", 16, untouched, none));
    EXPECT_EQ (untouched.name, "kept");
}

TEST (FeedReaders, MalformedFeedsAreRefusedAtOnce)
{
    // "<a><??>b" made the framework's parser loop for ever; the others are no documents
    // either (one whole document, well-formed, without a document type declaration).
    const NotesFetcher none;
    for (auto text : { "<a><?\?>b", "<a><?\?>", "<D>", "<a></b>", "<a/><b/>", "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>",
                       "<VERSION major=\"1\" major=\"2\"/>" })
    {
        UpdateFeedInfo info;
        FirmwareFeedInfo firmware;
        EXPECT_FALSE (readUpdateFeed (text, {}, true, info, none)) << text;
        EXPECT_FALSE (readFirmwareFeed (text, 16, firmware, none)) << text;
    }

    // Nesting beyond any real feed is refused, not parsed into a tree freed by recursion.
    const auto deep = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    UpdateFeedInfo info;
    EXPECT_FALSE (readUpdateFeed (deep, {}, true, info, none));
}

class Fetching : public ::testing::Test
{
protected:
    FeedServer server;
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        server.put ("files/data", juce::String::repeatedString ("0123456789", 5000));
    }
};

TEST_F (Fetching, OnlyAllowedAddressesAndCheckedAnswers)
{
    struct Case
    {
        juce::String address;
        FetchStatus status;
        juce::int64 bodySize;
    };
    const auto origin = server.origin();
    const Case cases[] = {
        { server.address ("files/data"), FetchStatus::complete, 50000 },
        { server.address ("nolength/files/data"), FetchStatus::complete, 50000 },
        { server.address ("redirect/files/data"), FetchStatus::complete, 50000 },
        { server.address ("redirect/" + origin + "/files/data"), FetchStatus::complete, 50000 },
        { server.address ("redirect/file:///etc/passwd"), FetchStatus::refused, 0 },
        { server.address ("redirect/http://127.0.0.1:1/files/data"), FetchStatus::refused, 0 },
        { server.address ("redirect/redirect/redirect/redirect/redirect/redirect/files/data"), FetchStatus::httpError, 0 },
        { server.address ("files/none"), FetchStatus::httpError, 0 },
        { server.address ("status/500/files/data"), FetchStatus::httpError, 0 },
        { server.address ("truncate/files/data"), FetchStatus::truncated, -1 },
        { "file:///etc/passwd", FetchStatus::refused, 0 },
        { "ftp://127.0.0.1/x", FetchStatus::refused, 0 },
        { "http://127.0.0.1:1/files/data", FetchStatus::refused, 0 },
        { origin + "@example.org/files/data", FetchStatus::refused, 0 },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock body;
        const auto result = fetch (c.address, {}, &body);
        EXPECT_EQ ((int) result.status, (int) c.status) << c.address;
        if (c.bodySize >= 0 && c.status == FetchStatus::complete)
        {
            EXPECT_EQ ((juce::int64) body.getSize(), c.bodySize) << c.address;
        }
    }
}

TEST_F (Fetching, TextThatIsNotUtf8IsRefusedBeforeItBecomesAString)
{
    // A feed cut after "<D>" by a byte 0xFF read past the end of a buffer in the
    // framework's XML code; 0xFF inside an installer address did so in the name's search.
    const char cut[] = "<D>\xff";
    const char address[] = "<UPDATE><VERSION major=\"9\"><URL win=\"https://a/\xff\xff/x\"/></VERSION></UPDATE>";
    const char zero[] = "<UPDATE>\0</UPDATE>";
    server.put ("files/cut.xml", juce::MemoryBlock (cut, sizeof (cut) - 1));
    server.put ("files/address.xml", juce::MemoryBlock (address, sizeof (address) - 1));
    server.put ("files/zero.xml", juce::MemoryBlock (zero, sizeof (zero) - 1));
    server.put ("files/good.xml", juce::CharPointer_UTF8 ("<UPDATE name=\"Gr\xc3\xbc\xc3\x9f\"/>"));
    for (auto path : { "files/cut.xml", "files/address.xml", "files/zero.xml" })
    {
        juce::String text = "stale";
        EXPECT_FALSE (fetchText (server.address (path), fetchCaps::feed, text)) << path;
        EXPECT_TRUE (text.isEmpty()) << path;
    }
    juce::String text;
    ASSERT_TRUE (fetchText (server.address ("files/good.xml"), fetchCaps::feed, text));
    EXPECT_EQ (text, juce::String (juce::CharPointer_UTF8 ("<UPDATE name=\"Gr\xc3\xbc\xc3\x9f\"/>")));
}

TEST_F (Fetching, AnEmptyUnencryptedInstallerIsWrittenAsAnEmptyFile)
{
    // Its data has no pointer; the file stream's write must not be handed one.
    ASSERT_TRUE (server.put ("files/Empty", juce::MemoryBlock()).create()); // writing no data deletes the file
    const juce::TemporaryFile target ("Empty");
    double progress = 0.0;
    TVXAutoUpdateDownloadThread thread (juce::URL (server.address ("files/Empty")), target.getFile().getFullPathName(),
                                        &progress, 0, {});
    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (60000));
    EXPECT_EQ (thread.getResult(), 1);
    EXPECT_TRUE (target.getFile().existsAsFile());
    EXPECT_EQ (target.getFile().getSize(), 0);
}

TEST_F (Fetching, CapsTimeOutsAndStops)
{
    FetchOptions capped;
    capped.maxBytes = 1000;
    EXPECT_EQ ((int) fetch (server.address ("files/data"), capped).status, (int) FetchStatus::tooLarge);
    EXPECT_EQ ((int) fetch (server.address ("nolength/files/data"), capped).status, (int) FetchStatus::tooLarge);

    // A server that accepts and never answers ends the fetch after the low-speed limit.
    FetchOptions quick;
    quick.lowSpeedSeconds = 1;
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ ((int) fetch (server.address ("silent/files/data"), quick).status, (int) FetchStatus::failed);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);

    // A stop request is seen while the throttled body trickles in.
    FetchOptions stopping;
    juce::int64 got = 0, announced = -2;
    stopping.onLength = [&] (juce::int64 length) { announced = length; };
    stopping.onData = [&] (const void*, size_t size) {
        got += (juce::int64) size;
        return true;
    };
    stopping.shouldStop = [&] { return got >= 1024; };
    EXPECT_EQ ((int) fetch (server.address ("throttle/files/data"), stopping).status, (int) FetchStatus::stopped);
    EXPECT_EQ (announced, 50000);
    EXPECT_LT (got, 50000);
}
} // namespace
