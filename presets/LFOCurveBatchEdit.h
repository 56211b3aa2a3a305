#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "../core/dsp/LfoCurve.h"

#include <array>
#include <optional>
#include <vector>

namespace bb
{
/** The undo action for the three global LFO curves at once.

    A batch edit is recorded twice in one transaction: a "before" action (kind 0) holding the
    old points, ahead of the parameter changes, and an "after" action (kind 1) holding the new
    ones, behind them. Performing applies the lists of an "after" action, undoing those of a
    "before" action, so undo and redo leave the curves right whatever order the parameter
    changes replay in.
*/
class LFOCurveBatchEdit : public juce::UndoableAction
{
public:
    using PointList  = std::vector<CurvePoint>;
    using PointLists = std::array<std::optional<PointList>, 3>;

    enum Kind
    {
        before = 0,
        after = 1
    };

    LFOCurveBatchEdit (LfoCurve& lfo1, LfoCurve& lfo2, LfoCurve& lfo3, int kind, PointLists lists);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    void applyLists();

    LfoCurve& curve1;
    LfoCurve& curve2;
    LfoCurve& curve3;
    int kind;
    PointLists lists;

    JUCE_DECLARE_NON_COPYABLE (LFOCurveBatchEdit)
};
}
