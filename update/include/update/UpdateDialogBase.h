#pragma once
// What the software and the firmware update's windows share: the download progress view
// (the window itself) with its widgets, the information dialog's view with its widgets and
// the two places of its OK button, the settings, and the download's result.
#include <update/UpdateFeed.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>

#include <atomic>
#include <memory>

namespace dexlin::updateskin
{
/** The download progress view's widgets both updates show. */
struct ProgressWidgets
{
    std::unique_ptr<TVXLabelComponent> label;
    std::unique_ptr<juce::ProgressBar> bar;
    std::unique_ptr<TVXDrawableButton> cancel;
};

/** The information dialog's widgets both updates have, and the two places of its OK
    button: beside Cancel for an offer, centred for a notice. */
struct InfoWidgets
{
    std::unique_ptr<TVXLabelComponent> label, buttonLabel;
    std::unique_ptr<juce::TextEditor> notes;
    std::unique_ptr<TVXDrawableButton> okay, cancel;
    int okayPositionX = 0, okayCentrePositionX = 0;

    /** Fills the dialog's texts; an offer shows OK beside Cancel, a notice only OK, centred. */
    void show (const juce::String& notesText, const juce::String& labelText, const juce::String& buttonText, bool offer)
    {
        if (notes != nullptr)
            notes->setText (notesText, false);
        if (label != nullptr)
            label->setText (labelText, juce::dontSendNotification);
        if (buttonLabel != nullptr)
            buttonLabel->setText (buttonText, juce::dontSendNotification);
        if (okay != nullptr)
            okay->setTopLeftPosition (offer ? okayPositionX : okayCentrePositionX, okay->getY());
        if (cancel != nullptr)
            cancel->setVisible (offer);
    }
};
} // namespace dexlin::updateskin

namespace dexlin
{
class UpdateDialogBase : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ChangeBroadcaster
{
public:
    /** The download's result once it has ended (0 before). */
    DownloadResult getDownloadResult() const noexcept { return downloadResult; }
    juce::Component* getInfoView() const noexcept { return infoView.get(); }
    /** Ends the modal state of the first dialog window around the view. */
    static void closeDialog (juce::Component* view, int result);

protected:
    explicit UpdateDialogBase (juce::PropertiesFile* settings);
    void setDownloadResult (DownloadResult result) noexcept { downloadResult = result; }

    double progress = 0.0;
    std::unique_ptr<juce::Component> infoView;
    juce::PropertiesFile* settings = nullptr;
    bool skipCheck = false;
    updateskin::InfoWidgets infoWidgets;
    updateskin::ProgressWidgets progressView;

private:
    std::atomic<DownloadResult> downloadResult { 0 };
};
} // namespace dexlin
