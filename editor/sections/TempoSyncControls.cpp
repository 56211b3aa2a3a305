/*
 * Drives a Sync switch and a division knob without attachments. The switch and knob callbacks
 * write the sync parameter through setSyncIndex and remember the last division. update and
 * adoptCurrentSync read the parameter back into the controls without writing it. bind sets the id
 * and the raw value pointer that every read and write uses, and it can be called again to follow
 * another parameter.
 */
#include "TempoSyncControls.h"

#include "editor/ParameterValue.h"
#include "editor/Theme.h"

TempoSyncControls::TempoSyncControls (juce::AudioProcessorValueTreeState& treeToUse, int divisions, int firstDivision,
                                      DivisionName nameOfDivision)
    : tree (treeToUse), numDivisions (divisions), lastDivision (firstDivision), divisionName (nameOfDivision)
{
}

void TempoSyncControls::setUp (juce::Component& panel, std::function<void()> onChange)
{
    onUserChange = std::move (onChange);

    syncSwitch.setButtonText ("Sync");
    syncSwitch.onClick = [this] { onSwitchClicked(); };
    panel.addAndMakeVisible (syncSwitch);

    sectionkit::styleKnob (panel, divisionKnob);
    // A step of 1 keeps the knob on whole choice indices, and index 0, Free, is left to the
    // switch.
    divisionKnob.setRange (1.0, (double) numDivisions, 1.0);
    divisionKnob.onValueChange = [this] { onKnobMoved(); };

    // One change gesture per drag, as an attachment would open.
    divisionKnob.onDragStart = [this] { if (auto* p = tree.getParameter (syncId)) p->beginChangeGesture(); };
    divisionKnob.onDragEnd = [this] { if (auto* p = tree.getParameter (syncId)) p->endChangeGesture(); };

    // The label stays empty until update names the division.
    sectionkit::setUpLabel (panel, divisionLabel, {});
    divisionLabel.setFont (monospacedFont (sectionkit::smallLabelFontHeight));
}

void TempoSyncControls::bind (const juce::String& syncParameterId)
{
    syncId = syncParameterId;
    syncValue = tree.getRawParameterValue (syncId);
}

int TempoSyncControls::getSyncIndex() const
{
    // The raw value is a choice index stored as a float, so the cast gives the index.
    return (int) bb::readParameterValue (syncValue);
}

void TempoSyncControls::setSyncIndex (int index)
{
    sectionkit::setPlainValueNotifyingHost (tree, syncId, (float) index);
}

void TempoSyncControls::adoptCurrentSync()
{
    const auto sync = getSyncIndex();
    syncSwitch.setToggleState (sync > 0, juce::dontSendNotification);

    if (sync > 0)
    {
        lastDivision = sync;
        // dontSendNotification keeps onKnobMoved from running, so adopting never writes the
        // parameter.
        divisionKnob.setValue ((double) sync, juce::dontSendNotification);
    }
}

bool TempoSyncControls::update (juce::Component& freeKnob, juce::Label& freeLabel)
{
    const auto sync = getSyncIndex();
    const auto synced = sync > 0;

    freeKnob.setVisible (! synced);
    freeLabel.setVisible (! synced);
    divisionKnob.setVisible (synced);
    divisionLabel.setVisible (synced);

    if (syncSwitch.getToggleState() != synced)
        syncSwitch.setToggleState (synced, juce::dontSendNotification);

    if (synced)
    {
        divisionLabel.setText (divisionName (sync), juce::dontSendNotification);

        // The comparison is made as ints, so a knob already on the division is not set again on
        // every tick.
        if ((int) divisionKnob.getValue() != sync)
            divisionKnob.setValue ((double) sync, juce::dontSendNotification);
    }

    return synced;
}

void TempoSyncControls::setBounds (juce::Rectangle<int> knob, juce::Rectangle<int> label)
{
    divisionKnob.setBounds (knob);
    divisionLabel.setBounds (label);
}

void TempoSyncControls::onSwitchClicked()
{
    if (syncSwitch.getToggleState())
    {
        // The click has already flipped the state, so on means the user has just turned Sync on.
        setSyncIndex (lastDivision);
    }
    else
    {
        // The division is remembered before 0 is written: with division 3 active, turning Sync off
        // and back on writes 3 again.
        if (const auto sync = getSyncIndex(); sync > 0)
            lastDivision = sync;

        setSyncIndex (0);
    }

    if (onUserChange != nullptr)
        onUserChange();
}

void TempoSyncControls::onKnobMoved()
{
    const auto division = (int) divisionKnob.getValue();
    setSyncIndex (division);
    lastDivision = division;

    if (onUserChange != nullptr)
        onUserChange();
}
