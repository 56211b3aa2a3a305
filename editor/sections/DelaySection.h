#pragma once

#include "EffectSection.h"

/**
    The stereo delay's panel: "On" and "PP" (ping-pong), then time, feedback, damping, spread and
    mix. While the delay is synced to the tempo (DLY_SYNC above "Free") a division knob (1/1 to
    1/16T) takes the time knob's place, and the Time label names the division whether or not a
    knob is held. Both knobs add "Time mode" and "Sync mode" to their right-click menu.

    The division knob is bound to no attachment: a drag writes DLY_SYNC through the host-notifying
    setter (one change gesture per drag), and the timer re-reads the parameter. The last division
    used is remembered in memory only, so "Sync mode" can restore it (1/1 in a fresh editor).

    Message thread only.
*/
class DelaySection : public EffectSection
{
public:
    explicit DelaySection (juce::AudioProcessorValueTreeState& tree);
    ~DelaySection() override;

    /** The time knob when DLY_SYNC is "Free", the division knob otherwise (at the current division). */
    void updateTimeMode();

    /** The two menu items, from the first free item id: "Time mode" (ticked while free) and
        "Sync mode" (ticked while synced). */
    void addTimeModeItems (juce::PopupMenu& menu, int& nextItemId);

    /** 200 sets the delay free, 201 back to the last division; other ids are ignored. */
    void handleTimeModeItem (int itemId);

    int getLastDivision() const noexcept        { return lastDivision; }

    void resized() override;

    /** Swaps the knobs when the sync changed, then the labels: the division name while synced,
        otherwise the held time; the other knobs by the hold-to-show rule. */
    void timerCallback() override;

    ModSlider& timeKnob() noexcept              { return knobs[0].knob; }
    ModSlider divisionKnob;

    static constexpr int timeModeItemId = 200;
    static constexpr int syncModeItemId = 201;

private:
    int readSync() const;
    void onDivisionDragged();

    const sectionkit::RawValue syncValue { tree, "DLY_SYNC" };
    int lastDivision = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelaySection)
};
