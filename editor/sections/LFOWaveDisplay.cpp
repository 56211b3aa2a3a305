/*
 * Implements the LFO curve editor: mouse handlers turn presses into gestures over the shown
 * curve's 0..1 points, which map into the component inset by 4 pixels with y pointing up. A
 * gesture starts in beginGesture with a snapshot of the points, and every write goes through
 * writePoints (or dragHandle's in-place change), which also records the points the gesture left on
 * the curve. gestureStillOwnsCurve compares the curve with that record, so any other writer ends
 * the gesture. mouseUp reports snapshot against result, then cancelGesture clears the state. A 30
 * Hz timer polls wave, playhead and a points checksum to decide repaints, and paint thins the
 * points with pointsToDraw under the curve's mutex.
 */
#include "LFOWaveDisplay.h"

#include "LFOCurveEdit.h"
#include "editor/TessorixLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** How near (in pixels) a press must come to a point or a handle to take it. */
    constexpr float hitRadius = 9.0f;

    /** A free-hand stroke paints this many segments (33 points). */
    constexpr int drawColumns = 32;

    // Values of CurvePoint::type. In paint, type 0 draws a bent segment, and type 1 holds the
    // start level up to the next point's x, then jumps.
    constexpr int curveType = 0, stepType = 1;
}

LFOWaveDisplay::LFOWaveDisplay()
{
    // paint fills the whole bounds with the background first, so nothing behind this component
    // needs painting.
    setOpaque (true);
    // The timer only polls for changes; all drawing happens in paint.
    startTimerHz (30);
}

LFOWaveDisplay::~LFOWaveDisplay() = default;

//==============================================================================
void LFOWaveDisplay::setCurve (LfoCurve* curveToShow)
{
    // A gesture is dropped as if it never began: the curve it edited gets its points back, unless
    // something else (a load) has replaced them meanwhile.
    if (gestureCurve != nullptr && gestureCurve != curveToShow && ! editSnapshot.empty()
        && bb::samePoints (copyLfoCurvePoints (*gestureCurve), gesturePoints))
        gestureCurve->setUserPoints (editSnapshot);

    // Runs after the restore above, which still needs gestureCurve and gesturePoints.
    cancelGesture();
    curve = curveToShow;
    // Resets the remembered checksum so the timer compares the new curve afresh.
    lastChecksum = -1.0f;
    repaint();
}

