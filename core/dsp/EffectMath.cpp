/*
 * Exact-zero checks used to decide when a tail effect may sleep.
 */
#include "EffectMath.h"

#include <cstring>

namespace bb
{
    bool isExactlySilent (const float* left, const float* right, int numSamples) noexcept
    {
        uint32_t bits = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            uint32_t l, r;
            std::memcpy (&l, left + i, sizeof (l));
            std::memcpy (&r, right + i, sizeof (r));
            // ORing the raw bits makes -0.0 count as sound, unlike the value test below, where
            // -0.0 compares equal to zero.
            bits |= l | r;
        }

        return bits == 0;
    }

    bool isAllZero (const float* data, int numValues) noexcept
    {
        for (int i = 0; i < numValues; ++i)
            if (data[i] != 0.0f)
                return false;

        return true;
    }
}
