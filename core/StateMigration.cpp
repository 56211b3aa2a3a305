/*
 * Brings a saved state tree from older schema versions up to currentStateSchemaVersion, in place.
 * migrateStateTree reads the stored version (1 when absent), leaves a newer document untouched and
 * returns its version, and otherwise runs every step whose threshold the version is at or below,
 * oldest first, then stamps the current version. The steps read, append, rename or remove PARAM
 * children and set or drop tree properties. migrateState stores the result on the processor.
 */
#include "core/StateMigration.h"

#include "core/LogFile.h"
#include "core/StateDocument.h"
#include "core/TessorixProcessor.h"
#include "core/dsp/LfoCurve.h"

#include <cmath>
#include <limits>
#include <optional>

namespace
{
    const juce::Identifier schemaVersionId ("schemaVersion");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    // The frequency that a pitch ratio of 1 becomes when an operator was not keyboard-tracked.
    constexpr double middleC = 261.6255653;
    constexpr float fixedFrequencyMin = 20.0f;
    constexpr float fixedFrequencyMax = 16000.0f;
    constexpr double carrierFineLimit = 1000.0;

    bool isParamChild (const juce::ValueTree& child)
    {
        return child.hasType (bb::stateParamType);
    }

    // Linear scan over the direct children; non-PARAM children are skipped even if they carry an
    // id.
    bool hasParam (const juce::ValueTree& tree, const juce::String& id)
    {
        for (const auto& child : tree)
            if (isParamChild (child) && child[idProperty].toString() == id)
                return true;

        return false;
    }

    // The finite value of the first (or last) PARAM child with this id.
    std::optional<double> paramValue (const juce::ValueTree& tree, const juce::String& id, bool lastWins = false)
    {
        // Without lastWins the first match ends the loop; with it, every match overwrites the
        // result, so the last duplicate decides.
        std::optional<double> result;

        for (const auto& child : tree)
        {
            if (isParamChild (child) && child[idProperty].toString() == id)
            {
                result = bb::readFiniteNumber (child[valueProperty]);

                if (! lastWins)
                    break;
            }
        }

        return result;
    }

    void appendParam (juce::ValueTree& tree, const juce::String& id, double value)
    {
        juce::ValueTree child (bb::stateParamType);
        child.setProperty (idProperty, id, nullptr);
        child.setProperty (valueProperty, value, nullptr);
        tree.appendChild (child, nullptr);
    }

    // Nearest tenth, halves away from zero.
    double roundToTenth (double value)
    {
        return std::round (value * 10.0) / 10.0;
    }

    // Operator pitch (semitones, octaves) to coarse, fine and fixed frequency.
    void migrateOperatorPitch (juce::ValueTree& tree)
    {
        // A tree that already has MOD1_COARSE was migrated before; returning keeps a second pass
        // from appending duplicate children.
        if (hasParam (tree, "MOD1_COARSE"))
            return;

        for (const juce::String prefix : { "MOD1", "MOD2" })
        {
            const auto semitones = paramValue (tree, prefix + "_PITCH", true).value_or (0.0);
            // A missing _KB counts as keyboard-tracked; any stored value above 0.5 is on.
            const auto keyboard = paramValue (tree, prefix + "_KB", true).value_or (1.0) > 0.5;
            // Example: 7 semitones gives a ratio of about 1.4983, nearest coarse 2 (log2 distance
            // 0.417 against 0.583 for 1), fine -500.0 cents.
            const auto ratio = std::pow (2.0, semitones / 12.0);

            if (keyboard)
            {
                const auto match = nearestRatio (ratio);
                appendParam (tree, prefix + "_COARSE", match.coarse);
                appendParam (tree, prefix + "_FINE", roundToTenth (match.cents));
                appendParam (tree, prefix + "_FIXED_FREQ", 440.0);
            }
            else
            {
                // Single precision, as the old engine computed it; the ratio is limited first so
                // that an absurd pitch cannot overflow the float.
                const auto fixed = juce::jlimit (fixedFrequencyMin, fixedFrequencyMax,
                                                 (float) middleC * (float) juce::jlimit (0.0, 1.0e6, ratio));
                appendParam (tree, prefix + "_COARSE", 1.0);
                appendParam (tree, prefix + "_FINE", 0.0);
                appendParam (tree, prefix + "_FIXED_FREQ", fixed);
            }

            appendParam (tree, prefix + "_MULTI", 4.0);
        }

        // Example: octave 7 gives 128, nearest coarse 48, 1698 cents, limited to 1000; octave -1
        // gives 0.5, coarse 0, fine 0.
        const auto octave = bb::truncateToInt (paramValue (tree, "CAR_OCTAVE").value_or (0.0));
        const auto match = nearestRatio (std::pow (2.0, (double) octave));
        appendParam (tree, "CAR_COARSE", match.coarse);
        appendParam (tree, "CAR_FINE", roundToTenth (juce::jlimit (-carrierFineLimit, carrierFineLimit, match.cents)));
        appendParam (tree, "CAR_FIXED_FREQ", 440.0);
        appendParam (tree, "CAR_KB", 1.0);
        appendParam (tree, "CAR_NOISE", 0.0);
        appendParam (tree, "CAR_SPREAD", 0.0);
    }

    void addGlobalLfoParameters (juce::ValueTree& tree)
    {
        // The same kind of guard as the pitch step: LFO1_RATE present means the LFO block already
        // exists.
        if (hasParam (tree, "LFO1_RATE"))
            return;

        // Each of the three LFOs gets four settings plus eight destination and amount pairs, 20
        // parameters each.
        for (int n = 1; n <= 3; ++n)
        {
            const auto prefix = "LFO" + juce::String (n) + "_";
            appendParam (tree, prefix + "RATE", 1.0);
            appendParam (tree, prefix + "WAVE", 0.0);
            appendParam (tree, prefix + "SYNC", 3.0);
            appendParam (tree, prefix + "RETRIG", 0.0);

            for (int k = 1; k <= 8; ++k)
            {
                appendParam (tree, prefix + "DEST" + juce::String (k), 0.0);
                appendParam (tree, prefix + "AMT" + juce::String (k), 0.0);
            }
        }
    }

