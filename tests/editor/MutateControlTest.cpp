// The mutate control: its shape, what takes the mouse, the dial's drags, wheel and double click,
// the pill's press, and its snapshots.

#include "PresetEditorTestSupport.h"

#include "editor/MutateControl.h"

using namespace editortest;

namespace
{
    // The left-button modifier is used on presses and drags, and the empty set on releases, moves
    // and wheel events.
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys none;
}

class MutateControlTest : public ThemedTest
{
protected:
    void SetUp() override
    {
        ThemedTest::SetUp();
        // The expected numbers in the geometry test hold only for this 80 by 26 size.
        control.setSize (80, 26);
        // Each amount that onMutate reports is recorded, so tests can count the fires and check
        // the value passed.
        control.onMutate = [this] (float amount) { fired.push_back (amount); };
    }

    /** Presses at a point, drags through the points, releases at the last one. */
    void drag (juce::Point<float> from, std::initializer_list<juce::Point<float>> through)
    {
        // The press point goes to every event of the gesture as its last argument, so each drag
        // event is relative to the same press.
        control.mouseDown (mouseEventAt (control, from, left, 1, from));
        auto at = from;

        for (auto p : through)
        {
            at = p;
            control.mouseDrag (mouseEventAt (control, at, left, 1, from));
        }

        // With an empty list the release lands on the press point, so drag (p, {}) is a plain
        // click.
        control.mouseUp (mouseEventAt (control, at, none, 1, from));
    }

    MutateControl control;
    std::vector<float> fired;
};

TEST_F (MutateControlTest, GeometryAt80By26)
{
    // cy is half the 26-pixel height, and (dx, cy) = (67, 13) is the dial point the later tests
    // press.
    const auto g = control.geometry();
    EXPECT_FLOAT_EQ (g.r, 12.0f);
    EXPECT_FLOAT_EQ (g.dx, 67.0f);
    EXPECT_FLOAT_EQ (g.cy, 13.0f);
    EXPECT_NEAR (g.n, 3.12f, 1e-4f);
    EXPECT_NEAR (g.px, 43.84f, 0.01f);
    EXPECT_NEAR (g.phi, 0.8726f, 0.001f);
    EXPECT_NEAR (g.contactX, 53.03f, 0.01f);
    EXPECT_NEAR (g.dialHitRadius, 15.96f, 0.01f);

    // The outline: the pill, the dial, and not the gaps the concave necks leave.
    struct Case { float x, y; bool inside; };
    // The two points at x 55.42 mirror each other about cy 13 (3.28 + 22.72 = 26) and lie in the
    // neck gaps, which the outline leaves out.
    for (const auto& c : { Case { 67, 13, true }, Case { 20, 13, true }, Case { 30, 2, true }, Case { 78, 13, true },
                           Case { 30, 0, false }, Case { 55.42f, 3.28f, false }, Case { 55.42f, 22.72f, false },
                           Case { 0.5f, 1.5f, false } })
        EXPECT_EQ (control.geometry().outline().contains (c.x, c.y), c.inside) << c.x << ", " << c.y;

    // hitTest agrees with the outline, so (30, 0) above the pill takes no mouse.
    EXPECT_FALSE (control.hitTest (30, 0));
    EXPECT_TRUE (control.hitTest (20, 13));

    // The necks count as dial.
    EXPECT_TRUE (g.isOnDial ({ 53.5f, 13.0f }));
    // 53.5 lies right of contactX (about 53.03), so it counts as dial; 50 lies left of it and does
    // not.
    EXPECT_FALSE (g.isOnDial ({ 50.0f, 13.0f }));
}

