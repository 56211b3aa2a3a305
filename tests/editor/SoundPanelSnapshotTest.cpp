// Snapshot PNGs of every sound panel in both themes, framed as the editor frames them, for a person
// to look at: snapshots/sections/<panel>-light.png and -dark.png in the build tree.

#include "SectionTestSupport.h"

#include "editor/sections/LFOSection.h"
#include "editor/sections/VolumeShaperSection.h"

using namespace editortest;

namespace
{
    /** The editor's frame around a panel: the raised panel, its 16-pixel header strip and title,
        the panel 4 pixels in below the strip. */
    struct Frame : juce::Component
    {
        // The frame keeps only a reference to the panel, so the panel stays owned by the test and
        // must outlive the frame that shows it.
        Frame (juce::Component& panelToFrame, juce::String titleText)
            : panel (panelToFrame), title (std::move (titleText))
        {
            addAndMakeVisible (panel);
        }

        void resized() override
        {
            // Eight pixels come off every side for the raised panel, then 16 off the top for the
            // header, then 4 off left and right. For the 288 x 107 curve shot the host is 312 x
            // 143, so the panel lands at (12, 24) and is 288 x 111.
            panel.setBounds (getLocalBounds().reduced (8).withTrimmedTop (16).reduced (4, 0));
        }

        void paint (juce::Graphics& g) override
        {
            // The palette is read at paint time, so a theme switched with useTheme shows on the
            // next paint; the background fill also colours the corners outside the rounded panel.
            g.fillAll (themePalette[ThemeColour::background]);
            const auto area = getLocalBounds().reduced (8).toFloat();
            TessorixLookAndFeel::drawRaisedPanel (g, area, 8.0f);

            juce::Path header;
            // Only the two top corners are rounded, with the same 8-pixel radius as the raised
            // panel, so the strip follows the panel's top edge and ends square where the body
            // starts.
            header.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), 16.0f, 8.0f, 8.0f, true, true, false, false);
            g.setColour (themePalette[ThemeColour::panelHeader]);
            g.fillPath (header);
            g.setColour (themePalette[ThemeColour::text]);
            g.setFont (monospacedFont (10.0f));
            // The title is centred in the 16-pixel strip and cut short with an ellipsis if it is
            // too wide.
            g.drawText (title, area.withHeight (16.0f), juce::Justification::centred, true);
        }

        juce::Component& panel;
        juce::String title;
    };
}

class SoundPanelSnapshotTest : public SectionTest
{
protected:
    // One snapshot: name names the file and any failure, title goes in the header, panel is a
    // pointer the test keeps alive, and only the size of bounds is used.
    struct Shot
    {
        juce::String name, title;
        juce::Component* panel;
        juce::Rectangle<int> bounds;
        // This may be empty; when set it runs once, after framing and before either theme is
        // painted.
        std::function<void()> prepare;
    };

    /** Frames each panel in the host, prepares it and writes it in both themes at twice the size. */
    void writeShots (const std::vector<Shot>& shots)
    {
        for (const auto& shot : shots)
        {
            // A fresh frame for each shot lets several shots reuse one panel. Whatever a prepare
            // step changes stays for the shots that follow, so the order of the list matters.
            Frame frame (*shot.panel, shot.title);
            frame.setLookAndFeel (lookAndFeel.get());
            // 24 is the two 8-pixel borders and the two 4-pixel insets; 36 is the two borders, the
            // 16-pixel strip and 4 more, which the panel gets as extra height.
            host.setSize (shot.bounds.getWidth() + 24, shot.bounds.getHeight() + 36);
            frame.setBounds (host.getLocalBounds());
            host.addAndMakeVisible (frame);

            // Prepare runs once the panel is in the host at its final size, so timer ticks and
            // view changes lay out at real size.
            if (shot.prepare)
                shot.prepare();

            for (const auto dark : { false, true })
            {
                useTheme (dark);
                // The host and its children are told of the change so they take colours from the
                // new palette before the paint.
                host.sendLookAndFeelChange();
                const auto image = paintToImage (host, 2.0f);
                EXPECT_TRUE (writeSnapshot (image, "sections", shot.name).existsAsFile()) << shot.name;

                // Something of the panel is drawn in the accent: values, arcs or curves.
                EXPECT_GT (countPixels (image, [] (juce::Colour c) { return isNear (c, themePalette[ThemeColour::accent], 30); }), 0)
                    << shot.name;
            }

            // The light theme is restored for the next shot and for later tests, and the frame is
            // detached before it goes out of scope.
            useTheme (false);
            host.removeChildComponent (&frame);
            frame.setLookAndFeel (nullptr);
        }
    }
};

