/*
 * Plain drawn decorations: a solid or dashed line, a filled ellipse, and a control field that
 * paints a shape style and keeps two label styles and two attachments. For dashes, dashSegments
 * turns the pattern into start and end fractions along the line, and paint maps each pair back
 * onto the line's points.
 */
#include <widgets/TVXDecorations.h>

namespace dexlin
{
void TVXLine::setLine (juce::Line<float> newLine, juce::uint32 newColour, float newThickness)
{
    line = newLine;
    colour = newColour;
    thickness = newThickness;
    repaint();
}

bool TVXLine::setDashPattern (const juce::Array<float>& lengths)
{
    // A length of 0 or less would never move the walk along the line.
    for (auto length : lengths)
        if (! (length > 0.0f))
            return false;

    dashes = lengths;
    repaint();
    return true;
}

// Walks t in fractions of the line; e.g. length 100 and pattern {10, 5} give (0, 0.1), (0.15,
// 0.25) and so on, the last clipped at 1.
std::vector<std::pair<float, float>> TVXLine::dashSegments (float length, const juce::Array<float>& pattern)
{
    std::vector<std::pair<float, float>> segments;

    if (length < 0.1f || pattern.isEmpty())
        return segments;

    float t = 0.0f;
    int n = 0;

    while (t < 1.0f)
    {
        const auto next = t + pattern[n] / length;
        n = (n + 1) % pattern.size();

        // The lengths at even places are drawn, those at odd places skipped.
        if ((n & 1) != 0)
            segments.emplace_back (t, juce::jmin (next, 1.0f));

        t = next;
    }

    return segments;
}

void TVXLine::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (colour));

    if (dashes.isEmpty())
    {
        g.drawLine (line, thickness);
        return;
    }

    const auto delta = line.getEnd() - line.getStart();

    for (const auto& [from, to] : dashSegments (line.getLength(), dashes))
    {
        const juce::Line<float> piece (line.getStart() + delta * from, line.getStart() + delta * to);

        if (thickness != 1.0f)
            g.drawLine (piece, thickness);
        else
            g.drawLine (piece);
    }
}

void TVXCircle::setEllipse (juce::Rectangle<float> bounds, juce::uint32 newColour)
{
    ellipse = bounds;
    colour = newColour;
    repaint();
}

void TVXCircle::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (colour));
    g.fillEllipse (ellipse);
}

void TVXControlField::setShape (const ShapeStyle& newShape)
{
    shape = newShape;
    repaint();
}

void TVXControlField::setLabelStyles (const LabelStyle& first, const LabelStyle& second)
{
    firstLabel = first;
    // No repaint: paint draws only the shape.
    secondLabel = second;
}

void TVXControlField::setAttachments (std::unique_ptr<Attachment> first, std::unique_ptr<Attachment> second)
{
    // Old attachments go first, the second before the first, so old and new never exist together.
    secondAttachment.reset();
    firstAttachment.reset();
    firstAttachment = std::move (first);
    secondAttachment = std::move (second);
}

void TVXControlField::paint (juce::Graphics& g)
{
    drawShapeStyle (g, shape);
}
} // namespace dexlin
