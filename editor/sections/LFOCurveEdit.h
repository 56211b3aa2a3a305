#pragma once

#include "core/dsp/LfoCurve.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace bb
{
/** The undo step of one edit of one LFO curve: the curve's points before and after the edit.
    Performing applies the after list, undoing the before list, both through
    LfoCurve::setUserPoints (which also drops a wave rebuild still pending for the curve). It never
    merges with another action. Message thread only, as every writer of a curve's points. */
class LFOCurveEdit : public juce::UndoableAction
{
public:
    using PointList = std::vector<CurvePoint>;

    LFOCurveEdit (LfoCurve& curve, PointList before, PointList after);

    bool perform() override;
    bool undo() override;

    /** (points before + points after + 4) × 16. */
    int getSizeInUnits() override;

private:
    LfoCurve& curve;
    const PointList before, after;

    JUCE_DECLARE_NON_COPYABLE (LFOCurveEdit)
};

/** Two point lists are the same edit state when they have the same length and each pair of points
    has the same type and x, y and curvature within 1e-6. */
bool samePoints (const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b) noexcept;
}
