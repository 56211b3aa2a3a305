#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace bb
{

/** Linear attack-decay-sustain-release envelope of a voice.

    It follows juce::ADSR stage for stage (same rates, same note-on and note-off rules:
    an attack starts from the current value, a zero attack starts the decay from 1, a
    zero release ends at once) and mends two of its habits that a playing voice hears:
    changing the settings while the envelope releases keeps the release going from
    where it is (juce::ADSR ends it at once when the sustain is 0), and a new sample
    rate recomputes the rates.
*/
class VoiceEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    VoiceEnvelope() noexcept  { recalculateRates(); }

    void setSampleRate (double newSampleRate) noexcept
    {
        if (newSampleRate > 0.0)
        {
            sampleRate = newSampleRate;
            recalculateRates();
        }
    }

    void setParameters (const Parameters& newParameters) noexcept
    {
        parameters = newParameters;
        recalculateRates();
    }

    const Parameters& getParameters() const noexcept  { return parameters; }

    bool isActive() const noexcept  { return state != State::idle; }
    bool isReleasing() const noexcept  { return state == State::release; }

    /** True in the stages whose value getNextSample() holds (sustain and idle). */
    bool isSteady() const noexcept  { return state == State::sustain || state == State::idle; }
    float getCurrentValue() const noexcept  { return envelopeValue; }

    /** Idle, value 0. */
    void reset() noexcept
    {
        envelopeValue = 0.0f;
        state = State::idle;
    }

    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
        {
            state = State::attack;
        }
        else if (decayRate > 0.0f)
        {
            envelopeValue = 1.0f;
            state = State::decay;
        }
        else
        {
            envelopeValue = parameters.sustain;
            state = State::sustain;
        }
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;

        if (parameters.release > 0.0f)
        {
            releaseStartValue = envelopeValue;
            releaseRate = (float) (releaseStartValue / (parameters.release * sampleRate));
            state = State::release;
        }
        else
        {
            reset();
        }
    }

    float getNextSample() noexcept
    {
        switch (state)
        {
            case State::idle:
                return 0.0f;

            case State::attack:
                envelopeValue += attackRate;

                if (envelopeValue >= 1.0f)
                {
                    envelopeValue = 1.0f;
                    state = decayRate > 0.0f ? State::decay : State::sustain;
                }
                break;

            case State::decay:
                envelopeValue -= decayRate;

                if (envelopeValue <= parameters.sustain)
                {
                    envelopeValue = parameters.sustain;
                    state = State::sustain;
                }
                break;

            case State::sustain:
                envelopeValue = parameters.sustain;
                break;

            case State::release:
                envelopeValue -= releaseRate;

                if (envelopeValue <= 0.0f)
                    reset();
                break;
        }

        return envelopeValue;
    }

    /** The next `num` values, as `num` calls of getNextSample() would give them. */
    void getNextSamples (float* dest, int num) noexcept
    {
        if (state == State::sustain || state == State::idle)
        {
            if (state == State::sustain)
                envelopeValue = parameters.sustain;

            std::fill (dest, dest + num, state == State::sustain ? envelopeValue : 0.0f);
            return;
        }

        for (int i = 0; i < num; ++i)
            dest[i] = getNextSample();
    }

private:
    enum class State { idle, attack, decay, sustain, release };

    void recalculateRates() noexcept
    {
        auto rateFor = [this] (float distance, float seconds)
        {
            return seconds > 0.0f ? (float) (distance / (seconds * sampleRate)) : -1.0f;
        };

        attackRate = rateFor (1.0f, parameters.attack);
        decayRate = rateFor (1.0f - parameters.sustain, parameters.decay);

        if (state == State::attack && attackRate <= 0.0f)
            state = decayRate > 0.0f ? State::decay : State::sustain;

        if (state == State::decay && (decayRate <= 0.0f || envelopeValue <= parameters.sustain))
            state = State::sustain;

        if (state == State::release)
        {
            // The release keeps the slope of its note-off level over the (new) release time.
            if (parameters.release > 0.0f)
                releaseRate = (float) (releaseStartValue / (parameters.release * sampleRate));
            else
                reset();
        }
    }

    State state = State::idle;
    Parameters parameters;
    double sampleRate = 44100.0;
    float envelopeValue = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
    float releaseStartValue = 0.0f;
};

} // namespace bb
