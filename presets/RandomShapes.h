#pragma once

#include <juce_core/juce_core.h>
#include "../core/dsp/LfoCurve.h"

#include <array>
#include <vector>

/** Random LFO curves, operator spectra and volume-shaper rhythms for the patch randomizer.

    Every function here is a pure function of the random source it is given: it reads and
    changes nothing else, and the order of its draws is fixed, so a seeded source always
    gives the same shapes.
*/
namespace RandomShapes
{
    using CurvePoints = std::vector<bb::CurvePoint>;
    using Spectrum    = std::array<float, 32>;
    using StepValues  = std::array<float, 32>;

    enum class Role { modulator, carrier };

    /** Builds one curve point. */
    bb::CurvePoint makePoint (float x, float y, float curve, int type);

    /** Rounds a position to the 0.001 grid that generated curves keep. */
    float grid (float x) noexcept;

    /** Tidies a generated point list: at least two points, sorted, first x 0, last x 1,
        every x on the grid and at least 0.001 apart, y within 0 ... 1, curve within
        -0.88 ... 0.88, and a last point that closes the cycle (first y, curve 0). */
    void finishRandomCurve (CurvePoints& points);

    /** One random LFO curve from one of eight shape families. */
    CurvePoints randomLfoCurve (juce::Random& random);

    /** The sine preset with every point's level and tension jittered a little. */
    CurvePoints wobbledSineCurve (juce::Random& random);

    /** k hits spread evenly over n steps (k limited to 0 ... n); each hit falls at the end
        of its interval, so (3, 8) is on at steps 2, 5 and 7. */
    std::vector<bool> euclideanPattern (int k, int n);

    /** A step curve that pulses for w of a step (w limited to 0.1 ... 0.9) on every step
        that is on. */
    CurvePoints curveFromPattern (const std::vector<bool>& pattern, float w);

    /** A random spectrum for the Custom wave of an operator. */
    Spectrum randomHarmonics (juce::Random& random, Role role);

    /** Like randomHarmonics, and also reports the spectrum type that was chosen (0 ... 6). */
    Spectrum randomHarmonics (juce::Random& random, Role role, int& typeChosen);

    /** A fundamental with 1 to 3 Gaussian peaks in equal bands above it; peaks < 1 draws
        the count. */
    Spectrum formantSpectrum (juce::Random& random, Role role, int peaks);

    /** Makes a spectrum usable: finite, within 0 ... 1, fundamental at least 0.1; for a
        modulator also at most 8 partials above the fundamental and the top 16 tapered. */
    void finishSpectrum (Spectrum& spectrum, Role role);

    /** 32 volume-shaper steps with a Euclidean rhythm of 8 or 16 steps. */
    StepValues randomShaperRhythm (juce::Random& random);

    //==============================================================================
    // Random numbers with the distributions the patch generator uses.

    /** a + u (b - a) when a < b; otherwise a, without a draw. */
    float randomUniform (juce::Random& random, float a, float b);

    /** Log-uniform between a (at least 1e-6) and b (at least a). */
    float randomLogUniform (juce::Random& random, float a, float b);

    /** Kumaraswamy-distributed value in 0 ... 1 with shapes a and b (each at least 0.001). */
    float randomKumaraswamy (juce::Random& random, float a, float b);

    /** An index drawn in proportion to the finite, positive weights; always draws one number,
        and gives 0 when there is nothing to choose from. */
    int randomWeightedIndex (juce::Random& random, const float* weights, int n);

    int randomWeightedIndex (juce::Random& random, std::initializer_list<float> weights);

    /** A detune in cents: mostly 0, sometimes a few cents or a musical interval, either sign. */
    float randomFineOffset (juce::Random& random);

    /** Mostly the centre 0.5, sometimes up to 0.15 away from it. */
    float randomMacroValue (juce::Random& random);

    struct FilterSetting
    {
        float cutoff = 1000.0f;
        float resonance = 0.0f;
    };

    /** A cutoff and resonance where low cutoffs tend to come with strong resonance. */
    FilterSetting randomFilterSetting (juce::Random& random);
}
