#pragma once

#include "HarmonicEditor.h"
#include "SectionKit.h"

class TessorixProcessor;

/**
    The controls and the behaviour that the two modulator panels and the carrier panel share: the
    wave box, the ratio knob paired with the fixed-frequency knob and the fine knob paired with the
    multiplier knob (which one of each pair shows follows the "Fixed" switch), the four envelope
    knobs, and the harmonic view: a HarmonicEditor on the operator's table with its "Harmo"/"Back"
    button.

    Not a component: the panel that owns it gives itself as the parent, lays the controls out,
    switches the views (setView) and calls the steps of its timer in its own order.

    The harmonic table and the operator's hidden parameters (prefix + "_H00" … "_H31") stay in
    step: a wave shape loaded into the table is written to the parameters, and each bar edit goes
    through its parameter (the processor's listener writes the table), then sets the wave to Custom.
    lastWave is the wave whose shape the table last received from this panel, 5 (Custom) once it
    holds the user's drawing; the open view reloads the table only when the wave choice really
    changes, and never from a preset load (see reloadWhileOpen).

    Message thread only.
*/
class OperatorControls
{
public:
    static constexpr int customWave = 5;

    struct Binding
    {
        juce::String prefix;            // "MOD1", "MOD2" or "CAR"
        juce::String envelopePrefix;    // "ENV1", "ENV2" or "ENV3"
        juce::String keyboardTrackingId;
        bb::LFODest ratioDestination, fineDestination, firstEnvelopeDestination;
        bool smallLabels = false;       // every label of the panel in the small font, not only the ratio label
    };

    OperatorControls (juce::Component& panel, TessorixProcessor& processor, HarmonicTable& table, Binding binding);
    ~OperatorControls();

    //==============================================================================
    /** Set by the panel: switches between the knob view (false) and the harmonic view (true). */
    std::function<void (bool harmonicView)> setView;

    bool isHarmonicView() const noexcept        { return harmonicView; }
    int getLastWave() const noexcept            { return lastWave; }

    /** The first half of a view switch: the flag, the button's text, and the visibility of the
        shared controls. The envelope knobs stay visible in the harmonic view when asked to. */
    void showView (bool harmonic, bool envelopeStaysVisible);

    /** Closes the harmonic view unless the mouse is over the harmonic editor (after a load). */
    void leaveHarmonicView();

    /** Writes the table's amplitudes, clamped to 0..1, to the operator's hidden parameters. */
    void writeHarmonicParameters();

    /** The wave choice as an integer (the parameter's raw value). */
    int readWave() const;

    //==============================================================================
    // The steps of the panel's timer.

    /** The Fixed switch follows keyboard tracking: on exactly when the operator is not tracked. */
    void syncFixedSwitch();

    /** In the knob view: shows the ratio and fine knobs or their fixed-mode partners, and the
        always-shown texts of their two labels. */
    void showFrequencyKnobs();

    /** In the harmonic view: loads the shape of a newly chosen wave (not Custom) into the table.
        While the processor suppresses the dirty mark after a load, the loaded table stays and the
        current wave counts as loaded, so the view does not overwrite it later. */
    void reloadWhileOpen();

    /** The hold-to-show rule of the four envelope labels. */
    void showHeldEnvelopeValues();

    //==============================================================================
    // Layout

    /** The ratio knob and its fixed-frequency partner on one place, the ratio label under it. */
    void placeFrequencyKnobs (juce::Rectangle<int> column);

    /** The fine knob and its multiplier partner on one place, the "Fine" label under it. */
    void placeFineKnobs (juce::Rectangle<int> column);

    //==============================================================================
    juce::ComboBox waveBox;
    ModSlider ratioKnob;
    juce::Slider fixedFrequencyKnob;
    juce::Label ratioLabel;
    juce::ToggleButton fixedSwitch { "Fixed" };
    ModSlider fineKnob;
    juce::Slider multiplierKnob;
    juce::Label fineLabel;
    std::array<sectionkit::LabelledKnob, 4> envelopeKnobs;
    HarmonicEditor harmonicEditor;
    juce::TextButton viewButton { "Harmo" };

private:
    juce::String harmonicParameterId (int index) const;
    void onViewButton();
    void onWaveChanged();
    void onFixedClicked();

    TessorixProcessor& processor;
    sectionkit::Tree& tree;
    HarmonicTable& table;
    const Binding binding;
    const sectionkit::RawValue waveValue, keyboardTracking;
    bool harmonicView = false;
    int lastWave = 0;

    std::unique_ptr<sectionkit::ComboBoxAttachment> waveAttachment;
    std::unique_ptr<sectionkit::SliderAttachment> ratioAttachment, fixedFrequencyAttachment;
    std::unique_ptr<sectionkit::SliderAttachment> fineAttachment, multiplierAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OperatorControls)
};

/** Whether a choice from the wave box's open menu came from the mouse: the pointer lies within the
    box's screen width, and from 200 × scale pixels above its top to 200 × scale below its bottom
    (a scale that is not positive counts as 1). Automation, undo and preset loads change the box
    wherever the pointer is, so they rarely pass. */
bool isPointerOverBoxMenu (juce::Rectangle<int> boxScreenBounds, juce::Point<float> pointer, float scale);
