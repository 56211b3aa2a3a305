#pragma once

#include <cstdint>

namespace bb
{

/** One step of the engine's 32-bit xorshift generator (shifts 13, 17, 5).
    A state that would become 0 is replaced by 0x12345678, so the generator never sticks.
*/
inline uint32_t xorshiftStep (uint32_t& state) noexcept
{
    uint32_t s = state;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;

    if (s == 0)
        s = 0x12345678u;

    state = s;
    return s;
}

} // namespace bb
