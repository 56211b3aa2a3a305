// The volume shaper's panel and step display: shape presets and the box that names them, painting
// steps with the mouse, the grouped view, tempo sync, the playhead and the layout.

#include "SectionTestSupport.h"

#include "editor/sections/VolumeShaperSection.h"

using namespace editortest;

class VolumeShaperSectionTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        place (panel, shaperBounds);
    }

    void setStep (int step, float value)    { setParameter (ParameterIds::shaperStepId (step), value); }
    float step (int index) const            { return processor->volumeShaper.steps[index].load(); }

    /** The rows of the step display's inner area that differ from its background in one pixel
        column. */
    std::vector<int> barRows (int x)
    {
        const auto image = paintToImage (panel.display);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        std::vector<int> rows;

        const auto inner = panel.display.getInnerArea().toNearestInt();

        for (int y = inner.getY(); y < inner.getBottom(); ++y)
            if (! isNear (data.getPixelColour (x, y), themePalette[ThemeColour::displayBackground], 6))
                rows.push_back (y);

        return rows;
    }

    VolumeShaperSection panel { processor->parameters, &processor->volumeShaper };
};

TEST_F (VolumeShaperSectionTest, PresetsWriteTheirStepsAndTheBoxNamesWhatMatches)
{
    for (int i = 0; i < VolumeShaper::numSteps; ++i)
        setStep (i, 1.0f);

    panel.timerCallback();
    EXPECT_EQ (panel.presetBox.getText(), "Flat");

    // A user's choice writes the preset through the step parameters.
    panel.presetBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("SHAPER_S15"), 0.6f);
    EXPECT_FLOAT_EQ (step (15), 0.6f);
    EXPECT_FLOAT_EQ (step (16), 0.0f);
    panel.timerCallback();
    EXPECT_EQ (panel.presetBox.getText(), "Pump");

    // One step of "Pump" edited by hand: within 0.02 of the preset it still matches.
    struct Case
    {
        int step;
        float value;
        const char* box;
    };

    const Case cases[] = {
        { 0, 0.03f, "" }, { 0, 0.02f, "Pump" }, { 15, 0.63f, "" }, { 15, 0.62f, "Pump" },
        { 15, 0.58f, "Pump" }, { 15, 0.575f, "" }, { 15, 0.6f, "Pump" }, { 31, 0.0f, "" },
    };

    for (const auto& c : cases)
    {
        setStep (c.step, c.value);
        panel.timerCallback();
        EXPECT_EQ (panel.presetBox.getText(), c.box) << "step " << c.step << " at " << c.value;
    }

    // Undo, a load or the randomizer write the array the same way: the box follows it alone.
    for (int i = 0; i < VolumeShaper::numSteps; ++i)
        setStep (i, shapePresets[9].steps[(size_t) i]);

    panel.timerCallback();
    EXPECT_EQ (panel.presetBox.getText(), "Stutter");
}

TEST_F (VolumeShaperSectionTest, PaintingStepsClampsToTheDisplayAndGroupsByFour)
{
    auto& display = panel.display;
    ASSERT_EQ (display.getBounds(), juce::Rectangle<int> (2, 24, 288, 71));
    const auto inner = display.getInnerArea(); // 284 x 67 from (2, 2)
    const auto columnWidth = inner.getWidth() / 32.0f;

    const auto click = [&] (float x, float y)
    {
        const juce::Point<float> at (x, y);
        display.mouseDown (event (display, at, at));
    };

    struct Case
    {
        const char* where;
        float x, y;
        int step;
        float value;
    };

    const Case cases[] = {
        { "above the bars", inner.getX() + 5.5f * columnWidth, -20.0f, 5, 1.0f },
        { "below the bars", inner.getX() + 6.5f * columnWidth, 90.0f, 6, 0.0f },
        { "left of the first column", -15.0f, inner.getCentreY(), 0, 0.5f },
        { "right of the last column", 400.0f, inner.getY() + inner.getHeight() * 0.75f, 31, 0.25f },
    };

    for (const auto& c : cases)
    {
        click (c.x, c.y);
        EXPECT_NEAR (raw (ParameterIds::shaperStepId (c.step)), c.value, 1.0e-5f) << c.where;
        EXPECT_NEAR (step (c.step), c.value, 1.0e-5f) << c.where;
    }

    // Grouped: the button names the mode a click selects; the third of eight columns is steps 8 to 11.
    panel.groupButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (display.grouped);
    EXPECT_EQ (panel.groupButton.getButtonText(), "x1");

    const auto step7 = step (7), step12 = step (12);
    click (inner.getX() + 2.5f * inner.getWidth() / 8.0f, inner.getY() + inner.getHeight() * 0.5f);

    for (int i = 8; i <= 11; ++i)
        EXPECT_NEAR (step (i), 0.5f, 1.0e-5f) << "step " << i;

    EXPECT_EQ (step (7), step7);
    EXPECT_EQ (step (12), step12);

    // A grouped bar stands at the mean of its four steps.
    setStep (8, 0.0f);
    const auto rows = barRows ((int) (inner.getX() + 2.5f * inner.getWidth() / 8.0f));
    ASSERT_FALSE (rows.empty());
    const auto top = inner.getBottom() - 0.375f * inner.getHeight();
    EXPECT_NEAR ((float) rows.front(), top, 1.5f);

    panel.groupButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (panel.groupButton.getButtonText(), "x4");

    // A display without a drawing area ignores the mouse rather than dividing by its size.
    const auto before = raw ("SHAPER_S00");
    display.setBounds (0, 0, 4, 4);
    click (1.0f, 1.0f);
    EXPECT_EQ (raw ("SHAPER_S00"), before);
}

