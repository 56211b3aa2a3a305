// The LFO curve editor inside the LFO panel: point and handle drags, snapping, adding and removing
// points, segment types, free-hand strokes, and the undo steps every edit makes; last, that the
// engine plays what was drawn.

#include "SectionTestSupport.h"

#include "editor/sections/LFOCurveEdit.h"
#include "editor/sections/LFOSection.h"

#include <map>

using namespace editortest;

namespace
{
    using Points = std::vector<bb::CurvePoint>;

    bb::CurvePoint point (float x, float y, float curve = 0.0f, int type = 0)
    {
        return { x, y, curve, type };
    }

    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    const juce::ModifierKeys leftWithCtrl { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
}

class LfoCurveEditorTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        panel = std::make_unique<LFOSection> (processor->parameters, *processor);

        // A panel of this size gives the display a curve area of 400 x 100 from (4, 4).
        place (*panel, { 0, 0, 412, 155 });
        ASSERT_EQ (display().getCurveArea(), juce::Rectangle<float> (4.0f, 4.0f, 400.0f, 100.0f));
    }

    void TearDown() override
    {
        panel.reset();
        SectionTest::TearDown();
    }

    LFOWaveDisplay& display()       { return panel->display; }
    LfoCurve& curve (int lfo = 0)   { return processor->lfoCurves[(size_t) lfo]; }
    Points points (int lfo = 0)     { return copyLfoCurvePoints (curve (lfo)); }

    /** Starts from these points with an empty undo history. */
    void setCurve (const Points& newPoints)
    {
        curve().setUserPoints (newPoints);
        processor->undoManager.clearUndoHistory();
    }

    /** The undo steps that curve edits made. */
    int curveEditSteps() const
    {
        auto steps = 0;

        for (const auto& description : processor->undoManager.getUndoDescriptions())
            steps += description == "LFO curve edit" ? 1 : 0;

        return steps;
    }

    juce::MouseEvent mouse (juce::Point<float> position, juce::Point<float> down, juce::ModifierKeys mods,
                            bool dragged, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &display(), &display(), now, down, now, clicks, dragged };
    }

    /** Press, move once and release, as JUCE reports a drag. */
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = left)
    {
        display().mouseDown (mouse (from, from, mods, false));
        display().mouseDrag (mouse (to, from, mods, true));
        display().mouseUp (mouse (to, from, mods, true));
    }

    /** A mouse event through the host's window at a position in the display. */
    void mouseThroughPeer (juce::Point<float> inDisplay, bool down)
    {
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto mods = down ? left : juce::ModifierKeys();
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, host.getLocalPoint (&display(), inDisplay),
                                mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    /** A double-click through the window, the second press wandering by `jitter` pixels. */
    void doubleClickThroughPeer (juce::Point<float> at, float jitter)
    {
        mouseThroughPeer (at, true);
        mouseThroughPeer (at, false);
        mouseThroughPeer (at, true);
        mouseThroughPeer (at.translated (jitter, 0.0f), true);
        mouseThroughPeer (at.translated (jitter, 0.0f), false);
        pumpMessages (600); // past the double-click time: the next press starts afresh
    }

    std::unique_ptr<LFOSection> panel;
};

