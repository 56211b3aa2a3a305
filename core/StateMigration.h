#pragma once

#include <juce_data_structures/juce_data_structures.h>

class TessorixProcessor;

// The schema that this version writes; older documents are migrated up to it on every restore.
inline constexpr int currentStateSchemaVersion = 7;

// The tree's `schemaVersion` as an integer; 1 when absent or not a finite number.
int readSchemaVersion (const juce::ValueTree& tree);

// The nearest operator ratio to `ratio` (> 0): coarse value 0 stands for 0.5, 1 ... 48 for
// themselves; `cents` is the deviation 1200 * log2 (ratio / r).
struct NearestRatio
{
    int coarse = 1;
    double cents = 0.0;
};

NearestRatio nearestRatio (double ratio);

// Brings `tree` up to the current schema in place. Answers the document's schema version when it
// is newer than the current one (the tree is then left unchanged and a warning is logged), else 0.
int migrateStateTree (juce::ValueTree& tree);

// migrateStateTree, storing its answer in processor.newerSchemaVersion.
void migrateState (TessorixProcessor& processor, juce::ValueTree& tree);