TEST_F (MutateControlTest, DialSetsTheAmountWithinItsRange)
{
    const juce::Point<float> dial (67.0f, 13.0f);

    drag (dial, { { 117.0f, -37.0f } });            // right 50, up 50
    EXPECT_NEAR (control.amount, 0.65f, 1e-5f);

    // The path passes above 1 and then ends clamped at 0.
    drag (dial, { { 200.0f, 13.0f }, { -33.0f, 113.0f } });   // above 1 on the way, then left and down
    EXPECT_FLOAT_EQ (control.amount, 0.0f);

    drag (dial, { { 500.0f, -400.0f } });
    EXPECT_FLOAT_EQ (control.amount, 1.0f);
    // No drag here started on the pill, so onMutate never ran.
    EXPECT_TRUE (fired.empty()) << "the dial never mutates";

    control.amount = 0.25f;
    // Starting from 0.25, one wheel step of 1 gives 0.40.
    control.mouseWheelMove (mouseEventAt (control, dial, none), wheelOf (1.0f));
    EXPECT_NEAR (control.amount, 0.40f, 1e-5f);
    control.mouseWheelMove (mouseEventAt (control, dial, none), wheelOf (2.0f, true));
    EXPECT_NEAR (control.amount, 0.10f, 1e-5f);
    // A large negative step clamps at 0 rather than going below it.
    control.mouseWheelMove (mouseEventAt (control, dial, none), wheelOf (-5.0f));
    EXPECT_FLOAT_EQ (control.amount, 0.0f);
    // The wheel at the pill point (20, 13) leaves the amount at 0.
    control.mouseWheelMove (mouseEventAt (control, { 20.0f, 13.0f }, none), wheelOf (1.0f));
    EXPECT_FLOAT_EQ (control.amount, 0.0f) << "the wheel over the pill does nothing";

    control.mouseDoubleClick (mouseEventAt (control, { 20.0f, 13.0f }, left, 2));
    EXPECT_FLOAT_EQ (control.amount, 0.0f) << "a double click on the pill keeps the amount";
    // A double click on the dial sets 0.25 from 0.
    control.mouseDoubleClick (mouseEventAt (control, dial, left, 2));
    EXPECT_FLOAT_EQ (control.amount, 0.25f);
}

TEST_F (MutateControlTest, PillFiresOnReleaseOverThePill)
{
    control.amount = 0.3f;
    // A press and release on the pill fires once, with the current amount of 0.3.
    drag ({ 20.0f, 13.0f }, {});
    ASSERT_EQ (fired.size(), 1u);
    EXPECT_FLOAT_EQ (fired[0], 0.3f);
    EXPECT_FALSE (control.pressed);

    // Dragged off the pill (onto the dial, or out of the outline) before the release: nothing.
    drag ({ 20.0f, 13.0f }, { { 67.0f, 13.0f } });
    // y 40 lies below the 26-pixel height and outside the outline.
    drag ({ 20.0f, 13.0f }, { { 20.0f, 40.0f } });
    EXPECT_EQ (fired.size(), 1u);

    // Off and back on: it fires.
    drag ({ 20.0f, 13.0f }, { { 20.0f, 40.0f }, { 25.0f, 12.0f } });
    // Firing depends on where the release lands, not on the path the drag took.
    EXPECT_EQ (fired.size(), 2u);

    // Hover follows the pill, not the dial.
    control.mouseMove (mouseEventAt (control, { 20.0f, 13.0f }, none));
    EXPECT_TRUE (control.hovered);
    control.mouseMove (mouseEventAt (control, { 67.0f, 13.0f }, none));
    EXPECT_FALSE (control.hovered);
    control.mouseEnter (mouseEventAt (control, { 20.0f, 13.0f }, none));
    EXPECT_TRUE (control.hovered);
    // x 90 lies beyond the 80-pixel width.
    control.mouseExit (mouseEventAt (control, { 90.0f, 13.0f }, none));
    EXPECT_FALSE (control.hovered);
}

TEST_F (MutateControlTest, Snapshots)
{
    juce::Component frame;
    // The frame is 20 pixels larger each way, so placing the control at (10, 10) leaves a 10-pixel
    // margin on every side.
    frame.setSize (100, 46);
    frame.addAndMakeVisible (control);
    control.setTopLeftPosition (10, 10);

    const auto accentPixels = [] (const juce::Image& image)
    {
        // Only near-opaque pixels within 40 of the theme accent count.
        return countPixels (image, [] (juce::Colour c) { return isNear (c, themePalette[ThemeColour::accent], 40) && c.getAlpha() > 200; });
    };

    for (const auto dark : { false, true })
    {
        useTheme (dark);

        control.amount = 0.0f;
        const auto empty = paintToImage (frame, 3.0f);
        control.amount = 0.25f;
        writeSnapshot (paintToImage (frame, 3.0f), "mutate-control", "idle");
        control.amount = 1.0f;
        const auto full = paintToImage (frame, 3.0f);
        // At amount 1, the arc must add more than 50 accent pixels over the amount-0 baseline.
        EXPECT_GT (accentPixels (full), accentPixels (empty) + 50) << "the amount arc";

        control.amount = 0.7f;
        control.hovered = true;
        writeSnapshot (paintToImage (frame, 3.0f), "mutate-control", "hovered");
        control.hovered = false;
        control.pressed = true;
        writeSnapshot (paintToImage (frame, 3.0f), "mutate-control", "pressed");
        // Clearing pressed lets the next theme pass start from the idle look.
        control.pressed = false;
    }
}
