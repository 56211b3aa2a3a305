#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <emmintrin.h>

/** Marks a function of the voice's sample loop for a second build with AVX2 (x86-64-v3), which
    the dynamic loader picks when the processor has it. Floating-point contraction is off in our
    sources, so both builds give the same results to the bit; the wider one only takes fewer steps.
    A sanitizer build keeps the baseline build alone: the dynamic loader runs the clones' resolvers
    before a sanitizer's runtime has started (a ThreadSanitizer binary would crash at start), and
    the tests then check the baseline build there. */
#if defined (__x86_64__) && defined (__GNUC__) && ! defined (__clang__) && ! defined (BB_NO_TARGET_CLONES) \
    && ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
 #define BB_AVX2_CLONE __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
 #define BB_AVX2_CLONES 1
#else
 #define BB_AVX2_CLONE
 #define BB_AVX2_CLONES 0
#endif

/** Every function that takes or returns lane values is inlined into the (cloned) function that
    calls it, so that it is built for that clone's target. An out-of-line copy would be built for the
    baseline target alone, and the AVX2 clone would hand it 32-byte vectors in registers where the
    baseline copy looks for them in memory. */
#define BB_LANE_INLINE inline __attribute__ ((always_inline))

namespace bb
{

/** Four floats in one vector register (a GCC and Clang vector extension, SSE on x86-64).
    Arithmetic and comparisons work lane by lane with float's own rounding, so a lane gives exactly
    what the same code on a float gives.
*/
using Float4 = float __attribute__ ((vector_size (16)));

/** Helpers that read the same for float and vectors, with the NaN rules of std::min, std::max
    and std::clamp (a NaN x passes through the clamp). */
template <typename T>
BB_LANE_INLINE T minOf (T a, T b) noexcept  { return b < a ? b : a; }

template <typename T>
BB_LANE_INLINE T maxOf (T a, T b) noexcept  { return a < b ? b : a; }

template <typename T>
BB_LANE_INLINE T clampOf (T x, float low, float high) noexcept
{
    const T zero {};
    return x < low ? zero + low : (high < x ? zero + high : x);
}

//==============================================================================
/** W values side by side: floats, doubles, 32-bit and 64-bit integers, one lane each. The
    compiler maps them onto the registers of the build's target (W floats fill one AVX2 register
    at W = 8, two SSE registers in the baseline build). Every operation works lane by lane with
    the element type's own rounding, so lane k gives exactly what the same code on plain numbers
    gives. W = 1 is plain numbers, so that code written for lanes also reads (and vectorises) as
    ordinary scalar code.

    The voice renderer runs one voice per lane; the helpers below read the same for every W.
*/
template <int W>
struct Lanes
{
    static constexpr int width = W;
    // (The typedef form: GCC drops a dependent vector_size from an alias declaration.)
    typedef float    F __attribute__ ((vector_size (4 * W)));
    typedef double   D __attribute__ ((vector_size (8 * W)));
    typedef int32_t  I __attribute__ ((vector_size (4 * W)));
    typedef uint32_t U __attribute__ ((vector_size (4 * W)));
    typedef int64_t  L __attribute__ ((vector_size (8 * W)));
    using MaskF = I;    // what comparing F lanes gives: all ones or 0 per lane
    using MaskD = L;    // the same for D lanes
};

template <>
struct Lanes<1>
{
    static constexpr int width = 1;
    using F = float;
    using D = double;
    using I = int32_t;
    using U = uint32_t;
    using L = int64_t;
    using MaskF = bool;
    using MaskD = bool;
};

/** The lane width of a lane type (1 for plain numbers). */
template <typename T> inline constexpr int widthOf = (int) (sizeof (T) / sizeof (T {} [0]));
template <> inline constexpr int widthOf<float> = 1;
template <> inline constexpr int widthOf<double> = 1;
template <> inline constexpr int widthOf<int32_t> = 1;
template <> inline constexpr int widthOf<uint32_t> = 1;
template <> inline constexpr int widthOf<int64_t> = 1;
template <> inline constexpr int widthOf<bool> = 1;

/** Lane k of a value (the value itself for plain numbers). */
template <typename T>
BB_LANE_INLINE auto laneOf (const T& v, int k) noexcept
{
    if constexpr (widthOf<T> == 1)
    {
        (void) k;
        return v;
    }
    else
    {
        return v[k];
    }
}

template <typename T, typename E>
BB_LANE_INLINE void setLane (T& v, int k, E value) noexcept
{
    if constexpr (widthOf<T> == 1)
    {
        (void) k;
        v = (T) value;
    }
    else
    {
        v[k] = value;
    }
}

/** Every lane set to x. */
template <typename T, typename E>
BB_LANE_INLINE T splat (E x) noexcept
{
    const T zero {};
    return zero + x;
}

/** mask ? a : b, lane by lane (a mask lane is all ones or 0, or a bool for plain numbers). */
template <typename M, typename T>
BB_LANE_INLINE T select (M mask, T a, T b) noexcept
{
    return mask ? a : b;
}

/** The byte mask (_mm_movemask_epi8) of a comparison's result on vector lanes, its halves first
    folded together down to one SSE register: AND-ed with `everyLane`, OR-ed without. */
template <bool everyLane, typename M>
BB_LANE_INLINE int foldedByteMask (M mask) noexcept
{
    if constexpr (sizeof (M) == 64)
    {
        typedef long long Whole __attribute__ ((vector_size (64)));
        const auto v = __builtin_bit_cast (Whole, mask);
        const auto low = __builtin_shufflevector (v, v, 0, 1, 2, 3), high = __builtin_shufflevector (v, v, 4, 5, 6, 7);
        return foldedByteMask<everyLane> (everyLane ? (low & high) : (low | high));
    }
    else if constexpr (sizeof (M) == 32)
    {
        typedef long long Whole __attribute__ ((vector_size (32)));
        const auto v = __builtin_bit_cast (Whole, mask);
        const auto low = __builtin_shufflevector (v, v, 0, 1), high = __builtin_shufflevector (v, v, 2, 3);
        return foldedByteMask<everyLane> (everyLane ? (low & high) : (low | high));
    }
    else
    {
        static_assert (sizeof (M) == 16);
        return _mm_movemask_epi8 (__builtin_bit_cast (__m128i, mask));
    }
}

/** True when any lane of a comparison's result is set: the halves OR-ed together, then one test
    of all the bytes. */
template <typename M>
BB_LANE_INLINE bool anyLane (M mask) noexcept
{
    if constexpr (widthOf<M> == 1)
        return mask;
    else
        return foldedByteMask<false> (mask) != 0;
}

/** True when every lane of a comparison's result is set: the halves AND-ed together, whose bytes
    are then all ones. */
template <typename M>
BB_LANE_INLINE bool allLanes (M mask) noexcept
{
    if constexpr (widthOf<M> == 1)
        return mask;
    else
        return foldedByteMask<true> (mask) == 0xffff;
}

/** Converts each lane to another element type, as a C cast of each lane would. */
template <typename To, typename From>
BB_LANE_INLINE To convertLanes (From v) noexcept
{
    if constexpr (widthOf<From> == 1)
    {
        return (To) v;
    }
    else if constexpr (std::is_same_v<std::decay_t<decltype (v[0])>, float>
                       && std::is_same_v<std::decay_t<decltype (To {} [0])>, double>)
    {
        // Floats to doubles lane by lane: GCC builds __builtin_convertvector of this kind from two
        // halves and a join, where AVX converts four lanes in one instruction.
        return [&]<int... k> (std::integer_sequence<int, k...>)
        {
            return To { (double) v[k]... };
        } (std::make_integer_sequence<int, widthOf<From>> {});
    }
    else
    {
        return __builtin_convertvector (v, To);
    }
}

/** The bits of a value as another type of the same size (a double lane's bits as an int64 lane). */
template <typename To, typename From>
BB_LANE_INLINE To bitsAs (From v) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    return __builtin_bit_cast (To, v);
}