    void renameMacros (juce::ValueTree& tree)
    {
        // Only the id changes; the stored value stays with the renamed parameter.
        for (auto child : tree)
        {
            if (! isParamChild (child))
                continue;

            const auto id = child[idProperty].toString();

            if (id == "CORTEX")
                child.setProperty (idProperty, "VORTEX", nullptr);
            else if (id == "ICHOR")
                child.setProperty (idProperty, "HELIX", nullptr);
        }
    }

    void removeLfoVelocity (juce::ValueTree& tree)
    {
        // Counting down keeps the indices of children not yet visited valid after removeChild
        // shifts later ones.
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            const auto child = tree.getChild (i);

            if (! isParamChild (child))
                continue;

            const auto id = child[idProperty].toString();

            if (id == "LFO1_VEL" || id == "LFO2_VEL" || id == "LFO3_VEL")
                tree.removeChild (i, nullptr);
        }
    }

    void waveChoicesToCurves (juce::ValueTree& tree)
    {
        for (int n = 1; n <= 3; ++n)
        {
            // A missing wave parameter reads as 0, so that LFO still receives a curve.
            const auto wave = bb::truncateToInt (paramValue (tree, "LFO" + juce::String (n) + "_WAVE").value_or (0.0));

            // Wave 5 and any value outside 0..6 get no curve property from this step.
            if (wave == 5 || wave < 0 || wave > 6)
                continue;

            tree.setProperty ("lfo" + juce::String (n) + "Curve",
                              LfoCurve::pointsToText (makeWavePoints (wave)), nullptr);
        }
    }

    void dropSupersededTables (juce::ValueTree& tree)
    {
        for (int n = 1; n <= 3; ++n)
        {
            const juce::Identifier curve ("lfo" + juce::String (n) + "Curve");
            const juce::Identifier table ("lfo" + juce::String (n) + "Table");

            // A table is dropped only when a curve exists for the same LFO; a table on its own is
            // kept.
            if (tree.hasProperty (curve) && tree.hasProperty (table))
                tree.removeProperty (table, nullptr);
        }
    }

    void addShaperRetrigger (juce::ValueTree& tree)
    {
        if (! hasParam (tree, "SHAPER_RETRIG"))
            appendParam (tree, "SHAPER_RETRIG", 0.0);
    }
}

int readSchemaVersion (const juce::ValueTree& tree)
{
    // Both a missing property and a non-finite value end at the fallback 1.
    if (const auto* value = tree.getPropertyPointer (schemaVersionId))
        if (const auto number = bb::readFiniteNumber (*value))
            return bb::truncateToInt (*number, 1);

    return 1;
}

NearestRatio nearestRatio (double ratio)
{
    // Comparison is in log2 distance, so closeness is measured as a musical interval rather than
    // as a difference of ratios.
    NearestRatio best { 0, 0.0 };
    auto bestDistance = std::numeric_limits<double>::max();
    auto bestRatio = 0.5;

    // Written as ! (ratio > 0.0) so NaN also lands here, along with zero, negatives and infinity.
    if (! (ratio > 0.0) || ! std::isfinite (ratio))
        return { 1, 0.0 };

    for (int coarse = 0; coarse <= 48; ++coarse)
    {
        const auto candidate = coarse == 0 ? 0.5 : (double) coarse;
        const auto distance = std::abs (std::log2 (ratio / candidate));

        // Strict less-than gives ties to the lower coarse value; a ratio of about 0.7071 picks
        // coarse 0 over 1.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            bestRatio = candidate;
            best.coarse = coarse;
        }
    }

    // Example: ratio 0.7 picks 0.5 (distance 0.485 against 0.515 for 1), so cents is 1200 * log2
    // (1.4), about 582.5.
    best.cents = 1200.0 * std::log2 (ratio / bestRatio);
    return best;
}

int migrateStateTree (juce::ValueTree& tree)
{
    const auto version = readSchemaVersion (tree);

    // The stored version is returned and the tree is not modified, so a newer document keeps its
    // own stamp.
    if (version > currentStateSchemaVersion)
    {
        LogFile::instance().write (LogFile::warning,
                        juce::String::fromUTF8 ("Loading state from a newer schema (v") + juce::String (version)
                            + " > v" + juce::String (currentStateSchemaVersion)
                            + juce::String::fromUTF8 (") — some settings may not apply. Preserving stored version."));
        return version;
    }

    // Each test is inclusive, so a version-3 document runs the last four steps. The curve step
    // comes before dropping tables, because a table is removed only once a curve is present.
    if (version <= 1) migrateOperatorPitch (tree);
    if (version <= 1) addGlobalLfoParameters (tree);
    if (version <= 2) renameMacros (tree);
    if (version <= 3) removeLfoVelocity (tree);
    if (version <= 4) waveChoicesToCurves (tree);
    if (version <= 5) dropSupersededTables (tree);
    if (version <= 6) addShaperRetrigger (tree);

    // Only reached after migrating; from now on, a reload sees the current version and runs no
    // step.
    tree.setProperty (schemaVersionId, currentStateSchemaVersion, nullptr);
    return 0;
}

void migrateState (TessorixProcessor& processor, juce::ValueTree& tree)
{
    // 0 after a normal migration; otherwise the newer document's version.
    processor.newerSchemaVersion = migrateStateTree (tree);
}
