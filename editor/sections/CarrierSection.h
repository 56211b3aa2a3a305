#pragma once

#include "CarrierEnvDisplay.h"
#include "OperatorControls.h"

/**
    The carrier's panel: wave, ratio or fixed frequency, fine tune or multiplier, drift, noise and
    spread, the "Fixed", "XOR" and "Sync" switches, the envelope (ENV3) as knobs and as a
    CarrierEnvDisplay with draggable handles; or, in its harmonic view, the carrier's 32-bar
    HarmonicEditor above the envelope knobs, which stay.

    The 5 Hz timer, in order: the Fixed switch follows keyboard tracking; the open harmonic view
    reloads a newly chosen wave; the knob view shows the right knob of each pair and the ratio and
    fine texts; drift, noise, spread and the envelope labels show their values while held. The
    constructor runs it once.

    Message thread only.
*/
class CarrierSection : public juce::Component,
                       private juce::Timer
{
public:
    CarrierSection (juce::AudioProcessorValueTreeState& tree, TessorixProcessor& processor, HarmonicTable& table);
    ~CarrierSection() override;

    /** Switches between the knob view and the harmonic view, then lays out again. */
    void setHarmonicView (bool on);

    /** After a preset or state load: back to the knob view unless the mouse is over the bars. */
    void leaveHarmonicView()                            { controls.leaveHarmonicView(); }

    void writeHarmonicParameters()                      { controls.writeHarmonicParameters(); }

    bool isHarmonicView() const noexcept                { return controls.isHarmonicView(); }
    int getLastWave() const noexcept                    { return controls.getLastWave(); }

    /** The places of the controls in a panel of the given size. */
    struct Layout
    {
        juce::Rectangle<int> waveBox, viewButton, fixedSwitch, xorSwitch, syncSwitch;
        juce::Rectangle<int> frequency, fine, drift, noise, spread;
        juce::Rectangle<int> envelopeDisplay, harmonicEditor;
        std::array<juce::Rectangle<int>, 4> envelope;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds);

    void resized() override;
    void timerCallback() override;

    //==============================================================================
    OperatorControls controls;
    sectionkit::LabelledKnob drift, noise, spread;
    juce::ToggleButton xorSwitch, syncSwitch;
    CarrierEnvDisplay envelopeDisplay;

private:
    std::unique_ptr<sectionkit::ButtonAttachment> xorAttachment, syncAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CarrierSection)
};