//==============================================================================
TEST_F (LfoCurveEditorTest, PointDragsMoveAQuarterOfTheMouseWithinTheirNeighbours)
{
    const Points start { point (0.0f, 0.5f), point (0.1f, 0.8f), point (0.5f, 0.2f), point (0.9f, 0.6f), point (1.0f, 0.5f) };

    struct Case
    {
        const char* what;
        int index;
        float dx, dy;               // mouse movement in pixels
        juce::ModifierKeys mods;
        int grid;
        float x, y;                 // where the point lands
    };

    const Case cases[] = {
        { "100 pixels right", 2, 100.0f, 0.0f, left, 0, 0.5625f, 0.2f },
        { "40 pixels up", 2, 0.0f, -40.0f, left, 0, 0.5f, 0.3f },
        { "past the right neighbour", 2, 1000.0f, 0.0f, left, 0, 0.899f, 0.2f },
        { "past the left neighbour", 2, -1000.0f, 0.0f, left, 0, 0.101f, 0.2f },
        { "past the top", 2, 0.0f, -1000.0f, left, 0, 0.5f, 1.0f },
        { "free with a grid", 2, 220.0f, 0.0f, left, 4, 0.6375f, 0.2f },
        { "snapped up to a quarter", 2, 220.0f, 0.0f, leftWithCtrl, 4, 0.75f, 0.2f },
        { "snapped down to a quarter", 2, -220.0f, 0.0f, leftWithCtrl, 4, 0.25f, 0.2f },
        { "snapped to a third", 2, 220.0f, 0.0f, leftWithCtrl, 3, 2.0f / 3.0f, 0.2f },
        { "Ctrl without a grid", 2, 220.0f, 0.0f, leftWithCtrl, 0, 0.6375f, 0.2f },
        { "snap held back by a neighbour", 1, 1000.0f, 0.0f, leftWithCtrl, 4, 0.499f, 0.8f },
    };

    for (const auto& c : cases)
    {
        setCurve (start);
        display().grid = c.grid;
        const auto from = display().toScreen (start[(size_t) c.index].x, start[(size_t) c.index].y);
        drag (from, from.translated (c.dx, c.dy), c.mods);

        const auto after = points();
        ASSERT_EQ (after.size(), start.size()) << c.what;
        EXPECT_NEAR (after[(size_t) c.index].x, c.x, 1.0e-5f) << c.what;
        EXPECT_NEAR (after[(size_t) c.index].y, c.y, 1.0e-5f) << c.what;
        EXPECT_EQ (curveEditSteps(), 1) << c.what;
    }

    // The ends move up and down only, and together: the cycle closes.
    for (const auto index : { 0, 4 })
    {
        setCurve (start);
        const auto from = display().toScreen (start[(size_t) index].x, 0.5f);
        drag (from, from.translated (50.0f, -80.0f));

        const auto after = points();
        EXPECT_EQ (after.front().x, 0.0f);
        EXPECT_EQ (after.back().x, 1.0f);
        EXPECT_NEAR (after.front().y, 0.7f, 1.0e-5f) << "end " << index;
        EXPECT_NEAR (after.back().y, 0.7f, 1.0e-5f) << "end " << index;
    }
}

