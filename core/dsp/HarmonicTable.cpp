/*
 * Builds the harmonic wavetable: amplitudes are set directly, from a wave choice or from text, and
 * each path ends in render(), which sums sines into the buffer the hand-over leaves free and
 * publishes it. The constructor renders a pure sine, so a table exists before the audio thread
 * takes one.
 */
#include "HarmonicTable.h"

#include "TextNumbers.h"

#include <cmath>
#include <vector>

HarmonicTable::HarmonicTable()
{
    setPureSine();
    render();
}

void HarmonicTable::setPureSine() noexcept
{
    for (int i = 0; i < numPartials; ++i)
        partials[i].store (i == 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
}

void HarmonicTable::render()
{
    // Cleared before the amplitudes are read, so a change stored during rendering leaves dirty set
    // again instead of being lost.
    dirty.store (false);

    auto* target = buffers[handOver.writeIndex()];

    // Sum and normalise in double: only then does the cycle peak at exactly +-1.
    std::vector<double> sum ((size_t) tableSize, 0.0);

    for (int n = 1; n <= numPartials; ++n)
    {
        const auto amplitude = partials[n - 1].load (std::memory_order_relaxed);

        // The negated test also drops NaN; isfinite drops infinity.
        if (! (amplitude > 0.0001f) || ! std::isfinite (amplitude))
            continue;

        for (int i = 0; i < tableSize; ++i)
        {
            // Reducing n i modulo the table size keeps the sine's argument within one cycle,
            // exactly: n = 3, i = 2000 gives 1904 / 4096.
            const auto cyclePosition = (double) ((n * i) % tableSize) / (double) tableSize;
            sum[(size_t) i] += (double) amplitude * std::sin (juce::MathConstants<double>::twoPi * cyclePosition);
        }
    }

    auto peak = 0.0;

    for (auto value : sum)
        peak = std::max (peak, std::abs (value));

    // Near-silent amplitudes leave the sum as it is instead of dividing by a tiny peak.
    const auto normalise = peak > 0.0001;

    for (int i = 0; i < tableSize; ++i)
        target[i] = (float) (normalise ? sum[(size_t) i] / peak : sum[(size_t) i]);

    // Guard sample, so interpolation at index tableSize - 1 can read j + 1.
    target[tableSize] = target[0];
    handOver.publish();
}

void HarmonicTable::loadWaveShape (int waveChoice)
{
    for (int i = 0; i < numPartials; ++i)
    {
        const auto n = (double) (i + 1);
        // i is even exactly for odd harmonic numbers n = i + 1.
        const auto odd = (i % 2) == 0;
        auto amplitude = 0.0;

        switch (waveChoice)
        {
            case 1: amplitude = 1.0 / n; break;                                                   // Saw
            case 2: amplitude = odd ? 1.0 / n : 0.0; break;                                       // Square
            case 3: amplitude = odd ? 1.0 / (n * n) : 0.0; break;                                 // Tri (magnitudes)
            // Quarter-width pulse: n = 1 gives 2 sin (pi / 4) / pi, about 0.45, and every fourth
            // harmonic about 0.
            case 4: amplitude = std::abs (2.0 * std::sin (n * juce::MathConstants<double>::pi / 4.0)
                                          / (n * juce::MathConstants<double>::pi)); break;        // Pulse
            default: amplitude = i == 0 ? 1.0 : 0.0; break;                                       // Sine, Noise, ...
        }

        partials[i].store ((float) amplitude, std::memory_order_relaxed);
    }

    render();
}

void HarmonicTable::setPartialsFromText (const juce::String& text)
{
    const auto values = juce::StringArray::fromTokens (text, ",", "");

    for (int i = 0; i < numPartials; ++i)
    {
        auto amplitude = 0.0f;

        if (i < values.size())
        {
            const auto read = bb::parseFiniteFloat (values[i]).value_or (0.0f);
            // Values past the text's end stay 0.
            amplitude = std::isfinite (read) ? juce::jlimit (0.0f, 16.0f, read) : 0.0f;
        }

        partials[i].store (amplitude, std::memory_order_relaxed);
    }

    render();
}

juce::String HarmonicTable::toText() const
{
    juce::StringArray values;

    for (const auto& partial : partials)
        values.add (juce::String (partial.load (std::memory_order_relaxed), 4));

    return values.joinIntoString (",");
}

void parseHarmonics (const juce::ValueTree& state, const juce::Identifier& property, HarmonicTable& table)
{
    if (! state.hasProperty (property))
    {
        table.setPureSine();
        table.render();
        return;
    }

    table.setPartialsFromText (state.getProperty (property).toString());
}
