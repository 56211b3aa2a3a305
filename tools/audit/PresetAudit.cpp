/*
 * Renders each audit note of the preset currently loaded in the processor and measures its
 * loudness, end-of-hold level, peak and spectral centroid. It then checks these against criteria
 * for the preset's category. measureCurrentSound prepares the processor once and calls renderNote
 * for each audit note. Each render first resets the processor and lets the fades finish, so one
 * note's tail does not reach the next. findProblems compares the measurements with the category's
 * row of the table, or with a lenient default, and describe formats them as one report line.
 */
#include "PresetAudit.h"

#include "core/TessorixProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace bb::audit
{
namespace
{
    // Levels of the factory set at note 60, loudest 300 ms. Short sounds (drums, plucks) measure
    // lower than held ones at the same perceived loudness, so their targets sit a little lower.
    const CategoryCriteria categoryTable[] = {
        // category   target  tolerance  decays sustains centresLow
        { "Init",     -16.0f, 8.0f,      false,  false,   false },
        { "Bass",     -15.0f, 3.5f,      false,  false,   true },
        { "Lead",     -15.0f, 3.5f,      false,  true,    false },
        { "Pluck",    -17.0f, 3.5f,      true,   false,   false },
        { "Keys",     -16.0f, 3.5f,      false,  false,   false },
        { "Pad",      -17.0f, 3.5f,      false,  true,    false },
        { "Texture",  -17.0f, 3.5f,      false,  false,   false },
        { "Drums",    -16.0f, 3.5f,      true,   false,   false },
        { "FX",       -17.0f, 3.5f,      false,  false,   false },
    };

    // A category not in the table gets the same window as Init, -16 dB ± 8 dB, and no checks on
    // decay, sustain or centroid.
    const CategoryCriteria unknownCategory { "", -16.0f, 8.0f, false, false, false };

    // Trait limits.
    constexpr float decayDropDb = 12.0f;       // a decaying sound ends its hold this far down
    constexpr float sustainDropDb = 6.0f;      // a sustaining sound stays within this
    constexpr float lowCentroidHz = 700.0f;    // basses centre below this at notes 36 and 60
    constexpr float silenceDb = -60.0f;        // quieter than this counts as silent
    constexpr float noteSpreadDb = 10.0f;      // notes 36 and 84 stay this close to note 60
    // A peak of exactly 1.0 already counts as reaching full scale.
    constexpr float fullScale = 1.0f;

    float toDb (double meanSquare)
    {
        // 10 · log10 of the mean square, so 0.01 gives -20 dB; zero, or anything at or below
        // 1e-20, gives -200 instead of minus infinity.
        return meanSquare > 1.0e-20 ? (float) (10.0 * std::log10 (meanSquare)) : -200.0f;
    }

    /** Mean square of both channels over [start, start + length). */
    double meanSquare (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        // Clamps the range into the buffer: start 100 with length 50 in a 120-sample buffer keeps
        // 20 samples. A range outside the buffer is empty and returns 0.
        start = juce::jlimit (0, audio.getNumSamples(), start);
        length = juce::jlimit (0, audio.getNumSamples() - start, length);

        if (length == 0)
            return 0.0;

        double sum = 0.0;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const auto* data = audio.getReadPointer (ch, start);

            for (int i = 0; i < length; ++i)
                sum += (double) data[i] * (double) data[i];
        }

        // Divides by samples times channels, so the result is the average power over both
        // channels.
        return sum / ((double) length * (double) audio.getNumChannels());
    }

    /** Spectral centroid of the mono mix over [start, end), averaged over Hann-windowed frames. */
    float spectralCentroid (const juce::AudioBuffer<float>& audio, int start, int end, double sampleRate)
    {
        // 4096-sample frames with a hop of half a frame. A range shorter than one frame gives no
        // frames and a centroid of 0.
        constexpr int order = 12, size = 1 << order;
        juce::dsp::FFT fft (order);
        juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
        // Twice the frame size, because the frequency-only transform works in place and needs 2 ×
        // size floats.
        std::vector<float> frame ((size_t) size * 2);
        double weighted = 0.0, total = 0.0;

        for (int pos = start; pos + size <= end; pos += size / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);

            for (int i = 0; i < size; ++i)
            {
                float sum = 0.0f;
                for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                    sum += audio.getSample (ch, pos + i);
                frame[(size_t) i] = sum / (float) audio.getNumChannels();
            }

            window.multiplyWithWindowingTable (frame.data(), (size_t) size);
            fft.performFrequencyOnlyForwardTransform (frame.data());

            // Skips bin 0 (DC) and the bins from Nyquist upward. Bin b lies at b × rate / 4096 Hz,
            // so bin 100 at 48 kHz is about 1172 Hz. Weights are magnitudes, not power.
            for (int bin = 1; bin < size / 2; ++bin)
            {
                const auto magnitude = (double) frame[(size_t) bin];
                weighted += magnitude * bin * sampleRate / size;
                total += magnitude;
            }
        }

        // Magnitudes from all frames are pooled before dividing, so louder frames weigh more; a
        // silent range returns 0.
        return total > 1.0e-12 ? (float) (weighted / total) : 0.0f;
    }
} // namespace

