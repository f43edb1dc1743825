/*
 * Implements the dialog helpers shared by the update dialogs: the launch options for their window,
 * the end of its modal state, a folder setting, the state of the Cancel button and the notes
 * fetch.
 */
#include "UpdateParts.h"

#include <update/HttpFetch.h>
#include <update/UpdateDialogBase.h>
#include <update/UpdateWindow.h>

namespace dexlin
{
void setUpdateWindowOptions (juce::DialogWindow::LaunchOptions& options, const juce::String& title,
                             juce::Component& content, juce::Component* centreAround)
{
    options.dialogTitle = title;
    // The window does not own the view, so a view kept in a member survives the dialog and can be
    // shown again.
    options.content.setNonOwned (&content);
    options.componentToCentreAround = centreAround;
    options.dialogBackgroundColour = juce::Colour (updateparts::dialogBackground);
    // Escape closes the dialog just as the close button does.
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
}

UpdateDialogBase::UpdateDialogBase (juce::PropertiesFile* s) : settings (s) {}

void UpdateDialogBase::closeDialog (juce::Component* view, int result) { updateparts::closeDialogAround (view, result); }
} // namespace dexlin

namespace dexlin::updateparts
{
bool fetchNotesText (const juce::String& address, juce::String& text)
{
    return fetchText (address, fetchCaps::notes, text);
}

int runInfoDialog (const juce::String& title, juce::Component& view, juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions options;
    setUpdateWindowOptions (options, title, view, centreAround);
    // Blocks until the dialog's modal state ends, for example through closeDialogAround.
    return options.runModal();
}

void closeDialogAround (juce::Component* view, int result)
{
    if (view == nullptr)
        return;
    // Nothing happens when the view is not inside a DialogWindow.
    if (auto* window = view->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

juce::File readFolderSetting (juce::PropertiesFile* settings, const juce::String& key)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (settings == nullptr)
        return home;
    const auto stored = settings->getValue (key);
    // An empty, relative or missing stored path is replaced by the home folder. The home folder is
    // also written back, so later reads find a valid value.
    if (stored.isEmpty() || ! juce::File::isAbsolutePath (stored) || ! juce::File (stored).exists())
    {
        settings->setValue (key, home.getFullPathName());
        return home;
    }
    return juce::File (stored);
}

void setCancelUsable (TVXDrawableButton* cancel, bool usable)
{
    if (cancel == nullptr)
        return;
    cancel->setAlpha (usable ? 1.0f : 0.3f);
    cancel->setEnabled (usable);
}

void showProcessing (TVXLabelComponent* label, TVXDrawableButton* cancel)
{
    if (label != nullptr)
        label->setText ("Processing...", juce::dontSendNotification);
    setCancelUsable (cancel, false);
}
} // namespace dexlin::updateparts