TEST_F (VolumeShaperSectionTest, SyncSwapsRateForDivisionAndRemembersTheLastOne)
{
    setParameter ("SHAPER_RATE", 7.3f);
    panel.timerCallback();
    EXPECT_TRUE (panel.rate.knob.isVisible());
    EXPECT_FALSE (panel.sync.divisionKnob.isVisible());
    EXPECT_EQ (panel.rate.label.getText(), "7.3 Hz");

    // The first sync of a fresh panel is "1/4".
    panel.sync.syncSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("SHAPER_SYNC"), 3);
    EXPECT_FALSE (panel.rate.knob.isVisible());
    EXPECT_TRUE (panel.sync.divisionKnob.isVisible());
    EXPECT_EQ (panel.sync.divisionLabel.getText(), "1/4");

    // A division chosen on the knob comes back after Sync off and on.
    panel.sync.divisionKnob.setValue (8.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("SHAPER_SYNC"), 8);
    EXPECT_EQ (panel.sync.divisionLabel.getText(), "1/8T");

    panel.sync.syncSwitch.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("SHAPER_SYNC"), 0);
    EXPECT_EQ (panel.rate.label.getText(), "7.3 Hz");
    panel.sync.syncSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("SHAPER_SYNC"), 8);

    // Automation moves the switch, the knob and the label on the next tick.
    setParameter ("SHAPER_SYNC", 2.0f);
    panel.timerCallback();
    EXPECT_EQ ((int) panel.sync.divisionKnob.getValue(), 2);
    EXPECT_EQ (panel.sync.divisionLabel.getText(), "1/2");

    setParameter ("SHAPER_SYNC", 0.0f);
    panel.timerCallback();
    EXPECT_FALSE (panel.sync.syncSwitch.getToggleState());
    EXPECT_TRUE (panel.rate.knob.isVisible());
}

TEST_F (VolumeShaperSectionTest, PlayheadShowsOnlyWhileThePhaseRuns)
{
    auto& display = panel.display;
    display.setBounds (0, 0, 288, 71);

    const auto accentInColumn = [&] (int x)
    {
        const auto image = paintToImage (display);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        auto count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            count += isNear (data.getPixelColour (x, y), themePalette[ThemeColour::accent], 20) ? 1 : 0;

        return count;
    };

    processor->volumeShaper.phase = 0.5;
    EXPECT_GE (accentInColumn (144), 60); // inner x 2 + 284 × 0.5, the inner height of 67
    EXPECT_EQ (accentInColumn (143), 0);

    processor->volumeShaper.phase = 0.001;
    EXPECT_EQ (accentInColumn (2), 0);
}

TEST_F (VolumeShaperSectionTest, LayoutAtTheEditorsSize)
{
    const auto layout = VolumeShaperSection::computeLayout (shaperBounds);
    EXPECT_EQ (layout.onSwitch, juce::Rectangle<int> (6, 4, 44, 18));
    EXPECT_EQ (layout.presetBox, juce::Rectangle<int> (62, 5, 188, 16));
    EXPECT_EQ (layout.groupButton, juce::Rectangle<int> (262, 4, 28, 18));
    EXPECT_EQ (layout.display, juce::Rectangle<int> (2, 24, 288, 71));
    EXPECT_EQ (layout.retrigSwitch, juce::Rectangle<int> (6, 108, 56, 18));
    EXPECT_EQ (layout.syncSwitch, juce::Rectangle<int> (66, 108, 56, 18));
    EXPECT_EQ (layout.rate, juce::Rectangle<int> (122, 97, 84, 40));
    EXPECT_EQ (layout.depth, juce::Rectangle<int> (206, 97, 84, 40));

    // The rate and the division share one place, one of them showing; so do their labels.
    EXPECT_EQ (panel.sync.divisionKnob.getBounds(), panel.rate.knob.getBounds());
    EXPECT_EQ (panel.sync.divisionLabel.getBounds(), panel.rate.label.getBounds());
    EXPECT_EQ (panel.rate.label.getBounds(), juce::Rectangle<int> (122, 125, 84, 12));
    EXPECT_NE (panel.rate.knob.isVisible(), panel.sync.divisionKnob.isVisible());

    // Tiny bounds give empty rectangles, never negative ones.
    const auto tiny = VolumeShaperSection::computeLayout ({ 0, 0, 3, 3 });

    for (const auto& r : { tiny.onSwitch, tiny.presetBox, tiny.display, tiny.rate, tiny.depth })
        EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << r.toString();
}
