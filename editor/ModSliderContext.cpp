/*
 * Finds the editor's shared modulation context by walking up from a component to the first parent
 * that provides one. Also builds the slot parameter ID table once, indexed the same way as
 * lfoSlotIndex.
 */
#include "ModSliderContext.h"

ModSliderContext* findModSliderContext (juce::Component& component)
{
    // The walk starts at the parent, so a provider never finds its own context.
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* provider = dynamic_cast<ModSliderContextProvider*> (parent))
            return provider->getModSliderContext();

    return nullptr;
}

const LfoSlotParameterIds& getLfoSlotParameterIds()
{
    static const LfoSlotParameterIds ids = []
    {
        LfoSlotParameterIds table;

        for (int lfo = 0; lfo < ParameterIds::numLfos; ++lfo)
        {
            for (int slot = 1; slot <= ParameterIds::numLfoSlots; ++slot)
            {
                // LFOs count from 0 in the table index but from 1 in the IDs.
                table.destinations[(size_t) lfoSlotIndex (lfo, slot)] = ParameterIds::lfoDestId (lfo + 1, slot);
                table.amounts[(size_t) lfoSlotIndex (lfo, slot)] = ParameterIds::lfoAmountId (lfo + 1, slot);
            }
        }

        return table;
    }();

    return ids;
}
