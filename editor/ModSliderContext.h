#pragma once

#include "core/ParameterLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

struct VoiceParameterBlock;

/**
    What the modulation-aware knobs and the LFO panel share with their editor: one per editor,
    owned by it, reached through ModSliderContextProvider. Message thread only.
*/
struct ModSliderContext
{
    /** The processor's block, the source of the live modulation sums and LFO levels (relaxed
        atomics written by the audio thread, read here for display only). May be null. */
    VoiceParameterBlock* voiceBlock = nullptr;

    /** Set while the LFO panel waits for a destination: a click on any attached knob calls it with
        the knob's destination instead of editing the knob. It may clear itself while it runs. */
    std::function<void (bb::LFODest)> onKnobPicked;

    /** True while an LFO assignment or an LFO drag is pending: set by the LFO panel, cleared by a
        drop on a knob, by the editor when a drag ends, and by the panel. */
    bool linkInProgress = false;
};

/** Implemented by the editor: knobs and the LFO panel find the nearest provider among their
    parents and keep a pointer to its context. */
class ModSliderContextProvider
{
public:
    virtual ~ModSliderContextProvider() = default;

    /** The provider's context; it lives as long as the provider. */
    virtual ModSliderContext* getModSliderContext() = 0;
};

/** The context of the nearest ModSliderContextProvider among a component's parents, or null. */
ModSliderContext* findModSliderContext (juce::Component& component);

//==============================================================================
/** Number of LFO slots of all three LFOs together. */
inline constexpr int numLfoSlotsTotal = ParameterIds::numLfos * ParameterIds::numLfoSlots;

/** Index of a slot in the tables below: lfo 0 to 2, slot 1 to 8. */
constexpr int lfoSlotIndex (int lfo, int slot) noexcept    { return lfo * ParameterIds::numLfoSlots + slot - 1; }

/** The parameter IDs of the 24 LFO slots, indexed by lfoSlotIndex: "LFO1_DEST1" … "LFO3_DEST8" and
    "LFO1_AMT1" … "LFO3_AMT8". A destination is a choice whose index is a bb::LFODest (0 = none);
    an amount runs from -1 to 1 in steps of 0.01. */
struct LfoSlotParameterIds
{
    std::array<juce::String, numLfoSlotsTotal> destinations;
    std::array<juce::String, numLfoSlotsTotal> amounts;
};

/** The table, built on first use and kept until the module unloads. */
const LfoSlotParameterIds& getLfoSlotParameterIds();
