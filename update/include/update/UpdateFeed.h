#pragma once
// The software-update feed: its record, the version comparison and the reading of the
// feed's XML text. Fetching is left to the caller, so the rules can be checked on texts.
#include <juce_core/juce_core.h>

#include <functional>

namespace dexlin
{
/** 0 nothing newer or no feed; 1 newer and installable; 2 declined, or the final-version
    notice shown; 3 newer, to be installed by hand; 4 newer, but the installed firmware is
    below the feed's minimum (start-up check only). */
using UpdateCheckResult = int;

/** 0 none yet; 1 complete; 2 cancelled or processing failed; 3 incomplete. */
using DownloadResult = int;

using ProductKind = int;

struct UpdateFeedInfo
{
    int major = 0, minor = 0, revision = 0;
    int firmwareMajor = 0, firmwareMinor = 0, firmwareRevision = 0;
    bool endOfLife = false;
    bool encrypted = false;
    bool compatibility = false;
    juce::String installerAddress;
    juce::String releaseNotes;
    juce::String endOfLifeNotes;
    juce::String extension;
};

/** The feed folder and file of a product kind (1 to 6); false for any other kind. */
bool productFeedNames (ProductKind kind, juce::String& folder, juce::String& file);

/** (major, minor, revision) compared field by field as unsigned 32-bit numbers. */
bool isNewerVersion (int major, int minor, int revision, int installedMajor, int installedMinor, int installedRevision);

/** Fetches a notes text; answers false when it could not be fetched. */
using NotesFetcher = std::function<bool (const juce::String& address, juce::String& text)>;

/** Reads the feed's text into the record (fields of missing elements keep their values);
    false when the text is no XML. `windows` picks the installer attributes. */
bool readUpdateFeed (const juce::String& xmlText, const juce::String& urlAttributeName, bool windows,
                     UpdateFeedInfo& info, const NotesFetcher& fetchNotes);

/** Notes of a RELEASENOTES or EOLNOTES element: fetched from its "url", the default when
    that is empty or the text looks like a web page. */
juce::String readNotes (const juce::XmlElement& element, const juce::String& defaultText, const NotesFetcher& fetchNotes);
} // namespace dexlin
