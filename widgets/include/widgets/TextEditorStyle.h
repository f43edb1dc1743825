#pragma once
// A plain text editor's look read from the skin (SkinManager::readTextEditorStyle);
// colours stay texts until the editor is made.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dexlin
{
struct TextEditorStyle
{
    juce::Rectangle<int> bounds;
    juce::String colorBackground, colorText, colorHighlight, colorHighlightText;
    juce::String colorBoxOutline, colorFocusOutline, colorBoxShadow;
    juce::Font font;
    float fontSize = 0.0f;
    juce::String toolTip, emptyText, emptyTextColor;
    bool multiline = false, caretVisible = false, readOnly = false, selectAllWhenFocused = false;
};

/** A new editor from the record; the caller owns it. Tab moves on, Escape and Return go to the parent. */
juce::TextEditor* createTextEditorFromStyle (const TextEditorStyle& style);

/** The top indent that centres one line of `fontHeight` in an editor of `editorHeight`. */
int singleLineTopIndent (int editorHeight, float fontHeight);
} // namespace dexlin