TEST_F (SoundPanelSnapshotTest, EveryPanelInBothThemes)
{
    // A sound with something to see: a routed LFO, the pitch envelope on, a drawn spectrum.
    setParameter ("LFO1_DEST1", (float) bb::lfoDestCutoff);
    setParameter ("LFO1_AMT1", 0.4f);
    setParameter ("LFO2_DEST1", (float) bb::lfoDestE3D);
    setParameter ("LFO2_AMT1", -0.3f);
    setParameter ("PENV_ON", 1.0f);
    setParameter ("PENV_AMT", 24.0f);
    setParameter ("PENV_S", 0.4f);
    setParameter ("FILT_CUTOFF", 2400.0f);
    setParameter ("ENV3_S", 0.6f);
    // With MOD2_KB at 0, the mod2-fixed shot's timer tick shows the fixed-frequency view.
    setParameter ("MOD2_KB", 0.0f);

    // The shots below point into these panels, so they must outlive writeShots.
    SoundPanels panels (*processor);

    // Some states carry over: mod1-harmonic leaves the harmonic view open, pitchenv turns the
    // envelope back on after pitchenv-off, and effects-grid leaves layout mode 2.
    writeShots ({
        { "mod1", "Mod 1", &panels.mod1, modulatorBounds, {} },
        { "mod1-harmonic", "Mod 1", &panels.mod1, modulatorBounds,
          [&] { setParameter ("MOD1_WAVE", 1.0f); panels.mod1.controls.viewButton.onClick(); } },
        { "mod2-fixed", "Mod 2", &panels.mod2, modulatorBounds, [&] { panels.mod2.timerCallback(); } },
        { "carrier", "Carrier", &panels.carrier, carrierBounds, [&] { setParameter ("CAR_WAVE", 2.0f); } },
        { "carrier-harmonic", "Carrier", &panels.carrier, carrierBounds,
          [&] { setParameter ("CAR_WAVE", 3.0f); panels.carrier.controls.viewButton.onClick(); setParameter ("CAR_WAVE", 5.0f); } },
        { "macros", "Macros", &panels.macros, macroBounds, {} },
        { "filter", "Filter", &panels.filter, filterBounds, [&] { setParameter ("FILT_TYPE", 3.0f); } },
        { "pitchenv-off", "Pitch Env", &panels.pitchEnv, pitchEnvBounds, [&] { setParameter ("PENV_ON", 0.0f); } },
        { "pitchenv", "Pitch Env", &panels.pitchEnv, pitchEnvBounds, [&] { setParameter ("PENV_ON", 1.0f); } },
        { "global", "Global", &panels.global, globalBounds, {} },
        { "effects", "Effects", &panels.effects, effectsBounds,
          [&] { setParameter ("DLY_SYNC", 3.0f); panels.effects.delay.timerCallback(); } },
        { "effects-tabs", "Effects", &panels.effects, effectsBounds, [&] { panels.effects.setLayoutMode (0); } },
        { "effects-grid", "Effects", &panels.effects, effectsBounds, [&] { panels.effects.setLayoutMode (2); } },
    });
}