TEST_F (LfoCurveEditorTest, HandleDragsBendTheSegmentUpToItsLimit)
{
    // A rise and a fall; their straight middles at (0.25, 0.5) and (0.75, 0.5).
    const Points start { point (0.0f, 0.2f), point (0.5f, 0.8f), point (1.0f, 0.2f) };

    struct Case
    {
        const char* what;
        int segment;
        float dy;
        float curvature;
    };

    const Case cases[] = {
        { "rise dragged past its top", 0, -200.0f, 0.88f },
        { "rise dragged past its bottom", 0, 200.0f, -0.88f },
        { "fall dragged past its bottom", 1, 200.0f, -0.88f },
        { "fall dragged past its top", 1, -200.0f, 0.88f },
        { "rise dragged 15 pixels up", 0, -15.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        setCurve (start);
        const auto from = display().toScreen (c.segment == 0 ? 0.25f : 0.75f, 0.5f);
        drag (from, from.translated (0.0f, c.dy));

        EXPECT_NEAR (points()[(size_t) c.segment].curve, c.curvature, 1.0e-5f) << c.what;
        EXPECT_EQ (curveEditSteps(), 1) << c.what;
    }

    // Short of the limit the handle follows the mouse one to one: 15 pixels are 0.15 of the height.
    EXPECT_NEAR (curve().segmentMidValue (0), 0.65f, 1.0e-4f);
    EXPECT_NEAR (curve().lookup (0.25), 0.65f, 0.01f); // and the rendered table plays it
}

TEST_F (LfoCurveEditorTest, DoubleClickRemovesOrAddsAPointAsOneUndoStep)
{
    if (! putHostOnScreen())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // An inner point goes, even when the second press wanders by two pixels.
    setCurve ({ point (0.0f, 0.5f), point (0.5f, 0.9f), point (1.0f, 0.5f) });
    doubleClickThroughPeer (display().toScreen (0.5f, 0.9f), 2.0f);
    ASSERT_EQ (points().size(), 2u);
    EXPECT_EQ (curveEditSteps(), 1);

    // On a two-point curve a double-click adds a point where it is.
    doubleClickThroughPeer (display().toScreen (0.3f, 0.7f), 0.0f);
    auto after = points();
    ASSERT_EQ (after.size(), 3u);
    EXPECT_NEAR (after[1].x, 0.3f, 1.0e-5f);
    EXPECT_NEAR (after[1].y, 0.7f, 1.0e-5f);
    EXPECT_EQ (curveEditSteps(), 2);

    // An end cannot be removed: a double-click on it adds a point there.
    doubleClickThroughPeer (display().toScreen (1.0f, 0.5f).translated (-3.0f, 0.0f), 0.0f);
    EXPECT_EQ (points().size(), 4u);
    EXPECT_EQ (curveEditSteps(), 3);

    // Undo takes them back one at a time.
    processor->undoManager.undo();
    EXPECT_EQ (points().size(), 3u);
}

TEST_F (LfoCurveEditorTest, AddedPointsSnapWithCtrlAndDrawModeIgnoresDoubleClicks)
{
    setCurve ({ point (0.0f, 0.5f), point (1.0f, 0.5f) });
    display().grid = 4;
    const auto at = display().toScreen (0.3f, 0.7f);
    display().mouseDoubleClick (mouse (at, at, leftWithCtrl, false, 2));
    ASSERT_EQ (points().size(), 3u);
    EXPECT_NEAR (points()[1].x, 0.25f, 1.0e-5f);

    panel->drawButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (display().isDrawMode());
    display().mouseDoubleClick (mouse (at, at, left, false, 2));
    EXPECT_EQ (points().size(), 3u);
    EXPECT_EQ (curveEditSteps(), 1);
}

TEST_F (LfoCurveEditorTest, FreeHandStrokeJoinsSkippedColumnsWithAStraightLine)
{
    setCurve ({ point (0.0f, 0.5f), point (1.0f, 0.5f) });
    panel->drawButton.setToggleState (true, juce::sendNotificationSync);

    // Column c lies at x 4 + 400 c / 32: press at column 5, low; one event later at column 20, high.
    const auto column = [] (int c) { return 4.0f + 400.0f * (float) c / 32.0f; };
    const juce::Point<float> from (column (5), 84.0f), to (column (20), 24.0f); // levels 0.2 and 0.8

    display().mouseDown (mouse (from, from, left, false));
    display().mouseDrag (mouse (to, from, left, true));
    display().mouseUp (mouse (to, from, left, true));

    const auto after = points();
    ASSERT_EQ (after.size(), 33u);

    for (int c = 0; c <= 32; ++c)
    {
        const auto expected = c >= 5 && c <= 20 ? 0.2f + 0.6f * (float) (c - 5) / 15.0f : 0.5f;
        EXPECT_NEAR (after[(size_t) c].x, (float) c / 32.0f, 1.0e-6f) << "column " << c;
        EXPECT_NEAR (after[(size_t) c].y, expected, 1.0e-5f) << "column " << c;
    }

    EXPECT_EQ (curveEditSteps(), 1);
}

TEST_F (LfoCurveEditorTest, PressesThatChangeNothingLeaveNoUndoStep)
{
    const Points start { point (0.0f, 0.2f), point (0.5f, 0.8f), point (1.0f, 0.2f) };
    setCurve (start);

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        float wander;       // pixels the mouse moves while pressed, too few for JUCE to call it a drag
    };

    const Case cases[] = {
        { "a click on a point", display().toScreen (0.5f, 0.8f), 0.0f },
        { "a click on a handle", display().toScreen (0.25f, 0.5f), 0.0f },
        { "a click on empty space", display().toScreen (0.6f, 0.1f), 0.0f },
        { "a press on a point that wanders", display().toScreen (0.5f, 0.8f), 3.0f },
        { "a press on a handle that wanders", display().toScreen (0.25f, 0.5f), 3.0f },
    };

    for (const auto& c : cases)
    {
        const auto to = c.at.translated (c.wander, -c.wander);
        display().mouseDown (mouse (c.at, c.at, left, false));
        display().mouseDrag (mouse (to, c.at, left, false));
        display().mouseUp (mouse (to, c.at, left, false));

        EXPECT_TRUE (bb::samePoints (points(), start)) << c.what;
        EXPECT_EQ (curveEditSteps(), 0) << c.what;
    }

    // Choosing the ticked segment type changes nothing either; the other one is a step.
    display().applySegmentType (0, 1);
    EXPECT_EQ (curveEditSteps(), 0);
    display().applySegmentType (0, 2);
    EXPECT_EQ (points()[0].type, 1);
    EXPECT_EQ (curveEditSteps(), 1);
    display().applySegmentType (0, 0); // a dismissed menu
    display().applySegmentType (7, 1); // a segment that no longer exists
    EXPECT_EQ (curveEditSteps(), 1);

    // A display with no curve area paints and ignores the mouse rather than dividing by its size.
    const auto edited = points();
    display().setBounds (0, 0, 6, 6);
    const juce::Point<float> corner (1.0f, 1.0f), away (5.0f, 0.0f);
    display().mouseDown (mouse (corner, corner, left, false));
    display().mouseDrag (mouse (away, corner, left, true));
    display().mouseUp (mouse (away, corner, left, true));
    display().mouseDoubleClick (mouse (corner, corner, left, false, 2));
    EXPECT_TRUE (paintToImage (display()).isValid());
    EXPECT_TRUE (bb::samePoints (points(), edited));
    EXPECT_EQ (curveEditSteps(), 1);
}

