#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace bb
{
class FMVoice;
class FmOscillator;

/**
    Renders sounding FM voices side by side, one voice in each vector lane: 1 or 4 lanes, as
    many as the sounding voices need. Stage by stage, each runs through a chunk of samples for
    all lanes at once: envelopes and smoothers, pitch, modulator 1, modulator 2 with the routing,
    the carriers, then noise, gain, XOR, filter, DC blocker, fold, drive, volume and the fades.

    Every lane computes exactly what its voice computes alone, with the same operations in the
    same order, and the voices' outputs are added sample by sample in the order given. The result
    is therefore the same whether a voice renders alone (FMVoice::renderNextBlock) or beside
    others, and whatever the lane width or the processor's instruction set.

    Voices whose carrier envelope is idle are freed and cost nothing; a voice whose hard-stop fade
    ends leaves the lanes at that sample, and the others go on in a narrower set of lanes.
    Audio thread only; nothing here allocates, locks or waits.
*/
class VoiceLanes
{
public:
    /** Adds the output of voices[0 ... numVoices - 1] to the buffer from startSample on, in that
        order, for numSamples samples: channel 0 the left, channel 1 (if there is one) the right. */
    static void render (FMVoice* const* voices, int numVoices, juce::AudioBuffer<float>& output,
                        int startSample, int numSamples) noexcept;

    /** Renders numSamples samples of any number of oscillators side by side, as the voices run
        them: oscillator k's sample i is what setFrequency (hz[k][i]) followed by
        next (phaseModulation[k][i]) gives it, or nextUnmodulated() when phaseModulation is
        nullptr. The oscillators share their wave, table and drift amount. This is how the tests
        hold the lanes to FmOscillator's definition. */
    static void renderOscillators (FmOscillator* const* oscillators, int numOscillators,
                                   const double* const* hz, const double* const* phaseModulation,
                                   float* const* out, int numSamples) noexcept;

    /** The most voices that render side by side; more render in further sets of lanes. Four
        lanes of doubles fill one AVX2 register: wider sets would leave the compiler to split
        their comparisons into single values. */
    static constexpr int maxLanes = 4;

    template <int numLanes> struct OscillatorLanes;

private:
    template <int numLanes> struct Group;

    /** Renders up to numSamples samples of the given voices side by side, in 1 or 4 lanes as
        their number needs. Returns how many samples were rendered: fewer when a voice's hard-stop
        fade ended, in which case that voice is finished and taken off the list (numVoices shrinks). */
    static int renderSideBySide (FMVoice** voices, int& numVoices, float* left, float* right, int numSamples) noexcept;
};

} // namespace bb
