#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bb
{
/**
    The small spinner inside the right end of the preset bar's name button, shown while a preset
    sync runs: a faint ring with a turning arc that fades in when a sync starts and out after it
    ends.

    The owner writes `active` and, when it switches it on while the timer is not running, starts
    the timer at 30 Hz; the timer stops itself once the spinner has faded out. It never takes the
    mouse, so clicks reach the name button beneath it.

    Message thread only.
*/
class SyncIndicator : public juce::Component,
                      public juce::Timer
{
public:
    SyncIndicator();

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** Switches the spinner on or off, starting its 30 Hz timer when it is switched on. */
    void setActive (bool shouldBeActive);

    bool active = false;
    float fadeLevel = 0.0f;     // 0 ... 1
    float angle = 0.0f;         // radians, 0 ... 2 pi

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncIndicator)
};
} // namespace bb
