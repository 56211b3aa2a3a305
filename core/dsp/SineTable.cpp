/*
 * Builds the sine table once, as a function-local static that C++ initialises thread-safely.
 */
#include "SineTable.h"

#include <cmath>

namespace bb
{

namespace
{
    struct SineTableData
    {
        SineTableData()
        {
            // The inclusive bound adds entry size, equal to sin(2 pi).
            for (int i = 0; i <= SineTable::size; ++i)
                values[i] = (float) std::sin (2.0 * 3.14159265358979323846 * (double) i / (double) SineTable::size);

        }

        float values[SineTable::size + 1];
    };
}

const float* SineTable::get() noexcept
{
    static const SineTableData data;
    return data.values;
}

} // namespace bb
