// The operator panels: wave shapes loaded into the harmonic table and its parameters, the harmonic
// view and what opens, reloads and closes it, the bars drawn and edited, the Fixed switch, and the
// carrier envelope display's handles, drags and gestures.

#include "SectionTestSupport.h"

#include "core/StateDocument.h"

using namespace editortest;

namespace
{
    /** Counts the change gestures that a parameter reports. */
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p)   { parameter.addListener (this); }
        ~GestureCounter() override                                                     { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override     { ++(starting ? begins : ends); }

        juce::AudioProcessorParameter& parameter;
        int begins = 0, ends = 0;
    };

    std::vector<float> partialsOf (const HarmonicTable& table, int count = HarmonicTable::numPartials)
    {
        std::vector<float> values;

        for (int i = 0; i < count; ++i)
            values.push_back (table.partials[i].load());

        return values;
    }
}

class OperatorSectionTest : public SectionTest
{
protected:
    std::vector<float> harmonicParameters (const juce::String& prefix, int count = HarmonicTable::numPartials)
    {
        std::vector<float> values;

        for (int i = 0; i < count; ++i)
            values.push_back (raw (prefix + "_H" + juce::String (i).paddedLeft ('0', 2)));

        return values;
    }

    static void expectNear (const std::vector<float>& actual, const std::vector<float>& expected, const juce::String& what)
    {
        ASSERT_EQ (actual.size(), expected.size()) << what;

        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-4f) << what << ", partial " << i + 1;
    }

    /** The height of the bar drawn in a column of the harmonic editor, in pixels. */
    static int drawnBarHeight (HarmonicEditor& editor, int column)
    {
        const auto image = paintToImage (editor);
        const auto area = editor.getBarArea();
        const auto x = area.getX() + (int) ((column + 0.5f) * (float) area.getWidth() / 32.0f);
        const auto background = themePalette[ThemeColour::displayBackground];
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        auto height = 0;

        for (int y = area.getY() + 1; y < area.getBottom() - 1; ++y)
            if (! isNear (data.getPixelColour (x, y), background, 24))
                ++height;

        return height;
    }
};

