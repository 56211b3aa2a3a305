#pragma once

#include "core/dsp/HarmonicTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A 32-bar editor of one operator's partial amplitudes (its HarmonicTable): a click or a drag sets
    the bar under the mouse to the height of the pointer.

    The owner routes edits through the operator's hidden harmonic parameters (onPartialChanged);
    the processor's listener then writes the amplitude into the table and raises its dirty flag,
    and this editor's 15 Hz timer renders the table (publishing the new wavetable to the audio
    thread) and repaints when the amplitudes moved. Without onPartialChanged an edit writes the
    table and renders it at once.

    Message thread only; the table's amplitudes and dirty flag are atomics that a parameter
    listener may write from another thread.
*/
class HarmonicEditor : public juce::Component,
                       protected juce::Timer
{
public:
    explicit HarmonicEditor (HarmonicTable& table);
    ~HarmonicEditor() override;

    /** Called with (partial 0 to 31, amplitude 0 to 1) for each edit. */
    std::function<void (int index, float value)> onPartialChanged;

    /** Called after each edit. */
    std::function<void()> onEdited;

    /** Sets the partial under the event's position (the event's integer coordinates) from its
        height; does nothing outside the 32 columns or while the bar area is under a pixel. */
    void setPartialFromMouse (const juce::MouseEvent&);

    /** The bars' area: the bounds less 1 pixel left and right and 2 at the top and the bottom. */
    juce::Rectangle<int> getBarArea() const noexcept     { return barArea; }

    /** Renders a dirty table, then repaints when the amplitudes moved. */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    float checksum() const noexcept;

    HarmonicTable& table;
    juce::Rectangle<int> barArea;
    float lastChecksum = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonicEditor)
};
