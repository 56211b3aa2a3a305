/*
 * Binds four knobs (volume, drive, fold, porta) and two switches (mono, retrig) to the tree's
 * parameters, places them in one row of five columns along the bottom, and polls the knobs on a
 * timer. computeLayout works only from the bounds it is given, and resized applies its rectangles.
 */
#include "GlobalSection.h"

GlobalSection::GlobalSection (juce::AudioProcessorValueTreeState& tree)
{
    volume.setUp (*this, tree, "VOLUME", bb::lfoDestVolume, "Volume", valuetext::percent);
    drive.setUp (*this, tree, "DRIVE", bb::lfoDestDrive, "Drive", valuetext::drive);
    fold.setUp (*this, tree, "DISP_AMT", bb::lfoDestFold, "Fold", valuetext::percent);
    porta.setUp (*this, tree, "PORTA", bb::lfoDestPorta, "Porta", valuetext::shortTime);
    monoAttachment = sectionkit::setUpSwitch (*this, monoSwitch, "Mono", tree, "MONO");
    retrigAttachment = sectionkit::setUpSwitch (*this, retrigSwitch, "Rtrg", tree, "RETRIG");

    startTimerHz (sectionkit::panelTimerHz);
}

GlobalSection::~GlobalSection() = default;

GlobalSection::Layout GlobalSection::computeLayout (juce::Rectangle<int> bounds)
{
    Layout layout;
    auto area = bounds.reduced (2);
    // A 5 px bottom margin, clamped to the height so small bounds never go negative.
    area.removeFromBottom (juce::jmin (5, area.getHeight()));
    const auto row = area.removeFromBottom (juce::jmin (sectionkit::rowHeight, area.getHeight()));

    const auto cells = sectionkit::columns (row, 5);
    // Both switches share the first column, stacked as halves 2 px short of each half; with a 60
    // px cell, each is 52 px wide from x + 4.
    const auto switchHeight = juce::jmax (0, row.getHeight() / 2 - 2);
    const auto switchWidth = juce::jmax (0, cells[0].getWidth() - 8);
    layout.monoSwitch = { cells[0].getX() + 4, row.getY(), switchWidth, switchHeight };
    layout.retrigSwitch = { cells[0].getX() + 4, row.getY() + row.getHeight() / 2, switchWidth, switchHeight };

    layout.porta = cells[1];
    layout.drive = cells[2];
    layout.fold = cells[3];
    layout.volume = cells[4];
    return layout;
}

void GlobalSection::resized()
{
    const auto layout = computeLayout (getLocalBounds());
    monoSwitch.setBounds (layout.monoSwitch);
    retrigSwitch.setBounds (layout.retrigSwitch);
    porta.setBounds (layout.porta);
    drive.setBounds (layout.drive);
    fold.setBounds (layout.fold);
    volume.setBounds (layout.volume);
}

void GlobalSection::timerCallback()
{
    // Each tick lets every knob show its value while it is held.
    for (auto* knob : { &volume, &drive, &fold, &porta })
        knob->showValueWhileHeld();
}