TEST_F (SoundPanelSnapshotTest, ShaperAndLfoPanelsInBothThemes)
{
    setParameter ("SHAPER_ON", 1.0f);
    setParameter ("LFO1_DEST1", (float) bb::lfoDestCutoff);
    setParameter ("LFO1_AMT1", 0.4f);
    setParameter ("LFO1_DEST2", (float) bb::lfoDestVortex);
    setParameter ("LFO1_AMT2", -0.25f);

    VolumeShaperSection shaper (processor->parameters, &processor->volumeShaper);
    LFOSection lfo (processor->parameters, *processor);

    // A curve with every kind of segment, and a point held by the mouse.
    LFOWaveDisplay curveEditor;
    processor->lfoCurves[2].setUserPoints ({ { 0.0f, 0.3f, 0.0f, 0 }, { 0.2f, 0.9f, 0.6f, 0 }, { 0.45f, 0.55f, 0.0f, 1 },
                                             { 0.6f, 0.1f, -0.5f, 0 }, { 0.8f, 0.7f, 0.0f, 0 }, { 1.0f, 0.3f, 0.0f, 0 } });
    curveEditor.setCurve (&processor->lfoCurves[2]);
    curveEditor.grid = 4;
    curveEditor.phase = 0.7f;

    // The two shaper shots and the two LFO shots share one component each, so the group toggle,
    // preset 12 and SHAPER_SYNC stay set after their shots.
    writeShots ({
        { "shaper", "Vol Shaper", &shaper, shaperBounds,
          [&] { shaper.applyShapePreset (1); processor->volumeShaper.phase = 0.3; shaper.timerCallback(); } },
        { "shaper-grouped-synced", "Vol Shaper", &shaper, shaperBounds,
          [&] { shaper.groupButton.setToggleState (true, juce::sendNotificationSync);
                shaper.applyShapePreset (12);
                setParameter ("SHAPER_SYNC", 8.0f);
                shaper.timerCallback(); } },
        { "lfo", "LFO", &lfo, lfoBounds, [&] { processor->lfoCurves[0].phase = 0.4; lfo.timerCallback(); } },
        { "lfo-custom-assigning", "LFO", &lfo, lfoBounds,
          [&] { setParameter ("LFO3_WAVE", 5.0f);
                setParameter ("LFO3_SYNC", 11.0f);
                // Index 2 is the third LFO, whose wave and sync were set just above.
                lfo.selectLfo (2);
                lfo.drawButton.setToggleState (true, juce::sendNotificationSync);
                lfo.beginAssignMode();
                lfo.timerCallback(); } },
        { "lfo-curve", "LFO curve", &curveEditor, { 0, 0, 288, 107 },
          [&] { const auto at = curveEditor.toScreen (0.2f, 0.9f);
                curveEditor.mouseDown (event (curveEditor, at, at)); } },
    });

    // A curve of 50000 points (only a state from outside makes one), drawn from the few of each
    // pixel column that show: three waves with a ripple, and a stretch of steps.
    LFOWaveDisplay denseEditor;
    std::vector<bb::CurvePoint> dense (50000);

    for (size_t i = 0; i < dense.size(); ++i)
    {
        // x runs from 0 at the first point to exactly 1 at point 49999.
        const auto x = (float) i / (float) (dense.size() - 1);
        const auto ripple = 0.05f * std::sin (juce::MathConstants<float>::twoPi * 150.0f * x);
        // y stays between 0.1 and 0.9, since 0.5 plus or minus 0.35 plus or minus 0.05 rounds to
        // that. The last field is 1 only for 0.7 < x < 0.8, which is the stretch of steps.
        dense[i] = { x, 0.5f + 0.35f * std::sin (juce::MathConstants<float>::twoPi * 3.0f * x) + ripple, 0.3f,
                     x > 0.7f && x < 0.8f ? 1 : 0 };
    }

    // This is a different curve from the lfoCurves[2] edited above, so the two editors do not
    // share points.
    processor->lfoCurves[1].setUserPoints (dense);
    denseEditor.setCurve (&processor->lfoCurves[1]);

    writeShots ({ { "lfo-curve-dense", "LFO curve", &denseEditor, { 0, 0, 288, 107 }, {} } });
}
