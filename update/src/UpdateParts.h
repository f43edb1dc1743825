#pragma once
// What the software and the firmware updater do alike: their dialog window, the end of
// its modal state, the download folder setting, the state of the progress view's Cancel
// button, the notes fetch, the check that runs off the message thread.
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>

namespace dexlin::updateparts
{
inline constexpr juce::uint32 dialogBackground = 0xffd3d3d3;

/** How long a download thread may take to notice it must stop: long enough for the
    transfer to see its stop request, so that it is never killed in mid-transfer. */
inline constexpr int downloadStopWaitMs = 4000;

/** Fetches a release or end-of-life notes text. */
bool fetchNotesText (const juce::String& address, juce::String& text);

/** Runs the info view modally in a window of this title, centred around the component
    (on the screen without one); answers the modal result. */
int runInfoDialog (const juce::String& title, juce::Component& view, juce::Component* centreAround);

/** Ends the modal state of the first dialog window around the view. */
void closeDialogAround (juce::Component* view, int result);

/** A folder setting: the stored folder, or the home folder (written back) when the stored
    one is empty, relative or gone. */
juce::File readFolderSetting (juce::PropertiesFile* settings, const juce::String& key);

/** The progress view's Cancel button opaque and enabled, or faded and disabled. */
void setCancelUsable (TVXDrawableButton* cancel, bool usable);

/** The progress view's Cancel: stops the download; before a download runs (its folder
    still being chosen, say) it closes the view's window, so that Cancel always works. */
template <typename DownloadThread>
void cancelDownload (DownloadThread* thread, juce::Component* progressView)
{
    if (thread != nullptr)
        thread->cancel();
    else
        closeDialogAround (progressView, 0);
}

/** Once the whole download is in: "Processing..." and Cancel faded. */
void showProcessing (TVXLabelComponent* label, TVXDrawableButton* cancel);

} // namespace dexlin::updateparts
