// The host state: saving the sound as a TessorixState document inside JUCE's XML state wrapper,
// and restoring it with refusals, migration, the newer-schema notice and the preset identity.

#include "core/TessorixProcessor.h"

#include "core/LogFile.h"
#include "core/MessageThread.h"
#include "core/StateDocument.h"
#include "core/StateMigration.h"

#include <optional>

namespace
{
    // Property names of the host state; the five underscore names form the preset identity, which
    // applyStateDocument strips from the tree before the parameter state takes it.
    const juce::Identifier schemaVersionId ("schemaVersion");
    const juce::Identifier shaperTableId ("shaperTable");
    const juce::Identifier presetIndexId ("_presetIndex");
    const juce::Identifier presetResourceId ("_presetResource");
    const juce::Identifier isUserPresetId ("_isUserPreset");
    const juce::Identifier userPresetNameId ("_userPresetName");
    const juce::Identifier displayNameId ("_displayName");

    // Index t here matches harmonicTables[t] in both writeExtraState and readExtraState, so this
    // order fixes which table each property holds.
    const juce::Identifier harmonicsIds[] = { "mod1Harmonics", "mod2Harmonics", "carHarmonics" };

    // curveId (2) gives "lfo2Curve"; tableId gives the "lfo2Table" property, which readExtraState
    // reads only when no curve text is present.
    juce::Identifier curveId (int n)  { return "lfo" + juce::String (n) + "Curve"; }
    juce::Identifier tableId (int n)  { return "lfo" + juce::String (n) + "Table"; }

    void logError (const juce::String& text)
    {
        LogFile::instance().write (LogFile::error, text);
    }

    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    // A document value read as a boolean the way JUCE's var does ("1", "true", "yes", non-zero numbers).
    bool readBool (const juce::var& value)
    {
        if (value.isString())
        {
            const auto text = value.toString().trim();

            if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
                return true;

            // "yes" and "TRUE" give true, "2" gives true, and text that is no finite number, such
            // as "no", reads as 0 and so gives false.
            return bb::truncateToInt (bb::readFiniteNumber (text).value_or (0.0)) != 0;
        }

        return bb::truncateToInt (bb::readFiniteNumber (value).value_or (0.0)) != 0;
    }

    // Preset list lookups for the identity restore.
    int findListedPreset (TessorixProcessor& p, bool isUser, const juce::String& key)
    {
        // A negative answer is treated by restorePresetIdentity as "not in the list".
        return p.findPresetIndex ({ isUser, key });
    }

    // The resource name of list entry `index` when it is a factory preset.
    std::optional<juce::String> factoryResourceAt (TessorixProcessor& p, int index)
    {
        // An out-of-range index or a user entry gives an empty optional, so a stored index is only
        // kept when it still points at a factory preset.
        if (index < 0 || index >= (int) p.presetList.size() || ! p.presetList[(size_t) index].isFactory)
            return {};

        return p.presetList[(size_t) index].resourceName;
    }

    void restorePresetIdentity (TessorixProcessor& p, const juce::ValueTree& tree)
    {
        // The lock covers every list lookup and every write to the identity fields, so they are
        // read and set together under presetListLock.
        const juce::SpinLock::ScopedLockType lock (p.presetListLock);

        // The stored names are only ever compared with the entries of the preset list; no file name
        // or path is built from them.
        if (tree.hasProperty (isUserPresetId))
            p.isUserPreset = readBool (tree[isUserPresetId]);

        if (tree.hasProperty (userPresetNameId))
            p.userPresetName = tree[userPresetNameId].toString();

        // A stored user preset is matched by name only: when that name is not in the list, index
        // stays -1 and the factory lookups below are skipped.
        const auto namesUserPreset = p.isUserPreset && p.userPresetName.isNotEmpty();
        int index = -1;

        if (namesUserPreset)
            index = findListedPreset (p, true, p.userPresetName);

        // Cleared when the tree has no resource, so a resource from the previously loaded sound
        // does not linger.
        p.presetResource = tree.hasProperty (presetResourceId) ? tree[presetResourceId].toString() : juce::String();

        // For a factory preset the resource name wins over the index; the index is read only when
        // no resource was stored. With _presetIndex "3" and entry 3 a factory preset, its resource
        // name is copied and the index becomes 3; otherwise it stays -1.
        if (index < 0 && ! namesUserPreset)
        {
            if (tree.hasProperty (presetResourceId))
            {
                index = findListedPreset (p, false, p.presetResource);
            }
            else if (tree.hasProperty (presetIndexId))
            {
                if (const auto stored = bb::readFiniteNumber (tree[presetIndexId]))
                {
                    const auto i = bb::truncateToInt (*stored, -1);
                    const auto resource = factoryResourceAt (p, i);

                    if (resource.has_value())
                    {
                        p.presetResource = *resource;
                        index = i;
                    }
                }
            }
        }

        // -1 marks a sound that matches no listed preset.
        p.presetIndex = index;
    }
}

//==================================================================================================
void TessorixProcessor::writeExtraState (juce::ValueTree& tree)
{
    // Each step is loaded on its own, so the text is a per-step snapshot of the shaper.
    float steps[bb::numShaperSteps];

    for (int i = 0; i < bb::numShaperSteps; ++i)
        steps[i] = volumeShaper.steps[i].load (std::memory_order_relaxed);

    tree.setProperty (shaperTableId, bb::shaperStepsToText (steps), nullptr);

    // Curve numbers 1 to 3 map to lfoCurves[0] to lfoCurves[2].
    for (int n = 1; n <= 3; ++n)
        tree.setProperty (curveId (n), lfoCurves[(size_t) n - 1].toCurveText(), nullptr);

    for (int t = 0; t < 3; ++t)
        tree.setProperty (harmonicsIds[t], harmonicTables[(size_t) t].toText(), nullptr);
}