// An exact, case-sensitive match on the category name.
const CategoryCriteria& criteriaFor (const juce::String& category)
{
    for (const auto& entry : categoryTable)
        if (category == entry.category)
            return entry;

    return unknownCategory;
}

NoteMetrics renderNote (TessorixProcessor& processor, int note, const RenderSettings& settings,
                        juce::AudioBuffer<float>* audio)
{
    const auto rate = settings.sampleRate;
    const auto blockSize = settings.blockSize;
    // With the help's settings (48 kHz, 1.5 s hold, 0.8 s release) this gives 72000 + 38400 =
    // 110400 samples.
    const auto holdSamples = (int) std::lround (settings.holdSeconds * rate);
    const auto totalSamples = holdSamples + (int) std::lround (settings.releaseSeconds * rate);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    // Silence everything that is still sounding: the reset stops the voices (5 ms fade) and
    // clears the effect tails; the blocks after it let the fades finish.
    processor.resetRequested.store (1);
    // Renders at least 20 ms (960 samples at 48 kHz) in whole blocks with no MIDI, and the output
    // is discarded.
    for (int done = 0; done < (int) (0.02 * rate); done += blockSize)
    {
        midi.clear();
        processor.processBlock (block, midi);
    }

    juce::AudioBuffer<float> out (2, totalSamples);
    out.clear();

    for (int pos = 0; pos < totalSamples; pos += blockSize)
    {
        const auto n = juce::jmin (blockSize, totalSamples - pos);
        // The last block may be shorter than blockSize; avoidReallocating keeps the block's
        // allocation.
        block.setSize (2, n, false, false, true);
        midi.clear();

        if (pos == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, settings.velocity), 0);
        // The note-off goes into the block that contains holdSamples, at its offset there. With
        // 512-sample blocks and holdSamples 72000, that is the block at 71680, at offset 320.
        if (holdSamples >= pos && holdSamples < pos + n)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), holdSamples - pos);

        processor.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, pos, block, juce::jmin (ch, block.getNumChannels() - 1), 0, n);
    }

    NoteMetrics m;
    m.note = note;

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        const auto* data = out.getReadPointer (ch);

        for (int i = 0; i < totalSamples; ++i)
        {
            // A NaN or infinity clears finite and is left out of the peak.
            if (! std::isfinite (data[i]))
                m.finite = false;
            else
                m.peak = juce::jmax (m.peak, std::abs (data[i]));
        }
    }

    // Loudness: the loudest 100 ms, short enough that a drum hit counts at its full weight.
    const auto window = (int) (0.1 * rate), hop = (int) (0.01 * rate);
    double loudest = 0.0;

    for (int start = 0; start + window <= totalSamples; start += hop)
        loudest = juce::jmax (loudest, meanSquare (out, start, window));

    m.loudnessDb = toDb (loudest);

    const auto endWindow = (int) (0.3 * rate);
    // The 300 ms that end at the note-off; findProblems compares this with loudnessDb to get the
    // drop.
    m.endOfHoldDb = toDb (meanSquare (out, holdSamples - endWindow, endWindow));
    // The centroid runs from 50 ms after the note-on to the note-off, leaving out the first 50 ms.
    m.centroidHz = spectralCentroid (out, (int) (0.05 * rate), holdSamples, rate);

    if (audio != nullptr)
    {
        const auto offset = audio->getNumSamples();
        // Grows the buffer while keeping the earlier notes and clearing the new space, which the
        // copy then fills.
        audio->setSize (2, offset + totalSamples, true, true, false);

        for (int ch = 0; ch < 2; ++ch)
            audio->copyFrom (ch, offset, out, ch, 0, totalSamples);
    }

    return m;
}

