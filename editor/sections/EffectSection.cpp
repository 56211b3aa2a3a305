/*
 * Builds a master-effect panel from a Spec table. The constructor attaches the switches and five
 * knobs to their parameters and starts the panel timer. resized places them through computeLayout,
 * and each timer tick applies the hold-to-show rule to every knob label. Reverb, Liquid and Rubber
 * differ only in the tables they pass.
 */
#include "EffectSection.h"

EffectSection::EffectSection (juce::AudioProcessorValueTreeState& treeToUse, const Spec& spec)
    : tree (treeToUse),
      numSwitches (juce::jmin ((int) spec.switches.size(), (int) switches.size()))
{
    for (int i = 0; i < numSwitches; ++i)
        switchAttachments[(size_t) i] = sectionkit::setUpSwitch (*this, switches[(size_t) i], spec.switches[(size_t) i].text,
                                                                 tree, spec.switches[(size_t) i].parameterId);

    // Spec::knobs and knobs are both arrays of numKnobs, so every index is in range and every knob
    // is set up.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setUp (*this, tree, spec.knobs[i].parameterId, spec.knobs[i].destination, spec.knobs[i].name,
                        spec.knobs[i].format);

    startTimerHz (sectionkit::panelTimerHz);
}

EffectSection::~EffectSection() = default;

EffectSection::Layout EffectSection::computeLayout (juce::Rectangle<int> bounds, int numSwitches)
{
    Layout layout;
    auto area = bounds.reduced (2);
    area.removeFromTop (juce::jmin (2, area.getHeight()));

    const auto rowTop = area.getY() + (area.getHeight() - sectionkit::rowHeight) / 2;
    auto row = juce::Rectangle<int> (area.getX(), rowTop, area.getWidth(), sectionkit::rowHeight);
    // Example: bounds 300 x 80 become 296 x 74 at (2, 4), and rowTop = 4 + (74 - 48) / 2 = 17.
    // Then c = 296 / 6 = 49, so switches are 41 wide and the five knob columns start at x = 51,
    // each 49 wide, leaving the last 2 pixels unused.
    const auto c = area.getWidth() / 6;
    // jmax stops a column under 8 pixels (c < 8) from giving a negative width.
    const auto switchWidth = juce::jmax (0, c - 8);

    // Two switches of 22 end at 47 inside the 48-pixel row, with a 2-pixel gap between them. One
    // switch of 32 sits 8 down, centred. With no switches the vector stays empty.
    if (numSwitches >= 2)
    {
        layout.switches.push_back ({ area.getX() + 4, rowTop + 1, switchWidth, 22 });
        layout.switches.push_back ({ area.getX() + 4, rowTop + 25, switchWidth, 22 });
    }
    else if (numSwitches == 1)
    {
        layout.switches.push_back ({ area.getX() + 4, rowTop + 8, switchWidth, 32 });
    }

    row.removeFromLeft (c);

    // Each column takes c, or whatever the row still has, so on a narrow panel the later columns
    // come out zero wide.
    for (auto& column : layout.knobs)
        column = row.removeFromLeft (juce::jmin (c, row.getWidth()));

    return layout;
}

void EffectSection::resized()
{
    // Passing numSwitches gives exactly one rectangle per attached switch, so an unattached toggle
    // keeps its default empty bounds.
    const auto layout = computeLayout (getLocalBounds(), numSwitches);

    for (size_t i = 0; i < layout.switches.size(); ++i)
        switches[i].setBounds (layout.switches[i]);

    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setBounds (layout.knobs[i]);
}

void EffectSection::showHeldValues (int first)
{
    for (size_t i = (size_t) first; i < knobs.size(); ++i)
        knobs[i].showValueWhileHeld();
}

void EffectSection::timerCallback()
{
    showHeldValues (0);
}

//==============================================================================
using valuetext::percent;

// One switch, so the layout gives it the single 32-high slot; only pre-delay shows milliseconds,
// the others percent.
ReverbSection::ReverbSection (juce::AudioProcessorValueTreeState& treeToUse)
    : EffectSection (treeToUse, { { { "On", "REV_ON" } },
                             { { { "Size", "REV_SIZE", bb::lfoDestRevSize, percent },
                                 { "Damp", "REV_DAMP", bb::lfoDestRevDamp, percent },
                                 { "Width", "REV_WIDTH", bb::lfoDestRevWdth, percent },
                                 { "PDly", "REV_PDLY", bb::lfoDestRevPdly, valuetext::milliseconds },
                                 { "Mix", "REV_MIX", bb::lfoDestRevMix, percent } } } })
{
}

LiquidSection::LiquidSection (juce::AudioProcessorValueTreeState& treeToUse)
    : EffectSection (treeToUse, { { { "On", "LIQ_ON" } },
                             { { { "Rate", "LIQ_RATE", bb::lfoDestLiqRate, percent },
                                 { "Depth", "LIQ_DEPTH", bb::lfoDestLiqDpth, percent },
                                 { "Tone", "LIQ_TONE", bb::lfoDestLiqTone, percent },
                                 { "Feed", "LIQ_FEED", bb::lfoDestLiqFeed, percent },
                                 { "Mix", "LIQ_MIX", bb::lfoDestLiqMix, percent } } } })
{
}

RubberSection::RubberSection (juce::AudioProcessorValueTreeState& treeToUse)
    : EffectSection (treeToUse, { { { "On", "RUB_ON" } },
                             { { { "Tone", "RUB_TONE", bb::lfoDestRubTone, percent },
                                 { "Strch", "RUB_STRETCH", bb::lfoDestRubStr, percent },
                                 { "Feed", "RUB_FEED", bb::lfoDestRubFeed, percent },
                                 { "Warp", "RUB_WARP", bb::lfoDestRubWarp, percent },
                                 { "Mix", "RUB_MIX", bb::lfoDestRubMix, percent } } } })
{
}
