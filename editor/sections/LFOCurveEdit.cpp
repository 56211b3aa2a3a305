/*
 * Undo step for an LFO curve that keeps the point lists from before and after an edit and applies
 * one or the other to the curve, plus samePoints, which lets a caller skip an edit that changed
 * nothing.
 */
#include "LFOCurveEdit.h"

#include <cmath>

namespace bb
{
LFOCurveEdit::LFOCurveEdit (LfoCurve& curveToEdit, PointList pointsBefore, PointList pointsAfter)
    : curve (curveToEdit), before (std::move (pointsBefore)), after (std::move (pointsAfter))
{
}

bool LFOCurveEdit::perform()
{
    curve.setUserPoints (after);
    return true;
}

bool LFOCurveEdit::undo()
{
    curve.setUserPoints (before);
    return true;
}

int LFOCurveEdit::getSizeInUnits()
{
    // Two points before and three after give (2 + 3 + 4) × 16 = 144 units.
    return ((int) before.size() + (int) after.size() + 4) * 16;
}

bool samePoints (const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b) noexcept
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].type != b[i].type || std::abs (a[i].x - b[i].x) >= 1.0e-6f || std::abs (a[i].y - b[i].y) >= 1.0e-6f
            || std::abs (a[i].curve - b[i].curve) >= 1.0e-6f)
            return false;
    }

    return true;
}
}
