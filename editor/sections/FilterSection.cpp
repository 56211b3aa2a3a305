/*
 * Builds the voice filter's panel. The constructor binds the switch, type box and two knobs to the
 * FILT_ parameters and starts the panel timer; computeLayout lays them out left to right; each
 * tick refreshes the two knobs' held-value labels.
 */
#include "FilterSection.h"

FilterSection::FilterSection (juce::AudioProcessorValueTreeState& tree)
{
    onAttachment = sectionkit::setUpSwitch (*this, onSwitch, "On", tree, "FILT_ON");
    typeAttachment = sectionkit::setUpChoice (*this, typeBox, { "LP", "HP", "BP", "Notch" }, tree, "FILT_TYPE");
    cutoff.setUp (*this, tree, "FILT_CUTOFF", bb::lfoDestCutoff, "Cutoff", valuetext::filterCutoff, 500);
    resonance.setUp (*this, tree, "FILT_RES", bb::lfoDestRes, "Res", valuetext::percent);

    startTimerHz (sectionkit::panelTimerHz);
}

FilterSection::~FilterSection() = default;

FilterSection::Layout FilterSection::computeLayout (juce::Rectangle<int> bounds)
{
    Layout layout;
    const auto area = bounds.reduced (2);
    // The row is rowHeight high, or the whole area if that is shorter, centred vertically.
    auto row = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), sectionkit::rowHeight));

    const auto onColumn = row.removeFromLeft (juce::jmin (48, row.getWidth()));
    // Inset 2 pixels on each side, 32 high at 8 down, which centres it in a 48-pixel row.
    layout.onSwitch = { onColumn.getX() + 2, onColumn.getY() + 8, juce::jmax (0, onColumn.getWidth() - 4), 32 };

    // 80 wide, not 56: "Notch" needs the room beside the box's arrow.
    const auto typeColumn = row.removeFromLeft (juce::jmin (80, row.getWidth()));
    layout.typeBox = { typeColumn.getX(), typeColumn.getY() + 8, juce::jmax (0, typeColumn.getWidth() - 4), 32 };

    // Example: 300 wide leaves 296, and less 48 and 80 that gives 168 for the two knob columns.
    const auto halves = sectionkit::columns (row, 2);
    layout.cutoff = halves[0];
    layout.resonance = halves[1];
    return layout;
}

void FilterSection::resized()
{
    const auto layout = computeLayout (getLocalBounds());
    onSwitch.setBounds (layout.onSwitch);
    typeBox.setBounds (layout.typeBox);
    cutoff.setBounds (layout.cutoff);
    resonance.setBounds (layout.resonance);
}

void FilterSection::timerCallback()
{
    cutoff.showValueWhileHeld();
    resonance.showValueWhileHeld();
}