TEST_F (LfoCurveEditorTest, UndoAndRedoRestoreTheCurve)
{
    const Points start { point (0.0f, 0.5f), point (0.5f, 0.2f), point (1.0f, 0.5f) };
    setCurve (start);

    const auto from = display().toScreen (0.5f, 0.2f);
    drag (from, from.translated (80.0f, -60.0f));
    const auto edited = points();
    ASSERT_FALSE (bb::samePoints (edited, start));

    auto& undo = processor->undoManager;
    EXPECT_EQ (undo.getUndoDescription(), "LFO curve edit");
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (bb::samePoints (points(), start));
    ASSERT_TRUE (undo.redo());
    EXPECT_TRUE (bb::samePoints (points(), edited));

    // The reset to a flat line is a step of its own, and none when the curve is flat already.
    panel->refreshButton.onClick();
    EXPECT_TRUE (bb::samePoints (points(), { point (0.0f, 0.5f), point (1.0f, 0.5f) }));
    EXPECT_EQ (curveEditSteps(), 2);
    panel->refreshButton.onClick();
    EXPECT_EQ (curveEditSteps(), 2);
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (bb::samePoints (points(), edited));
}

TEST_F (LfoCurveEditorTest, AGestureEndsWhenItsCurveChangesUnderIt)
{
    const Points start { point (0.0f, 0.5f), point (0.5f, 0.2f), point (1.0f, 0.5f) };
    curve().setUserPoints (makeWavePoints (2));
    juce::MemoryBlock sawState;
    processor->getStateInformation (sawState);
    const auto saw = points();

    struct Case
    {
        const char* what;
        std::function<void()> change;
        Points expected;    // LFO 1's curve after the gesture
    };

    const Case cases[] = {
        // The gesture is dropped and the curve it began on gets its points back.
        { "another LFO shown", [&] { panel->selectLfo (1); }, start },
        // The load stays; the editor then shows the first LFO again.
        { "a state load", [&] { processor->setStateInformation (sawState.getData(), (int) sawState.getSize());
                                panel->selectLfo (0); }, saw },
        { "a load the editor has not seen yet", [&] { processor->setStateInformation (sawState.getData(), (int) sawState.getSize()); }, saw },
    };

    for (const auto& c : cases)
    {
        panel->selectLfo (0);
        setCurve (start);
        const auto lfo2 = points (1);
        const auto from = display().toScreen (0.5f, 0.2f);

        display().mouseDown (mouse (from, from, left, false));
        display().mouseDrag (mouse (from.translated (40.0f, -40.0f), from, left, true));
        ASSERT_FALSE (bb::samePoints (points(), start)) << c.what;

        c.change();
        display().mouseDrag (mouse (from.translated (80.0f, -80.0f), from, left, true));
        display().mouseUp (mouse (from.translated (80.0f, -80.0f), from, left, true));

        EXPECT_TRUE (bb::samePoints (points(), c.expected)) << c.what;
        EXPECT_TRUE (bb::samePoints (points (1), lfo2)) << c.what;
        EXPECT_EQ (curveEditSteps(), 0) << c.what;
        EXPECT_EQ (display().getDraggedPoint(), -1) << c.what;
    }
}

