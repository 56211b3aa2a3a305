/*
 * Builds random patches for the processor and applies them as one named undo step. beginBatch
 * clears the pending state, and while `batching` is set, setParameter, setHarmonics and
 * setShaperSteps only record values. commitBatch then applies them in a fixed order: a "before"
 * curve action, the parameters, the partial tables, the shaper, a state flush and an "after" curve
 * action. getParameterPlain reads pending values during a batch, so a generator sees its own
 * earlier choices. mutate in PatchMutation.cpp uses the same pending state as a target instead of
 * committing it.
 */
#include "PatchRandomizer.h"
#include "../core/TessorixProcessor.h"

namespace
{
    // Copies any iterable set of points into the point vector that the batch edit stores.
    template <typename Container>
    RandomShapes::CurvePoints toPointVector (const Container& points)
    {
        return RandomShapes::CurvePoints (points.begin(), points.end());
    }

    // Example: 5 becomes "05". This builds ids such as "MOD1_H05" and "SHAPER_S31".
    juce::String twoDigits (int i)
    {
        return juce::String (i).paddedLeft ('0', 2);
    }

    const char* const harmonicPrefixes[] = { "MOD1_H", "MOD2_H", "CAR_H" };
}

//==============================================================================
PatchRandomizer::PatchRandomizer (TessorixProcessor& processorToEdit)
    : processor (processorToEdit)
{
}

// A fixed seed gives the same draw sequence, so a patch can be generated again exactly.
PatchRandomizer::PatchRandomizer (TessorixProcessor& processorToEdit, juce::int64 seed)
    : processor (processorToEdit), random (seed)
{
}

//==============================================================================
int PatchRandomizer::parameterGroupOf (const juce::String& id)
{
    // The first match wins, and ids that match nothing fall through to globalGroup. Example:
    // "ENV3_ATTACK" belongs to carrierGroup, and "LFO2_DEST4" to lfoGroup.
    if (id.startsWith ("MOD1_") || id.startsWith ("ENV1_"))  return mod1Group;
    if (id.startsWith ("MOD2_") || id.startsWith ("ENV2_"))  return mod2Group;
    if (id.startsWith ("CAR_") || id.startsWith ("ENV3_"))   return carrierGroup;
    if (id.startsWith ("LFO1_") || id.startsWith ("LFO2_"))  return lfoGroup;
    if (id.startsWith ("LFO3_") || id == "TREMOR" || id == "VEIN" || id == "FLUX")  return lfoGroup;
    if (id.startsWith ("FILT_"))                             return filterGroup;
    if (id.startsWith ("PENV_"))                             return pitchEnvGroup;

    if (id.startsWith ("DLY_") || id.startsWith ("REV_") || id.startsWith ("LIQ_") || id.startsWith ("RUB_"))
        return effectsGroup;

    if (id.startsWith ("SHAPER_"))                           return shaperGroup;

    if (id == "VORTEX" || id == "PLASMA" || id == "HELIX" || id == "MACRO_TIME")
        return macroGroup;

    if (id == "XOR_ON" || id == "SYNC")                      return carrierGroup;

    return globalGroup;
}

bool PatchRandomizer::isParameterUnlocked (const juce::String& id, juce::uint32 lockMask)
{
    if (lockMask == 0)
        return true;

    // FM_ALGO stays free only while none of the mask's lowest three bits is set. For example, mask
    // 0x4 locks it, while 0x8 leaves it to the group rules.
    if (id == "FM_ALGO")
        return (lockMask & 0x7u) == 0;

    return ! isGroupLocked (parameterGroupOf (id), lockMask);
}

//==============================================================================
juce::RangedAudioParameter* PatchRandomizer::findParameter (const juce::String& id) const
{
    return processor.parameters.getParameter (id);
}

void PatchRandomizer::beginBatch()
{
    // Clearing the flag as well means a batch is never left half open by a previous caller.
    batching = false;
    pendingValues.clear();

    for (auto& p : pendingPartials)
        p = {};

    for (auto& c : pendingCurves)
        c.reset();

    pendingShaper = {};
    partialsHeldByLock = {};
}

void PatchRandomizer::setParameter (const juce::String& id, float normalisedValue)
{
    if (batching)
        pendingValues[id] = normalisedValue;
    else
        applyParameterNow (id, normalisedValue);
}

void PatchRandomizer::setParameterPlain (const juce::String& id, float plainValue)
{
    if (auto* param = findParameter (id))
        setParameter (id, param->convertTo0to1 (plainValue));
}

void PatchRandomizer::applyParameterNow (const juce::String& id, float normalisedValue)
{
    auto* param = findParameter (id);

    // Missing ids, NaN or infinite values and unchanged values are skipped. Each real change gets
    // its own gesture.
    if (param == nullptr || ! std::isfinite (normalisedValue) || param->getValue() == normalisedValue)
        return;

    param->beginChangeGesture();
    param->setValueNotifyingHost (normalisedValue);
    param->endChangeGesture();
}

float PatchRandomizer::getParameterPlain (const juce::String& id) const
{
    auto* param = findParameter (id);

    if (param == nullptr)
        return 0.0f;

    if (batching)
    {
        auto pending = pendingValues.find (id);

        if (pending != pendingValues.end())
            return param->convertFrom0to1 (pending->second);
    }

    // Outside a batch, or for an id with nothing pending, this is the parameter's current plain
    // value. A missing parameter reads as 0.
    if (auto* raw = processor.parameters.getRawParameterValue (id))
        return raw->load();

    return 0.0f;
}

