/*
 * Connects parameter changes to the processor's own state. Changes to harmonic and shaper-step
 * parameters are decoded from their ID prefix and index, then stored atomically into the harmonic
 * tables or the shaper steps. LFO wave choices are queued, and the wave points are rebuilt later
 * in handleAsyncUpdate on the message thread. Every parameter change also marks the preset dirty.
 * The listeners ignore changes while loadingState is set, which pushCurveArraysToParameters relies
 * on when it copies the arrays back into the parameters. fillMissingParamValues completes saved
 * PARAM entries that have no value.
 */
#include "TessorixProcessor.h"

#include "ParameterLayout.h"

#include <cmath>
#include <utility>

namespace
{
using Ref = std::atomic<float>*;

/** The integer value of the text after `offset` characters: leading digits only, 0 when there
    are none, negative for a leading '-'. Never allocates (runs on the audio thread). */
int parseIndexAfter (const juce::String& text, int offset) noexcept
{
    // For example, with offset 6, "MOD1_H05" yields 5. An offset past the end leaves the pointer
    // at the terminator and returns 0.
    auto p = text.getCharPointer();

    for (int i = 0; i < offset && ! p.isEmpty(); ++i)
        ++p;

    const auto negative = *p == '-';

    if (negative)
        ++p;

    int value = 0;

    // At most six digits are read, which keeps the value well inside int range.
    for (int digits = 0; digits < 6 && p.isDigit(); ++digits, ++p)
        value = value * 10 + (int) (*p - '0');

    return negative ? -value : value;
}

// Each length must equal the length of the text, because applyCurveParameter parses the index from
// that offset.
struct ArrayPrefix
{
    const char* text;
    int length;
    int table;   // harmonic table index, or -1 for the shaper steps
};

constexpr ArrayPrefix arrayPrefixes[] = {
    { "MOD1_H", 6, 0 },
    { "MOD2_H", 6, 1 },
    { "CAR_H", 5, 2 },
    { "SHAPER_S", 8, -1 },
};
} // namespace

//==============================================================================
void TessorixProcessor::CurveListener::parameterChanged (const juce::String& parameterID, float newValue)
{
    // While state is loading, the arrays are the source of the values, so nothing is written back
    // into them.
    if (processor.loadingState.load (std::memory_order_relaxed) != 0)
        return;

    processor.applyCurveParameter (parameterID, newValue);
}

void TessorixProcessor::LfoWaveListener::parameterChanged (const juce::String&, float newValue)
{
    if (processor.loadingState.load (std::memory_order_relaxed) != 0 || ! std::isfinite (newValue))
        return;

    // Only the choice index is recorded here; building the points is left to handleAsyncUpdate.
    processor.lfoCurves[lfoIndex].pendingWave.store ((int) newValue);
    processor.triggerAsyncUpdate();
}

void TessorixProcessor::DirtyListener::parameterChanged (const juce::String&, float)
{
    if (processor.loadingState.load (std::memory_order_relaxed) != 0
        || processor.dirtySuppressed.load (std::memory_order_relaxed) != 0)
        return;

    processor.presetDirty.store (1, std::memory_order_relaxed);
}

//==============================================================================
void TessorixProcessor::cacheParameterPointers()
{
    bindVoiceParameterBlock (voiceParameters, parameters);

    // The LFO, effect and shaper references the block reads itself.
    engineParameters.resolve (parameters);
}