void LFOWaveDisplay::setDrawMode (bool shouldDraw)
{
    drawMode = shouldDraw;
    setMouseCursor (drawMode ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

juce::Rectangle<float> LFOWaveDisplay::getCurveArea() const noexcept
{
    // Example: a 100 × 60 component gives {4, 4, 92, 52}; jmax keeps the size at 0 for components
    // under 8 pixels.
    return { 4.0f, 4.0f, (float) juce::jmax (0, getWidth() - 8), (float) juce::jmax (0, getHeight() - 8) };
}

bool LFOWaveDisplay::hasCurveArea() const noexcept
{
    const auto area = getCurveArea();
    // The drag and double-click code divides by the area's width and height, so it runs only once
    // both are at least one pixel.
    return area.getWidth() >= 1.0f && area.getHeight() >= 1.0f;
}

juce::Point<float> LFOWaveDisplay::toScreen (float x, float y) const noexcept
{
    const auto area = getCurveArea();
    // Curve y grows upward. Example: with area {4, 4, 92, 52}, (0.5, 0.25) maps to (50, 4 + 0.75 ×
    // 52 = 43).
    return { area.getX() + area.getWidth() * x, area.getY() + (1.0f - y) * area.getHeight() };
}

float LFOWaveDisplay::snapX (float x, bool snapping) const noexcept
{
    // Example: grid 4 and x 0.3 gives round(1.2) / 4 = 0.25; grid 3 gives round(0.9) / 3 ≈ 0.333.
    return snapping && grid > 0 ? std::round ((float) grid * x) / (float) grid : x;
}

//==============================================================================
bool LFOWaveDisplay::hasHandle (const PointList& points, int segment) const noexcept
{
    // A segment needs a point after it, so the last index has no handle.
    if (segment < 0 || segment + 1 >= (int) points.size())
        return false;

    const auto& from = points[(size_t) segment];
    const auto& to = points[(size_t) segment + 1];
    // dragHandle needs the same rise of at least 1e-4 to turn the mouse height into a ratio. A
    // segment under 0.005 wide would put its handle on top of its end points.
    return from.type == curveType && std::abs (to.y - from.y) >= 1.0e-4f && std::abs (to.x - from.x) >= 0.005f;
}

juce::Point<float> LFOWaveDisplay::handlePosition (const PointList& points, int segment) const noexcept
{
    const auto& from = points[(size_t) segment];
    const auto& to = points[(size_t) segment + 1];
    // For a falling segment the stored curvature is negated before curveTension, matching the
    // negation in dragHandle. The handle's height is from.y plus that fraction of the rise, at the
    // segment's middle x.
    const auto tension = from.y > to.y ? -from.curve : from.curve;
    const auto y = juce::jlimit (0.0f, 1.0f, from.y + curveTension (0.5f, tension) * (to.y - from.y));
    return toScreen ((from.x + to.x) * 0.5f, y);
}

int LFOWaveDisplay::hitPoint (const PointList& points, juce::Point<float> position, int first, int last) const noexcept
{
    // Returns the first point in list order within hitRadius, not the nearest. first is clamped to
    // 0, and last may run past the list.
    for (int i = juce::jmax (0, first); i <= last && i < (int) points.size(); ++i)
        if (toScreen (points[(size_t) i].x, points[(size_t) i].y).getDistanceFrom (position) <= hitRadius)
            return i;

    return -1;
}

int LFOWaveDisplay::hitHandle (const PointList& points, juce::Point<float> position) const noexcept
{
    // mouseDown tries points before handles, so a point overlapping a handle takes the press.
    for (int i = 0; i + 1 < (int) points.size(); ++i)
        if (hasHandle (points, i) && handlePosition (points, i).getDistanceFrom (position) <= hitRadius)
            return i;

    return -1;
}

//==============================================================================
void LFOWaveDisplay::beginGesture (PointList snapshot)
{
    // The snapshot is both the undo "before" and the first record of what the gesture left. The
    // ownership check therefore passes until something else writes.
    editSnapshot = std::move (snapshot);
    gestureCurve = curve;
    gesturePoints = editSnapshot;
}

bool LFOWaveDisplay::gestureStillOwnsCurve() const
{
    // Compares the whole list each call: any writer other than this gesture leaves points that
    // differ from gesturePoints.
    return curve != nullptr && curve == gestureCurve && bb::samePoints (copyLfoCurvePoints (*curve), gesturePoints);
}

void LFOWaveDisplay::cancelGesture()
{
    // Only resets state and never touches the curve, so callers restore or report first.
    drawing = false;
    lastDrawColumn = -1;
    pointDragActive = handleDragActive = false;
    draggedPoint = draggedHandle = -1;
    editSnapshot.clear();
    gestureCurve = nullptr;
    gesturePoints.clear();
    repaint();
}

void LFOWaveDisplay::writePoints (const PointList& newPoints)
{
    curve->setUserPoints (newPoints);
    // Reads back what the curve holds after the write, so later ownership checks compare against
    // the curve's own stored list.
    gesturePoints = copyLfoCurvePoints (*curve);
}

void LFOWaveDisplay::report (const PointList& before)
{
    const auto after = copyLfoCurvePoints (*curve);

    // An empty before means no snapshot was taken, and an unchanged list makes no undo step.
    if (onCurveEdited && ! before.empty() && ! bb::samePoints (before, after))
        onCurveEdited (before, after);
}

//==============================================================================
void LFOWaveDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (curve == nullptr || ! hasCurveArea())
        return;

    // Drops any gesture still open from an earlier press, without a report.
    cancelGesture();
    auto points = copyLfoCurvePoints (*curve);
    const auto rightButton = e.mods.isRightButtonDown();

    // In draw mode the right button still reaches the segment menu below.
    if (drawMode && ! rightButton)
    {
        beginGesture (std::move (points));
        // Samples the current curve at 33 evenly spaced x values (column 8 is x 0.25), all curve
        // type with zero curvature. Columns the stroke never reaches keep the old shape.
        drawSamples.resize (drawColumns + 1);

        for (int i = 0; i <= drawColumns; ++i)
        {
            const auto x = (float) i / (float) drawColumns;
            drawSamples[(size_t) i] = { x, curve->evaluate (x), 0.0f, curveType };
        }

        drawing = true;
        lastDrawColumn = -1;
        // The press itself paints one column and writes the samples, so a click without movement
        // already edits.
        drawAt (e.position);
        writePoints (drawSamples);
        repaint();
        return;
    }

    const auto last = (int) points.size() - 1;

    if (rightButton)
    {
        // last - 1 leaves out the final point, which starts no segment.
        if (const auto segment = hitPoint (points, e.position, 0, last - 1); segment >= 0)
            showSegmentMenu (segment);

        return;
    }

    if (const auto point = hitPoint (points, e.position, 0, last); point >= 0)
    {
        draggedPoint = point;
        pointDragActive = true;
    }
    else if (const auto handle = hitHandle (points, e.position); handle >= 0)
    {
        draggedHandle = handle;
        handleDragActive = true;
    }
    else
    {
        // A press on empty space starts no gesture; adding a point is the double-click's job.
        return;
    }

    beginGesture (std::move (points));
    repaint();
}

void LFOWaveDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! drawing && ! pointDragActive && ! handleDragActive)
        return;

    // Ends without a report if another writer changed the points, leaving that change in place.
    if (! gestureStillOwnsCurve() || ! hasCurveArea())
    {
        cancelGesture();
        return;
    }

    if (drawing)
    {
        drawAt (e.position);
        writePoints (drawSamples);
        repaint();
        return;
    }

    // A press that JUCE does not count as a drag yet (a few pixels within 300 ms) may still be half
    // of a double-click, which must not carry an edit of its own.
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    if (pointDragActive)
        dragPoint (e);
    else
        dragHandle (e);
}

