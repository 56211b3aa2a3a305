// The sync spinner: its fade and turn on the 30 Hz timer, when it stops, and when it draws.

#include "EditorTestSupport.h"

#include "editor/SyncIndicator.h"

using namespace editortest;

class SyncIndicatorTest : public ThemedTest
{
protected:
    void tick()     { static_cast<juce::Timer&> (spinner).timerCallback(); }

    bb::SyncIndicator spinner;
};

TEST_F (SyncIndicatorTest, FadesInTurnsAndFadesOut)
{
    spinner.setActive (true);
    EXPECT_TRUE (spinner.isTimerRunning());
    EXPECT_EQ (spinner.getTimerInterval(), 33);

    tick();
    EXPECT_FLOAT_EQ (spinner.fadeLevel, 0.25f);
    tick();
    EXPECT_FLOAT_EQ (spinner.fadeLevel, 0.4375f);

    for (int i = 0; i < 100; ++i)
    {
        tick();
        ASSERT_GE (spinner.angle, 0.0f);
        ASSERT_LE (spinner.angle, juce::MathConstants<float>::twoPi);
    }

    // Off: it fades by a quarter per tick and stops on the tick that takes it below 0.01, without
    // turning on that tick.
    spinner.fadeLevel = 1.0f;
    spinner.setActive (false);
    float angleBefore = 0.0f;
    int ticks = 0;

    while (spinner.isTimerRunning() && ticks < 100)
    {
        angleBefore = spinner.angle;
        tick();
        ++ticks;
    }

    EXPECT_EQ (ticks, 17);
    EXPECT_EQ (spinner.fadeLevel, 0.0f);
    EXPECT_EQ (spinner.angle, angleBefore);
}

TEST_F (SyncIndicatorTest, DrawsOnlyWhenVisibleAndLargeEnough)
{
    const auto drawnPixels = [this] (int width, float fade)
    {
        spinner.setSize (width, 26);
        spinner.fadeLevel = fade;
        return countPixels (paintToImage (spinner, 2.0f), [] (juce::Colour c) { return c.getAlpha() > 0; });
    };

    EXPECT_GT (drawnPixels (18, 1.0f), 20);
    EXPECT_EQ (drawnPixels (18, 0.001f), 0);
    EXPECT_EQ (drawnPixels (14, 1.0f), 0) << "a radius below 2";

    // It never takes the mouse from the name button beneath it.
    bool self = true, children = true;
    spinner.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
}
