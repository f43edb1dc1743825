/*
 * Reads the software update feed and its release or end-of-life notes, and compares three-part
 * versions. productFeedNames maps product kinds 1 to 6 to a folder and a feed file name.
 * readUpdateFeed fills an UpdateFeedInfo from the parsed XML, and calls readNotes, which loads
 * note text by address through the fetcher it is passed.
 */
#include <update/UpdateFeed.h>

#include <skin/XmlReading.h>

namespace dexlin
{
bool productFeedNames (ProductKind kind, juce::String& folder, juce::String& file)
{
    static const char* const table[][2] = { { "Dexlin", "dexlin.xml" },     { "Halvex-Edit", "halvex-edit.xml" },
                                            { "Spekla", "spekla.xml" },     { "PL6-Edit", "pl6-edit.xml" },
                                            { "Spekla3", "spekla3.xml" },   { "KT4-Edit", "kt4-edit.xml" } };
    // Any other kind leaves folder and file untouched.
    if (kind < 1 || kind > 6)
        return false;
    folder = table[kind - 1][0];
    file = table[kind - 1][1];
    return true;
}

bool isNewerVersion (int major, int minor, int revision, int installedMajor, int installedMinor, int installedRevision)
{
    const juce::uint32 feed[] = { (juce::uint32) major, (juce::uint32) minor, (juce::uint32) revision };
    const juce::uint32 have[] = { (juce::uint32) installedMajor, (juce::uint32) installedMinor,
                                  (juce::uint32) installedRevision };
    // Compares major, then minor, then revision, deciding at the first difference. Example: 1.2.0
    // against an installed 1.1.9 is newer at the minor number, and equal versions are not newer.
    // The unsigned casts rank negative values above all others.
    for (int i = 0; i < 3; ++i)
        if (feed[i] != have[i])
            return feed[i] > have[i];
    return false;
}

juce::String readNotes (const juce::XmlElement& element, const juce::String& defaultText, const NotesFetcher& fetchNotes)
{
    const auto address = element.getStringAttribute ("url");
    juce::String notes;
    // No url gives the default text, while a url with no fetcher or with a failed fetch gives
    // empty text.
    if (address.isEmpty())
        notes = defaultText;
    else if (! fetchNotes || ! fetchNotes (address, notes))
        notes.clear();
    // Any text containing "<html" is replaced by the default text.
    if (notes.contains ("<html"))
        notes = defaultText;
    return notes;
}

bool readUpdateFeed (const juce::String& xmlText, const juce::String& urlAttributeName, bool windows,
                     UpdateFeedInfo& info, const NotesFetcher& fetchNotes)
{
    auto root = parseXmlDocument (xmlText);
    if (root == nullptr)
        return false;

    if (auto* version = root->getChildByName ("VERSION"))
    {
        info.major = version->getIntAttribute ("major");
        info.minor = version->getIntAttribute ("minor");
        info.revision = version->getIntAttribute ("revision");
        info.compatibility = version->getBoolAttribute ("compatibility");
        info.endOfLife = version->getBoolAttribute ("eol");
        // encrypted keeps the caller's value when the attribute is absent.
        if (version->getStringAttribute ("encrypted").isNotEmpty())
            info.encrypted = version->getBoolAttribute ("encrypted");

        if (auto* url = version->getChildByName ("URL"))
        {
            // A given attribute name overrides the platform default of win or mac; the extension
            // always follows the platform.
            const auto attribute = urlAttributeName.isNotEmpty() ? urlAttributeName : juce::String (windows ? "win" : "mac");
            info.installerAddress = url->getStringAttribute (attribute);
            info.extension = url->getStringAttribute (windows ? "winExtension" : "macExtension");
        }
    }

    if (auto* notes = root->getChildByName ("RELEASENOTES"))
        info.releaseNotes = readNotes (*notes, "No release notes available.", fetchNotes);

    // endOfLife is tested after VERSION has been read, so a feed without a VERSION leaves the
    // caller's earlier value to decide.
    if (info.endOfLife)
        if (auto* notes = root->getChildByName ("EOLNOTES"))
            info.endOfLifeNotes = readNotes (*notes, "No notes available.", fetchNotes);

    if (auto* firmware = root->getChildByName ("FIRMWARE"))
    {
        info.firmwareMajor = firmware->getIntAttribute ("major");
        info.firmwareMinor = firmware->getIntAttribute ("minor");
        info.firmwareRevision = firmware->getIntAttribute ("revision");
    }
    // Any document that parses succeeds, even one missing every expected element.
    return true;
}
} // namespace dexlin