void TessorixProcessor::readExtraState (const juce::ValueTree& tree)
{
    float steps[bb::numShaperSteps];
    // A missing property reads as empty text, which gives the default shaper pattern.
    bb::shaperStepsFromText (tree[shaperTableId].toString(), steps);

    for (int i = 0; i < bb::numShaperSteps; ++i)
        volumeShaper.steps[i].store (steps[i], std::memory_order_relaxed);

    for (int n = 1; n <= 3; ++n)
    {
        auto& curve = lfoCurves[(size_t) n - 1];

        // Three fallbacks in turn: the current curve text, the legacy table text, or points built
        // from the LFOn_WAVE parameter child.
        if (tree.hasProperty (curveId (n)))
        {
            // parseCurveText answers how many points it dropped, so maxPoints + dropped is the
            // count the document held.
            if (const auto dropped = curve.parseCurveText (tree[curveId (n)].toString()); dropped > 0)
                LogFile::instance().write (LogFile::warning, "LFO " + juce::String (n) + " curve: "
                                                             + juce::String (LfoCurve::maxPoints + dropped) + " points, only the first "
                                                             + juce::String (LfoCurve::maxPoints) + " kept");
        }
        else if (tree.hasProperty (tableId (n)))
        {
            curve.parseLegacyTable (tree[tableId (n)].toString());
        }
        else
        {
            // Without such a child the value reads as missing, so wave 0 is used.
            const auto waveChild = tree.getChildWithProperty ("id", "LFO" + juce::String (n) + "_WAVE");
            const auto wave = bb::truncateToInt (bb::readFiniteNumber (waveChild["value"]).value_or (0.0));
            curve.pendingWave = -1;
            curve.setPoints (makeWavePoints (wave));
        }
    }

    for (int t = 0; t < 3; ++t)
        parseHarmonics (tree, harmonicsIds[t], harmonicTables[(size_t) t]);
}

//==================================================================================================
void TessorixProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The save runs inside bb::withMessageThreadExcluded, like the restore below.
    bb::withMessageThreadExcluded ([&]
    {
        auto tree = parameters.copyState();

        // The stored schema version is never lowered: a tree already marked with a higher version
        // keeps it.
        tree.setProperty (schemaVersionId, juce::jmax (readSchemaVersion (tree), currentStateSchemaVersion), nullptr);
        tree.setProperty (presetIndexId, presetIndex, nullptr);
        tree.setProperty (presetResourceId, presetResource, nullptr);
        // Written as 1 or 0; restorePresetIdentity reads it back with readBool.
        tree.setProperty (isUserPresetId, isUserPreset ? 1 : 0, nullptr);
        tree.setProperty (userPresetNameId, userPresetName, nullptr);
        tree.setProperty (displayNameId, getDisplayName(), nullptr);
        writeExtraState (tree);

        // When createXml gives nothing, destData is left untouched.
        if (auto xml = tree.createXml())
            copyXmlToBinary (*xml, destData);
    });
}

void TessorixProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    bb::withMessageThreadExcluded ([&]
    {
        // An empty payload is only logged; unlike the refusals below it sets no status message.
        if (data == nullptr || sizeInBytes <= 0)
        {
            logError (utf8 ("setStateInformation: empty payload — keeping current state."));
            return;
        }

        // Every refusal by parseStateBinary (wrong magic number, oversize, declarations, deep
        // nesting, malformed XML) gives nullptr and this one message.
        const auto xml = bb::parseStateBinary (data, sizeInBytes);

        if (xml == nullptr)
        {
            logError (utf8 ("setStateInformation: XML parse failed (size=") + juce::String (sizeInBytes)
                      + utf8 (") — keeping current state."));
            setStatusMessage (utf8 ("Invalid plugin state — XML parse failed"));
            return;
        }

        // The tag is compared ignoring case; stateTreeFromXml then normalises the root type.
        if (! bb::hasStateRootTag (*xml))
        {
            logError (utf8 ("setStateInformation: unexpected root tag '") + xml->getTagName()
                      + utf8 ("' — keeping current state."));
            setStatusMessage (utf8 ("Invalid plugin state — wrong root tag"));
            return;
        }

        // The callback runs after sanitising, migration and readExtraState but before the identity
        // properties are removed, so it is the only point where they can still be read.
        bb::applyStateDocument (*this, bb::stateTreeFromXml (*xml), [this] (juce::ValueTree& tree)
        {
            // A non-zero newerSchemaVersion shows a notice that unknown settings are kept but
            // inactive.
            if (newerSchemaVersion.load() != 0)
                setStatusMessage (utf8 ("This project was saved with a newer version of Tessorix — settings this "
                                        "version doesn't know are kept but inactive. Please update."));

            restorePresetIdentity (*this, tree);

            // The display name changes only when the state stored one.
            if (tree.hasProperty (displayNameId))
                setDisplayName (tree[displayNameId].toString());
        });

        // Called after the whole apply, including the parameter replace.
        suppressDirtyAfterLoad();
    });
}

