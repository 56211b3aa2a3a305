#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/**
    The horizontal scale of the envelope drawings (the carrier's and the pitch envelope's): attack
    and decay each take up to 5/18 of 86 % of the width on a square-root time scale that ends at
    5 s, the sustain plateau a fixed 14 %, and the release up to 8/18 of 86 % with its scale ending
    at 8 s. Pure arithmetic, no state, and the drawing of the curve that both displays share.
*/
struct EnvelopeTimeline
{
    static constexpr float maxAttackDecaySeconds = 5.0f;
    static constexpr float maxReleaseSeconds = 8.0f;

    float left = 0.0f;      // where the envelope starts
    float width = 0.0f;     // the drawing's width W (not below 0)

    /** The span of one attack or decay stage at its longest. */
    float segment() const noexcept          { return width * 0.86f * 5.0f / 18.0f; }

    /** The span of the release at its longest. */
    float releaseSpan() const noexcept      { return width * 0.86f * 8.0f / 18.0f; }

    /** The sustain plateau. */
    float hold() const noexcept             { return 0.14f * width; }

    /** Where a time lands on its square-root scale, 0 to 1. */
    static float share (float seconds, float maxSeconds) noexcept
    {
        return std::sqrt (juce::jlimit (0.0f, 1.0f, seconds / maxSeconds));
    }

    /** The time at a share of its scale: the inverse of share. */
    static float timeAt (float shareOfScale, float maxSeconds) noexcept
    {
        const auto t = juce::jlimit (0.0f, 1.0f, shareOfScale);
        return maxSeconds * t * t;
    }

    /** The x of the attack's end, the decay's end, the plateau's end and the release's end. */
    struct Points
    {
        float attack, decay, hold, release;
    };

    Points place (float attack, float decay, float release) const noexcept
    {
        Points p;
        p.attack = left + share (attack, maxAttackDecaySeconds) * segment();
        p.decay = p.attack + share (decay, maxAttackDecaySeconds) * segment();
        p.hold = p.decay + hold();
        p.release = p.hold + share (release, maxReleaseSeconds) * releaseSpan();
        return p;
    }

    /** The envelope from (left, baseline) up to the peak, down to the sustain, along the plateau
        and back to the baseline: the area under it filled in the colour at `fillAlpha`, the line
        stroked in the colour at thickness 1.5. */
    void draw (juce::Graphics& g, const Points& p, float baseline, float peak, float sustain,
               juce::Colour colour, float fillAlpha) const
    {
        juce::Path curve;
        curve.startNewSubPath (left, baseline);
        curve.lineTo (p.attack, peak);
        curve.lineTo (p.decay, sustain);
        curve.lineTo (p.hold, sustain);
        curve.lineTo (p.release, baseline);

        auto area = curve;
        area.closeSubPath();
        g.setColour (colour.withAlpha (fillAlpha));
        g.fillPath (area);

        g.setColour (colour);
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }
};