void PatchRandomizer::setHarmonics (int op, const std::array<float, 32>& amplitudes)
{
    // Operator indices outside 0..2 are ignored in both modes.
    if (op < 0 || op > 2)
        return;

    if (batching)
    {
        pendingPartials[(size_t) op].values = amplitudes;
        pendingPartials[(size_t) op].set = true;
    }
    else
    {
        applyHarmonicsNow (op, amplitudes);
    }
}

void PatchRandomizer::setShaperSteps (const std::array<float, 32>& steps)
{
    if (batching)
    {
        pendingShaper.values = steps;
        pendingShaper.set = true;
    }
    else
    {
        applyShaperStepsNow (steps);
    }
}

void PatchRandomizer::applyHarmonicsNow (int op, const std::array<float, 32>& amplitudes)
{
    // The partials are written straight into the processor's table. The hidden per-partial
    // parameters are then set to match, so state, undo and the table agree.
    auto& table = processor.harmonicTables[(size_t) op];

    for (int i = 0; i < 32; ++i)
    {
        const auto id = juce::String (harmonicPrefixes[op]) + twoDigits (i);
        const auto amplitude = amplitudes[(size_t) i];

        table.partials[i] = amplitude;
        table.dirty = true;

        if (auto* param = findParameter (id))
            setParameter (id, param->convertTo0to1 (amplitude));
    }

    // The table is rendered here once, after all 32 partials are written, with its dirty flag
    // cleared.
    table.dirty = false;
    table.render();
}

void PatchRandomizer::applyShaperStepsNow (const std::array<float, 32>& steps)
{
    for (int i = 0; i < 32; ++i)
    {
        // Each step is mirrored into its hidden "SHAPER_Sxx" parameter, as with the partials.
        const auto id = "SHAPER_S" + twoDigits (i);
        processor.volumeShaper.steps[i] = steps[(size_t) i];

        if (auto* param = findParameter (id))
            setParameter (id, param->convertTo0to1 (steps[(size_t) i]));
    }
}

bool PatchRandomizer::hasCutoffModulation() const
{
    constexpr int cutoffDestination = 2;

    for (int n = 1; n <= 3; ++n)
    {
        for (int k = 1; k <= 8; ++k)
        {
            const auto slot = "LFO" + juce::String (n);
            // Three LFOs with eight slots each are checked. The plain destination is truncated to
            // an int, and a slot counts from an amount of magnitude 0.05, so -0.1 qualifies but
            // 0.04 does not.
            const auto destination = (int) getParameterPlain (slot + "_DEST" + juce::String (k));
            const auto amount = getParameterPlain (slot + "_AMT" + juce::String (k));

            if (destination == cutoffDestination && std::abs (amount) >= 0.05f)
                return true;
        }
    }

    return false;
}

void PatchRandomizer::flushParameterState()
{
    // Copying the state flushes the parameter values into the state tree, which records the
    // changes in the undo manager's current transaction.
    processor.parameters.copyState();
}

bb::LFOCurveBatchEdit::PointLists PatchRandomizer::copyCurves (std::array<bool, 3> which) const
{
    bb::LFOCurveBatchEdit::PointLists lists;

    for (size_t i = 0; i < 3; ++i)
        if (which[i])
            lists[i] = toPointVector (copyLfoCurvePoints (processor.lfoCurves[(size_t) i]));

    return lists;
}

void PatchRandomizer::performCurveEdit (int kind, bb::LFOCurveBatchEdit::PointLists lists)
{
    // The undo manager takes ownership and performs the action at once. An "after" action applies
    // its lists now, while a "before" action does nothing until it is undone.
    processor.undoManager.perform (new bb::LFOCurveBatchEdit (processor.lfoCurves[0],
                                                              processor.lfoCurves[1],
                                                              processor.lfoCurves[2],
                                                              kind, std::move (lists)));
}

void PatchRandomizer::commitBatch()
{
    // The flag is cleared first, so the setParameter calls inside applyHarmonicsNow and
    // applyShaperStepsNow take effect at once instead of refilling the pending map.
    batching = false;

    std::array<bool, 3> curveChanges {};
    bool anyCurve = false;

    for (size_t i = 0; i < 3; ++i)
        anyCurve |= (curveChanges[i] = pendingCurves[i].has_value());

    // Only the curves that the batch changes are snapshotted for the "before" action.
    if (anyCurve)
        performCurveEdit (bb::LFOCurveBatchEdit::before, copyCurves (curveChanges));

    for (auto& [id, value] : pendingValues)
        applyParameterNow (id, value);

    for (int op = 0; op < 3; ++op)
        if (pendingPartials[(size_t) op].set)
            applyHarmonicsNow (op, pendingPartials[(size_t) op].values);

    if (pendingShaper.set)
        applyShaperStepsNow (pendingShaper.values);

    // The flush records every parameter change before the "after" curve action is added, which
    // keeps the order that undo and redo rely on.
    flushParameterState();

    if (anyCurve)
    {
        bb::LFOCurveBatchEdit::PointLists lists;

        for (size_t i = 0; i < 3; ++i)
            lists[i] = pendingCurves[i];

        performCurveEdit (bb::LFOCurveBatchEdit::after, std::move (lists));
    }

    beginBatch();
}

//==============================================================================
void PatchRandomizer::randomize (juce::uint32 lockMask)
{
    // Earlier edits are flushed into their own transaction before "Randomize" opens, so the patch
    // forms a single undo step.
    flushParameterState();
    processor.undoManager.beginNewTransaction ("Randomize");
    processor.resetRequested.store (1);

    beginBatch();
    batching = true;
    generateRandomPatch (lockMask);
    commitBatch();

    processor.markEdited();
    processor.setDisplayName ("Random");
}
