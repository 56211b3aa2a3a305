#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    Raw value references of the parameters that the block processing reads itself: the three global
    LFOs, the master effects and the volume shaper. Resolved once at construction; a reference is
    null when the parameter state has no parameter of that ID.
*/
struct EngineParameterRefs
{
    using Ref = std::atomic<float>*;

    struct Lfo
    {
        Ref rate = nullptr, wave = nullptr, sync = nullptr, retrig = nullptr;
        Ref dest[8] {};
        Ref amount[8] {};
    };

    Lfo lfo[3];

    Ref dlyOn = nullptr, revOn = nullptr;

    Ref dlyTime = nullptr, dlySync = nullptr, dlyFeed = nullptr, dlyDamp = nullptr, dlyMix = nullptr,
        dlyPing = nullptr, dlySpread = nullptr,
        revSize = nullptr, revDamp = nullptr, revMix = nullptr, revWidth = nullptr, revPdly = nullptr;

    Ref liqOn = nullptr, liqRate = nullptr, liqDepth = nullptr, liqTone = nullptr, liqFeed = nullptr, liqMix = nullptr;

    Ref rubOn = nullptr, rubTone = nullptr, rubStretch = nullptr, rubWarp = nullptr, rubMix = nullptr, rubFeed = nullptr;

    Ref shaperOn = nullptr, shaperSync = nullptr, shaperRate = nullptr, shaperDepth = nullptr, shaperRetrig = nullptr;

    /** Looks every reference up by ID, in the order above. */
    void resolve (juce::AudioProcessorValueTreeState& state)
    {
        auto ref = [&state] (const juce::String& id) { return state.getRawParameterValue (id); };

        for (int n = 0; n < 3; ++n)
        {
            const auto prefix = "LFO" + juce::String (n + 1) + "_";
            auto& l = lfo[n];
            l.rate = ref (prefix + "RATE");
            l.wave = ref (prefix + "WAVE");
            l.sync = ref (prefix + "SYNC");
            l.retrig = ref (prefix + "RETRIG");

            for (int k = 0; k < 8; ++k)
                l.dest[k] = ref (prefix + "DEST" + juce::String (k + 1));

            for (int k = 0; k < 8; ++k)
                l.amount[k] = ref (prefix + "AMT" + juce::String (k + 1));
        }

        dlyOn = ref ("DLY_ON");
        revOn = ref ("REV_ON");

        dlyTime = ref ("DLY_TIME");
        dlySync = ref ("DLY_SYNC");
        dlyFeed = ref ("DLY_FEED");
        dlyDamp = ref ("DLY_DAMP");
        dlyMix = ref ("DLY_MIX");
        dlyPing = ref ("DLY_PING");
        dlySpread = ref ("DLY_SPREAD");
        revSize = ref ("REV_SIZE");
        revDamp = ref ("REV_DAMP");
        revMix = ref ("REV_MIX");
        revWidth = ref ("REV_WIDTH");
        revPdly = ref ("REV_PDLY");

        liqOn = ref ("LIQ_ON");
        liqRate = ref ("LIQ_RATE");
        liqDepth = ref ("LIQ_DEPTH");
        liqTone = ref ("LIQ_TONE");
        liqFeed = ref ("LIQ_FEED");
        liqMix = ref ("LIQ_MIX");

        rubOn = ref ("RUB_ON");
        rubTone = ref ("RUB_TONE");
        rubStretch = ref ("RUB_STRETCH");
        rubWarp = ref ("RUB_WARP");
        rubMix = ref ("RUB_MIX");
        rubFeed = ref ("RUB_FEED");

        shaperOn = ref ("SHAPER_ON");
        shaperSync = ref ("SHAPER_SYNC");
        shaperRate = ref ("SHAPER_RATE");
        shaperDepth = ref ("SHAPER_DEPTH");
        shaperRetrig = ref ("SHAPER_RETRIG");
    }

    /** The current value, or the fallback for a missing parameter or a value that is not finite. */
    static float get (Ref r, float fallback = 0.0f) noexcept
    {
        if (r == nullptr)
            return fallback;

        const float v = r->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : fallback;
    }

    /** The integer value of a choice or index parameter (truncated; 0 when missing or not finite). */
    static int getInt (Ref r) noexcept
    {
        const float v = get (r);
        return v > 1.0e6f ? 1000000 : (v < -1.0e6f ? -1000000 : (int) v);
    }
};
