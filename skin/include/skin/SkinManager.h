#pragma once
// The program's skin: the parsed skin document and the images, drawings and
// typefaces of its resource archive, looked up by the names the skin gives.
#include <juce_gui_extra/juce_gui_extra.h>

namespace dexlin
{
class TVXCheckBox;
class TVXPaintedButton;
class TVXDrawableButton;
struct TextEditorStyle;

class SkinManager : public juce::FileBasedDocument
{
public:
    SkinManager();
    ~SkinManager() override;

    /** Parses a skin document held in memory and checks its root, engine version and
        archive name. Fails with "Not a valid Skin file" or "Wrong Skin Engine Version; a != b". */
    juce::Result loadFromMemory (const juce::MemoryBlock& data, double expectedEngineVersion);

    /** Loads every image, drawing and typeface of the archive, in archive order. */
    juce::Result loadResources (juce::ZipFile& archive);

    void clearSkin();
    bool isLoaded() const noexcept { return loaded; }
    juce::XmlElement* getSkinXml() const noexcept { return skinXml.get(); }

    /** The cached image under the hash, else the missing-image picture, else a null image. */
    static juce::Image getImage (juce::int64 nameHash);

    /** The drawing loaded under exactly this name; with makeCopy the caller owns a copy. */
    juce::Drawable* getDrawable (const juce::String& name, bool makeCopy) const;

    /** The typeface loaded under exactly this name, or null. */
    juce::CustomTypeface* findTypeface (const juce::String& name) const;
    /** findTypeface, falling back to "_missing_font.stf"; null when neither is loaded. */
    juce::CustomTypeface* getTypeface (const juce::String& name) const;

    void addImageFromStream (const juce::String& name, juce::ImageFileFormat* format, juce::InputStream* stream);
    void addDrawableFromStream (const juce::String& name, juce::InputStream* stream);
    void addTypefaceFromStream (const juce::String& name, juce::InputStream* stream);
    void releaseResources();

    juce::String getDocumentTitle() override;
    juce::Result loadDocument (const juce::File& file) override;
    juce::Result saveDocument (const juce::File& file) override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened (const juce::File& file) override;

    /** Widget factories: a ready widget from one Widget node, owned by the caller; null
        without a node. They are defined in the widgets library (dexlin_widgets), which a
        caller links: the skin itself does not depend on the widgets. */
    TVXCheckBox* createCheckBox (const juce::XmlElement* node);
    TVXPaintedButton* createPaintedButton (const juce::XmlElement* node, bool ignoredFlag = false);
    juce::TextEditor* createTextEditor (const juce::XmlElement* node, const juce::String& name);
    void readTextEditorStyle (const juce::XmlElement* node, TextEditorStyle& style);
    TVXDrawableButton* createDrawableButton (const juce::XmlElement* node, const juce::String& name,
                                             juce::Button::Listener* listener, bool ignoredFlag);

    static const char* const missingImageName;
    static const char* const missingFontName;

private:
    juce::Result checkRoot();
    void convertTrueTypeEntry (const juce::String& entryName);

    std::unique_ptr<juce::XmlElement> skinXml;
    juce::String archiveName;
    double expectedVersion = 0.0;
    double foundVersion = 0.0;
    bool loaded = false;
    juce::StringArray drawableNames;
    juce::OwnedArray<juce::Drawable> drawables;
    juce::OwnedArray<juce::Image> images;
    juce::StringArray typefaceNames;
    juce::ReferenceCountedArray<juce::CustomTypeface> typefaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinManager)
};

/** Makes `font` a font of the skin's typeface `name` at the default height of 14.
    When the skin holds no such typeface (nor the missing-font fall-back), or no skin
    is given, the font is left as it was: a font must never be built on a null typeface. */
bool applySkinTypeface (const SkinManager* skin, const juce::String& name, juce::Font& font);
} // namespace dexlin
