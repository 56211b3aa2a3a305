/*
 * Builds the pitch-envelope panel: an On switch, an amount knob, four stage knobs and a
 * PitchEnvDisplay. computeLayout puts the switch in a header at the top, the five knobs in a row
 * at the bottom and the display in between. The timer lets each knob label show its value while
 * held.
 */
#include "PitchEnvSection.h"

PitchEnvSection::PitchEnvSection (juce::AudioProcessorValueTreeState& tree)
    : display (tree)
{
    onAttachment = sectionkit::setUpSwitch (*this, onSwitch, "On", tree, "PENV_ON");
    amount.setUp (*this, tree, "PENV_AMT", bb::lfoDestPEnvAmt, "Amt", valuetext::semitones);

    static const char* const names[] = { "A", "D", "S", "R" };
    static const char* const ids[] = { "PENV_A", "PENV_D", "PENV_S", "PENV_R" };

    // Stage i is bound to "PENV_" plus its letter and to destination lfoDestPEA + i, so the four
    // destinations must be consecutive. Only i == 2, the sustain, shows sustain text.
    for (int i = 0; i < 4; ++i)
        stages[(size_t) i].setUp (*this, tree, ids[i], (bb::LFODest) (bb::lfoDestPEA + i), names[i],
                                  i == 2 ? valuetext::sustain : valuetext::envelopeTime);

    addAndMakeVisible (display);
    startTimerHz (sectionkit::panelTimerHz);
}

PitchEnvSection::~PitchEnvSection() = default;

PitchEnvSection::Layout PitchEnvSection::computeLayout (juce::Rectangle<int> bounds)
{
    Layout layout;
    auto area = bounds.reduced (2);

    // Each cut is limited by jmin to the space left, so a panel too small gives empty rectangles
    // rather than negative ones.
    auto header = area.removeFromTop (juce::jmin (18, area.getHeight()));
    layout.onSwitch = header.removeFromLeft (juce::jmin (48, header.getWidth()));

    area.removeFromBottom (juce::jmin (5, area.getHeight()));
    // The knob row sits on a 5-pixel bottom margin and is split into five columns: amount first,
    // then A, D, S and R.
    const auto row = area.removeFromBottom (juce::jmin (sectionkit::rowHeight, area.getHeight()));
    const auto cells = sectionkit::columns (row, 5);
    std::copy (cells.begin(), cells.end(), layout.knobs.begin());

    // The display takes what is left between header and row, less 2 pixels at its top and bottom.
    layout.display = area.withTrimmedTop (2).withTrimmedBottom (2);
    return layout;
}

void PitchEnvSection::resized()
{
    const auto layout = computeLayout (getLocalBounds());
    onSwitch.setBounds (layout.onSwitch);
    display.setBounds (layout.display);
    amount.setBounds (layout.knobs[0]);

    for (size_t i = 0; i < stages.size(); ++i)
        stages[i].setBounds (layout.knobs[i + 1]);
}

void PitchEnvSection::timerCallback()
{
    amount.showValueWhileHeld();

    for (auto& stage : stages)
        stage.showValueWhileHeld();
}
