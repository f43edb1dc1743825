#pragma once

// The pieces both update dialogs build from their skin sections in the same way.

#include <skin/SkinManager.h>
#include <skin/SkinValues.h>
#include <widgets/LabelStyle.h>
#include <widgets/TVXDrawableButton.h>
#include <widgets/TVXLabelComponent.h>

#include <update/UpdateDialogBase.h>

#include <memory>

namespace dexlin::updateskin
{
/** A read-only label from a label node, its text never squeezed. */
inline TVXLabelComponent* makeLabel (SkinManager* skin, const juce::XmlElement& node)
{
    LabelStyle style;
    readLabelStyle (skin, &node, style);
    auto* l = TVXLabelComponent::createFromStyle (style);
    l->setEditable (false);
    l->setMinimumHorizontalScale (1.0f);
    return l;
}

/** Names a created widget after its node and shows it in its parent; a widget that could
    not be created is skipped. */
inline void place (juce::Component& parent, juce::Component* widget, const juce::String& name)
{
    if (widget == nullptr)
        return;
    widget->setName (name);
    widget->setComponentID (name);
    parent.addAndMakeVisible (widget);
}

/** The read-only, word-wrapped box that shows release notes. */
inline std::unique_ptr<juce::TextEditor> makeNotesBox (juce::Rectangle<int> bounds)
{
    auto notes = std::make_unique<juce::TextEditor>();
    notes->setBounds (bounds);
    notes->setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    notes->setScrollbarsShown (true);
    notes->setBorder ({});
    notes->setReadOnly (true);
    notes->setMultiLine (true, true);
    return notes;
}

/** A toggle from a node's text, colours and "toggleRect", reporting to the listener. */
inline std::unique_ptr<juce::ToggleButton> makeToggle (const juce::XmlElement& node, juce::Button::Listener* listener)
{
    auto toggle = std::make_unique<juce::ToggleButton> (node.getStringAttribute ("text"));
    toggle->setColour (0x1000106, juce::Colour (parseSkinColour (node.getStringAttribute ("focusedOutlineColor"))));
    toggle->setColour (0x1000100, juce::Colour (parseSkinColour (node.getStringAttribute ("buttonColor"))));
    toggle->setBounds (parseSkinRectangle (node.getStringAttribute ("toggleRect")));
    toggle->addListener (listener);
    return toggle;
}
/** Builds the download progress view's widgets, its label, its bar over the given value
    and its Cancel button, from their nodes. Answers whether the node was one of them. */
inline bool buildProgressWidget (juce::Component& owner, SkinManager* skin, const juce::XmlElement& node,
                                 double& progress, juce::Button::Listener* listener, ProgressWidgets& widgets)
{
    const auto name = node.getStringAttribute ("name");
    if (name == "progressDownloadLabel")
    {
        widgets.label.reset (makeLabel (skin, node));
        widgets.label->setText ("Downloading update...", juce::dontSendNotification);
        place (owner, widgets.label.get(), name);
    }
    else if (name == "progressBar")
    {
        auto& bar = widgets.bar;
        bar = std::make_unique<juce::ProgressBar> (progress);
        bar->setColour (juce::ProgressBar::foregroundColourId,
                        juce::Colour (parseSkinColour (node.getStringAttribute ("foregroundColor"))));
        bar->setColour (juce::ProgressBar::backgroundColourId,
                        juce::Colour (parseSkinColour (node.getStringAttribute ("backgroundColor"))));
        bar->setBounds (parseSkinRectangle (node.getStringAttribute ("bounds")));
        place (owner, bar.get(), name);
    }
    else if (name == "progressCancelButton")
    {
        widgets.cancel.reset (skin->createDrawableButton (&node, name, listener, false));
        place (owner, widgets.cancel.get(), name);
    }
    else
    {
        return false;
    }
    return true;
}

/** Builds the information widgets both updates have from their nodes ("infoLabel",
    "infoNotes" within the given bounds, "infoButtonLabel", and the OK and Cancel buttons
    under the section's names). Answers whether the node was one of them. */
inline bool buildInfoWidget (juce::Component& view, SkinManager* skin, const juce::XmlElement& node,
                             juce::Rectangle<int> notesBounds, juce::Button::Listener* listener,
                             const juce::String& okayName, const juce::String& cancelName, InfoWidgets& widgets)
{
    const auto name = node.getStringAttribute ("name");
    if (name == "infoLabel" || name == "infoButtonLabel")
    {
        auto& label = name == "infoLabel" ? widgets.label : widgets.buttonLabel;
        label.reset (makeLabel (skin, node));
        place (view, label.get(), name);
    }
    else if (name == "infoNotes")
    {
        widgets.notes = makeNotesBox (notesBounds);
        place (view, widgets.notes.get(), name);
    }
    else if (name == okayName)
    {
        widgets.okay.reset (skin->createDrawableButton (&node, name, listener, false));
        widgets.okayPositionX = node.getIntAttribute ("positionX");
        widgets.okayCentrePositionX = node.getIntAttribute ("centerPositionX");
        place (view, widgets.okay.get(), name);
    }
    else if (name == cancelName)
    {
        widgets.cancel.reset (skin->createDrawableButton (&node, name, listener, false));
        place (view, widgets.cancel.get(), name);
    }
    else
    {
        return false;
    }
    return true;
}
} // namespace dexlin::updateskin
