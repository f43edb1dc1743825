#pragma once
// Passive decorations: a solid or dashed line, a filled ellipse and a field background
// described by a shape style. They only paint.
#include <skin/SkinValues.h>
#include <widgets/LabelStyle.h>

#include <memory>
#include <vector>

namespace dexlin
{
class TVXLine : public juce::Component
{
public:
    TVXLine() = default;
    ~TVXLine() override = default;

    void setLine (juce::Line<float> line, juce::uint32 colour, float thickness);
    /** Dash lengths in pixels, drawn, skipped, drawn...; empty for a solid line. False
        (and the pattern unchanged) when a length is not above 0. */
    bool setDashPattern (const juce::Array<float>& lengths);

    /** The drawn pieces of a dashed line `length` pixels long, as fractions (start, end)
        of the line. Nothing below 0.1 pixel. */
    static std::vector<std::pair<float, float>> dashSegments (float length, const juce::Array<float>& dashes);

    void paint (juce::Graphics& g) override;

private:
    juce::Line<float> line;
    juce::Array<float> dashes;
    juce::uint32 colour = 0xFFFFFFFF;
    float thickness = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXLine)
};

class TVXCircle : public juce::Component
{
public:
    TVXCircle() = default;
    ~TVXCircle() override = default;

    void setEllipse (juce::Rectangle<float> bounds, juce::uint32 colour);

    void paint (juce::Graphics& g) override;

private:
    juce::uint32 colour = 0xFFFFFFFF;
    juce::Rectangle<float> ellipse;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXCircle)
};

class TVXControlField : public juce::Component
{
public:
    /** Anything the field keeps alive for its owner; deleted with the field, the second first. */
    struct Attachment
    {
        virtual ~Attachment() = default;
    };

    TVXControlField() = default;
    ~TVXControlField() override = default;

    void setShape (const ShapeStyle& shape);
    const ShapeStyle& getShape() const noexcept { return shape; }
    void setLabelStyles (const LabelStyle& first, const LabelStyle& second);
    const LabelStyle& getLabelStyle (int index) const noexcept { return index == 0 ? firstLabel : secondLabel; }
    void setAttachments (std::unique_ptr<Attachment> first, std::unique_ptr<Attachment> second);

    void paint (juce::Graphics& g) override;

private:
    ShapeStyle shape;
    LabelStyle firstLabel, secondLabel;
    std::unique_ptr<Attachment> firstAttachment, secondAttachment;  // destroyed in reverse order

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXControlField)
};
} // namespace dexlin