void LFOWaveDisplay::dragPoint (const juce::MouseEvent& e)
{
    if (draggedPoint < 0 || draggedPoint >= (int) editSnapshot.size())
        return;

    const auto area = getCurveArea();
    // Offsets are measured from the press, not the previous event, and applied to the snapshot, so
    // no error builds up across events.
    const auto dx = (e.position.x - e.mouseDownPosition.x) / area.getWidth();
    const auto dy = (e.position.y - e.mouseDownPosition.y) / area.getHeight();

    auto edited = editSnapshot;
    const auto& start = editSnapshot[(size_t) draggedPoint];
    // Screen y grows downward, hence the minus. Example: a 40-pixel drag up on a 160-high area
    // raises y by 0.25 × 0.25 = 0.0625.
    const auto y = juce::jlimit (0.0f, 1.0f, start.y - 0.25f * dy);
    const auto last = edited.size() - 1;

    if (draggedPoint == 0 || (size_t) draggedPoint == last)
    {
        // The ends stay at x 0 and 1 and always share their level: the cycle closes.
        edited.front().y = edited.back().y = y;
    }
    else
    {
        const auto x = snapX (start.x + 0.25f * dx, e.mods.isCtrlDown());
        // Neighbours from the snapshot keep the point 0.001 inside them so the x order holds.
        // Example: neighbours at 0.2 and 0.5 and x 0.6 give 0.499. If lo passes hi, lo is tested
        // first and wins.
        const auto lo = editSnapshot[(size_t) draggedPoint - 1].x + 0.001f;
        const auto hi = editSnapshot[(size_t) draggedPoint + 1].x - 0.001f;
        auto& point = edited[(size_t) draggedPoint];
        point.x = x < lo ? lo : juce::jmin (hi, x);
        point.y = y;
    }

    writePoints (edited);
    repaint();
}

