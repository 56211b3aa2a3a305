/*
 * Builds the delay panel from EffectSection's spec of two switches and five knobs. It adds a
 * division knob that takes the time knob's place while DLY_SYNC is above 0. The division knob
 * writes DLY_SYNC directly, with its own change gestures. Extra menu items on both knobs move
 * between time mode (DLY_SYNC 0) and sync mode (the last division used). The timer re-reads
 * DLY_SYNC every tick, so the visible knob and the time label follow the parameter whatever
 * changed it.
 */
#include "DelaySection.h"

namespace
{
    using valuetext::percent;

    const EffectSection::Spec& delaySpec()
    {
        // Time is listed first, so knobs[0] is the knob that timerCallback relabels.
        static const EffectSection::Spec spec { { { "On", "DLY_ON" }, { "PP", "DLY_PING" } },
                                                { { { "Time", "DLY_TIME", bb::lfoDestDlyTime, valuetext::delayTime },
                                                    { "Fdbk", "DLY_FEED", bb::lfoDestDlyFeed, percent },
                                                    { "Damp", "DLY_DAMP", bb::lfoDestDlyDamp, percent },
                                                    { "Sprd", "DLY_SPREAD", bb::lfoDestDlySprd, percent },
                                                    { "Mix", "DLY_MIX", bb::lfoDestDlyMix, percent } } } };
        return spec;
    }

    constexpr int numDivisions = 9;
    const juce::String syncId { "DLY_SYNC" };
}

DelaySection::DelaySection (juce::AudioProcessorValueTreeState& treeToUse)
    : EffectSection (treeToUse, delaySpec())
{
    divisionKnob.attachModulation (tree, bb::lfoDestDlyTime);
    sectionkit::styleKnob (*this, divisionKnob, 180);
    // Steps of 1 from 1 to 9 match the division indexes of DLY_SYNC; 0, which is time mode, is
    // left out.
    divisionKnob.setRange (1.0, (double) numDivisions, 1.0);
    divisionKnob.setVisible (false);
    divisionKnob.onValueChange = [this] { onDivisionDragged(); };

    // One change gesture per drag, as an attachment would open.
    divisionKnob.onDragStart = [this] { if (auto* p = tree.getParameter (syncId)) p->beginChangeGesture(); };
    divisionKnob.onDragEnd = [this] { if (auto* p = tree.getParameter (syncId)) p->endChangeGesture(); };

    for (auto* knob : { &timeKnob(), &divisionKnob })
    {
        knob->addExtraMenuItems = [this] (juce::PopupMenu& menu, int& nextItemId) { addTimeModeItems (menu, nextItemId); };
        knob->onExtraMenuItem = [this] (int itemId) { handleTimeModeItem (itemId); };
    }

    updateTimeMode();
    timerCallback();
}

DelaySection::~DelaySection() = default;

//==============================================================================
int DelaySection::readSync() const
{
    return (int) syncValue.get();
}

void DelaySection::updateTimeMode()
{
    const auto sync = readSync();
    timeKnob().setVisible (sync <= 0);
    divisionKnob.setVisible (sync > 0);

    if (sync > 0)
    {
        // The value is set without notification, so following the parameter does not call
        // onDivisionDragged and write the value back.
        if ((int) divisionKnob.getValue() != sync)
            divisionKnob.setValue ((double) sync, juce::dontSendNotification);

        // Remembering the division lets "Sync mode" return to it after time mode has set DLY_SYNC
        // to 0.
        lastDivision = sync;
    }
}

void DelaySection::onDivisionDragged()
{
    // The cast cuts the slider value, and the clamp keeps the written index within 1 and 9.
    const auto division = juce::jlimit (1, numDivisions, (int) divisionKnob.getValue());
    lastDivision = division;
    sectionkit::setPlainValueNotifyingHost (tree, syncId, (float) division);
}

void DelaySection::addTimeModeItems (juce::PopupMenu& menu, int& nextItemId)
{
    const auto synced = readSync() > 0;

    menu.addSeparator();
    menu.addItem (nextItemId, "Time mode", true, ! synced);
    menu.addItem (nextItemId + 1, "Sync mode", true, synced);
    // Two ids are used, so the counter moves past both for any items added after these.
    nextItemId += 2;
}

void DelaySection::handleTimeModeItem (int itemId)
{
    if (itemId == timeModeItemId)
        sectionkit::setPlainValueNotifyingHost (tree, syncId, 0.0f);
    else if (itemId == syncModeItemId)
        sectionkit::setPlainValueNotifyingHost (tree, syncId, (float) lastDivision);
}

//==============================================================================
void DelaySection::resized()
{
    EffectSection::resized();
    divisionKnob.setBounds (timeKnob().getBounds());
}

void DelaySection::timerCallback()
{
    // Every tick, not only when the knobs swap: automation may move the division while synced.
    updateTimeMode();

    const auto sync = readSync();
    auto& time = knobs[0];

    if (sync > 0)
        time.label.setText (valuetext::noteDivision (sync), juce::dontSendNotification);
    else
        time.showValueWhileHeld();

    showHeldValues (1);
}
