#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace bb
{
/**
    The processor's synthesiser: JUCE's voice allocation and MIDI dispatch, with every MIDI event
    handled at its own sample and the mono rule applied there.

    With mono on, the first note-on at a sample releases every sounding voice (with tail-off)
    before its note starts; further note-ons at the same sample start beside it, as a chord. The
    release therefore falls where the note starts, whatever the host's block size.

    The FM voices render side by side in vector lanes (VoiceLanes).

    Audio thread only, apart from construction.
*/
class FMSynthesiser final : public juce::Synthesiser
{
public:
    FMSynthesiser();

    /** Starts a block; `monoOn` holds for the whole block. Call before renderNextBlock. */
    void beginBlock (bool monoOn) noexcept;

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

private:
    /** The most FM voices rendered side by side in one pass (more fall back to one at a time). */
    static constexpr int maxVoices = 64;

    bool mono = false;
    int position = 0;             // the block's sample at which the next event is handled
    int lastReleaseAt = -1;       // the sample of this block's last mono release

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FMSynthesiser)
};
} // namespace bb
