#pragma once

#include <cmath>

namespace bb
{

/** The process-wide 4097-entry sine table: sin (2 pi i / 4096) for i = 0 ... 4096
    (the last entry closes the cycle, so interpolation never needs a wrap).

    The table is built once under a thread-safe one-time initialisation. Objects that
    read it on the audio thread fetch the pointer in their constructor, so the table
    always exists before the first audio block.
*/
class SineTable
{
public:
    static constexpr int size = 4096;

    /** Returns the table, building it on the first call. */
    static const float* get() noexcept;

    /** One cycle of a sine at x (in cycles, 0 <= x < 1), interpolated linearly. */
    static inline float lookup (const float* table, double x) noexcept
    {
        const double scaled = x * (double) size;
        const int whole = (int) scaled;
        const int j = whole & (size - 1);
        double f = scaled - (double) whole;
        f = f > 0.0 ? f : 0.0;
        return table[j] + (float) f * (table[j + 1] - table[j]);
    }

    /** sin (2 pi x) for any finite x, through the table. */
    static inline float sinCycles (const float* table, double x) noexcept
    {
        return lookup (table, x - std::floor (x));
    }
};

} // namespace bb
