#pragma once
// A draggable divider: a thin bar with a round grip, moved along one axis between two
// limits; a double click returns it to its home position. Listeners hear of a move
// through the splitter's own change messages and read getChangeCode: 1 while it is
// being dragged, 2 once a move is complete.
#include <widgets/TVXResizableComponent.h>

namespace dexlin
{
class TVXWindowSplitter : public juce::Component, public TVXResizableComponent, public juce::ChangeBroadcaster
{
public:
    enum ChangeCode
    {
        changeDragging = 1,
        changeComplete = 2
    };

    /** Horizontal: moves along x (a vertical bar); otherwise along y. */
    explicit TVXWindowSplitter (bool horizontal);
    ~TVXWindowSplitter() override = default;

    // Construction
    /** The lowest position and how far the splitter's position plus its size may reach. */
    void setTravel (juce::Point<int> origin, juce::Point<int> span);
    void setColours (juce::uint32 background, juce::uint32 bar, juce::uint32 grip);
    void setBar (float thickness, int gripWidth, int gripHeight);
    /** Outside 0 .. 1 the home position stays as it is. */
    void setHomePosition (double fraction);
    double getHomePosition() const noexcept { return homePosition; }
    void setResizeCursor (bool on) noexcept { resizeCursor = on; }

    /** Moves to a fraction of the travel; outside 0 .. 1 it goes home. */
    void setPosition (double fraction);
    void notifyChange (int code);
    int getChangeCode() const;
    bool isDragging() const noexcept { return dragging; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void applyScale (bool apply) override;

private:
    bool isEnabledWithParent() const;
    int homeCoordinate (double fraction) const;

    bool horizontal;
    int originX = 0, originY = 0;
    int spanX = 0, spanY = 0;
    juce::uint32 backgroundColour = 0, barColour = 0xFF808080, gripColour = 0xFFC0C0C0;
    float barThickness = 2.0f;
    int gripWidth = 6, gripHeight = 6;
    double homePosition = 0.5;
    bool hover = false, resizeCursor = true, dragging = false;
    juce::ComponentDragger dragger;
    int changeCode = 0;
    juce::CriticalSection changeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TVXWindowSplitter)
};
} // namespace dexlin
