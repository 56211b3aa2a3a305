// Mutate: move the current sound part of the way toward a freshly generated random patch.

#include "PatchRandomizer.h"
#include "../core/TessorixProcessor.h"

#include <cmath>

namespace
{
    constexpr int customWave = 5;

    // True only when the prefix is followed by a digit. For example, "MOD1_H05" gives true, while
    // "MOD1_HARM" and the bare "MOD1_H" give false.
    bool hasDigitAfter (const juce::String& id, const char* prefix)
    {
        const auto length = (int) std::strlen (prefix);
        return id.startsWith (prefix) && id.length() > length && juce::CharacterFunctions::isDigit (id[length]);
    }

    // Waves move as whole shapes in their own steps, and the hidden array parameters follow
    // their tables; none of them is blended one parameter at a time.
    bool isBlendedOneByOne (const juce::String& id)
    {
        if (id == "MOD1_WAVE" || id == "MOD2_WAVE" || id == "CAR_WAVE")
            return false;

        if (id.startsWith ("LFO") && id.endsWith ("_WAVE"))
            return false;

        return ! (hasDigitAfter (id, "MOD1_H") || hasDigitAfter (id, "MOD2_H")
                  || hasDigitAfter (id, "CAR_H") || hasDigitAfter (id, "SHAPER_S"));
    }

    // Choice and bool parameters are never blended. Each one either jumps to its target or stays
    // as it is.
    bool isDiscrete (const juce::RangedAudioParameter* param)
    {
        return dynamic_cast<const juce::AudioParameterChoice*> (param) != nullptr
            || dynamic_cast<const juce::AudioParameterBool*> (param) != nullptr;
    }

    // At full amount the target is returned exactly, not rebuilt through arithmetic. Example:
    // before 0.2, target 0.6, amt 0.25 gives 0.3.
    float blend (float before, float target, float amt) noexcept
    {
        return amt >= 1.0f ? target : before + amt * (target - before);
    }

    // An unchanged value starts no gesture, so it sends no host notification and adds no change to
    // the transaction.
    void setWithGesture (juce::RangedAudioParameter& param, float normalisedValue)
    {
        if (param.getValue() == normalisedValue)
            return;

        param.beginChangeGesture();
        param.setValueNotifyingHost (normalisedValue);
        param.endChangeGesture();
    }
}

