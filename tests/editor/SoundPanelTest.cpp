// What every sound panel shares: the layout rules over all panels and their views, each control's
// parameter and LFO destination, and the labels that show a held knob's value.

#include "SectionTestSupport.h"

using namespace editortest;

namespace
{
    /** The components whose children are a panel's controls: the panel itself, and inside the
        tabbed effect panel each effect panel. */
    std::vector<juce::Component*> controlContainers (juce::Component& panel)
    {
        // The panel always comes first. Only direct children that are EffectSections are added, so
        // controls nested any deeper are not checked.
        std::vector<juce::Component*> containers { &panel };

        for (auto* child : panel.getChildren())
            if (dynamic_cast<EffectSection*> (child) != nullptr)
                containers.push_back (child);

        return containers;
    }

    /** Checks the layout rules for one state of a panel: every control inside its panel, no two
        visible controls overlapping (only controls that share one place exactly may, and then at
        most one of them shows), each label under its knob. */
    void expectTidyLayout (juce::Component& panel, const juce::String& state)
    {
        for (auto* container : controlContainers (panel))
        {
            // Failures name the state and the container, for example "effects, layout 0 / "
            // followed by the effect panel's component name.
            const auto where = state + " / " + (container == &panel ? juce::String ("panel") : container->getName());
            const auto& children = container->getChildren();

            for (auto* child : children)
            {
                // Containment includes the edges: a child flush with its container passes, while
                // one pixel past the edge fails.
                EXPECT_TRUE (container->getLocalBounds().contains (child->getBounds()))
                    << where << ": a " << typeid (*child).name() << " at " << child->getBounds().toString()
                    << " leaves " << container->getLocalBounds().toString();
            }

            // Each unordered pair of children is checked once.
            for (int i = 0; i < children.size(); ++i)
            {
                for (int j = i + 1; j < children.size(); ++j)
                {
                    auto* a = children[i];
                    auto* b = children[j];

                    // Identical bounds count as a shared place whatever the visibility, so equal
                    // bounds are tested before the overlap check below.
                    if (a->getBounds() == b->getBounds())
                    {
                        // Controls that share one place (a knob and its partner, the effect panels
                        // under their tabs) take turns.
                        EXPECT_FALSE (a->isVisible() && b->isVisible())
                            << where << ": two controls show at " << a->getBounds().toString();
                    }
                    else if (a->isVisible() && b->isVisible())
                    {
                        // Rectangles that only touch do not intersect. A knob ending at y = 60 and
                        // its label starting at y = 60 is therefore allowed.
                        EXPECT_FALSE (a->getBounds().intersects (b->getBounds()))
                            << where << ": " << typeid (*a).name() << " at " << a->getBounds().toString()
                            << " overlaps " << typeid (*b).name() << " at " << b->getBounds().toString();
                    }
                }
            }

            // Each label lies right under a knob of its width; one of the knobs in that place shows
            // exactly when the label does.
            for (auto* child : children)
            {
                // Only labels that are direct children of the container are checked; text drawn by
                // other components is not.
                auto* label = dynamic_cast<juce::Label*> (child);

                if (label == nullptr)
                    continue;

                EXPECT_EQ (label->getHeight(), 12) << where << ": label " << label->getText();
                auto knobsAbove = 0, visibleKnobsAbove = 0;

                for (auto* other : children)
                {
                    // The knob has to end exactly where the label begins and match its x and
                    // width. For example, a knob at (10, 20, 40, 40) ends at 60, so its label sits
                    // at (10, 60, 40, 12).
                    if (dynamic_cast<juce::Slider*> (other) != nullptr && other->getBottom() == label->getY()
                        && other->getX() == label->getX() && other->getWidth() == label->getWidth())
                    {
                        ++knobsAbove;
                        visibleKnobsAbove += other->isVisible() ? 1 : 0;
                    }
                }

                EXPECT_GE (knobsAbove, 1) << where << ": a knob above label " << label->getText();
                // A hidden label needs no visible knob above it, and a shown label needs exactly
                // one.
                EXPECT_EQ (visibleKnobsAbove, label->isVisible() ? 1 : 0) << where << ": label " << label->getText();
            }
        }
    }
}

