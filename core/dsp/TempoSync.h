#pragma once

#include <cmath>

namespace bb
{
    /** Quarter notes per cycle of the LFO sync choices 1 ("8 bar") … 12 ("1/16T"). */
    inline constexpr double lfoSyncBeats[12] { 32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125,
                                               2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };

    /** Quarter notes per cycle of the delay and shaper sync choices 1 ("1/1") … 9 ("1/16T"). */
    inline constexpr double noteDivisionBeats[9] { 4.0, 2.0, 1.0, 0.5, 0.25, 0.125,
                                                   2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };

    /** Where the song position (in quarter notes) lies within one cycle of the given beats:
        0 ≤ result < 1; 0 when beats ≤ 0 or a value is not finite. */
    inline double tempoPhase (double ppq, double beats) noexcept
    {
        if (! (beats > 0.0) || ! std::isfinite (ppq) || ! std::isfinite (beats))
            return 0.0;

        const double cycles = ppq / beats;
        const double phase = cycles - std::floor (cycles);
        return (phase >= 0.0 && phase < 1.0) ? phase : 0.0;
    }
}