//==============================================================================
TEST_F (OperatorSectionTest, HarmoLoadsEachWaveIntoTableParametersAndBars)
{
    SoundPanels panels (*processor);
    auto& mod1 = place (panels.mod1, modulatorBounds);
    auto& controls = mod1.controls;

    struct Shape
    {
        int wave;
        const char* name;
        std::vector<float> firstFive;
    };

    const Shape shapes[] = {
        { 1, "Saw", { 1.0f, 0.5f, 1.0f / 3.0f, 0.25f, 0.2f } },
        { 2, "Square", { 1.0f, 0.0f, 1.0f / 3.0f, 0.0f, 0.2f } },
        { 3, "Tri", { 1.0f, 0.0f, 1.0f / 9.0f, 0.0f, 0.04f } },
        { 4, "Pulse", { 0.450158f, 0.318310f, 0.150053f, 0.0f, 0.090032f } },
        { 0, "Sine", { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& shape : shapes)
    {
        setParameter ("MOD1_WAVE", (float) shape.wave);
        controls.viewButton.onClick();

        ASSERT_TRUE (mod1.isHarmonicView()) << shape.name;
        EXPECT_EQ (controls.viewButton.getButtonText(), "Back");
        EXPECT_EQ (mod1.getLastWave(), shape.wave);

        // Table, parameters and drawing agree: every partial that is drawn also sounds.
        expectNear (partialsOf (processor->harmonicTables[0], 5), shape.firstFive, juce::String (shape.name) + " table");
        expectNear (harmonicParameters ("MOD1", 5), shape.firstFive, juce::String (shape.name) + " parameters");

        for (int column = 0; column < 5; ++column)
            EXPECT_NEAR (drawnBarHeight (controls.harmonicEditor, column),
                         shape.firstFive[(size_t) column] * (float) controls.harmonicEditor.getBarArea().getHeight(), 2.0f)
                << shape.name << ", bar " << column + 1;

        controls.viewButton.onClick();
        EXPECT_FALSE (mod1.isHarmonicView());
        EXPECT_EQ (controls.viewButton.getButtonText(), "Harmo");
    }
}

TEST_F (OperatorSectionTest, BarEditsGoThroughTheParametersAndSwitchToCustom)
{
    SoundPanels panels (*processor);
    auto& mod1 = place (panels.mod1, modulatorBounds);
    auto& bars = mod1.controls.harmonicEditor;

    setParameter ("MOD1_WAVE", 1.0f);
    mod1.controls.viewButton.onClick();
    const auto area = bars.getBarArea();
    const auto column = [&] (int i) { return (float) area.getX() + ((float) i + 0.5f) * (float) area.getWidth() / 32.0f; };

    // A click at the top of the bars sets 1, below them 0; outside the columns nothing.
    bars.mouseDown (event (bars, { column (3), (float) area.getY() }, { column (3), (float) area.getY() }));
    EXPECT_FLOAT_EQ (raw ("MOD1_H03"), 1.0f);
    EXPECT_EQ ((int) raw ("MOD1_WAVE"), OperatorControls::customWave) << "the first edit makes the wave Custom";
    EXPECT_EQ (mod1.getLastWave(), OperatorControls::customWave);

    bars.mouseDown (event (bars, { column (0), (float) area.getBottom() + 1.0f }, { column (0), 0.0f }));
    EXPECT_FLOAT_EQ (raw ("MOD1_H00"), 0.0f);

    const auto before = harmonicParameters ("MOD1");
    bars.mouseDown (event (bars, { 0.0f, 10.0f }, { 0.0f, 10.0f }));
    EXPECT_EQ (harmonicParameters ("MOD1"), before) << "left of the first column";

    // Squeezed to no bar area, a click changes nothing (the column and height would divide by 0).
    const auto placed = bars.getBounds();
    bars.setSize (2, 4);
    bars.mouseDown (event (bars, { 1.0f, 1.0f }, { 1.0f, 1.0f }));
    EXPECT_EQ (harmonicParameters ("MOD1"), before) << "no bar area";
    bars.setBounds (placed);

    // The processor's listener wrote the table; the editor's timer renders it.
    EXPECT_FLOAT_EQ (processor->harmonicTables[0].partials[3].load(), 1.0f);
    EXPECT_TRUE (processor->harmonicTables[0].dirty.load());
    bars.timerCallback();
    EXPECT_FALSE (processor->harmonicTables[0].dirty.load());

    // "Harmo" again on Custom keeps the drawing.
    mod1.controls.viewButton.onClick();
    mod1.controls.viewButton.onClick();
    EXPECT_TRUE (mod1.isHarmonicView());
    EXPECT_EQ (harmonicParameters ("MOD1"), before);
    EXPECT_FLOAT_EQ (processor->harmonicTables[0].partials[3].load(), 1.0f);
}

TEST_F (OperatorSectionTest, OpenViewReloadsANewWaveButNeverALoadedPreset)
{
    SoundPanels panels (*processor);
    auto& mod1 = place (panels.mod1, modulatorBounds);

    setParameter ("MOD1_WAVE", 1.0f);
    mod1.controls.viewButton.onClick();

    // Choosing Square while the view is open shows its spectrum at the next tick.
    setParameter ("MOD1_WAVE", 2.0f);
    mod1.timerCallback();
    expectNear (harmonicParameters ("MOD1", 3), { 1.0f, 0.0f, 1.0f / 3.0f }, "square");

    // A preset with its own spectrum and the wave Saw, loaded while the view stays open.
    const std::vector<float> drawn { 0.2f, 0.9f, 0.0f, 0.6f };

    for (size_t i = 0; i < drawn.size(); ++i)
        setParameter ("MOD1_H0" + juce::String ((int) i), drawn[i]);

    setParameter ("MOD1_WAVE", 1.0f);
    const auto preset = bb::createStateDocument (*processor).toXmlString();
    setParameter ("MOD1_WAVE", 2.0f);
    mod1.timerCallback();
    ASSERT_TRUE (processor->loadPresetFromXml (preset));
    ASSERT_TRUE (mod1.isHarmonicView());

    mod1.timerCallback();
    pumpMessages (500);   // past the end of the dirty suppression, with the panel's own timer running
    mod1.timerCallback();

    expectNear (harmonicParameters ("MOD1", 4), drawn, "the loaded spectrum stays");
    expectNear (partialsOf (processor->harmonicTables[0], 4), drawn, "the loaded table stays");
    EXPECT_EQ (processor->presetDirty.load(), 0) << "the load is not marked as an edit";

    // A real change of the wave afterwards still reloads.
    setParameter ("MOD1_WAVE", 2.0f);
    mod1.timerCallback();
    expectNear (harmonicParameters ("MOD1", 2), { 1.0f, 0.0f }, "square after the load");
}

TEST_F (OperatorSectionTest, OnlyAMouseChoiceOfCustomOpensTheView)
{
    struct Case
    {
        juce::Point<float> pointer;
        float scale;
        bool expected;
    };

    const juce::Rectangle<int> box { 100, 300, 80, 24 };
    const Case cases[] = {
        { { 140.0f, 312.0f }, 1.0f, true },     // on the box
        { { 140.0f, 100.0f }, 1.0f, true },     // 200 above its top: the menu may open upwards
        { { 140.0f, 524.0f }, 1.0f, true },     // 200 below its bottom
        { { 140.0f, 525.0f }, 1.0f, false },
        { { 140.0f, 824.0f }, 2.5f, true },     // the reach grows with the scale
        { { 140.0f, 525.0f }, 0.0f, false },    // no scale counts as 1
        { { 99.0f, 312.0f }, 1.0f, false },     // beside the box
        { { 181.0f, 312.0f }, 1.0f, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isPointerOverBoxMenu (box, c.pointer, c.scale), c.expected) << c.pointer.toString() << " at " << c.scale;

    SoundPanels panels (*processor);
    auto& mod1 = place (panels.mod1, modulatorBounds);

    if (! putHostOnScreen())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // Automation (the pointer far from the box) leaves the view closed.
    juce::Desktop::setMousePosition (host.getScreenBounds().getBottomRight() + juce::Point<int> (300, 300));
    pumpMessages (50);
    setParameter ("MOD1_WAVE", 5.0f);
    EXPECT_EQ (mod1.controls.waveBox.getSelectedId(), 6);
    EXPECT_FALSE (mod1.isHarmonicView());

    // A choice from the menu (the pointer over the box) opens it.
    setParameter ("MOD1_WAVE", 1.0f);
    juce::Desktop::setMousePosition (mod1.controls.waveBox.getScreenBounds().getCentre());
    pumpMessages (50);
    mod1.controls.waveBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_TRUE (mod1.isHarmonicView());
    EXPECT_EQ (mod1.getLastWave(), OperatorControls::customWave);
    EXPECT_EQ ((int) raw ("MOD1_WAVE"), 5);

    // After a load the view closes, unless the pointer is over the bars.
    juce::Desktop::setMousePosition (mod1.controls.harmonicEditor.getScreenBounds().getCentre());
    pressThroughPeer (mod1.controls.harmonicEditor, false);   // the pointer's move, as the window reports it
    mod1.leaveHarmonicView();
    EXPECT_TRUE (mod1.isHarmonicView());

    juce::Desktop::setMousePosition (host.getScreenBounds().getBottomRight() + juce::Point<int> (300, 300));
    pumpMessages (50);
    mod1.leaveHarmonicView();
    EXPECT_FALSE (mod1.isHarmonicView());
}

TEST_F (OperatorSectionTest, FixedSwitchFollowsKeyboardTrackingAndWritesIt)
{
    for (const auto* id : { "MOD1_COARSE", "CAR_COARSE" })
        setParameter (id, 1.0f);
    for (const auto* id : { "MOD1_FINE", "CAR_FINE" })
        setParameter (id, 0.0f);
    for (const auto* id : { "MOD1_FIXED_FREQ", "CAR_FIXED_FREQ" })
        setParameter (id, 440.0f);
    for (const auto* id : { "MOD1_MULTI", "CAR_MULTI" })
        setParameter (id, 4.0f);

    SoundPanels panels (*processor);
    place (panels.mod1, modulatorBounds);
    place (panels.carrier, carrierBounds);

    struct Panel
    {
        OperatorControls& controls;
        std::function<void()> tick;
        const char* trackingId;
    };

    for (const auto& p : { Panel { panels.mod1.controls, [&] { panels.mod1.timerCallback(); }, "MOD1_KB" },
                           Panel { panels.carrier.controls, [&] { panels.carrier.timerCallback(); }, "CAR_KB" } })
    {
        auto& c = p.controls;
        EXPECT_FALSE (c.fixedSwitch.getToggleState()) << p.trackingId;
        EXPECT_TRUE (c.ratioKnob.isVisible() && ! c.fixedFrequencyKnob.isVisible());
        EXPECT_EQ (c.ratioLabel.getText(), "x1") << "always a value, also before any press";
        EXPECT_EQ (c.fineLabel.getText(), "0ct");

        // The host turns tracking off: the next tick shows the fixed frequency and multiplier.
        setParameter (p.trackingId, 0.0f);
        p.tick();
        EXPECT_TRUE (c.fixedSwitch.getToggleState());
        EXPECT_TRUE (c.fixedFrequencyKnob.isVisible() && ! c.ratioKnob.isVisible());
        EXPECT_TRUE (c.multiplierKnob.isVisible() && ! c.fineKnob.isVisible());
        EXPECT_EQ (c.ratioLabel.getText(), "440 Hz");
        EXPECT_EQ (c.fineLabel.getText(), "x1");

        // A click turns it back on through the parameter.
        c.fixedSwitch.setToggleState (false, juce::dontSendNotification);
        c.fixedSwitch.onClick();
        EXPECT_EQ (raw (p.trackingId), 1.0f);
        p.tick();
        EXPECT_TRUE (c.ratioKnob.isVisible());
    }
}

TEST_F (OperatorSectionTest, CarrierHarmonicViewKeepsTheEnvelopeKnobs)
{
    SoundPanels panels (*processor);
    auto& carrier = place (panels.carrier, carrierBounds);

    setParameter ("CAR_WAVE", 2.0f);
    carrier.controls.viewButton.onClick();

    EXPECT_TRUE (carrier.controls.harmonicEditor.isVisible());
    EXPECT_FALSE (carrier.envelopeDisplay.isVisible());
    EXPECT_FALSE (carrier.drift.knob.isVisible());
    EXPECT_TRUE (carrier.controls.envelopeKnobs[0].knob.isVisible());
    EXPECT_TRUE (carrier.xorSwitch.isVisible() && carrier.controls.fixedSwitch.isVisible());
    EXPECT_GT (carrier.controls.harmonicEditor.getHeight(), 100);
    expectNear (harmonicParameters ("CAR", 3), { 1.0f, 0.0f, 1.0f / 3.0f }, "carrier square");
}

//==============================================================================
class CarrierEnvDisplayTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        display = std::make_unique<CarrierEnvDisplay> (processor->parameters);
        display->setBounds (0, 0, 288, 78);
        host.setSize (288, 78);
        host.addAndMakeVisible (*display);
    }

    void TearDown() override
    {
        display.reset();
        SectionTest::TearDown();
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        display->mouseDown (event (*display, from, from));
        display->mouseDrag (event (*display, to, from));
        display->mouseUp (event (*display, to, from, false));
    }

    std::unique_ptr<CarrierEnvDisplay> display;
};

TEST_F (CarrierEnvDisplayTest, HandlesSitWhereTheEnvelopePutsThem)
{
    // Defaults A 0.01 s, D 0.3 s, S 1, R 0.3 s; W = 276, segment = 65.93.
    const auto handles = display->getHandlePositions();
    EXPECT_NEAR (handles[0].x, 8.95f, 0.01f);
    EXPECT_NEAR (handles[0].y, 4.0f, 1.0e-4f);
    EXPECT_NEAR (handles[1].x, 25.10f, 0.01f);
    EXPECT_NEAR (handles[1].y, 4.0f, 1.0e-4f);
    EXPECT_NEAR (handles[2].x, 84.17f, 0.01f);
    EXPECT_NEAR (handles[2].y, 74.0f, 1.0e-4f);

    EXPECT_EQ (display->hitTestHandle ({ 8.95f, 4.0f }), 0) << "handle 0 wins where 0 and 1 both reach";
    EXPECT_EQ (display->hitTestHandle ({ 25.1f, 11.9f }), 1);
    EXPECT_EQ (display->hitTestHandle ({ 84.0f, 66.1f }), 2);
    EXPECT_EQ (display->hitTestHandle ({ 84.0f, 66.0f }), -1) << "8 pixels away";
    EXPECT_EQ (display->hitTestHandle ({ 200.0f, 40.0f }), -1);
}

TEST_F (CarrierEnvDisplayTest, DragsSetTheEnvelopeInOneGesturePerParameter)
{
    std::map<juce::String, std::unique_ptr<GestureCounter>> gestures;

    for (const auto* id : { "ENV3_A", "ENV3_D", "ENV3_S", "ENV3_R" })
        gestures[id] = std::make_unique<GestureCounter> (parameter (id));

    const auto segment = 276.0f * 0.86f * 5.0f / 18.0f;

    // Attack: to the left edge gives 0 s, one segment to its right 5 s.
    drag ({ 8.95f, 4.0f }, { 6.0f, 4.0f });
    EXPECT_NEAR (raw ("ENV3_A"), 0.0f, 1.0e-6f);
    drag ({ 6.0f, 4.0f }, { 6.0f + segment, 4.0f });
    EXPECT_NEAR (raw ("ENV3_A"), 5.0f, 1.0e-4f);
    EXPECT_EQ (gestures["ENV3_A"]->begins, 2);
    EXPECT_EQ (gestures["ENV3_A"]->ends, 2);

    // Decay and sustain together: the handle dragged to the top gives sustain 1.
    setParameter ("ENV3_A", 0.01f);
    setParameter ("ENV3_S", 0.5f);
    auto decay = display->getHandlePositions()[1];
    drag (decay, { decay.x + 10.0f, 4.0f });
    EXPECT_FLOAT_EQ (raw ("ENV3_S"), 1.0f);
    EXPECT_GT (raw ("ENV3_D"), 0.3f);
    EXPECT_EQ (gestures["ENV3_D"]->begins, 1);
    EXPECT_EQ (gestures["ENV3_S"]->begins, 1);
    EXPECT_EQ (gestures["ENV3_S"]->ends, 1);

    // Release: far right clamps at 8 s.
    const auto release = display->getHandlePositions()[2];
    drag (release, { 1000.0f, 74.0f });
    EXPECT_NEAR (raw ("ENV3_R"), 8.0f, 1.0e-4f);
    EXPECT_EQ (gestures["ENV3_R"]->begins, 1);
    EXPECT_EQ (gestures["ENV3_R"]->ends, 1);
    EXPECT_EQ (display->getDragIndex(), -1);

    // A press away from the handles drags nothing.
    const auto before = raw ("ENV3_D");
    drag ({ 200.0f, 40.0f }, { 100.0f, 10.0f });
    EXPECT_EQ (raw ("ENV3_D"), before);
    EXPECT_EQ (gestures["ENV3_D"]->begins, 1);
}

TEST_F (CarrierEnvDisplayTest, ADisplayWithoutAreaLeavesTheParametersAlone)
{
    display->setBounds (0, 0, 10, 6);
    const auto before = std::vector<float> { raw ("ENV3_A"), raw ("ENV3_D"), raw ("ENV3_S"), raw ("ENV3_R") };

    for (const auto handle : display->getHandlePositions())
        drag (handle, handle + juce::Point<float> (3.0f, 2.0f));

    EXPECT_EQ ((std::vector<float> { raw ("ENV3_A"), raw ("ENV3_D"), raw ("ENV3_S"), raw ("ENV3_R") }), before);
    EXPECT_TRUE (paintToImage (*display).isValid());
}