void LFOWaveDisplay::dragHandle (const juce::MouseEvent& e)
{
    const auto segment = draggedHandle;

    if (segment < 0 || segment + 1 >= (int) editSnapshot.size())
        return;

    const auto& from = editSnapshot[(size_t) segment];
    const auto& to = editSnapshot[(size_t) segment + 1];
    const auto falling = from.y > to.y;
    // The handle's level at the press, taken from the snapshot as in handlePosition but unclamped.
    const auto start = from.y + curveTension (0.5f, falling ? -from.curve : from.curve) * (to.y - from.y);
    // Unlike point drags, the handle follows the mouse one to one.
    const auto target = juce::jlimit (0.0f, 1.0f, start - (e.position.y - e.mouseDownPosition.y) / getCurveArea().getHeight());

    // The handle sits at the segment's middle, at y0 + r (y1 - y0) for a tension of 2r - 1: it
    // follows the mouse one to one until the tension reaches its limit.
    auto tension = 0.0f;

    if (std::abs (to.y - from.y) >= 1.0e-4f)
    {
        // Example: from.y 0.2, to.y 0.6, target 0.5 gives r 0.75 and tension 0.5. The ±0.88 limit
        // caps r to 0.06..0.94.
        const auto r = juce::jlimit (0.0f, 1.0f, (target - from.y) / (to.y - from.y));
        tension = juce::jlimit (-0.88f, 0.88f, 2.0f * r - 1.0f);

        // Undoes the negation handlePosition applies to falling segments.
        if (falling)
            tension = -tension;
    }

    curve->pendingWave.store (-1);

    {
        const std::lock_guard<std::mutex> lock (curve->mutex);

        // The curve's list may differ from the snapshot, so the index is checked again under the
        // lock.
        if (segment + 1 < (int) curve->points.size())
        {
            curve->points[(size_t) segment].curve = juce::jlimit (-0.88f, 0.88f, tension);
            curve->renderTable();
        }
    }

    // Records the in-place change so the next ownership check still passes.
    gesturePoints = copyLfoCurvePoints (*curve);
    repaint();
}

void LFOWaveDisplay::drawAt (juce::Point<float> position)
{
    const auto area = getCurveArea();

    if (drawSamples.empty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Maps x into columns 0..32, clamped outside the area. Example: width 320 and an offset of 100
    // give round(10) = 10.
    const auto column = juce::jlimit (0, drawColumns, (int) std::round ((position.x - area.getX()) / area.getWidth() * (float) drawColumns));
    // The first event of a stroke has no previous column, so it paints just its own.
    const auto from = lastDrawColumn < 0 ? column : lastDrawColumn;
    // Read before the loop overwrites that column.
    const auto startLevel = drawSamples[(size_t) from].y;
    const auto target = juce::jlimit (0.0f, 1.0f, 1.0f - (position.y - area.getY()) / area.getHeight());

    if (column == from)
    {
        drawSamples[(size_t) column].y = target;
    }
    else
    {
        // The columns the mouse skipped since the last event lie on a straight line.
        const auto direction = column > from ? 1 : -1;

        for (int c = from;; c += direction)
        {
            // Linear fill including both ends. Example: from column 2 at 0.2 to column 5 at 0.8
            // gives 0.4 at 3 and 0.6 at 4.
            drawSamples[(size_t) c].y = startLevel + (target - startLevel) * (float) (c - from) / (float) (column - from);

            if (c == column)
                break;
        }
    }

    lastDrawColumn = column;
}

void LFOWaveDisplay::mouseUp (const juce::MouseEvent&)
{
    if (! drawing && ! pointDragActive && ! handleDragActive)
        return;

    // A gesture overridden by another writer leaves no undo step.
    if (gestureStillOwnsCurve())
        report (editSnapshot);

    cancelGesture();
}

void LFOWaveDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Draw mode has no point editing, so double-clicks do nothing there.
    if (drawMode || curve == nullptr || ! hasCurveArea())
        return;

    auto before = copyLfoCurvePoints (*curve);

    // JUCE sends a double-click after the second release; should a press still be open, its
    // edit and this one are the same gesture.
    if (pointDragActive || handleDragActive)
    {
        // Starts the undo step at the open gesture's snapshot, so its edit and the double-click's
        // edit become one step.
        if (gestureStillOwnsCurve())
            before = editSnapshot;

        cancelGesture();
    }

    auto edited = copyLfoCurvePoints (*curve);
    const auto count = (int) edited.size();
    // Only inner points (1..count-2) can be removed; with fewer than 3 points nothing is.
    const auto removable = count >= 3 ? hitPoint (edited, e.position, 1, count - 2) : -1;

    if (removable >= 0)
    {
        edited.erase (edited.begin() + removable);
    }
    else
    {
        const auto area = getCurveArea();
        auto x = juce::jlimit (0.0f, 1.0f, (e.position.x - area.getX()) / area.getWidth());
        x = snapX (x, e.mods.isCtrlDown());
        const auto y = juce::jlimit (0.0f, 1.0f, 1.0f - (e.position.y - area.getY()) / area.getHeight());
        // A new point is a curve-type point with zero curvature, at the click's level.
        edited.push_back ({ x, y, 0.0f, curveType });
    }

    curve->setUserPoints (edited);
    report (before);
    repaint();
}

