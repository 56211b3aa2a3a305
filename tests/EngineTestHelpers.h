/*
 * Shared helpers for the engine tests. They provide a play head whose reported position the test
 * sets directly, parameter setters that turn a missing parameter ID into a non-fatal test failure,
 * and whole-buffer checks for peak level, finiteness and the number of active voices. Everything
 * is inline so several test files can include it.
 */
#pragma once

#include "HeavyPatch.h"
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
            /* With hasPosition false the host reports no position at all: an empty Optional, not
               default fields. */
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
        /* ADD_FAILURE marks the test failed but lets it continue with the remaining settings. */
        if (! heavypatch::setParameter (processor, id, value))
            ADD_FAILURE() << "no parameter " << id;
    }

    inline float peakOf (const juce::AudioBuffer<float>& buffer)
    {
        /* Takes the absolute value, so negative peaks count; an empty buffer gives 0. */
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

        /* Counts every voice the synth owns, including those still fading out. */
        for (int i = 0; i < processor.synth.getNumVoices(); ++i)
            if (processor.synth.getVoice (i)->isVoiceActive())
                ++active;

        return active;
    }

    /** The patch that exercises everything (see HeavyPatch.h); fails the test for any parameter
        it names that the processor lacks. */
    inline void applyHeavyPatch (TessorixProcessor& processor)
    {
        /* heavypatch::apply returns the IDs it could not set; each one fails the test without
           stopping it. */
        for (const auto& id : heavypatch::apply (processor))
            ADD_FAILURE() << "no parameter " << id;
    }
}
