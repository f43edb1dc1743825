// What the skin preview's parts share: the sheet a section is rendered on, the readers
// of the skin document's plain values, the widget builder and the layout check.
#pragma once

#include <skin/SkinManager.h>
#include <skin/SkinValues.h>

#include <functional>

namespace dexlin::skinpreview
{
inline juce::String attr (const juce::XmlElement& n, const char* key)
{
    return n.getStringAttribute (key);
}

inline bool has (const juce::XmlElement& n, const char* key)
{
    return hasSkinValue (n, key);
}

/** Colours that the program's readers take as plain hexadecimal numbers. */
inline juce::Colour hexColour (const juce::XmlElement& n, const char* key)
{
    return juce::Colour (attr (n, key).getHexValue32());
}

inline juce::Font skinFont (SkinManager& skin, const juce::String& name, float height)
{
    juce::Font font;
    applySkinTypeface (&skin, name, font);
    return font.withHeight (height);
}

inline bool isBackupSection (const juce::String& section)
{
    return section.endsWith ("BackupSkin");
}

// ---------------------------------------------------------------------------------
// The toggle of the firmware panel and the main dialog: the standard tick box with a
// skin font, its text on up to two lines.
struct TwoLineToggleLookAndFeel : juce::LookAndFeel_V2
{
    juce::Font font;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool down) override
    {
        if (b.hasKeyboardFocus (true))
        {
            g.setColour (b.findColour (juce::TextEditor::focusedOutlineColourId));
            g.drawRect (b.getLocalBounds());
        }
        const float t = juce::jmin (15.0f, (float) b.getHeight() * 0.75f) * 1.1f;
        drawTickBox (g, b, 4.0f, ((float) b.getHeight() - t) * 0.5f, t, t, b.getToggleState(), b.isEnabled(),
                     highlighted, down);
        g.setColour (b.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (b.isEnabled() ? 1.0f : 0.5f));
        g.setFont (font);
        const int r = juce::roundToInt (t);
        g.drawFittedText (b.getButtonText(), r + 5, 0, juce::jmax (0, b.getWidth() - (r + 5) - 2), b.getHeight(),
                          juce::Justification::centredLeft, 2);
    }
};

// ---------------------------------------------------------------------------------
/** One rendered section: background, painted entries and the widgets as children. */
struct Sheet : juce::Component
{
    juce::Colour background { 0xFFD3D3D3 };
    bool buttonStrip = false;
    std::vector<std::function<void (juce::Graphics&)>> underlays;
    std::vector<juce::Point<int>> dividers;
    juce::OwnedArray<juce::Component> widgets;
    juce::OwnedArray<juce::Drawable> drawings;
    juce::OwnedArray<TwoLineToggleLookAndFeel> lookAndFeels;
    juce::String currentName;  // the node being built

    void paint (juce::Graphics& g) override
    {
        g.fillAll (background);
        if (buttonStrip)
        {
            g.setColour (juce::Colour (0xFFB0B0B0));
            g.fillRect (0, 430, 550, 35);
        }
        for (auto& u : underlays)
            u (g);
        g.setColour (juce::Colours::black);
        for (auto p : dividers)
            if (p.x < 550 - p.x)
                g.fillRect (p.x, p.y, 550 - 2 * p.x, 1);
    }

    ~Sheet() override
    {
        for (auto* w : widgets)
            w->setLookAndFeel (nullptr);
    }

    void add (juce::Component* c, bool visible = true)
    {
        widgets.add (c);
        c->getProperties().set ("skinName", currentName);
        addChildComponent (c);
        c->setVisible (visible);
    }
};

/** The release notes of the archive, shown where a dialog shows them. */
extern juce::String releaseNotes;

/** Builds the section's Widget nodes (those whose name `accept` takes, or all) into `sheet`. */
void buildSection (SkinManager& skin, const juce::String& sectionName, const juce::XmlElement& section, Sheet& sheet,
                   std::function<bool (const juce::String&)> accept = {});

/** What is wrong with the layout of the visible widgets of one rendered section; what
    fits only when squeezed goes to `notes`. */
juce::StringArray layoutProblems (const juce::String& section, Sheet& sheet, juce::StringArray& notes);
} // namespace dexlin::skinpreview
