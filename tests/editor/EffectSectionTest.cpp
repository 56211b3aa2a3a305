// The effect panels: their geometry in the three layouts of the tabbed panel, the delay's division
// knob and its time-mode menu, and the layout switches.

#include "SectionTestSupport.h"

using namespace editortest;

class EffectSectionTest : public SectionTest
{
protected:
    std::unique_ptr<TabbedEffectSection> effects = std::make_unique<TabbedEffectSection> (processor->parameters);

    void TearDown() override
    {
        effects.reset();
        SectionTest::TearDown();
    }
};

TEST_F (EffectSectionTest, GeometryInEachLayout)
{
    place (*effects, effectsBounds);

    // Layout 0, as built: four tabs of a quarter width, every panel under them.
    EXPECT_EQ (effects->getLayoutMode(), 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (effects->getTab (i).getBounds(), juce::Rectangle<int> (73 * i, 0, 73, 20));
        EXPECT_EQ (effects->getPanel (i).getBounds(), juce::Rectangle<int> (0, 20, 292, 296));
    }

    // Layout 1: four rows, 1 pixel apart, each panel under a 12-pixel title.
    effects->setLayoutMode (1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (effects->getPanel (i).getBounds(), juce::Rectangle<int> (0, 79 * i + 12, 292, 66));

    // Inside a 292 x 66 panel: the delay's two switches, five knob columns of 48.
    auto& delay = effects->delay;
    EXPECT_EQ (delay.switches[0].getBounds(), juce::Rectangle<int> (6, 11, 40, 22));
    EXPECT_EQ (delay.switches[1].getBounds(), juce::Rectangle<int> (6, 35, 40, 22));
    EXPECT_EQ (effects->reverb.switches[0].getBounds(), juce::Rectangle<int> (6, 18, 40, 32));

    for (int i = 0; i < EffectSection::numKnobs; ++i)
    {
        EXPECT_EQ (delay.knobs[(size_t) i].knob.getBounds(), juce::Rectangle<int> (50 + 48 * i, 10, 48, 36));
        EXPECT_EQ (delay.knobs[(size_t) i].label.getBounds(), juce::Rectangle<int> (50 + 48 * i, 46, 48, 12));
    }

    EXPECT_EQ (delay.divisionKnob.getBounds(), delay.timeKnob().getBounds());

    // Layout 2: cells of 144 x 156, three pixels apart.
    effects->setLayoutMode (2);
    const juce::Point<int> cells[] = { { 0, 0 }, { 147, 0 }, { 0, 159 }, { 147, 159 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (effects->getPanel (i).getBounds(), juce::Rectangle<int> (cells[i].x + 2, cells[i].y + 12, 140, 144));
}

TEST_F (EffectSectionTest, LayoutSwitchesKeepTheSelectedTab)
{
    place (*effects, effectsBounds);
    effects->getTab (2).onClick();
    EXPECT_EQ (effects->getSelectedTab(), 2);

    effects->setLayoutMode (1);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (effects->getPanel (i).isVisible());
        EXPECT_FALSE (effects->getTab (i).isVisible());
    }

    // The same layout again does nothing, not even a relayout.
    effects->getPanel (0).setBounds (1, 2, 3, 4);
    effects->setLayoutMode (1);
    EXPECT_EQ (effects->getPanel (0).getBounds(), juce::Rectangle<int> (1, 2, 3, 4));

    effects->setLayoutMode (0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (effects->getPanel (i).isVisible(), i == 2);
        EXPECT_TRUE (effects->getTab (i).isVisible());
        EXPECT_EQ (effects->getTab (i).findColour (juce::TextButton::buttonColourId),
                   i == 2 ? themePalette[ThemeColour::accent].withAlpha (0.6f) : themePalette[ThemeColour::controlBackground]);
    }

    // A theme switch re-colours the tabs.
    useTheme (true);
    effects->sendLookAndFeelChange();
    EXPECT_EQ (effects->getTab (2).findColour (juce::TextButton::buttonColourId), themePalette[ThemeColour::accent].withAlpha (0.6f));
    EXPECT_EQ (effects->getTab (0).findColour (juce::TextButton::buttonColourId), themePalette[ThemeColour::controlBackground]);
}

//==============================================================================
TEST_F (EffectSectionTest, DelaySyncSwapsTheKnobsAndTheMenuSwitchesModes)
{
    {
        // A fresh panel whose delay was never synced: "Sync mode" gives 1/1.
        DelaySection fresh (processor->parameters);
        EXPECT_EQ (fresh.getLastDivision(), 1);
        fresh.handleTimeModeItem (DelaySection::syncModeItemId);
        EXPECT_EQ ((int) raw ("DLY_SYNC"), 1);
        setParameter ("DLY_SYNC", 0.0f);
    }

    auto& delay = effects->delay;
    auto& timeLabel = delay.knobs[0].label;
    place (*effects, effectsBounds);

    setParameter ("DLY_SYNC", 3.0f);
    delay.timerCallback();
    EXPECT_TRUE (delay.divisionKnob.isVisible());
    EXPECT_FALSE (delay.timeKnob().isVisible());
    EXPECT_EQ ((int) delay.divisionKnob.getValue(), 3);
    EXPECT_EQ (timeLabel.getText(), "1/4") << "named without a press";

    // Both knobs offer the two modes, ticked by the current one.
    for (auto* knob : { &delay.timeKnob(), &delay.divisionKnob })
    {
        std::vector<ModSlider::MenuSlot> slots;
        const auto menu = knob->buildModulationMenu (slots);
        juce::StringArray items, ticked;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
            if (it.getItem().isTicked)
                ticked.add (it.getItem().text);
        }

        EXPECT_TRUE (items.contains ("200 Time mode") && items.contains ("201 Sync mode")) << items.joinIntoString (", ");
        EXPECT_EQ (ticked, juce::StringArray ("Sync mode"));
    }

    // "Time mode" from the knob's menu: free, and the time knob returns at the next tick.
    delay.divisionKnob.handleModulationMenuResult (DelaySection::timeModeItemId, {});
    EXPECT_EQ ((int) raw ("DLY_SYNC"), 0);
    delay.timerCallback();
    EXPECT_TRUE (delay.timeKnob().isVisible());
    EXPECT_FALSE (delay.divisionKnob.isVisible());
    EXPECT_EQ (timeLabel.getText(), "Time");

    // "Sync mode" restores the last division.
    delay.timeKnob().handleModulationMenuResult (DelaySection::syncModeItemId, {});
    EXPECT_EQ ((int) raw ("DLY_SYNC"), 3);
    delay.timerCallback();
    EXPECT_EQ (timeLabel.getText(), "1/4");

    // Automation moves the division while synced: knob and memory follow.
    setParameter ("DLY_SYNC", 8.0f);
    delay.timerCallback();
    EXPECT_EQ ((int) delay.divisionKnob.getValue(), 8);
    EXPECT_EQ (delay.getLastDivision(), 8);
    EXPECT_EQ (timeLabel.getText(), "1/8T");
}

TEST_F (EffectSectionTest, DivisionKnobDragsWriteADivisionInOneGesture)
{
    auto& delay = effects->delay;
    place (*effects, effectsBounds);
    effects->setLayoutMode (1);
    setParameter ("DLY_SYNC", 3.0f);
    delay.timerCallback();

    auto& sync = parameter ("DLY_SYNC");
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override    { ++(starting ? begins : ends); }
        int begins = 0, ends = 0;
    } gestures;
    sync.addListener (&gestures);

    // Up past the top of the range: the division stops at 9 ("1/16T").
    auto& knob = delay.divisionKnob;
    const juce::Point<float> centre { 24.0f, 18.0f };
    knob.mouseDown (event (knob, centre, centre));
    for (int step = 1; step <= 40; ++step)
        knob.mouseDrag (event (knob, centre - juce::Point<float> (0.0f, 20.0f * (float) step), centre));
    knob.mouseUp (event (knob, centre - juce::Point<float> (0.0f, 800.0f), centre, false));

    EXPECT_EQ ((int) raw ("DLY_SYNC"), 9);
    EXPECT_EQ (delay.getLastDivision(), 9);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    knob.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("DLY_SYNC"), 9) << "a value beyond the range writes the last division";

    sync.removeListener (&gestures);
}

TEST_F (EffectSectionTest, TheHeldTimeKnobShowsWholeMilliseconds)
{
    auto& delay = effects->delay;
    place (*effects, effectsBounds);

    if (! putHostOnScreen())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    struct Case { float seconds; const char* text; };

    for (const auto& c : { Case { 0.332352f, "332ms" }, Case { 0.35f, "350ms" }, Case { 0.9999f, "999ms" }, Case { 1.2f, "1.20s" } })
    {
        setParameter ("DLY_TIME", c.seconds);
        pressThroughPeer (delay.timeKnob(), true);
        delay.timerCallback();
        EXPECT_EQ (delay.knobs[0].label.getText(), c.text) << c.seconds;
        pressThroughPeer (delay.timeKnob(), false);
    }

    delay.timerCallback();
    EXPECT_EQ (delay.knobs[0].label.getText(), "Time");
}
