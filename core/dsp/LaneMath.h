#pragma once

/** Marks a function of the voice's sample loop for a second build with AVX2 (x86-64-v3), which
    the dynamic loader picks when the processor has it. Floating-point contraction is off in our
    sources, so both builds give the same results to the bit; the wider one only takes fewer steps.
    A sanitizer build keeps the baseline build alone: the dynamic loader runs the clones' resolvers
    before a sanitizer's runtime has started (a ThreadSanitizer binary would crash at start), and
    the tests then check the baseline build there. */
#if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (BB_NO_TARGET_CLONES) \
    && ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
 #define BB_AVX2_CLONE __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
 #define BB_AVX2_CLONE
#endif

namespace bb
{

/** Four floats in one vector register (a GCC and Clang vector extension, SSE on x86-64). The
    voice runs its left and right channels side by side in the first two lanes. Arithmetic and
    comparisons work lane by lane with float's own rounding, so a lane gives exactly what the
    same code on a float gives.
*/
using Float4 = float __attribute__ ((vector_size (16)));

/** Two doubles side by side, for the left and right states kept in double precision. */
using Double2 = double __attribute__ ((vector_size (16)));

/** Helpers that read the same for float and Float4, with the NaN rules of std::min, std::max
    and std::clamp (a NaN x passes through the clamp). */
template <typename T>
inline T minOf (T a, T b) noexcept  { return b < a ? b : a; }

template <typename T>
inline T maxOf (T a, T b) noexcept  { return a < b ? b : a; }

template <typename T>
inline T clampOf (T x, float low, float high) noexcept
{
    const T zero {};
    return x < low ? zero + low : (high < x ? zero + high : x);
}

} // namespace bb
