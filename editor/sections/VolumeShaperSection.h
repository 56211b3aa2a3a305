#pragma once

#include "SectionKit.h"
#include "ShaperDisplay.h"
#include "TempoSyncControls.h"

#include <array>

/** One shape of the volume shaper's preset list: a name and 32 step levels in step order. */
struct ShapePreset
{
    const char* name;
    std::array<float, VolumeShaper::numSteps> steps;
};

inline constexpr int numShapePresets = 15;

/** The 15 shapes of the preset box, "Sidechain" to "Flat", in item order. */
extern const std::array<ShapePreset, numShapePresets> shapePresets;

/**
    The volume shaper's panel: "On", the box of shape presets and the grouping button ("x4" groups
    the step display into 8 columns of 4 steps, "x1" ungroups it) in the header; the step display;
    then "Rtrg", "Sync", the rate knob (or, while synced, the tempo-division knob in its place) and
    the depth knob.

    The panel edits the steps only through their hidden parameters SHAPER_S00 … SHAPER_S31 (the
    processor's listener copies each into the shaper's array, which the display reads). The preset
    box names the preset the steps match (each step within 0.02), whatever changed them: an edit,
    a preset load, undo or the randomizer; it is empty otherwise.

    "Sync" and the division knob write SHAPER_SYNC themselves (TempoSyncControls), and the 8 Hz
    timer re-reads it. The last division used is remembered in memory only ("1/4" in a fresh
    editor), as is the grouping.

    Message thread only.
*/
class VolumeShaperSection : public juce::Component,
                            protected juce::Timer
{
    juce::AudioProcessorValueTreeState& tree;
    VolumeShaper* const shaper;

public:
    VolumeShaperSection (juce::AudioProcessorValueTreeState& tree, VolumeShaper* shaper);
    ~VolumeShaperSection() override;

    /** The first preset whose 32 levels all lie within 0.02 of the shaper's steps, or -1. */
    int findMatchingShapePreset() const;

    /** Writes preset 0 to 14's levels into the 32 steps (anything else is ignored). */
    void applyShapePreset (int index);

    /** Shows the rate knob with its "4.0 Hz" label while free, the division knob with the division's
        name while synced, and sets the division knob to the current division. */
    void updateSyncDisplay();

    /** SHAPER_SYNC's choice index: 0 "Free", 1 "1/1" … 9 "1/16T". */
    int getSyncIndex() const                            { return sync.getSyncIndex(); }
    void setSyncIndex (int index)                       { sync.setSyncIndex (index); }
    int getLastDivision() const noexcept                { return sync.getLastDivision(); }

    struct Layout
    {
        juce::Rectangle<int> onSwitch, presetBox, groupButton, display, retrigSwitch, syncSwitch, rate, depth;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    void resized() override;

    /** Follows SHAPER_SYNC, shows the held depth, and selects the preset the steps match. */
    void timerCallback() override;

    juce::ToggleButton onSwitch;
    juce::ComboBox presetBox;
    juce::TextButton groupButton { "x4" };
    ShaperDisplay display;
    TempoSyncControls sync { tree, 9, 3, valuetext::noteDivision };
    juce::ToggleButton retrigSwitch;
    sectionkit::LabelledKnob rate;
    sectionkit::LabelledKnob depth;

private:
    void writeStep (int step, float value);
    void onGroupClicked();

    std::array<juce::RangedAudioParameter*, VolumeShaper::numSteps> stepParameters {};
    const sectionkit::RawValue rateValue { tree, "SHAPER_RATE" };
    std::unique_ptr<sectionkit::ButtonAttachment> onAttachment, retrigAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeShaperSection)
};
