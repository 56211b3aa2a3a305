#pragma once

// The patch that exercises the whole engine, shared by the engine tests and the engine benchmark
// (which has no GoogleTest, so nothing here reports failures itself).

#include "core/TessorixProcessor.h"

namespace heavypatch
{
    /** Sets a parameter by its real (denormalised) value; false when there is no such parameter. */
    inline bool setParameter (TessorixProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);

        if (parameter == nullptr)
            return false;

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        return true;
    }

    /** The switches of the four master effects and the volume shaper. */
    inline const char* const effectSwitches[] { "LIQ_ON", "RUB_ON", "DLY_ON", "REV_ON", "SHAPER_ON" };

    /** A patch that exercises everything: all LFOs on many destinations, all four effects and
        the shaper. Returns the IDs it found no parameter for (none, normally). */
    inline juce::StringArray apply (TessorixProcessor& processor)
    {
        juce::StringArray missing;

        const auto set = [&] (const juce::String& id, float value)
        {
            if (! setParameter (processor, id, value))
                missing.add (id);
        };

        set ("MONO", 0.0f);

        for (const char* id : effectSwitches)
            set (id, 1.0f);

        set ("RUB_MIX", 0.4f);
        set ("RUB_WARP", 0.5f);
        set ("DLY_MIX", 0.4f);
        set ("REV_MIX", 0.4f);
        set ("SHAPER_DEPTH", 0.6f);

        int destination = 1;

        for (int lfo = 1; lfo <= 3; ++lfo)
        {
            const auto prefix = "LFO" + juce::String (lfo) + "_";
            set (prefix + "RATE", 0.7f * (float) lfo);
            set (prefix + "WAVE", (float) (lfo - 1));

            for (int slot = 1; slot <= 8; ++slot)
            {
                set (prefix + "DEST" + juce::String (slot), (float) destination);
                set (prefix + "AMT" + juce::String (slot), slot % 2 == 0 ? 0.3f : -0.2f);
                destination = destination % 64 + 1;
            }
        }

        return missing;
    }
}