//==============================================================================
void TessorixProcessor::registerParameterListeners()
{
    curveListener = std::make_unique<CurveListener> (*this);

    for (int table = 0; table < ParameterIds::numHarmonicOperators; ++table)
        for (int i = 0; i < ParameterIds::numHarmonics; ++i)
            parameters.addParameterListener (ParameterIds::harmonicId (table, i), curveListener.get());

    for (int i = 0; i < ParameterIds::numShaperSteps; ++i)
        parameters.addParameterListener (ParameterIds::shaperStepId (i), curveListener.get());

    dirtyListener = std::make_unique<DirtyListener> (*this);

    // Every parameter with an ID gets the dirty listener, so the curve and wave parameters have
    // two listeners each.
    for (auto* parameter : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            parameters.addParameterListener (withId->paramID, dirtyListener.get());

    for (int i = 0; i < ParameterIds::numLfos; ++i)
    {
        waveListeners[(size_t) i] = std::make_unique<LfoWaveListener> (*this, i);
        parameters.addParameterListener (ParameterIds::lfoId (i + 1, "WAVE"), waveListeners[(size_t) i].get());
    }
}

void TessorixProcessor::removeParameterListeners()
{
    for (int i = 0; i < ParameterIds::numLfos; ++i)
        if (waveListeners[(size_t) i] != nullptr)
            parameters.removeParameterListener (ParameterIds::lfoId (i + 1, "WAVE"), waveListeners[(size_t) i].get());

    // The null checks let this run safely even when registerParameterListeners never ran, or ran
    // only partly.
    if (curveListener != nullptr)
    {
        for (int table = 0; table < ParameterIds::numHarmonicOperators; ++table)
            for (int i = 0; i < ParameterIds::numHarmonics; ++i)
                parameters.removeParameterListener (ParameterIds::harmonicId (table, i), curveListener.get());

        for (int i = 0; i < ParameterIds::numShaperSteps; ++i)
            parameters.removeParameterListener (ParameterIds::shaperStepId (i), curveListener.get());
    }

    if (dirtyListener != nullptr)
        for (auto* parameter : getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                parameters.removeParameterListener (withId->paramID, dirtyListener.get());
}

//==============================================================================
void TessorixProcessor::applyCurveParameter (const juce::String& parameterID, float value) noexcept
{
    // Runs on whichever thread changed the parameter, the audio thread included:
    // no allocation, no lock, only atomic stores.
    if (! std::isfinite (value))
        return;

    // The first prefix that matches decides the target. An index outside 0 ... numPartials - 1 is
    // ignored.
    for (const auto& prefix : arrayPrefixes)
    {
        if (! parameterID.startsWith (prefix.text))
            continue;

        const auto index = parseIndexAfter (parameterID, prefix.length);

        if (index < 0 || index >= HarmonicTable::numPartials)
            return;

        if (prefix.table >= 0)
        {
            auto& table = harmonicTables[(size_t) prefix.table];
            table.partials[index].store (value, std::memory_order_relaxed);
            // Release ordering makes the partial store above visible to any thread that loads
            // dirty with acquire ordering.
            table.dirty.store (true, std::memory_order_release);
        }
        else
        {
            volumeShaper.steps[index].store (value, std::memory_order_relaxed);
        }

        return;
    }
}

void TessorixProcessor::handleAsyncUpdate()
{
    for (auto& curve : lfoCurves)
    {
        auto wave = curve.pendingWave.load();

        if (wave < 0)
            continue;

        // Runs on the message thread, where building the points is allowed to allocate.
        curve.setPoints (makeWavePoints (wave));

        // A choice stored meanwhile stays pending; its listener has triggered another update.
        curve.pendingWave.compare_exchange_strong (wave, -1);
    }
}

void TessorixProcessor::rebuildLfoCurvesFromWaveParameters()
{
    for (size_t i = 0; i < lfoCurves.size(); ++i)
    {
        if (auto* wave = engineParameters.lfo[i].wave)
        {
            // The rebuild happens at once from the stored choice, and the pending request is
            // cleared so that a queued async update skips this curve.
            lfoCurves[i].pendingWave.store (-1);
            lfoCurves[i].setPoints (makeWavePoints ((int) wave->load()));
        }
    }
}

void TessorixProcessor::pushCurveArraysToParameters()
{
    const auto push = [this] (const juce::String& id, float value)
    {
        if (auto* parameter = parameters.getParameter (id))
        {
            // The value is held within 0 ... 1 in plain units, and a non-finite value becomes 0,
            // before it is normalised for the host call.
            const auto clamped = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (clamped));
        }
    };

    // While the flag is set, the curve and dirty listeners return early, so pushing the values
    // neither rewrites the arrays nor marks the preset dirty.
    loadingState.store (1);

    for (int table = 0; table < ParameterIds::numHarmonicOperators; ++table)
        for (int i = 0; i < ParameterIds::numHarmonics; ++i)
            push (ParameterIds::harmonicId (table, i), harmonicTables[(size_t) table].partials[i].load());

    for (int i = 0; i < ParameterIds::numShaperSteps; ++i)
        push (ParameterIds::shaperStepId (i), volumeShaper.steps[i].load());

    loadingState.store (0);
}

void TessorixProcessor::fillMissingParamValues()
{
    static const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

    for (auto child : parameters.state)
    {
        // Only PARAM children that lack a value property are touched; each one receives the
        // parameter's current raw value.
        if (! child.hasType (paramType) || child.hasProperty (valueProperty))
            continue;

        if (auto* raw = parameters.getRawParameterValue (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, (double) raw->load(), nullptr);
    }
}