class SoundPanelTest : public SectionTest {};

TEST_F (SoundPanelTest, LayoutRulesHoldInEveryPanelAndView)
{
    // Each panel is placed at its own bounds here; the view checks further down reuse these
    // placements.
    SoundPanels panels (*processor);

    for (auto& entry : panels.all())
    {
        place (*entry.panel, entry.bounds);
        expectTidyLayout (*entry.panel, entry.name);
    }

    // The other views: harmonic views, fixed frequencies, the synced delay, tabs and grid.
    for (auto* section : { &panels.mod1, &panels.mod2 })
    {
        // Each view is switched back off after its check, so later states start from the normal
        // view.
        section->setHarmonicView (true);
        expectTidyLayout (*section, "modulator, harmonic view");
        section->setHarmonicView (false);
    }

    panels.carrier.setHarmonicView (true);
    expectTidyLayout (panels.carrier, "carrier, harmonic view");
    panels.carrier.setHarmonicView (false);

    // With KB at 0 a section shows fixed frequencies, but the sections only pick this up on a
    // timer tick, which is why the ticks come before the checks.
    for (const auto* id : { "MOD1_KB", "CAR_KB" })
        setParameter (id, 0.0f);

    panels.mod1.timerCallback();
    panels.carrier.timerCallback();
    expectTidyLayout (panels.mod1, "modulator, fixed");
    expectTidyLayout (panels.carrier, "carrier, fixed");

    // The delay panel applies DLY_SYNC on its own timer tick, which it needs before the check.
    setParameter ("DLY_SYNC", 3.0f);
    panels.effects.delay.timerCallback();
    expectTidyLayout (panels.effects, "effects, synced delay");

    // These are modes 0 and 2, the same ones the tabs and grid snapshots use.
    for (const auto mode : { 0, 2 })
    {
        panels.effects.setLayoutMode (mode);
        expectTidyLayout (panels.effects, "effects, layout " + juce::String (mode));
    }
}

