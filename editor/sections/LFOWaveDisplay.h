#pragma once

#include "core/dsp/LfoCurve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The selected LFO's curve, drawn and edited: its points can be dragged (a quarter of the mouse's
    movement, for fine control; the two ends move together and only up and down), each curved
    segment bends by its midpoint handle, a double-click removes an inner point or adds one, a
    right-click on a point switches the segment it starts between "Curve" and "Step", Ctrl snaps a
    dragged or added point to the tempo grid, and in draw mode a stroke paints the whole curve free
    hand (33 points, the columns between two mouse events joined by a straight line).

    Every finished gesture that changed the points is reported once to onCurveEdited with the points
    before and after it: the LFO panel makes that one undo step. A press and release that changed
    nothing reports nothing, and so does a double-click apart from its own edit: a press only moves
    a point once JUCE counts it as a drag (beyond a few pixels or 300 ms), which is also when it
    stops counting as part of a double-click.

    A gesture belongs to the curve it started on. When the panel shows another curve, the gesture
    ends without a report and its curve gets back the points it had before; when anything else
    changes the points during the gesture (a preset or state load, the randomizer, a wave choice,
    undo), the gesture ends at once, leaving that change alone.

    Edits go through LfoCurve::setUserPoints, except the handle drag, which changes one curvature
    in place under the curve's mutex and renders. A display with no curve area (under a pixel wide
    or high) ignores the mouse. The 30 Hz timer repaints when the wave, the playhead or the points
    changed, and during a point drag. A curve with more points than the display has pixel columns
    (only a state from outside makes one) is drawn from the few points per column that show.
    Message thread only.
*/
class LFOWaveDisplay : public juce::Component,
                       protected juce::Timer
{
public:
    using PointList = std::vector<bb::CurvePoint>;

    LFOWaveDisplay();
    ~LFOWaveDisplay() override;

    /** Called at the end of each gesture that changed the curve, with its points before and after. */
    std::function<void (const PointList& before, const PointList& after)> onCurveEdited;

    /** Snap columns for Ctrl: 0 none, 4 for straight tempo divisions, 3 for triplets. */
    int grid = 0;

    /** The LFO's wave choice and playhead (0..1), set by the panel's timer. */
    int wave = 0;
    float phase = 0.0f;

    /** Shows a curve, or none. A gesture in progress on another curve ends without a report, and
        that curve gets back the points it had before the gesture. */
    void setCurve (LfoCurve* curveToShow);
    LfoCurve* getCurve() const noexcept                 { return curve; }

    /** Draw mode: a stroke paints the curve; the cursor becomes a crosshair. */
    void setDrawMode (bool shouldDraw);
    bool isDrawMode() const noexcept                    { return drawMode; }

    /** The curve's area: the bounds less 4 pixels on every side. */
    juce::Rectangle<float> getCurveArea() const noexcept;

    /** Where a curve position (x and y in 0..1) lies on screen. */
    juce::Point<float> toScreen (float x, float y) const noexcept;

    /** round(grid × x) / grid while snapping with a grid, else x. */
    float snapX (float x, bool snapping) const noexcept;

    /** The segment switch of the right-click menu: 1 "Curve", 2 "Step". */
    void showSegmentMenu (int segment);
    void applySegmentType (int segment, int menuResult);

    /** The points paint() draws of a curve in `area`: every point while there are no more of them
        than the area has pixel columns; beyond that, of the points in each pixel column only the
        first, the lowest, the highest and the last (in list order) and the point `keep`, which
        draw the same line at the display's resolution, so that painting costs what the pixels
        cost however many points a curve has. `drawn` gets the points, `indices` the index each
        had in `points`. */
    static void pointsToDraw (const PointList& points, juce::Rectangle<float> area, int keep,
                              PointList& drawn, std::vector<int>& indices);

    int getDraggedPoint() const noexcept                { return pointDragActive ? draggedPoint : -1; }
    int getDraggedHandle() const noexcept               { return handleDragActive ? draggedHandle : -1; }
    bool isDrawing() const noexcept                     { return drawing; }

    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    bool hasCurveArea() const noexcept;
    bool hasHandle (const PointList&, int segment) const noexcept;
    juce::Point<float> handlePosition (const PointList&, int segment) const noexcept;
    int hitPoint (const PointList&, juce::Point<float> position, int first, int last) const noexcept;
    int hitHandle (const PointList&, juce::Point<float> position) const noexcept;

    void beginGesture (PointList snapshot);
    bool gestureStillOwnsCurve() const;
    void cancelGesture();
    void writePoints (const PointList& newPoints);
    void report (const PointList& before);

    void dragPoint (const juce::MouseEvent&);
    void dragHandle (const juce::MouseEvent&);
    void drawAt (juce::Point<float> position);

    float pointsChecksum() const;

    LfoCurve* curve = nullptr;
    bool drawMode = false, drawing = false;
    int lastDrawColumn = -1;
    PointList drawSamples;

    int lastWave = -1;
    float lastPhase = -1.0f, lastChecksum = -1.0f;

    juce::Path strokePath, fillPath;
    PointList paintPoints;
    std::vector<int> paintIndices;

    int draggedPoint = -1;
    bool pointDragActive = false;
    int draggedHandle = -1;
    bool handleDragActive = false;

    // The gesture: the points when it began (the undo step's "before"), the curve it edits and the
    // points it last left there.
    PointList editSnapshot;
    LfoCurve* gestureCurve = nullptr;
    PointList gesturePoints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOWaveDisplay)
};
