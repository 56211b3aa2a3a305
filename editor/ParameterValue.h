#pragma once

#include <atomic>
#include <cmath>

namespace bb
{
    /** A parameter's raw value as the editor's timers and paints read it (a relaxed load): a
        missing value, or one that is not a finite number (a host can set one), reads as
        `fallback`, so that no label, arc or display is ever handed one. */
    inline float readParameterValue (const std::atomic<float>* value, float fallback = 0.0f) noexcept
    {
        if (value == nullptr)
            return fallback;

        const auto v = value->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : fallback;
    }
}
