#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "LFOCurveBatchEdit.h"
#include "PatchRecipe.h"
#include "RandomShapes.h"

#include <array>
#include <map>
#include <optional>

class TessorixProcessor;

/** Replaces the current sound by a random one (Randomize) or moves it part of the way toward
    one (Mutate), each as one undo step, while leaving locked sections alone.

    The lock mask has one bit per section: 0 MOD1, 1 MOD2, 2 carrier with XOR and SYNC,
    3 macros, 4 LFOs with TREMOR, VEIN and FLUX, 5 filter, 6 pitch envelope, 7 effects,
    8 volume shaper, 9 everything else. FM_ALGO counts as locked while any of bits 0 to 2
    is set.

    A new patch is first collected in a batch of pending edits and then committed at once.
    Message thread only.
*/
class PatchRandomizer
{
public:
    static constexpr int numLockGroups = 10;
    static constexpr juce::uint32 allLocked = (1u << numLockGroups) - 1u;

    enum LockGroup
    {
        mod1Group = 0,
        mod2Group = 1,
        carrierGroup = 2,
        macroGroup = 3,
        lfoGroup = 4,
        filterGroup = 5,
        pitchEnvGroup = 6,
        effectsGroup = 7,
        shaperGroup = 8,
        globalGroup = 9
    };

    /** A randomizer whose random source is seeded from the system. */
    explicit PatchRandomizer (TessorixProcessor& processorToEdit);

    /** A randomizer with a fixed seed, so its results can be reproduced. */
    PatchRandomizer (TessorixProcessor& processorToEdit, juce::int64 seed);

    //==============================================================================
    /** Replaces every unlocked section by a random patch as the undo step "Randomize". */
    void randomize (juce::uint32 lockMask);

    /** Moves the sound toward a fresh random patch by amount (0 ... 1) as the undo step
        "Mutate". An amount of 0 or less, or one that is not a number, does nothing. */
    void mutate (float amount, juce::uint32 lockMask);

    //==============================================================================
    /** Lock group of a parameter ID (0 ... 9). */
    static int parameterGroupOf (const juce::String& id);

    /** Whether the lock mask allows changing the parameter. */
    static bool isParameterUnlocked (const juce::String& id, juce::uint32 lockMask);

    static bool isGroupLocked (int group, juce::uint32 lockMask) noexcept
    {
        return (lockMask & (1u << (juce::uint32) group)) != 0;
    }

    //==============================================================================
    // The batch of pending edits.

    void beginBatch();
    void setParameter (const juce::String& id, float normalisedValue);
    void setParameterPlain (const juce::String& id, float plainValue);
    void applyParameterNow (const juce::String& id, float normalisedValue);
    float getParameterPlain (const juce::String& id) const;
    void setHarmonics (int op, const std::array<float, 32>& amplitudes);
    void setShaperSteps (const std::array<float, 32>& steps);
    void commitBatch();

    /** Whether some LFO slot already modulates the cutoff by at least 0.05. */
    bool hasCutoffModulation() const;

    /** Writes one whole random patch into the batch; called only while batching. */
    void generateRandomPatch (juce::uint32 lockMask);

    //==============================================================================
    bool isBatching() const noexcept                                 { return batching; }
    juce::Random& getRandom() noexcept                               { return random; }

    /** Harmonic amplitudes or shaper steps waiting for the commit, as a recipe holds them. */
    using PendingSteps = PatchRecipe::Steps;

    const std::map<juce::String, float>& getPendingValues() const noexcept                      { return pendingValues; }
    const std::array<PendingSteps, 3>& getPendingPartials() const noexcept                     { return pendingPartials; }
    const std::array<std::optional<RandomShapes::CurvePoints>, 3>& getPendingCurves() const noexcept { return pendingCurves; }
    const PendingSteps& getPendingShaper() const noexcept                                      { return pendingShaper; }

    /** The recipe chosen by the last generated patch (PatchRecipe::none when there was none). */
    int getLastRecipe() const noexcept                               { return lastRecipe; }

    /** The envelope character (0 ... 4) of the last generated patch. */
    int getLastCharacter() const noexcept                            { return lastCharacter; }

private:
    juce::RangedAudioParameter* findParameter (const juce::String& id) const;
    void applyHarmonicsNow (int op, const std::array<float, 32>& amplitudes);
    void applyShaperStepsNow (const std::array<float, 32>& steps);
    void flushParameterState();
    bb::LFOCurveBatchEdit::PointLists copyCurves (std::array<bool, 3> which) const;
    void performCurveEdit (int kind, bb::LFOCurveBatchEdit::PointLists lists);

    // generation helpers (RandomPatch.cpp)
    void writePlain (const juce::String& id, float plainValue, juce::uint32 lockMask);
    void writeSwitch (const juce::String& id, bool on, juce::uint32 lockMask);
    void setPendingWave (int lfo, int wave, juce::uint32 lockMask);
    void applyRecipe (const PatchRecipe& recipe, juce::uint32 lockMask);
    void generateOperators (juce::uint32 lockMask);
    int generateEnvelopeCharacter();
    void generateCarrier (int character, juce::uint32 lockMask);
    bool generateFilter (juce::uint32 lockMask);
    void generateEffects (int character, juce::uint32 lockMask);
    void generateLfos (int character, bool lowCut, juce::uint32 lockMask);
    void generateRecipes (int character, juce::uint32 lockMask);
    void generateVolume (int character, juce::uint32 lockMask);

    TessorixProcessor& processor;
    juce::Random random;
    bool batching = false;
    std::map<juce::String, float> pendingValues;
    std::array<PendingSteps, 3> pendingPartials;
    std::array<std::optional<RandomShapes::CurvePoints>, 3> pendingCurves;
    PendingSteps pendingShaper;

    // Operators whose generated spectrum was dropped by their lock; Mutate treats them as if
    // the target had a spectrum, so a lock never changes how many numbers are drawn.
    std::array<bool, 3> partialsHeldByLock {};

    int lastRecipe = PatchRecipe::none;
    int lastCharacter = 0;

    JUCE_DECLARE_NON_COPYABLE (PatchRandomizer)
};