//==============================================================================
void LFOWaveDisplay::showSegmentMenu (int segment)
{
    if (curve == nullptr)
        return;

    const auto points = copyLfoCurvePoints (*curve);

    if (segment < 0 || segment + 1 >= (int) points.size())
        return;

    const auto type = points[(size_t) segment].type;
    juce::PopupMenu menu;
    // The menu takes this component's look and feel.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (1, "Curve", true, type == curveType);
    menu.addItem (2, "Step", true, type == stepType);

    // The choice applies to the curve the menu was opened on, and only while it is shown.
    menu.showMenuAsync (TessorixLookAndFeel::popupMenuOptionsFor (*this, false),
                        [safe = juce::Component::SafePointer<LFOWaveDisplay> (this), segment, shown = curve] (int result)
                        {
                            // SafePointer is null once the display is deleted, and the curve
                            // comparison drops the choice if another curve is shown by then.
                            if (safe != nullptr && safe->curve == shown)
                                safe->applySegmentType (segment, result);
                        });
}

void LFOWaveDisplay::applySegmentType (int segment, int menuResult)
{
    // Any other result, such as 0 from a dismissed menu, does nothing.
    if (curve == nullptr || (menuResult != 1 && menuResult != 2))
        return;

    const auto before = copyLfoCurvePoints (*curve);

    if (segment < 0 || segment + 1 >= (int) before.size())
        return;

    auto edited = before;
    edited[(size_t) segment].type = menuResult == 2 ? stepType : curveType;

    // Choosing the type already set makes no edit and no report.
    if (bb::samePoints (edited, before))
        return;

    curve->setUserPoints (edited);
    report (before);
    repaint();
}

