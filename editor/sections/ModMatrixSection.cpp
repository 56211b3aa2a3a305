/*
 * Builds one row of four labelled knobs, each bound to a tree parameter and a modulation
 * destination, and places them in equal columns. A timer polls the knobs so that each label can
 * show its value while its knob is held. knobs() fixes the order that pairs each knob with its
 * layout cell.
 */
#include "ModMatrixSection.h"

ModMatrixSection::ModMatrixSection (juce::AudioProcessorValueTreeState& tree)
{
    vortex.setUp (*this, tree, "VORTEX", bb::lfoDestVortex, "Vortex", valuetext::percent);
    helix.setUp (*this, tree, "HELIX", bb::lfoDestHelix, "Helix", valuetext::percent);
    plasma.setUp (*this, tree, "PLASMA", bb::lfoDestPlasma, "Plasma", valuetext::percent);
    time.setUp (*this, tree, "MACRO_TIME", bb::lfoDestMacTime, "Time", valuetext::macroTime);

    startTimerHz (sectionkit::panelTimerHz);
}

ModMatrixSection::~ModMatrixSection() = default;

std::array<juce::Rectangle<int>, 4> ModMatrixSection::computeLayout (juce::Rectangle<int> bounds)
{
    const auto area = bounds.reduced (2);
    // The row is at most sectionkit::rowHeight tall and centred vertically, so a tall panel leaves
    // equal space above and below it.
    const auto row = area.withSizeKeepingCentre (area.getWidth(), juce::jmin (area.getHeight(), sectionkit::rowHeight));
    const auto cells = sectionkit::columns (row, 4);
    return { cells[0], cells[1], cells[2], cells[3] };
}

void ModMatrixSection::resized()
{
    const auto layout = computeLayout (getLocalBounds());
    const auto all = knobs();

    for (size_t i = 0; i < all.size(); ++i)
        all[i]->setBounds (layout[i]);
}

void ModMatrixSection::timerCallback()
{
    for (auto* knob : knobs())
        knob->showValueWhileHeld();
}