TEST_F (LfoCurveEditorTest, TheEnginePlaysTheEditedCurve)
{
    // LFO 1 alone sets the volume: the output's level is the curve's level.
    setParameter ("VOLUME", 0.0f);
    setParameter ("LFO1_DEST1", (float) bb::lfoDestVolume);
    setParameter ("LFO1_AMT1", 1.0f);
    for (const auto* id : { "DLY_ON", "REV_ON", "LIQ_ON", "RUB_ON", "SHAPER_ON" })
        setParameter (id, 0.0f);

    constexpr int blockSize = 512;
    processor->prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto render = [&] (int blocks, bool noteOn)
    {
        auto sum = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();

            if (noteOn && b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0);

            buffer.clear();
            processor->processBlock (buffer, midi);

            if (b >= blocks - 4)
                sum += buffer.getRMSLevel (0, 0, blockSize);
        }

        return sum / 4.0;
    };

    panel->drawButton.setToggleState (true, juce::sendNotificationSync);

    const auto strokeAt = [&] (float level)
    {
        const auto y = 4.0f + (1.0f - level) * 100.0f;
        const juce::Point<float> from (2.0f, y), to (406.0f, y);
        display().mouseDown (mouse (from, from, left, false));
        display().mouseDrag (mouse (to, from, left, true));
        display().mouseUp (mouse (to, from, left, true));
    };

    strokeAt (0.25f);
    const auto quarter = render (40, true);
    EXPECT_NEAR (processor->voiceParameters.mod[bb::lfoDestVolume - 1].load(), 0.25f, 1.0e-4f);

    strokeAt (1.0f);
    const auto full = render (20, false);
    EXPECT_NEAR (processor->voiceParameters.mod[bb::lfoDestVolume - 1].load(), 1.0f, 1.0e-4f);

    ASSERT_GT (quarter, 1.0e-4);
    EXPECT_NEAR (full / quarter, 4.0, 0.2);

    // Undo gives the engine the drawn quarter back.
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_NEAR (render (20, false) / quarter, 1.0, 0.05);
}

//==============================================================================
namespace
{
    /** Paints like the software renderer and counts what it was asked to fill: every path (a dot
        is one, the curve's stroke and fill one each) and the points of all of them. */
    struct CountingRenderer : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

        void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
        {
            ++paths;

            for (juce::Path::Iterator it (path); it.next();)
                ++pathPoints;

            juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
        }

        int paths = 0, pathPoints = 0;
    };

    /** A curve of `count` points with random levels, tensions and types, spread over the cycle or
        all at x 0 but the last. */
    Points manyPoints (int count, bool allAtZero)
    {
        juce::Random random (11);
        Points list ((size_t) count);

        for (int i = 0; i < count; ++i)
            list[(size_t) i] = point (allAtZero && i + 1 < count ? 0.0f : (float) i / (float) (count - 1),
                                      random.nextFloat(), random.nextFloat() * 2.0f - 1.0f, random.nextInt (2));

        return list;
    }
}

