#include "LFOCurveBatchEdit.h"

namespace bb
{
LFOCurveBatchEdit::LFOCurveBatchEdit (LfoCurve& lfo1, LfoCurve& lfo2, LfoCurve& lfo3, int kindToUse, PointLists listsToApply)
    : curve1 (lfo1), curve2 (lfo2), curve3 (lfo3), kind (kindToUse), lists (std::move (listsToApply))
{
}

bool LFOCurveBatchEdit::perform()
{
    if (kind == after)
        applyLists();

    return true;
}

bool LFOCurveBatchEdit::undo()
{
    if (kind == before)
        applyLists();

    return true;
}

int LFOCurveBatchEdit::getSizeInUnits()
{
    size_t points = 0;

    for (auto& list : lists)
        if (list.has_value())
            points += list->size();

    return (int) (sizeof (*this) + 16 * points);
}

void LFOCurveBatchEdit::applyLists()
{
    LfoCurve* curves[] = { &curve1, &curve2, &curve3 };

    for (size_t i = 0; i < lists.size(); ++i)
    {
        if (! lists[i].has_value())
            continue;

        // Dropping the pending wave first means a wave rebuild still waiting from the
        // parameter changes of the same step finds nothing to do and leaves these points.
        // The curve sorts, closes and clamps the list and renders its table under its mutex.
        curves[i]->setUserPoints (*lists[i]);
    }
}
}
