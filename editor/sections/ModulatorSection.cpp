/*
 * Builds one modulator panel from an OperatorControls, for the controls shared with the other
 * operators, plus its own On switch and Level knob. The Binding is chosen from the prefix.
 * computeLayout turns the panel bounds into rectangles and resized applies them. setHarmonicView
 * is reached through controls.setView and swaps the knob view for the harmonic editor. The timer
 * calls the controls' steps in a fixed order.
 */
#include "ModulatorSection.h"

namespace
{
    OperatorControls::Binding modulatorBinding (const juce::String& prefix, const juce::String& envelopePrefix)
    {
        // Any prefix other than "MOD2" gets the MOD1 destinations. smallLabels stays false, so
        // only the ratio label uses the small font here.
        const auto second = prefix == "MOD2";
        return { prefix, envelopePrefix, prefix + "_KB",
                 second ? bb::lfoDestM2Coar : bb::lfoDestM1Coar,
                 second ? bb::lfoDestM2Fine : bb::lfoDestM1Fine,
                 second ? bb::lfoDestE2A : bb::lfoDestE1A,
                 false };
    }
}

ModulatorSection::ModulatorSection (juce::AudioProcessorValueTreeState& tree, TessorixProcessor& processor,
                                    const juce::String& prefix, const juce::String& envelopePrefix, HarmonicTable& table)
    : controls (*this, processor, table, modulatorBinding (prefix, envelopePrefix))
{
    onAttachment = sectionkit::setUpSwitch (*this, onSwitch, "On", tree, prefix + "_ON");
    level.setUp (*this, tree, prefix + "_LEVEL", prefix == "MOD2" ? bb::lfoDestMod2Lvl : bb::lfoDestMod1Lvl,
                 "Level", valuetext::percent);

    // The controls call back into the panel to switch views, because the panel's own On switch and
    // Level knob must hide or show along with them.
    controls.setView = [this] (bool on) { setHarmonicView (on); };

    timerCallback();
    startTimerHz (sectionkit::panelTimerHz);
}

ModulatorSection::~ModulatorSection() = default;

//==============================================================================
void ModulatorSection::setHarmonicView (bool on)
{
    // envelopeStaysVisible is false here, so the envelope knobs hide with the other knob-view
    // controls and the editor has the area to itself.
    controls.showView (on, false);
    onSwitch.setVisible (! on);
    level.setVisible (! on);

    resized();
    repaint();
}

//==============================================================================
ModulatorSection::Layout ModulatorSection::computeLayout (juce::Rectangle<int> bounds)
{
    Layout layout;
    auto area = bounds.reduced (4);

    auto header = area.removeFromTop (28);
    layout.fixedSwitch = header.removeFromRight (60).reduced (2);
    layout.viewButton = header.removeFromRight (42).reduced (2);
    layout.waveBox = header.reduced (2);

    // The editor covers the same area as both knob rows; which one is seen depends only on
    // visibility.
    layout.harmonicEditor = area.withTrimmedTop (2);

    // Spare height is split into three equal gaps: above, between and below the two rows. The gap
    // never drops under 2 pixels, so cramped rows still stay apart.
    const auto gap = juce::jmax (2, (area.getHeight() - 2 * sectionkit::rowHeight) / 3);

    area.removeFromTop (gap);
    auto top = area.removeFromTop (sectionkit::rowHeight);
    const auto quarter = top.getWidth() / 4;
    const auto onColumn = top.removeFromLeft (quarter);
    // Inset 20 pixels from the left of the first quarter and 8 from its top and bottom. With a 100
    // × 60 quarter this gives a 78 × 44 switch, and jmax keeps narrow panels from giving negative
    // sizes.
    layout.onSwitch = { onColumn.getX() + 20, onColumn.getY() + 8, juce::jmax (0, onColumn.getWidth() - 22),
                        juce::jmax (0, onColumn.getHeight() - 16) };

    // The other three quarters go to frequency, fine and level, in that order.
    const auto knobs = sectionkit::columns (top, 3);
    layout.frequency = knobs[0];
    layout.fine = knobs[1];
    layout.level = knobs[2];

    area.removeFromTop (gap);
    const auto envelope = sectionkit::columns (area.removeFromTop (sectionkit::rowHeight), 4);
    std::copy (envelope.begin(), envelope.end(), layout.envelope.begin());

    return layout;
}

void ModulatorSection::resized()
{
    const auto layout = computeLayout (getLocalBounds());

    controls.waveBox.setBounds (layout.waveBox);
    controls.viewButton.setBounds (layout.viewButton);
    controls.fixedSwitch.setBounds (layout.fixedSwitch);
    controls.harmonicEditor.setBounds (layout.harmonicEditor);

    onSwitch.setBounds (layout.onSwitch);
    // Each pair of knobs shares one place; showFrequencyKnobs decides which of the two is visible.
    controls.placeFrequencyKnobs (layout.frequency);
    controls.placeFineKnobs (layout.fine);
    level.setBounds (layout.level);

    for (size_t i = 0; i < layout.envelope.size(); ++i)
        controls.envelopeKnobs[i].setBounds (layout.envelope[i]);
}

void ModulatorSection::timerCallback()
{
    // Syncing the Fixed switch first lets showFrequencyKnobs, which reads the switch, pick the
    // right knob in the same tick.
    controls.syncFixedSwitch();
    controls.showFrequencyKnobs();
    controls.reloadWhileOpen();
    level.showValueWhileHeld();
    controls.showHeldEnvelopeValues();
}