//==============================================================================
void LFOWaveDisplay::pointsToDraw (const PointList& points, juce::Rectangle<float> area, int keep,
                                   PointList& drawn, std::vector<int>& indices)
{
    drawn.clear();
    indices.clear();
    const auto count = (int) points.size();

    // Example: 200 points in a 300-pixel-wide area are all drawn unchanged.
    if (count <= juce::jmax (1, (int) area.getWidth()))
    {
        drawn = points;

        for (int i = 0; i < count; ++i)
            indices.push_back (i);

        return;
    }

    // Columns are absolute pixel x, matching paint's columns.
    const auto columnOf = [&area] (float x) { return (int) std::floor (area.getX() + area.getWidth() * x); };

    // The points are sorted by x, so each column's points follow one another.
    for (int first = 0; first < count;)
    {
        const auto column = columnOf (points[(size_t) first].x);
        auto last = first, lowest = first, highest = first;

        while (last + 1 < count && columnOf (points[(size_t) last + 1].x) == column)
        {
            ++last;

            if (points[(size_t) last].y < points[(size_t) lowest].y)
                lowest = last;

            if (points[(size_t) last].y > points[(size_t) highest].y)
                highest = last;
        }

        // Five candidates per column, or first in place of keep when keep lies outside. After
        // sorting, equal indices sit side by side, so comparing with the last one added skips
        // repeats. Example: points 10..14 with lowest 12 and highest 10 keep 10, 12 and 14.
        int kept[] = { first, lowest, highest, keep >= first && keep <= last ? keep : first, last };
        std::sort (std::begin (kept), std::end (kept));

        for (const auto i : kept)
        {
            if (indices.empty() || indices.back() != i)
            {
                drawn.push_back (points[(size_t) i]);
                indices.push_back (i);
            }
        }

        first = last + 1;
    }
}

//==============================================================================
float LFOWaveDisplay::pointsChecksum() const
{
    const std::lock_guard<std::mutex> lock (curve->mutex);
    // Needs a non-null curve. Each point is weighted by its position, so reordered points usually
    // change the sum, but equal sums for different lists remain possible.
    auto sum = 1000.0f * (float) curve->points.size();

    for (size_t i = 0; i < curve->points.size(); ++i)
    {
        const auto& p = curve->points[i];
        sum += (float) (i + 1) * (p.x + 3.17f * p.y + 5.41f * p.curve + 7.83f * (float) p.type);
    }

    return sum;
}

void LFOWaveDisplay::timerCallback()
{
    // During a point drag it repaints on every tick, whatever else changed.
    auto changed = pointDragActive;

    if (wave != lastWave)
    {
        lastWave = wave;
        changed = true;
    }

    // Playhead moves under 0.002 of the cycle trigger no repaint.
    if (std::abs (phase - lastPhase) > 0.002f)
    {
        lastPhase = phase;
        changed = true;
    }

    if (curve != nullptr)
    {
        if (const auto sum = pointsChecksum(); std::abs (sum - lastChecksum) > 1.0e-4f)
        {
            lastChecksum = sum;
            changed = true;
        }
    }

    if (changed)
        repaint();
}

void LFOWaveDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The frame sits 2 pixels inside the bounds, and the curve area 2 pixels further in.
    const juce::Rectangle<float> frame (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));
    const auto area = getCurveArea();
    const auto accent = themePalette[ThemeColour::accent];

    g.fillAll (themePalette[ThemeColour::background]);
    g.setColour (themePalette[ThemeColour::displayBackground]);
    g.fillRoundedRectangle (frame, 3.0f);

    {
        // Clips the grid, curve and playhead to the rounded frame; the saved state restores the
        // clip afterwards.
        const juce::Graphics::ScopedSaveState clipped (g);
        juce::Path frameShape;
        frameShape.addRoundedRectangle (frame, 3.0f);
        g.reduceClipRegion (frameShape);

        if (curve != nullptr)
        {
            if (grid > 0)
            {
                g.setColour (accent.withAlpha (0.22f));

                for (int i = 1; i < grid; ++i)
                    g.drawVerticalLine ((int) (area.getX() + (float) i / (float) grid * area.getWidth()), area.getY(), area.getBottom());
            }

            // The centre line and the playhead in the text colour: the dark theme's light shadow
            // is barely apart from the display's background.
            g.setColour (themePalette[ThemeColour::text].withAlpha (0.12f));
            g.drawHorizontalLine ((int) (area.getY() + area.getHeight() * 0.5f), area.getX(), area.getRight());

            {
                const std::lock_guard<std::mutex> lock (curve->mutex);
                // Copies the points to draw while holding the mutex, so the rest of paint works on
                // a fixed list.
                pointsToDraw (curve->points, area, getDraggedPoint(), paintPoints, paintIndices);
            }

            if (paintPoints.size() >= 2)
            {
                // Curve segments are drawn through every pixel column they cover; steps and
                // segments narrower than a pixel take two lines. Two points drawn one after the
                // other with points between them left out lie in one pixel column.
                const auto narrow = area.getWidth() > 1.0f ? 1.0f / area.getWidth() : 0.01f;
                const auto level = [] (float y) { return juce::jlimit (0.0f, 1.0f, y); };
                const auto first = toScreen (paintPoints.front().x, level (paintPoints.front().y));

                strokePath.clear();
                strokePath.startNewSubPath (first);

                for (size_t j = 0; j + 1 < paintPoints.size(); ++j)
                {
                    const auto& from = paintPoints[j];
                    const auto& to = paintPoints[j + 1];

                    if (from.type == stepType || to.x - from.x < narrow)
                    {
                        // Steps hold from's level to to.x; the lineTo after the branch then drops
                        // straight to to's level.
                        strokePath.lineTo (toScreen (to.x, level (from.y)));
                    }
                    else
                    {
                        // Samples the curve at each whole pixel column inside the segment.
                        // Example: area x 4, width 100, from.x 0.1, to.x 0.2 gives columns 14 to
                        // 24.
                        const auto firstColumn = (int) std::ceil (area.getX() + area.getWidth() * from.x);
                        const auto lastColumn = (int) std::floor (area.getX() + area.getWidth() * to.x);

                        for (int column = firstColumn; column <= lastColumn; ++column)
                        {
                            const auto q = ((float) column - area.getX()) / area.getWidth();
                            strokePath.lineTo ((float) column, toScreen (q, curve->evaluate (q)).y);
                        }
                    }

                    strokePath.lineTo (toScreen (to.x, level (to.y)));
                }

                // The fill follows the stroke, then closes down to the area's bottom edge.
                fillPath = strokePath;
                fillPath.lineTo (strokePath.getCurrentPosition().x, area.getBottom());
                fillPath.lineTo (first.x, area.getBottom());
                fillPath.closeSubPath();

                g.setColour (accent.withAlpha (0.15f));
                g.fillPath (fillPath);
                g.setColour (accent.withAlpha (0.85f));
                g.strokePath (strokePath, juce::PathStrokeType (1.5f));

                for (size_t i = 0; i < paintPoints.size(); ++i)
                {
                    const auto dragged = paintIndices[i] == getDraggedPoint();
                    const auto radius = dragged ? 3.9f : 3.0f;
                    g.setColour (accent.withAlpha (dragged ? 1.0f : 0.9f));
                    g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius)
                                       .withCentre (toScreen (paintPoints[i].x, paintPoints[i].y)));
                }

                for (int i = 0; i + 1 < (int) paintPoints.size(); ++i)
                {
                    const auto segment = paintIndices[(size_t) i];

                    // Skips pairs whose original indices are not adjacent, since thinning left out
                    // the points between them and their handle would belong to another segment.
                    if (paintIndices[(size_t) i + 1] != segment + 1 || ! hasHandle (paintPoints, i))
                        continue;

                    const auto centre = handlePosition (paintPoints, i);
                    const auto dragged = segment == getDraggedHandle();
                    const auto radius = dragged ? 3.25f : 2.5f;
                    const auto ring = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

                    if (dragged)
                    {
                        g.setColour (accent.withAlpha (0.35f));
                        g.fillEllipse (ring);
                    }

                    g.setColour (accent.withAlpha (0.85f));
                    g.drawEllipse (ring, 1.0f);
                }
            }
        }

        g.setColour (themePalette[ThemeColour::text].withAlpha (0.45f));
        // The playhead spans the frame, not the curve area, so phase 0 lies at x 2.
        const auto playheadX = frame.getX() + frame.getWidth() * phase;
        g.drawLine (playheadX, frame.getY(), playheadX, frame.getBottom(), 1.0f);
    }

    g.setColour (themePalette[ThemeColour::displayGrid]);
    g.drawRoundedRectangle (frame, 3.0f, 1.0f);
}
