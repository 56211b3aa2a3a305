#pragma once

#include "SectionKit.h"

/**
    A panel's "Sync" switch with its tempo-division knob and label, bound to no attachment: the
    volume shaper's and the LFO panel's. The division pair takes the place of the panel's free
    rate knob and label while the sync parameter (a choice: 0 "Free", then the divisions) is above
    0.

    Turning Sync on selects the last division used (in memory only, starting at `firstDivision`);
    turning it off remembers the current one first. Both write the sync parameter through the
    host-notifying setter, and a drag of the division knob is one change gesture. The owner's
    timer calls update() to follow automation, undo and loads.

    Message thread only.
*/
class TempoSyncControls
{
public:
    /** Names a division by its choice index (1 up); anything else gives an empty text. */
    using DivisionName = juce::String (*) (int syncIndex);

    TempoSyncControls (juce::AudioProcessorValueTreeState& tree, int numDivisions, int firstDivision,
                       DivisionName divisionName);

    /** Adds the switch, the knob (the knob recipe, range 1 to numDivisions) and the label to the
        panel. `onUserChange` runs after the switch or the knob wrote the parameter. */
    void setUp (juce::Component& panel, std::function<void()> onUserChange);

    /** The sync parameter to follow and write (the LFO panel's changes with the selected LFO). */
    void bind (const juce::String& syncParameterId);

    /** The switch and the knob take the parameter's current division, without writing it; a
        division above 0 becomes the last one used. */
    void adoptCurrentSync();

    /** Shows the free rate pair or the division pair, names the division, and sets the switch and
        the knob to the parameter. Returns whether it is synced. */
    bool update (juce::Component& freeKnob, juce::Label& freeLabel);

    int getSyncIndex() const;
    void setSyncIndex (int index);
    int getLastDivision() const noexcept        { return lastDivision; }

    void setBounds (juce::Rectangle<int> knob, juce::Rectangle<int> label);

    juce::ToggleButton syncSwitch;
    juce::Slider divisionKnob;
    juce::Label divisionLabel;

private:
    void onSwitchClicked();
    void onKnobMoved();

    juce::AudioProcessorValueTreeState& tree;
    juce::String syncId;
    const std::atomic<float>* syncValue = nullptr;
    const int numDivisions;
    int lastDivision;
    const DivisionName divisionName;
    std::function<void()> onUserChange;

    JUCE_DECLARE_NON_COPYABLE (TempoSyncControls)
};