// However many points a curve has (only a state from outside gives one more than a few dozen),
// painting it costs what the display's pixels cost: a few paths a pixel column at most.
TEST_F (LfoCurveEditorTest, PaintingCostsWhatThePixelsCostHoweverManyPointsTheCurveHas)
{
    const auto columns = (int) display().getCurveArea().getWidth();

    const auto paintCounts = [this] (const Points& list)
    {
        curve().setPoints (list);
        juce::Image image (juce::Image::ARGB, display().getWidth(), display().getHeight(), true);
        CountingRenderer renderer (image);
        juce::Graphics g (renderer);
        display().paint (g);
        return std::pair { renderer.paths, renderer.pathPoints };
    };

    EXPECT_LT (paintCounts (makeWavePoints (0)).first, 20) << "a dot each, the stroke, the fill and the frame";

    for (const auto allAtZero : { false, true })
    {
        SCOPED_TRACE (allAtZero ? "all at x 0" : "spread");
        const auto [paths, pathPoints] = paintCounts (manyPoints (100000, allAtZero));
        EXPECT_LE (paths, 6 * columns);
        EXPECT_LE (pathPoints, 200 * columns);
    }
}

// A curve with no more points than the display has pixel columns is drawn from all its points; a
// denser one from the first, lowest, highest and last point of each column and the dragged one,
// which cover the same levels in every column.
TEST_F (LfoCurveEditorTest, DenseCurvesAreDrawnFromTheirExtremesInEachPixelColumn)
{
    const auto area = display().getCurveArea();
    Points drawn;
    std::vector<int> indices;

    for (const auto& list : { makeWavePoints (0), makeWavePoints (4), manyPoints (33, false), manyPoints (400, false),
                              manyPoints (400, true) })
    {
        LFOWaveDisplay::pointsToDraw (list, area, 3, drawn, indices);
        EXPECT_EQ (drawn, list);
        ASSERT_EQ (indices.size(), list.size());

        for (size_t i = 0; i < indices.size(); ++i)
            EXPECT_EQ (indices[i], (int) i);
    }

    for (const auto allAtZero : { false, true })
    {
        SCOPED_TRACE (allAtZero ? "all at x 0" : "spread");
        auto list = manyPoints (100000, allAtZero);
        LfoCurve::normalisePoints (list);
        constexpr int dragged = 54321;
        LFOWaveDisplay::pointsToDraw (list, area, dragged, drawn, indices);

        ASSERT_EQ (drawn.size(), indices.size());
        EXPECT_LE ((int) drawn.size(), 5 * ((int) area.getWidth() + 1));
        EXPECT_EQ (indices.front(), 0);
        EXPECT_EQ (indices.back(), (int) list.size() - 1);
        EXPECT_NE (std::find (indices.begin(), indices.end(), dragged), indices.end());

        const auto columnOf = [&area] (float x) { return (int) std::floor (area.getX() + area.getWidth() * x); };
        std::map<int, std::pair<float, float>> allLevels, drawnLevels;

        const auto addLevel = [&columnOf] (std::map<int, std::pair<float, float>>& levels, const bb::CurvePoint& p)
        {
            auto [it, added] = levels.try_emplace (columnOf (p.x), p.y, p.y);
            it->second = { std::min (it->second.first, p.y), std::max (it->second.second, p.y) };
        };

        for (const auto& p : list)
            addLevel (allLevels, p);

        for (size_t i = 0; i < drawn.size(); ++i)
        {
            ASSERT_EQ (drawn[i], list[(size_t) indices[i]]);
            ASSERT_TRUE (i == 0 || indices[i] > indices[i - 1]);
            addLevel (drawnLevels, drawn[i]);
        }

        EXPECT_EQ (drawnLevels, allLevels);
    }
}