PresetMetrics measureCurrentSound (TessorixProcessor& processor, const juce::String& name,
                                   const juce::String& category, const RenderSettings& settings,
                                   juce::AudioBuffer<float>* audio)
{
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);

    PresetMetrics metrics;
    metrics.name = name;
    metrics.category = category;

    // notes has the same indexing as auditNotes; the low-centroid check reads its first two
    // entries.
    for (size_t i = 0; i < auditNotes.size(); ++i)
        metrics.notes[i] = renderNote (processor, auditNotes[i], settings, audio);

    return metrics;
}

juce::StringArray findProblems (const PresetMetrics& metrics)
{
    juce::StringArray problems;
    const auto& criteria = criteriaFor (metrics.category);

    for (const auto& m : metrics.notes)
    {
        const auto at = " at note " + juce::String (m.note);

        if (! m.finite)
            problems.add ("non-finite samples" + at);
        if (m.peak >= fullScale)
            problems.add ("reaches full scale (peak " + juce::String (m.peak, 3) + ")" + at);
        if (m.loudnessDb < silenceDb)
            problems.add ("silent (" + juce::String (m.loudnessDb, 1) + " dB)" + at);
    }

    const auto& mid = metrics.middle();
    // Only the middle note's loudness is judged against the category window. A target of -15 with
    // a tolerance of 3.5 accepts -18.5 to -11.5 dB.
    if (std::abs (mid.loudnessDb - criteria.targetDb) > criteria.toleranceDb)
        problems.add ("loudness " + juce::String (mid.loudnessDb, 1) + " dB outside "
                      + juce::String (criteria.targetDb, 1) + " +/- " + juce::String (criteria.toleranceDb, 1)
                      + " dB of " + metrics.category);

    // The middle note is compared with itself, with a difference of 0, so only the outer notes can
    // fire this.
    for (const auto& m : metrics.notes)
        if (std::abs (m.loudnessDb - mid.loudnessDb) > noteSpreadDb)
            problems.add ("note " + juce::String (m.note) + " is " + juce::String (m.loudnessDb - mid.loudnessDb, 1)
                          + " dB from note 60");

    for (const auto& m : metrics.notes)
    {
        // drop is positive when the end of the hold is quieter. A loudest value of -12 dB and an
        // end of -30 dB give 18 dB, which passes a decaying category (at least 12) but fails a
        // sustaining one (more than 6).
        const auto drop = m.loudnessDb - m.endOfHoldDb;
        const auto at = " at note " + juce::String (m.note);

        if (criteria.decays && drop < decayDropDb)
            problems.add ("does not decay (" + juce::String (drop, 1) + " dB down at the end of the hold)" + at);
        if (criteria.sustains && drop > sustainDropDb)
            problems.add ("does not sustain (" + juce::String (drop, 1) + " dB down at the end of the hold)" + at);
    }

    // Only the first two entries of notes are checked.
    if (criteria.centresLow)
        for (size_t i = 0; i < 2; ++i)
            if (metrics.notes[i].centroidHz > lowCentroidHz)
                problems.add ("centres high (" + juce::String (metrics.notes[i].centroidHz, 0) + " Hz) at note "
                              + juce::String (metrics.notes[i].note));

    return problems;
}

juce::String describe (const PresetMetrics& metrics)
{
    // Pads the category to 8 characters and the name to 18 so that the columns line up; longer
    // values are not cut.
    juce::String line = metrics.category.paddedRight (' ', 8) + metrics.name.paddedRight (' ', 18);

    for (const auto& m : metrics.notes)
        line << " | " << m.note << ": L " << juce::String (m.loudnessDb, 1) << " end "
             << juce::String (m.endOfHoldDb, 1) << " pk " << juce::String (m.peak, 2) << " c "
             << juce::String ((int) m.centroidHz);

    return line;
}
} // namespace bb::audit
