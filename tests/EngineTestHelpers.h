#pragma once

#include "core/TessorixProcessor.h"
#include "core/dsp/EffectMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace enginetest
{
    /** A host transport whose fields the test sets. */
    struct TestPlayHead final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! hasPosition)
                return {};

            return info;
        }

        bool hasPosition = true;
        PositionInfo info;
    };

    /** Sets a parameter by its real (denormalised) value. */
    inline void setParameter (TessorixProcessor& processor, const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);

        if (parameter == nullptr)
        {
            ADD_FAILURE() << "no parameter " << id;
            return;
        }

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    inline float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                peak = std::max (peak, std::abs (buffer.getSample (c, i)));

        return peak;
    }

    inline bool isFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;

        return true;
    }

    inline int countActiveVoices (TessorixProcessor& processor)
    {
        int active = 0;

        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            if (processor.synth.getVoice (i)->isVoiceActive())
                ++active;

        return active;
    }

    /** A patch that exercises everything: all LFOs on many destinations, all four effects and
        the shaper. */
    inline void applyHeavyPatch (TessorixProcessor& processor)
    {
        setParameter (processor, "MONO", 0.0f);

        for (const char* id : { "LIQ_ON", "RUB_ON", "DLY_ON", "REV_ON", "SHAPER_ON" })
            setParameter (processor, id, 1.0f);

        setParameter (processor, "RUB_MIX", 0.4f);
        setParameter (processor, "RUB_WARP", 0.5f);
        setParameter (processor, "DLY_MIX", 0.4f);
        setParameter (processor, "REV_MIX", 0.4f);
        setParameter (processor, "SHAPER_DEPTH", 0.6f);

        int destination = 1;

        for (int lfo = 1; lfo <= 3; ++lfo)
        {
            const auto prefix = "LFO" + juce::String (lfo) + "_";
            setParameter (processor, prefix + "RATE", 0.7f * (float) lfo);
            setParameter (processor, prefix + "WAVE", (float) (lfo - 1));

            for (int slot = 1; slot <= 8; ++slot)
            {
                setParameter (processor, prefix + "DEST" + juce::String (slot), (float) destination);
                setParameter (processor, prefix + "AMT" + juce::String (slot), slot % 2 == 0 ? 0.3f : -0.2f);
                destination = destination % 64 + 1;
            }
        }
    }
}