void PatchRandomizer::mutate (float amount, juce::uint32 mask)
{
    // A mutation amount that is not a number would blend every parameter into NaN.
    if (std::isnan (amount))
        return;

    const float amt = juce::jlimit (0.0f, 1.0f, amount);

    if (amt <= 0.0f)
        return;

    // This flush records earlier pending edits in the transaction that is still open, before
    // "Mutate" begins, so undoing the mutation does not also undo them.
    flushParameterState();
    processor.undoManager.beginNewTransaction ("Mutate");

    //==============================================================================
    // The sound as it is now
    std::vector<std::pair<juce::RangedAudioParameter*, float>> beforeValues;

    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            beforeValues.emplace_back (ranged, ranged->getValue());

    // Partials, wave choices, curves and shaper steps are all taken before the generator runs. The
    // generator only fills the pending target, but these values are still needed as the blend's
    // starting point.
    std::array<std::array<float, 32>, 3> beforePartials {};

    for (size_t op = 0; op < 3; ++op)
        for (size_t i = 0; i < 32; ++i)
            beforePartials[op][i] = processor.harmonicTables[(size_t) op].partials[i];

    const auto beforeCurves = copyCurves ({ true, true, true });

    static const char* const operatorWaveIds[] = { "MOD1_WAVE", "MOD2_WAVE", "CAR_WAVE" };
    static const char* const lfoWaveIds[] = { "LFO1_WAVE", "LFO2_WAVE", "LFO3_WAVE" };
    std::array<int, 3> beforeOperatorWaves {}, beforeLfoWaves {};

    for (size_t i = 0; i < 3; ++i)
    {
        beforeOperatorWaves[i] = juce::roundToInt (getParameterPlain (operatorWaveIds[i]));
        beforeLfoWaves[i] = juce::roundToInt (getParameterPlain (lfoWaveIds[i]));
    }

    std::array<float, 32> beforeShaper {};

    for (size_t i = 0; i < 32; ++i)
        beforeShaper[i] = processor.volumeShaper.steps[i];

    //==============================================================================
    // The target
    beginBatch();
    // While batching is set, the generator writes into the pending containers, so the running
    // sound stays untouched. Clearing the flag afterwards makes the writes below take effect at
    // once.
    batching = true;
    generateRandomPatch (mask);
    batching = false;

    const bool lfosLocked = isGroupLocked (lfoGroup, mask);

    if (! lfosLocked)
        performCurveEdit (bb::LFOCurveBatchEdit::before, beforeCurves);

    // A parameter the generator did not set is its own target, so blending leaves it where it is.
    auto targetOf = [this] (const juce::String& id, float current)
    {
        auto pending = pendingValues.find (id);
        return pending != pendingValues.end() ? pending->second : current;
    };

    //==============================================================================
    // Parameters
    for (auto& [param, before] : beforeValues)
    {
        const auto& id = param->paramID;

        if (! isBlendedOneByOne (id))
            continue;

        const bool discrete = isDiscrete (param);
        // The draw happens before the lock test. Each discrete parameter therefore uses exactly
        // one number whether it is locked or not, and a lock does not shift the draws of later
        // parameters.
        const bool taken = discrete && amt > random.nextFloat();

        if (! isParameterUnlocked (id, mask))
            continue;

        const float target = targetOf (id, before);
        float value;

        if (discrete)
        {
            value = taken ? target : before;
        }
        else
        {
            value = blend (before, target, amt);

            // Integer parameters are snapped to the nearest whole number by converting to plain
            // and back. A blend halfway between 2 and 3 then becomes one of the two.
            if (dynamic_cast<juce::AudioParameterInt*> (param) != nullptr)
                value = param->convertTo0to1 (param->convertFrom0to1 (value));   // nearest whole number
        }

        setWithGesture (*param, value);
    }

    //==============================================================================
    // Operator waves with their partials
    for (int op = 0; op < 3; ++op)
    {
        // One draw per operator is made before the lock test, for the same reason as above.
        const bool taken = amt > random.nextFloat();
        const auto& target = pendingPartials[(size_t) op];
        const bool varyCustom = ! taken && beforeOperatorWaves[(size_t) op] == customWave;

        std::array<float, 32> varied {};

        if (varyCustom)
        {
            // A spectrum that the generator drew for a locked operator counts here as well: the
            // jitter is drawn exactly when it would be drawn without the lock, so a lock never
            // shifts the numbers that the other operators and the LFOs get.
            const bool targetHasPartials = target.set || partialsHeldByLock[(size_t) op];

            for (size_t i = 0; i < 32; ++i)
            {
                const float before = beforePartials[(size_t) op][i];
                // The jitter is at most ±0.2 × amt. Example: amt 0.5 and a draw of 1.0 add 0.1,
                // and the result is then clamped to 0..1.
                varied[i] = targetHasPartials ? blend (before, target.values[i], amt)
                                              : juce::jlimit (0.0f, 1.0f, before + (2.0f * random.nextFloat() - 1.0f) * amt * 0.2f);
            }
        }

        if (isGroupLocked (op, mask))
            continue;

        if (taken)
        {
            if (auto* param = findParameter (operatorWaveIds[op]))
                setWithGesture (*param, targetOf (operatorWaveIds[op], param->getValue()));

            // The partials are set only when the generator drew a spectrum. Otherwise the wave
            // changes and the current partials stay.
            if (target.set)
                setHarmonics (op, target.values);
        }
        else if (varyCustom)
        {
            setHarmonics (op, varied);
        }
    }

    //==============================================================================
    // LFO waves and curves
    bb::LFOCurveBatchEdit::PointLists afterCurves;

    if (lfosLocked)
    {
        // These are the three "taken" draws that the unlocked branch would make. They keep the
        // shaper and any later draws on the same numbers.
        for (int n = 0; n < 3; ++n)
            random.nextFloat();
    }
    else
    {
        for (size_t n = 0; n < 3; ++n)
        {
            const bool taken = amt > random.nextFloat();

            if (taken)
            {
                if (auto* param = findParameter (lfoWaveIds[n]))
                    setWithGesture (*param, targetOf (lfoWaveIds[n], param->getValue()));

                // The pending curve may be empty when the generator drew none. The batch edit then
                // leaves that curve as it is.
                afterCurves[n] = pendingCurves[n];
            }
            else if (beforeLfoWaves[n] == customWave && beforeCurves[n].has_value())
            {
                auto points = *beforeCurves[n];

                // Lists with fewer than two points are passed on unchanged and use no draws.
                if (points.size() >= 2)
                {
                    for (auto& p : points)
                    {
                        // y moves by up to ±0.25 × amt within 0..1, and the bend moves by up to
                        // ±0.2 × amt, kept within ±0.88.
                        p.y = juce::jlimit (0.0f, 1.0f, p.y + amt * 0.25f * (2.0f * random.nextFloat() - 1.0f));
                        p.curve = juce::jlimit (-0.88f, 0.88f, p.curve + amt * 0.2f * (2.0f * random.nextFloat() - 1.0f));
                    }

                    // The last point is set to the first one's height, so the cycle joins without
                    // a step.
                    points.back().y = points.front().y;
                }

                afterCurves[n] = std::move (points);
            }
        }
    }

    //==============================================================================
    // Shaper steps
    if (! isGroupLocked (shaperGroup, mask) && pendingShaper.set)
    {
        std::array<float, 32> steps {};
        bool changed = false;

        for (size_t i = 0; i < 32; ++i)
        {
            steps[i] = blend (beforeShaper[i], pendingShaper.values[i], amt);
            changed |= steps[i] != beforeShaper[i];
        }

        if (changed)
            setShaperSteps (steps);
    }

    // The flush puts the parameter changes into the transaction ahead of the "after" action, which
    // redo then applies behind them.
    flushParameterState();

    if (! lfosLocked)
        performCurveEdit (bb::LFOCurveBatchEdit::after, std::move (afterCurves));

    // Clearing the target here keeps a later commitBatch from applying the values that were only
    // meant as a blend goal.
    beginBatch();
    processor.markEdited();
}
