// Building a state document from the processor and applying one to it; shared by the host state
// and the preset files.

#include "core/StateDocument.h"

#include "core/StateMigration.h"
#include "core/TessorixProcessor.h"

#include <unordered_map>

namespace bb
{
namespace
{
    const juce::Identifier schemaVersionId ("schemaVersion");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");
}

juce::ValueTree createStateDocument (TessorixProcessor& processor)
{
    // Unlike getStateInformation, no underscore identity properties are added here.
    auto tree = processor.parameters.copyState();
    processor.writeExtraState (tree);
    tree.setProperty (schemaVersionId, juce::jmax (readSchemaVersion (tree), currentStateSchemaVersion), nullptr);
    return tree;
}

void completeStateTree (TessorixProcessor& processor, juce::ValueTree& tree)
{
    // Collapsing first leaves one PARAM child per id, so the map below sees no duplicates.
    collapseDuplicateParams (tree);

    std::unordered_map<juce::String, juce::ValueTree> children;

    for (const auto& child : tree)
        if (child.hasType (stateParamType))
            children.emplace (child[idProperty].toString(), child);

    for (auto* parameter : processor.getParameters())
    {
        // Parameters that are not ranged are skipped and get no default.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        juce::ValueTree child;

        if (const auto found = children.find (ranged->paramID); found != children.end())
        {
            child = found->second;
        }
        else
        {
            child = juce::ValueTree (stateParamType);
            child.setProperty (idProperty, ranged->paramID, nullptr);
            tree.appendChild (child, nullptr);
        }

        // A child with no finite value gets the parameter's default, converted from the 0 to 1
        // range into its real range; a finite value is left as it is.
        if (! readFiniteNumber (child[valueProperty]).has_value())
            child.setProperty (valueProperty, (double) ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
    }
}

const juce::Array<juce::Identifier>& presetIdentityProperties()
{
    static const juce::Array<juce::Identifier> properties { "_presetIndex", "_presetResource", "_isUserPreset",
                                                            "_userPresetName", "_displayName" };
    return properties;
}

void applyStateDocument (TessorixProcessor& processor,
                         juce::ValueTree tree,
                         const std::function<void (juce::ValueTree&)>& beforeReplace)
{
    // The reset request is raised before any part of the tree is read.
    processor.resetRequested = 1;

    sanitiseStateTree (tree);
    migrateState (processor, tree);
    processor.readExtraState (tree);

    if (beforeReplace != nullptr)
        beforeReplace (tree);

    // Removed after beforeReplace, so the parameter state never holds the identity.
    for (const auto& property : presetIdentityProperties())
        tree.removeProperty (property, nullptr);

    completeStateTree (processor, tree);

    // loadingState stays raised across replaceState and fillMissingParamValues only.
    processor.loadingState = 1;
    processor.parameters.replaceState (tree);
    processor.fillMissingParamValues();
    processor.loadingState = 0;

    processor.pushCurveArraysToParameters();
    // The copy is discarded; the call is made for its flush.
    processor.parameters.copyState();
    processor.undoManager.clearUndoHistory();
    // The counter goes up once for each completed apply.
    ++processor.stateLoadCounter;
}
} // namespace bb