//==============================================================================
TEST_F (SoundPanelTest, EveryControlIsBoundToItsParameterAndDestination)
{
    SoundPanels p (*processor);

    struct Binding
    {
        const char* parameterId;
        juce::Component* control;
        int destination;   // -1: a plain control, no ModSlider
    };

    auto& fx = p.effects;
    // Each row pairs a parameter with its control and the LFO destination number the control must
    // report.
    const std::vector<Binding> bindings {
        { "MOD1_WAVE", &p.mod1.controls.waveBox, -1 },
        { "MOD1_COARSE", &p.mod1.controls.ratioKnob, 55 },
        { "MOD1_FIXED_FREQ", &p.mod1.controls.fixedFrequencyKnob, -1 },
        { "MOD1_FINE", &p.mod1.controls.fineKnob, 11 },
        { "MOD1_MULTI", &p.mod1.controls.multiplierKnob, -1 },
        { "MOD1_ON", &p.mod1.onSwitch, -1 },
        { "MOD1_LEVEL", &p.mod1.level.knob, 4 },
        { "ENV1_A", &p.mod1.controls.envelopeKnobs[0].knob, 37 },
        { "ENV1_D", &p.mod1.controls.envelopeKnobs[1].knob, 38 },
        { "ENV1_S", &p.mod1.controls.envelopeKnobs[2].knob, 39 },
        { "ENV1_R", &p.mod1.controls.envelopeKnobs[3].knob, 40 },
        { "MOD2_WAVE", &p.mod2.controls.waveBox, -1 },
        { "MOD2_COARSE", &p.mod2.controls.ratioKnob, 56 },
        { "MOD2_FIXED_FREQ", &p.mod2.controls.fixedFrequencyKnob, -1 },
        { "MOD2_FINE", &p.mod2.controls.fineKnob, 12 },
        { "MOD2_MULTI", &p.mod2.controls.multiplierKnob, -1 },
        { "MOD2_ON", &p.mod2.onSwitch, -1 },
        { "MOD2_LEVEL", &p.mod2.level.knob, 5 },
        { "ENV2_A", &p.mod2.controls.envelopeKnobs[0].knob, 41 },
        { "ENV2_R", &p.mod2.controls.envelopeKnobs[3].knob, 44 },
        { "CAR_WAVE", &p.carrier.controls.waveBox, -1 },
        { "CAR_COARSE", &p.carrier.controls.ratioKnob, 57 },
        { "CAR_FIXED_FREQ", &p.carrier.controls.fixedFrequencyKnob, -1 },
        { "CAR_FINE", &p.carrier.controls.fineKnob, 14 },
        { "CAR_MULTI", &p.carrier.controls.multiplierKnob, -1 },
        { "ENV3_A", &p.carrier.controls.envelopeKnobs[0].knob, 45 },
        { "ENV3_D", &p.carrier.controls.envelopeKnobs[1].knob, 46 },
        { "ENV3_S", &p.carrier.controls.envelopeKnobs[2].knob, 47 },
        { "ENV3_R", &p.carrier.controls.envelopeKnobs[3].knob, 48 },
        { "CAR_DRIFT", &p.carrier.drift.knob, 13 },
        { "CAR_NOISE", &p.carrier.noise.knob, 8 },
        { "CAR_SPREAD", &p.carrier.spread.knob, 9 },
        { "XOR_ON", &p.carrier.xorSwitch, -1 },
        { "SYNC", &p.carrier.syncSwitch, -1 },
        { "VORTEX", &p.macros.vortex.knob, 61 },
        { "HELIX", &p.macros.helix.knob, 62 },
        { "PLASMA", &p.macros.plasma.knob, 63 },
        { "MACRO_TIME", &p.macros.time.knob, 64 },
        { "FILT_ON", &p.filter.onSwitch, -1 },
        { "FILT_TYPE", &p.filter.typeBox, -1 },
        { "FILT_CUTOFF", &p.filter.cutoff.knob, 2 },
        { "FILT_RES", &p.filter.resonance.knob, 3 },
        { "VOLUME", &p.global.volume.knob, 6 },
        { "DRIVE", &p.global.drive.knob, 7 },
        { "DISP_AMT", &p.global.fold.knob, 10 },
        { "PORTA", &p.global.porta.knob, 36 },
        { "MONO", &p.global.monoSwitch, -1 },
        { "RETRIG", &p.global.retrigSwitch, -1 },
        { "PENV_ON", &p.pitchEnv.onSwitch, -1 },
        { "PENV_AMT", &p.pitchEnv.amount.knob, 24 },
        { "PENV_A", &p.pitchEnv.stages[0].knob, 49 },
        { "PENV_D", &p.pitchEnv.stages[1].knob, 50 },
        { "PENV_S", &p.pitchEnv.stages[2].knob, 51 },
        { "PENV_R", &p.pitchEnv.stages[3].knob, 52 },
        { "DLY_ON", &fx.delay.switches[0], -1 },
        { "DLY_PING", &fx.delay.switches[1], -1 },
        { "DLY_TIME", &fx.delay.knobs[0].knob, 15 },
        { "DLY_FEED", &fx.delay.knobs[1].knob, 16 },
        { "DLY_DAMP", &fx.delay.knobs[2].knob, 28 },
        { "DLY_SPREAD", &fx.delay.knobs[3].knob, 29 },
        { "DLY_MIX", &fx.delay.knobs[4].knob, 17 },
        { "REV_ON", &fx.reverb.switches[0], -1 },
        { "REV_SIZE", &fx.reverb.knobs[0].knob, 18 },
        { "REV_DAMP", &fx.reverb.knobs[1].knob, 25 },
        { "REV_WIDTH", &fx.reverb.knobs[2].knob, 26 },
        { "REV_PDLY", &fx.reverb.knobs[3].knob, 27 },
        { "REV_MIX", &fx.reverb.knobs[4].knob, 19 },
        { "LIQ_ON", &fx.liquid.switches[0], -1 },
        { "LIQ_RATE", &fx.liquid.knobs[0].knob, 30 },
        { "LIQ_DEPTH", &fx.liquid.knobs[1].knob, 20 },
        { "LIQ_TONE", &fx.liquid.knobs[2].knob, 31 },
        { "LIQ_FEED", &fx.liquid.knobs[3].knob, 32 },
        { "LIQ_MIX", &fx.liquid.knobs[4].knob, 21 },
        { "RUB_ON", &fx.rubber.switches[0], -1 },
        { "RUB_TONE", &fx.rubber.knobs[0].knob, 33 },
        { "RUB_STRETCH", &fx.rubber.knobs[1].knob, 34 },
        { "RUB_FEED", &fx.rubber.knobs[2].knob, 35 },
        { "RUB_WARP", &fx.rubber.knobs[3].knob, 22 },
        { "RUB_MIX", &fx.rubber.knobs[4].knob, 23 },
    };

    for (const auto& b : bindings)
    {
        auto& param = parameter (b.parameterId);

        // The host moves the parameter; the control follows.
        for (const auto normalised : { 0.0f, 1.0f, 0.37f })
        {
            param.setValueNotifyingHost (normalised);
            // The expected value comes from what the parameter stored, not from the value sent,
            // because a stepped or choice parameter may snap 0.37 to a step.
            const auto plain = param.convertFrom0to1 (param.getValue());

            // The tolerance scales with the value: 0.001 for values up to 1, and 2.4 for a plain
            // value of 2400.
            if (auto* slider = dynamic_cast<juce::Slider*> (b.control))
                EXPECT_NEAR (slider->getValue(), plain, 1.0e-3 * std::max (1.0, std::abs ((double) plain))) << b.parameterId;
            else if (auto* button = dynamic_cast<juce::ToggleButton*> (b.control))
                EXPECT_EQ (button->getToggleState(), plain > 0.5f) << b.parameterId;
            else if (auto* box = dynamic_cast<juce::ComboBox*> (b.control))
                EXPECT_EQ (box->getSelectedId(), juce::roundToInt (plain) + 1) << b.parameterId;
            else
                ADD_FAILURE() << b.parameterId << ": an unexpected kind of control";
        }

        auto* modSlider = dynamic_cast<ModSlider*> (b.control);
        // A control that is not a ModSlider reports -1 here, so the plain rows are checked as
        // well.
        EXPECT_EQ (modSlider != nullptr ? (int) modSlider->getDestination() : -1, b.destination) << b.parameterId;

        if (modSlider != nullptr)
        {
            EXPECT_TRUE (modSlider->isAttached()) << b.parameterId;
        }
    }
}

