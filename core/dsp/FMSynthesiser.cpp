#include "FMSynthesiser.h"

#include "FMVoice.h"

#include <typeinfo>

namespace bb
{
FMSynthesiser::FMSynthesiser()
{
    // JUCE's default handles events up to 32 samples early, from the previous event or the
    // block's start: where a note starts would then depend on how the host splits its blocks.
    setMinimumRenderingSubdivisionSize (1, true);
}

void FMSynthesiser::beginBlock (bool monoOn) noexcept
{
    mono = monoOn;
    position = 0;
    lastReleaseAt = -1;
}

void FMSynthesiser::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    // JUCE calls this for note-ons with a velocity above 0 only (velocity 0 is a note-off).
    if (mono && position != lastReleaseAt)
    {
        allNotesOff (0, true);
        lastReleaseAt = position;
    }

    juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
}

void FMSynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    // The FM voices render side by side in vector lanes, their outputs added in voice order as
    // one voice after another would add them.
    FMVoice* fmVoices[maxVoices];
    int numFmVoices = 0;

    for (auto* voice : voices)
    {
        // A type comparison, not a dynamic_cast: FMVoice is final, and this runs for every voice
        // between any two MIDI events.
        auto* fmVoice = typeid (*voice) == typeid (FMVoice) ? static_cast<FMVoice*> (voice) : nullptr;

        if (fmVoice == nullptr || numFmVoices == maxVoices)
        {
            numFmVoices = -1;
            break;
        }

        fmVoices[numFmVoices++] = fmVoice;
    }

    if (numFmVoices >= 0)
        VoiceLanes::render (fmVoices, numFmVoices, outputAudio, startSample, numSamples);
    else
        juce::Synthesiser::renderVoices (outputAudio, startSample, numSamples);

    // The synthesiser renders up to each event's sample before it handles the event.
    position = startSample + numSamples;
}
} // namespace bb
