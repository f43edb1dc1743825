#pragma once

// The pieces both update dialogs build from their skin sections in the same way.

#include <skin/SkinManager.h>
#include <skin/SkinValues.h>
#include <widgets/LabelStyle.h>
#include <widgets/TVXLabelComponent.h>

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
} // namespace dexlin::updateskin
