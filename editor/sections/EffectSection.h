#pragma once

#include "SectionKit.h"

/**
    The panel of one master effect: one or two switches in the first of six columns, then five
    knobs, each above its name label, which shows the knob's value while it is held. ReverbSection,
    LiquidSection and RubberSection are this panel with their own table of controls; DelaySection
    adds its tempo-division knob.

    Layout, in integer pixels: the bounds less 2 on every side; a row 48 high centred vertically
    (2 pixels off the top first); column width c = width / 6; one switch 32 high at 8 pixels into
    the row, or two switches 22 high at 1 and 25; the knob columns c wide (the last one what is
    left), the label in the bottom 12 pixels and the knob in the 36 above.

    Message thread only.
*/
class EffectSection : public juce::Component,
                      protected juce::Timer
{
public:
    struct SwitchSpec
    {
        const char* text;
        const char* parameterId;
    };

    struct KnobSpec
    {
        const char* name;
        const char* parameterId;
        bb::LFODest destination;
        valuetext::Format format;
    };

    static constexpr int numKnobs = 5;

    /** One or two switches and five knobs, in layout order. */
    struct Spec
    {
        std::vector<SwitchSpec> switches;
        std::array<KnobSpec, numKnobs> knobs;
    };

    EffectSection (juce::AudioProcessorValueTreeState& tree, const Spec& spec);
    ~EffectSection() override;

    struct Layout
    {
        std::vector<juce::Rectangle<int>> switches;
        std::array<juce::Rectangle<int>, numKnobs> knobs;   // columns: knob above label
    };

    static Layout computeLayout (juce::Rectangle<int> bounds, int numSwitches);

    void resized() override;

    /** The hold-to-show rule for every knob's label. */
    void timerCallback() override;

    std::array<juce::ToggleButton, 2> switches;
    std::array<sectionkit::LabelledKnob, numKnobs> knobs;

protected:
    /** The hold-to-show rule for the knobs from `first` on. */
    void showHeldValues (int first);

    juce::AudioProcessorValueTreeState& tree;

private:
    int numSwitches = 0;
    std::array<std::unique_ptr<sectionkit::ButtonAttachment>, 2> switchAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectSection)
};

/** The plate reverb: size, damping, width, pre-delay (milliseconds) and mix. */
class ReverbSection : public EffectSection
{
public:
    explicit ReverbSection (juce::AudioProcessorValueTreeState& tree);
};

/** Liquid: rate (shown as a percentage too), depth, tone, feedback and mix. */
class LiquidSection : public EffectSection
{
public:
    explicit LiquidSection (juce::AudioProcessorValueTreeState& tree);
};

/** Rubber: tone, stretch, feedback, warp and mix. */
class RubberSection : public EffectSection
{
public:
    explicit RubberSection (juce::AudioProcessorValueTreeState& tree);
};