/** A comparison's result on double lanes as a mask for float (or 32-bit) lanes of the same width. */
template <typename MaskF, typename MaskD>
BB_LANE_INLINE MaskF narrowMask (MaskD mask) noexcept
{
    if constexpr (widthOf<MaskD> == 1)
        return mask;
    else
        return __builtin_convertvector (mask, MaskF);
}

/** x, or 0 where |x| < 1e-18. A plain number takes a branch, not a select: a predicted branch
    keeps the flush off the chain of operations that runs from sample to sample. */
template <typename D>
BB_LANE_INLINE D flushTiny (D x) noexcept
{
    if constexpr (widthOf<D> == 1)
    {
        if (std::fabs (x) < 1.0e-18) [[unlikely]]
        {
            // The empty statement keeps the compiler from turning the branch into a select.
            asm volatile ("");
            return 0.0;
        }

        return x;
    }
    else
    {
        return select ((x < 1.0e-18) & (x > -1.0e-18), D {}, x);
    }
}

//==============================================================================
/** The low 32 bits of each 64-bit lane (what converting the lanes to 32-bit integers gives), picked
    out by one shuffle: a conversion takes several steps without AVX-512. */
template <typename I, typename L>
BB_LANE_INLINE I lowHalves (L v) noexcept
{
    constexpr int width = widthOf<L>;
    const auto halves = __builtin_bit_cast (typename Lanes<2 * width>::I, v);

    return [&]<int... k> (std::integer_sequence<int, k...>)
    {
        return __builtin_shufflevector (halves, halves, (2 * k)...);
    } (std::make_integer_sequence<int, width> {});
}

/** floor (x) and the low 32 bits of its integer, exactly, for |x| < 2^51 (NaN and larger values
    give something else: callers test the range first). Adding 1.5 * 2^52 rounds x to the nearest
    whole number, whose two's complement low bits then sit in the sum's low mantissa bits; the
    floor is one less where that rounding went up. Works lane by lane without a rounding
    instruction, so the baseline (SSE2) build needs no library call.
*/
template <typename D, typename I>
BB_LANE_INLINE D floorSmall (D x, I& lowBits) noexcept
{
    using L = typename Lanes<widthOf<D>>::MaskD;
    constexpr double shifter = 6755399441055744.0;   // 1.5 * 2^52

    const D sum = x + shifter;
    const D nearest = sum - shifter;
    const L roundedUp = nearest > x;   // all ones (-1) where it did, or true for plain numbers

    if constexpr (widthOf<D> == 1)
    {
        lowBits = (I) (uint32_t) bitsAs<uint64_t> (sum) - (roundedUp ? 1 : 0);
        return roundedUp ? nearest - 1.0 : nearest;
    }
    else
    {
        lowBits = lowHalves<I> (bitsAs<L> (sum) + roundedUp);
        return select (roundedUp, nearest - 1.0, nearest);
    }
}

/** The range floorSmall() covers: true where |x| < 2^51 (never for NaN). */
template <typename D>
BB_LANE_INLINE auto inFloorRange (D x) noexcept
{
    constexpr double limit = 2251799813685248.0;   // 2^51

    if constexpr (widthOf<D> == 1)
    {
        return std::fabs (x) < limit;
    }
    else
    {
        // |x| by clearing the sign bits: one comparison where two would be needed.
        using L = typename Lanes<widthOf<D>>::L;
        return bitsAs<D> (bitsAs<L> (x) & 0x7fffffffffffffffLL) < limit;
    }
}

} // namespace bb
