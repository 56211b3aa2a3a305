/*
 * Builds the carrier panel from the shared OperatorControls and adds its own drift, noise and
 * spread knobs, the XOR and Sync switches and the envelope display. It switches between the knob
 * view and the harmonic view. computeLayout lays out both views every time, so the harmonic editor
 * occupies the same body as the knob row and the display, and setHarmonicView leaves only one set
 * visible. The timer keeps labels and the Fixed switch in step with the parameters.
 */
#include "CarrierSection.h"

#include "editor/Theme.h"

CarrierSection::CarrierSection (juce::AudioProcessorValueTreeState& tree, TessorixProcessor& processor, HarmonicTable& table)
    : controls (*this, processor, table,
                { "CAR", "ENV3", "CAR_KB", bb::lfoDestCCoar, bb::lfoDestCarFine, bb::lfoDestE3A, true }),
      envelopeDisplay (tree)
{
    drift.setUp (*this, tree, "CAR_DRIFT", bb::lfoDestDrift, "Drift", valuetext::percent);
    noise.setUp (*this, tree, "CAR_NOISE", bb::lfoDestNoise, "Noise", valuetext::percent);
    spread.setUp (*this, tree, "CAR_SPREAD", bb::lfoDestSpread, "Spread", valuetext::percent);

    for (auto* knob : { &drift, &noise, &spread })
        knob->label.setFont (monospacedFont (sectionkit::smallLabelFontHeight));

    xorAttachment = sectionkit::setUpSwitch (*this, xorSwitch, "XOR", tree, "XOR_ON");
    syncAttachment = sectionkit::setUpSwitch (*this, syncSwitch, "Sync", tree, "SYNC");
    addAndMakeVisible (envelopeDisplay);

    // The shared controls call this to change view, so the section's own knobs and display are
    // hidden or shown together with theirs.
    controls.setView = [this] (bool on) { setHarmonicView (on); };

    // One tick before the timer starts gives the labels and the visible knob of each pair their
    // right state at once, not only after the first tick.
    timerCallback();
    startTimerHz (sectionkit::panelTimerHz);
}

CarrierSection::~CarrierSection() = default;

//==============================================================================
void CarrierSection::setHarmonicView (bool on)
{
    controls.showView (on, true);

    for (auto* knob : { &drift, &noise, &spread })
        knob->setVisible (! on);

    envelopeDisplay.setVisible (! on);

    resized();
    repaint();
}

//==============================================================================
CarrierSection::Layout CarrierSection::computeLayout (juce::Rectangle<int> bounds)
{
    Layout layout;
    auto area = bounds.reduced (2);

    // The wave box is 80 wide so that its longest names ("Square", "Custom") fit beside its arrow.
    auto header = area.removeFromTop (26);
    layout.waveBox = header.removeFromLeft (80).reduced (2);
    layout.viewButton = header.removeFromLeft (38).reduced (2);
    const auto switches = sectionkit::columns (header, 3);
    layout.fixedSwitch = switches[0].withTrimmedLeft (2);
    layout.xorSwitch = switches[1].withTrimmedLeft (2);
    layout.syncSwitch = switches[2].withTrimmedLeft (2);

    // The envelope knob row sits 5 pixels above the area's bottom and is one rowHeight high; the
    // body is everything between the header and that row.
    auto envelopeRow = area.withTrimmedBottom (5);
    envelopeRow = envelopeRow.removeFromBottom (sectionkit::rowHeight);
    const auto envelope = sectionkit::columns (envelopeRow, 4);
    std::copy (envelope.begin(), envelope.end(), layout.envelope.begin());

    auto body = area.withBottom (envelopeRow.getY());
    // The harmonic editor takes the whole body, overlapping the knob row and the envelope display
    // laid out below.
    layout.harmonicEditor = body.withTrimmedTop (2).withTrimmedBottom (2);

    // After a 6-pixel gap the five knob columns come first, and the envelope display fills the
    // rest of the body, trimmed by 3 pixels at the top and 2 at the bottom.
    body.removeFromTop (6);
    const auto knobs = sectionkit::columns (body.removeFromTop (sectionkit::rowHeight), 5);
    layout.frequency = knobs[0];
    layout.fine = knobs[1];
    layout.drift = knobs[2];
    layout.noise = knobs[3];
    layout.spread = knobs[4];

    layout.envelopeDisplay = body.withTrimmedTop (3).withTrimmedBottom (2);
    return layout;
}

void CarrierSection::resized()
{
    const auto layout = computeLayout (getLocalBounds());

    controls.waveBox.setBounds (layout.waveBox);
    controls.viewButton.setBounds (layout.viewButton);
    controls.fixedSwitch.setBounds (layout.fixedSwitch);
    xorSwitch.setBounds (layout.xorSwitch);
    syncSwitch.setBounds (layout.syncSwitch);

    controls.placeFrequencyKnobs (layout.frequency);
    controls.placeFineKnobs (layout.fine);
    drift.setBounds (layout.drift);
    noise.setBounds (layout.noise);
    spread.setBounds (layout.spread);

    envelopeDisplay.setBounds (layout.envelopeDisplay);
    controls.harmonicEditor.setBounds (layout.harmonicEditor);

    for (size_t i = 0; i < layout.envelope.size(); ++i)
        controls.envelopeKnobs[i].setBounds (layout.envelope[i]);
}

void CarrierSection::timerCallback()
{
    controls.syncFixedSwitch();
    controls.reloadWhileOpen();
    controls.showFrequencyKnobs();

    for (auto* knob : { &drift, &noise, &spread })
        knob->showValueWhileHeld();

    controls.showHeldEnvelopeValues();
}