//==============================================================================
TEST_F (SoundPanelTest, LabelsShowTheValueOnlyWhileTheKnobIsHeld)
{
    // Only the macros panel is placed and pressed in this test.
    SoundPanels panels (*processor);
    place (panels.macros, macroBounds);

    // The presses go through the host's on-screen peer, which needs a display.
    if (! putHostOnScreen())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // These two values give the "50%" and "1.00x" texts expected while each knob is held.
    setParameter ("VORTEX", 0.5f);
    setParameter ("MACRO_TIME", 0.5f);
    // A tick before any press shows that a label keeps its name until a knob is first pressed.
    panels.macros.timerCallback();
    EXPECT_EQ (panels.macros.vortex.label.getText(), "Vortex") << "names until the first press";

    struct Held
    {
        sectionkit::LabelledKnob& knob;
        juce::String value;
    };

    // Each knob is pressed, checked and released in turn, so only one is held at a time.
    for (const auto& held : { Held { panels.macros.vortex, "50%" }, Held { panels.macros.time, "1.00x" } })
    {
        pressThroughPeer (held.knob.knob, true);
        // Label text changes only on a timer tick, so each press and release is followed by one.
        panels.macros.timerCallback();
        EXPECT_EQ (held.knob.label.getText(), held.value);
        EXPECT_EQ (panels.macros.plasma.label.getText(), "Plasma") << "the other labels keep their names";

        pressThroughPeer (held.knob.knob, false);
        panels.macros.timerCallback();
        EXPECT_EQ (held.knob.label.getText(), held.knob.name) << "the name again at the next tick";
    }
}
