#include "VoiceLanes.h"

#include "FMVoice.h"
#include "LaneMath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace bb
{

namespace
{
    constexpr float spreadAtFull = 0.008664339757f;   // 2 ^ (15 / 1200) - 1: 15 cents
    constexpr double twoPi = 6.283185307179586476925286766559;
    constexpr int sineTableMask = SineTable::size - 1;

    template <typename V, typename E>
    BB_LANE_INLINE V load (const E* source) noexcept
    {
        V v;
        __builtin_memcpy (&v, source, sizeof (v));
        return v;
    }

    template <typename V, typename E>
    BB_LANE_INLINE void store (E* destination, V v) noexcept
    {
        __builtin_memcpy (destination, &v, sizeof (v));
    }

    /** n rows of N elements, each set to the lanes of `row`, in 32-byte stores: what a loop
        storing the row n times gives, in a quarter of the steps for rows of four floats. */
    template <int N, typename V, typename E>
    BB_LANE_INLINE void fillRows (E* destination, V row, int n) noexcept
    {
        constexpr int perBlock = 32 / (int) sizeof (E);
        static_assert (perBlock % N == 0);
        typedef E Block __attribute__ ((vector_size (32)));

        Block block;

        for (int j = 0; j < perBlock; ++j)
            block[j] = laneOf (row, j % N);

        const int total = n * N;
        int e = 0;

        #pragma GCC unroll 4
        for (; e + perBlock <= total; e += perBlock)
            store (destination + e, block);

        for (; e < total; ++e)
            destination[e] = laneOf (row, e % N);
    }

    /** Calls fn.template operator()<W> (e) for e = 0, W, 2 W ... while W elements remain, then
        fn.template operator()<1> (e) for the rest: a flat loop over `total` elements in W lanes. */
    template <int W, typename Fn>
    BB_LANE_INLINE void forBlocks (int total, Fn&& fn) noexcept
    {
        int e = 0;

        for (; e + W <= total; e += W)
            fn.template operator()<W> (e);

        for (; e < total; ++e)
            fn.template operator()<1> (e);
    }

    /** Runs body() in a function of its own, built for the target of the renderer's clone that
        calls it: inside the large renderer, the compiler kept the pointers and constants of short
        loops in memory and loaded them again at every step. The body is taken by value, so that
        what it captures can stay in registers. */
    template <typename Body>
    BB_AVX2_CLONE __attribute__ ((noinline, flatten)) void runOutOfLine (Body body) noexcept
    {
        body();
    }

    /** A loop over the rows of a chunk: out of line for lanes side by side; a voice alone keeps
        it inline, where the compiler sees that the chunk arrays are apart and runs several
        samples at a time. */
    template <int N, typename Body>
    BB_LANE_INLINE void runRows (Body body) noexcept
    {
        if constexpr (N == 1)
            body();
        else
            runOutOfLine (body);
    }

    /** The filter (unless filterType is below 0) and the DC blocker of N lanes through n samples,
        in place: the left channel, and the right one too unless it is nullptr, both in one loop so
        that their chains of operations from one sample to the next overlap. The states are the
        filter's two, the blocker's input and output, for the left then the right channel. Kept
        out of line: inside the renderer the compiler kept the states in memory, on that chain. */
    template <int filterType, int N>
    BB_AVX2_CLONE __attribute__ ((noinline)) void filterAndBlockLanes (float* left, float* right,
                                                                        const typename Lanes<N>::D (&filter)[5],
                                                                        typename Lanes<N>::D (&states)[8], int n) noexcept
    {
        using D = typename Lanes<N>::D;
        using F = typename Lanes<N>::F;
        const D a1 = filter[0], a2 = filter[1], a3 = filter[2], damping = filter[3], dc = filter[4];

        const auto run = [&] (auto stereo)
        {
            D l1 = states[0], l2 = states[1], lInput = states[2], lOutput = states[3];
            D r1 = states[4], r2 = states[5], rInput = states[6], rOutput = states[7];

            for (int i = 0; i < n; ++i)
            {
                D x = convertLanes<D> (load<F> (left + i * N));

                if constexpr (filterType >= 0)
                    x = convertLanes<D> (convertLanes<F> (SvfFilter::step<filterType> (x, a1, a2, a3, damping, l1, l2)));

                store (left + i * N, convertLanes<F> (DcBlocker::step (x, dc, lInput, lOutput)));

                if constexpr (stereo)
                {
                    D y = convertLanes<D> (load<F> (right + i * N));

                    if constexpr (filterType >= 0)
                        y = convertLanes<D> (convertLanes<F> (SvfFilter::step<filterType> (y, a1, a2, a3, damping, r1, r2)));

                    store (right + i * N, convertLanes<F> (DcBlocker::step (y, dc, rInput, rOutput)));
                }
            }

            states[0] = l1;
            states[1] = l2;
            states[2] = lInput;
            states[3] = lOutput;
            states[4] = r1;
            states[5] = r2;
            states[6] = rInput;
            states[7] = rOutput;
        };

        if (right != nullptr)
            run (std::true_type {});
        else
            run (std::false_type {});
    }

    /** The voice's clamp to 0 ... 1, lane by lane: NaN reads as 0. */
    template <typename F>
    BB_LANE_INLINE F clamp01Of (F x) noexcept
    {
        const F zero {};
        return select (x > 0.0f, select (x < 1.0f, x, zero + 1.0f), zero);
    }

    /** isfinite, lane by lane: x - x is 0 exactly where x is finite. */
    template <typename T>
    BB_LANE_INLINE auto finiteOf (T x) noexcept
    {
        return (x - x) == 0;
    }

    /** True when every lane of x lies in 0 ... limit (limit excluded, limit > 0); false for NaN.
        A plain number is tested through its bits, as an unsigned integer below the limit's
        bits: one comparison where two would be needed. -0 and negative numbers read as
        outside, as does NaN: callers take their careful path for them, which keeps -0 inside. */
    template <typename D>
    BB_LANE_INLINE bool inHalfOpen (D x, double limit) noexcept
    {
        if constexpr (widthOf<D> == 1)
            return __builtin_bit_cast (uint64_t, x) < __builtin_bit_cast (uint64_t, limit);
        else
            return allLanes ((x >= 0.0) & (x < limit));
    }

    /** One step of the engine's xorshift (shifts 13, 17, 5) in every lane; a state that would
        become 0 becomes 0x12345678 (XorShift.h). */
    template <typename U>
    BB_LANE_INLINE U xorshiftOf (U s) noexcept
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return select (s == 0u, splat<U> (0x12345678u), s);
    }

    /** FmOscillator::blep, lane by lane. */
    template <typename D>
    BB_LANE_INLINE D blepOf (D t, D dt) noexcept
    {
        const D zero {};

        // Steps are rare: most calls see no lane near one.
        if (! anyLane ((t < dt) | (t > 1.0 - dt)))
            return zero;

        const D rising = t / dt;
        const D falling = (t - 1.0) / dt;
        D value = select (t > 1.0 - dt, falling * falling + 2.0 * falling + 1.0, zero);
        value = select (t < dt, 2.0 * rising - rising * rising - 1.0, value);
        return select (dt < 1.0e-10, zero, value);
    }

    /** x - floor (x) for |x| < 2^51. */
    template <typename D>
    BB_LANE_INLINE D fractionSmall (D x) noexcept
    {
        decltype (convertLanes<typename Lanes<widthOf<D>>::I> (x)) lowBits;
        return x - floorSmall (x, lowBits);
    }

    /** How many steps of `step` from `phase` surely keep every lane inside 0 ... 1, at most `most`
        (0 where a lane's phase lies outside or its step goes backward or is too small to reason
        about): a phase that steps forward by a fair increment stays below 1 while each sum rounds
        by at most 2^-54, far less than the two increments kept in hand. A standing lane (step 0)
        sets no limit. */
    template <typename D>
    BB_LANE_INLINE int stepsInside (D phase, D step, int most) noexcept
    {
        if constexpr (widthOf<D> == 1)
        {
            if (! (phase >= 0.0 && phase < 1.0))
                return 0;

            if (step > 1.0e-9)
                return std::max ((int) std::min ((double) most, std::floor ((1.0 - phase) / step) - 2.0), 0);

            return step == 0.0 ? most : 0;
        }
        else
        {
            const auto moves = step > 1.0e-9;

            if (! allLanes ((moves | (step == 0.0)) & (phase >= 0.0) & (phase < 1.0)))
                return 0;

            typename Lanes<widthOf<D>>::I unused;
            const D room = floorSmall (select (moves, (1.0 - phase) / step, D {} + (double) most), unused) - 2.0;
            double fewest = (double) most;

            for (int k = 0; k < widthOf<D>; ++k)
                fewest = std::min (fewest, room[k]);

            return std::max ((int) fewest, 0);
        }
    }

    /** Where FmOscillator::next() reads its wave: the position, or the phase before the step
        where the position is not finite. */
    inline double safePosition (double x, double phase) noexcept
    {
        return std::isfinite (x) ? x : phase;
    }

    /** The cycle position FmOscillator::next() gives a wave other than the sine: x - floor (x),
        with the phase in place of a position that is not finite. */
    template <int W>
    BB_LANE_INLINE typename Lanes<W>::D cyclePosition (typename Lanes<W>::D x, typename Lanes<W>::D phase) noexcept
    {
        if (allLanes (inFloorRange (x)))
            return fractionSmall (x);

        typename Lanes<W>::D out {};

        for (int k = 0; k < W; ++k)
        {
            const double p = safePosition (laneOf (x, k), laneOf (phase, k));
            setLane (out, k, p - std::floor (p));
        }

        return out;
    }

    /** True where the processor reads a table at four indices in one instruction (AVX2's gather),
        worked out as the module loads. The sanitizer builds and the build without the AVX2 clones
        keep to reading one index at a time. */
    const bool tableGathers = []
    {
       #if BB_AVX2_CLONES
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
       #else
        return false;
       #endif
    }();

    /** table[j[k]] for each of four lanes in one instruction: only where tableGathers is true. The
        gather writes every lane, as its mask has every lane set (and it clears the mask). */
    BB_LANE_INLINE Lanes<4>::F gatherFour (const float* table, Lanes<4>::U j) noexcept
    {
        Lanes<4>::F out;
        Lanes<4>::F mask = bitsAs<Lanes<4>::F> (splat<Lanes<4>::U> (0xffffffffu));
        asm ("vgatherdps %[mask], (%[table], %[index], 4), %[out]"
             : [out] "=&x" (out), [mask] "+&x" (mask)
             : [table] "r" (table), [index] "x" (j));
        return out;
    }

    /** The two table samples around each lane's index (unsigned: no widening before each read),
        four lanes in one gather each with `gathered`. */
    template <int W, bool gathered = false>
    BB_LANE_INLINE void gatherPairs (const float* table, typename Lanes<W>::U j, typename Lanes<W>::F& lower,
                                     typename Lanes<W>::F& upper) noexcept
    {
        if constexpr (gathered && W == 4)
        {
            lower = gatherFour (table, j);
            upper = gatherFour (table + 1, j);
        }
        else
        {
            for (int k = 0; k < W; ++k)
            {
                const auto index = laneOf (j, k);
                setLane (lower, k, table[index]);
                setLane (upper, k, (table + 1)[index]);   // the 1 joins the address; index + 1 would be a sum of its own
            }
        }
    }

    /** FmOscillator::sineAt, lane by lane: the oscillator table's sine at position x (in cycles),
        with the phase in place of a position that is not finite. */
    template <int W, bool gathered = false>
    BB_LANE_INLINE typename Lanes<W>::F sineOf (const float* table, typename Lanes<W>::D x, typename Lanes<W>::D phase) noexcept
    {
        using L = Lanes<W>;
        const typename L::D scaled = x * (double) SineTable::size;

        if (allLanes (inFloorRange (scaled)))
        {
            typename L::I low {};
            const typename L::D lower = floorSmall (scaled, low);
            typename L::F a {}, b {};
            gatherPairs<W, gathered> (table, bitsAs<typename L::U> (low) & (uint32_t) sineTableMask, a, b);
            const auto f = convertLanes<typename L::F> (scaled - lower);
            return a + f * (b - a);
        }

        typename L::F out {};

        for (int k = 0; k < W; ++k)
            setLane (out, k, FmOscillator::sineAt (table, safePosition (laneOf (x, k), laneOf (phase, k))));

        return out;
    }

    /** SineTable::lookup, lane by lane, for 0 <= x <= 1. */
    template <int W, bool gathered = false>
    BB_LANE_INLINE typename Lanes<W>::F unitTableOf (const float* table, typename Lanes<W>::D x) noexcept
    {
        using L = Lanes<W>;
        const typename L::D scaled = x * (double) SineTable::size;
        const auto whole = convertLanes<typename L::I> (scaled);
        typename L::D f = scaled - convertLanes<typename L::D> (whole);
        f = select (f > 0.0, f, typename L::D {});
        typename L::F a {}, b {};
        gatherPairs<W, gathered> (table, bitsAs<typename L::U> (whole) & (uint32_t) sineTableMask, a, b);
        return a + convertLanes<typename L::F> (f) * (b - a);
    }

    /** The square wave's value before it becomes a float (the triangle integrates it). */
    template <typename D>
    BB_LANE_INLINE D squareValueOf (D x, D dt) noexcept
    {
        return select (x < 0.5, splat<D> (1.0), splat<D> (-1.0)) + blepOf (x, dt) - blepOf (fractionSmall (x + 0.5), dt);
    }

    /** FmOscillator::sample for the waves that keep no state, lane by lane, at cycle positions
        found from x (the phase where x is not finite); dt is the increment. */
    template <int wave, int W, bool gathered = false>
    BB_LANE_INLINE typename Lanes<W>::F statelessWaveOf (const float* sineTable, const float* table,
                                                         typename Lanes<W>::D x, typename Lanes<W>::D phase,
                                                         typename Lanes<W>::D dt) noexcept
    {
        using L = Lanes<W>;
        using F = typename L::F;
        using D = typename L::D;

        if constexpr (wave == FmOscillator::sine)
        {
            return sineOf<W, gathered> (sineTable, x, phase);
        }
        else if constexpr (wave == FmOscillator::saw)
        {
            const D t = cyclePosition<W> (x, phase);
            return convertLanes<F> (2.0 * t - 1.0 - blepOf (t, dt));
        }
        else if constexpr (wave == FmOscillator::square)
        {
            return convertLanes<F> (squareValueOf (cyclePosition<W> (x, phase), dt));
        }
        else if constexpr (wave == FmOscillator::pulse)
        {
            const D t = cyclePosition<W> (x, phase);
            return convertLanes<F> (select (t < 0.25, splat<D> (1.0), splat<D> (-1.0)) + blepOf (t, dt)
                                    - blepOf (fractionSmall (t + 0.75), dt));
        }
        else if constexpr (wave == FmOscillator::custom)
        {
            const D t = cyclePosition<W> (x, phase);

            if (table == nullptr)
                return unitTableOf<W, gathered> (sineTable, t);

            const D u = fractionSmall (t) * 4096.0;
            const auto whole = convertLanes<typename L::I> (u);
            F a {}, b {};
            gatherPairs<W, gathered> (table, bitsAs<typename L::U> (whole) & 4095u, a, b);
            return a + convertLanes<F> (u - convertLanes<D> (whole)) * (b - a);
        }
        else
        {
            return F {};
        }
    }

    /** Waves that keep no state render flat, several samples or lanes at a time. */
    constexpr bool isStateless (int wave) noexcept
    {
        return wave == FmOscillator::sine || wave == FmOscillator::saw || wave == FmOscillator::square
            || wave == FmOscillator::pulse || wave == FmOscillator::custom;
    }

    /** The position FmOscillator::next() reads, W elements from element e on: the phase plus the
        phase modulation (radians) and the drift offsets (cycles), each where given. */
    template <int W>
    BB_LANE_INLINE typename Lanes<W>::D positionAt (const double* modulation, const double* driftOffsets,
                                                    const double* base, int e) noexcept
    {
        using DW = typename Lanes<W>::D;
        DW x = load<DW> (base + e);

        if (modulation != nullptr)
            x = load<DW> (modulation + e) * (1.0 / twoPi) + x;

        if (driftOffsets != nullptr)
            x = x + load<DW> (driftOffsets + e);

        return x;
    }

    /** A wave without state at `total` elements (samples or lanes side by side), four at a time:
        element e reads the wave at positionAt (e), base[e] standing in for a position that is not
        finite, with dt[e] its increment. Out of line, like the filter loop: inside the renderer the
        compiler kept this loop's constants and pointers in memory. */
    template <int waveShape>
    BB_AVX2_CLONE __attribute__ ((noinline, flatten))
    void statelessWave (const float* sineTable, const float* table, const double* modulation, const double* driftOffsets,
                        const double* base, const double* dt, float* out, int total) noexcept
    {
        // A loop for each set of inputs and way of reading the tables, without their tests inside it.
        const auto run = [&]<bool gathered> (const double* phaseModulation, const double* offsets)
        {
            forBlocks<4> (total, [&]<int W> (int e)
            {
                using DW = typename Lanes<W>::D;
                const DW x = positionAt<W> (phaseModulation, offsets, base, e);
                store (out + e, statelessWaveOf<waveShape, W, gathered> (sineTable, table, x, load<DW> (base + e), load<DW> (dt + e)));
            });
        };

        const auto runFor = [&] (const double* phaseModulation, const double* offsets)
        {
            if (tableGathers)
                run.template operator()<true> (phaseModulation, offsets);
            else
                run.template operator()<false> (phaseModulation, offsets);
        };

        if (driftOffsets != nullptr)
            runFor (modulation, driftOffsets);
        else if (modulation != nullptr)
            runFor (modulation, nullptr);
        else
            runFor (nullptr, nullptr);
    }
}

//==============================================================================
/** One oscillator of every lane: the lane form of FmOscillator, with the same state. A chunk runs
    in two passes: the phases step through it (runPhases, with the drift walk in runDrift), then the
    wave is read at every sample's position, several samples or lanes at a time for the waves that
    keep no state. Each lane gives exactly what FmOscillator::next() gives, sample for sample.
*/
template <int numLanes>
struct VoiceLanes::OscillatorLanes
{
    static constexpr int N = numLanes;
    using LaneTypes = Lanes<N>;
    using F = typename LaneTypes::F;
    using D = typename LaneTypes::D;
    using U = typename LaneTypes::U;
    using MaskF = typename LaneTypes::MaskF;
    using MaskD = typename LaneTypes::MaskD;

    D phase {}, increment {}, frequency {}, triangle {}, inverseRate {};
    D driftPhase {}, driftRate {}, driftWalkScale {};
    U noise {}, driftState {};
    MaskD wrapped {};
    F wrapFraction {};

    // The same for every lane: FmOscillator::wave, table and drift, and the sine table.
    int wave = FmOscillator::sine;
    const float* table = nullptr;
    float drift = 0.0f;
    const float* sineTable = nullptr;

    void load (int k, const FmOscillator& source) noexcept
    {
        setLane (phase, k, source.phase);
        setLane (increment, k, source.increment);
        setLane (frequency, k, source.frequency);
        setLane (triangle, k, source.triangleState);
        setLane (inverseRate, k, source.inverseSampleRate);
        setLane (driftPhase, k, source.driftPhase);
        setLane (driftRate, k, source.driftRate);
        setLane (driftWalkScale, k, source.driftWalkScale);
        setLane (noise, k, source.noiseState);
        setLane (driftState, k, source.driftState);
        setMask (wrapped, k, source.wrapped);
        setLane (wrapFraction, k, source.wrapFraction);
        wave = source.wave;
        table = source.table;
        drift = source.drift;
        sineTable = source.sineTable;
    }

    void store (int k, FmOscillator& target) const noexcept
    {
        target.phase = laneOf (phase, k);
        target.increment = laneOf (increment, k);
        target.frequency = laneOf (frequency, k);
        target.triangleState = laneOf (triangle, k);
        target.driftPhase = laneOf (driftPhase, k);
        target.driftRate = laneOf (driftRate, k);
        target.noiseState = laneOf (noise, k);
        target.driftState = laneOf (driftState, k);
        target.wrapped = laneOf (wrapped, k) != 0;
        target.wrapFraction = laneOf (wrapFraction, k);
    }

    static BB_LANE_INLINE void setMask (MaskD& mask, int k, bool on) noexcept
    {
        if constexpr (N == 1)
            mask = on;
        else
            mask[k] = on ? -1 : 0;
    }

    /** Steps the phases through n samples at the given frequencies: base[i] is the phase sample
        i reads, dt[i] its increment. With `syncWraps`, a phase first restarts where modulator 1
        wrapped (hard sync); with `wraps`, each sample's wrap flags and fractions are noted.
        `frequencyHolds` says that hz is the same for every sample. */
    BB_LANE_INLINE void runPhases (const double* hz, double* base, double* dt, int n, MaskD* wraps = nullptr,
                                   float* wrapFractions = nullptr, const MaskD* syncWraps = nullptr,
                                   const float* syncFractions = nullptr, bool frequencyHolds = false) noexcept
    {
        // A loop for each case, without tests that hold through the chunk.
        if (wraps != nullptr)
        {
            if (syncWraps != nullptr)
                runPhasesAs<true, true> (hz, base, dt, n, wraps, wrapFractions, syncWraps, syncFractions, frequencyHolds);
            else
                runPhasesAs<true, false> (hz, base, dt, n, wraps, wrapFractions, syncWraps, syncFractions, frequencyHolds);
        }
        else
        {
            if (syncWraps != nullptr)
                runPhasesAs<false, true> (hz, base, dt, n, wraps, wrapFractions, syncWraps, syncFractions, frequencyHolds);
            else if (wave == FmOscillator::sine || wave == FmOscillator::custom || wave == FmOscillator::noise)
                runPhasesAs<false, false, false> (hz, base, dt, n, wraps, wrapFractions, syncWraps, syncFractions, frequencyHolds);   // no increments read
            else
                runPhasesAs<false, false> (hz, base, dt, n, wraps, wrapFractions, syncWraps, syncFractions, frequencyHolds);
        }
    }

    template <bool noteWraps, bool synced, bool storeIncrements = true>
    BB_LANE_INLINE void runPhasesAs (const double* hz, double* base, double* dt, int n, MaskD* wraps, float* wrapFractions,
                                     const MaskD* syncWraps, const float* syncFractions, bool frequencyHolds) noexcept
    {
        // Local copies stay in registers: the stores below could otherwise reach the members.
        D running = phase;
        D step = increment;
        const D rate = inverseRate;
        MaskD wrappedNow = wrapped;
        F fractionNow = wrapFraction;

        // One sample's step, with every test.
        const auto stepOnce = [&] (int i)
        {
            step = bb::load<D> (hz + i * N) * rate;

            if constexpr (synced)
                running = select (syncWraps[i], convertLanes<D> (bb::load<F> (syncFractions + i * N)) * step, running);

            bb::store (base + i * N, running);

            if constexpr (storeIncrements)
                bb::store (dt + i * N, step);

            const D p = running + step;

            if (inHalfOpen (p, 2.0)) [[likely]]
            {
                const MaskD wrapsNow = p >= 1.0;

                if constexpr (noteWraps)
                {
                    const F fraction = convertLanes<F> (minOf ((1.0 - running) / step, splat<D> (1.0)));
                    fractionNow = select (narrowMask<MaskF> (wrapsNow), fraction, fractionNow);
                }

                wrappedNow = wrapsNow;
                if constexpr (N == 1)
                    running = wrapsNow ? p - 1.0 : p;   // a branch: wraps are rare
                else
                    running = select (wrapsNow, p - 1.0, p);
            }
            else
            {
                // Far or backward steps and phases that are not finite, as FmOscillator::advance.
                for (int k = 0; k < N; ++k)
                {
                    const double before = laneOf (running, k), by = laneOf (step, k), q = before + by;
                    double after = q;
                    bool wrapsHere = false;

                    if (! (q >= 0.0 && q < 1.0))
                    {
                        wrapsHere = q >= 1.0;

                        if (wrapsHere)
                            setLane (fractionNow, k, (float) std::min ((1.0 - before) / by, 1.0));

                        after = q - std::floor (q);

                        if (! (after >= 0.0 && after < 1.0))
                            after = 0.0;
                    }

                    setLane (running, k, after);
                    setMask (wrappedNow, k, wrapsHere);
                }
            }

            if constexpr (noteWraps)
            {
                wraps[i] = wrappedNow;
                bb::store (wrapFractions + i * N, fractionNow);
            }
        };

        // While the frequencies hold through the chunk, the phases run in stretches without the
        // range test (stepsInside).
        if constexpr (! noteWraps && ! synced)
        {
            const D held = bb::load<D> (hz) * rate;

            if (frequencyHolds && allLanes ((held > 1.0e-9) | (held == 0.0)))
            {
                for (int i = 0; i < n;)
                {
                    if (const int stretch = stepsInside (running, held, n - i); stretch > 0)
                    {
                        step = held;
                        wrappedNow = MaskD {};

                        #pragma GCC unroll 4
                        for (int j = 0; j < stretch; ++j)
                        {
                            bb::store (base + (i + j) * N, running);

                            if constexpr (storeIncrements)
                                bb::store (dt + (i + j) * N, held);

                            running = running + held;
                        }

                        i += stretch;
                    }

                    if (i < n)
                        stepOnce (i++);
                }

                phase = running;
                increment = step;
                wrapped = wrappedNow;
                wrapFraction = fractionNow;
                frequency = bb::load<D> (hz + (n - 1) * N);
                return;
            }
        }

        for (int i = 0; i < n; ++i)
            stepOnce (i);

        phase = running;
        increment = step;
        wrapped = wrappedNow;
        wrapFraction = fractionNow;
        frequency = bb::load<D> (hz + (n - 1) * N);
    }

    /** The drift walk through n samples (only while the drift is above 0): each sample's phase
        offset in cycles. */
    BB_LANE_INLINE void runDrift (double* offsets, int n) noexcept
    {
        const auto depth = (double) (drift * drift);

        for (int i = 0; i < n; ++i)
        {
            driftState = xorshiftOf (driftState);
            const D state = convertLanes<D> (driftState);
            D rate = driftRate + (state * (2.0 / 4294967295.0) - 1.0) * driftWalkScale;
            rate = select (rate < 0.05, splat<D> (0.05), select (5.0 < rate, splat<D> (5.0), rate));
            driftRate = rate;

            D at = driftPhase + rate * inverseRate;
            at = select (at >= 1.0, at - 1.0, at);
            driftPhase = at;

            bb::store (offsets + i * N, convertLanes<D> (unitTableOf<N> (sineTable, at)) * depth * 0.04);
        }
    }

    /** The wave through n samples, read at base[i] plus the phase modulation (radians, optional)
        and the drift offsets (optional); dt[i] is each sample's increment. */
    BB_LANE_INLINE void renderWave (const double* modulation, const double* driftOffsets, const double* base,
                                    const double* dt, float* out, int n) noexcept
    {
        switch (wave)
        {
            case FmOscillator::sine:    renderFlat<FmOscillator::sine> (modulation, driftOffsets, base, dt, out, n); break;
            case FmOscillator::saw:     renderFlat<FmOscillator::saw> (modulation, driftOffsets, base, dt, out, n); break;
            case FmOscillator::square:  renderFlat<FmOscillator::square> (modulation, driftOffsets, base, dt, out, n); break;
            case FmOscillator::pulse:   renderFlat<FmOscillator::pulse> (modulation, driftOffsets, base, dt, out, n); break;
            case FmOscillator::custom:  renderFlat<FmOscillator::custom> (modulation, driftOffsets, base, dt, out, n); break;

            case FmOscillator::triangle:
                for (int i = 0; i < n; ++i)
                {
                    const D x = positionAt<N> (modulation, driftOffsets, base, i * N);
                    bb::store (out + i * N, triangleStep (x, bb::load<D> (base + i * N), bb::load<D> (dt + i * N)));
                }
                break;

            case FmOscillator::noise:
                for (int i = 0; i < n; ++i)
                    bb::store (out + i * N, noiseStep());
                break;

            default:
                std::fill (out, out + n * N, 0.0f);
                break;
        }
    }

    /** A wave without state through the chunk, four elements (samples or lanes) at a time. */
    template <int waveShape>
    BB_LANE_INLINE void renderFlat (const double* modulation, const double* driftOffsets, const double* base,
                                    const double* dt, float* out, int n) const noexcept
    {
        statelessWave<waveShape> (sineTable, table, modulation, driftOffsets, base, dt, out, n * N);
    }

    BB_LANE_INLINE F triangleStep (D x, D phaseBefore, D dt) noexcept
    {
        triangle = 4.0 * dt * squareValueOf (cyclePosition<N> (x, phaseBefore), dt) + 0.999 * triangle;
        return convertLanes<F> (triangle);
    }

    BB_LANE_INLINE F noiseStep() noexcept
    {
        noise = xorshiftOf (noise);
        return convertLanes<F> (convertLanes<D> (noise) * (1.0 / 2147483648.0) - 1.0);
    }

    /** One sample of the wave at position x for every lane, then one phase step: modulator 2 in
        the Feedback routing, which hears its own previous sample. */
    template <int waveShape>
    BB_LANE_INLINE F nextSample (D x, const double* hz) noexcept
    {
        const D phaseBefore = phase;
        const D dt = bb::load<D> (hz) * inverseRate;
        F value {};

        if constexpr (waveShape == FmOscillator::triangle)
            value = triangleStep (x, phaseBefore, dt);
        else if constexpr (waveShape == FmOscillator::noise)
            value = noiseStep();
        else if constexpr (isStateless (waveShape))
            value = statelessWaveOf<waveShape, N> (sineTable, table, x, phaseBefore, dt);

        double unusedBase[(size_t) N], unusedDt[(size_t) N];
        runPhases (hz, unusedBase, unusedDt, 1);
        return value;
    }
};

//==============================================================================
/** `numLanes` voices side by side. Lane k holds voices[k] for k < count; the lanes above run on
    zeros and are never read back. Per-lane state that every sample updates lives in the lane
    vectors below while the group renders and goes back to the voices at the end; what changes
    only now and then (envelopes, smoothers, filter controls, pitch caches) stays in the voices.
*/
template <int numLanes>
struct VoiceLanes::Group
{
    static constexpr int N = numLanes;
    using LaneTypes = Lanes<N>;
    using F = typename LaneTypes::F;
    using D = typename LaneTypes::D;
    using I = typename LaneTypes::I;
    using U = typename LaneTypes::U;
    using MaskF = typename LaneTypes::MaskF;
    using MaskD = typename LaneTypes::MaskD;

    /** Samples per chunk: every chunk array fits the first-level cache. */
    static constexpr int maxChunk = N == 1 ? 64 : 32;
    static constexpr auto laneCount = (size_t) N;
    static constexpr auto arraySize = (size_t) (maxChunk * N);

    Group (FMVoice* const* voiceList, int numVoices) noexcept
        : count (numVoices), values (voiceList[0]->values)
    {
        for (int k = 0; k < count; ++k)
            voices[k] = voiceList[k];

        loadVoices();
    }

    //==============================================================================
    void loadVoices() noexcept
    {
        for (int k = 0; k < count; ++k)
        {
            auto& voice = *voices[k];

            for (int o = 0; o < FMVoice::numOscillators; ++o)
                oscillators[o].load (k, voice.oscillators[o]);

            setLane (feedback, k, voice.feedbackSample);
            setLane (glide, k, voice.glideFrequency);
            setLane (glideTarget, k, voice.targetFrequency);
            setLane (glideStep, k, 1.0 - voice.glideCoefficient);
            setLane (pitchFactor, k, voice.lastPitchFactor);
            setLane (pitchBend, k, (float) voice.pitchBend);
            setLane (vibratoPhase, k, voice.run.vibratoPhase);
            setLane (filterLfoPhase, k, voice.run.filterPhase);
            setLane (vibratoIncrement, k, voice.run.vibratoIncrement);
            setLane (filterLfoIncrement, k, voice.run.filterIncrement);
            setLane (gain, k, voice.values.gain);

            loadFilterCoefficients (k);
            setLane (filterLeft1, k, voice.filterLeft.ic1);
            setLane (filterLeft2, k, voice.filterLeft.ic2);
            setLane (filterRight1, k, voice.filterRight.ic1);
            setLane (filterRight2, k, voice.filterRight.ic2);

            setLane (dcCoefficient, k, voice.dcLeft.coefficient);
            setLane (dcLeftInput, k, voice.dcLeft.previousInput);
            setLane (dcLeftOutput, k, voice.dcLeft.previousOutput);
            setLane (dcRightInput, k, voice.dcRight.previousInput);
            setLane (dcRightOutput, k, voice.dcRight.previousOutput);

            setLane (foldCoefficient, k, voice.foldLeft.coefficient);
            setLane (foldLeftFold, k, voice.foldLeft.previousFold);
            setLane (foldLeftInput, k, voice.foldLeft.previousInput);
            setLane (foldLeftOutput, k, voice.foldLeft.previousOutput);
            setLane (foldRightFold, k, voice.foldRight.previousFold);
            setLane (foldRightInput, k, voice.foldRight.previousInput);
            setLane (foldRightOutput, k, voice.foldRight.previousOutput);

            setLane (noiseLeft, k, voice.noiseSeedLeft);
            setLane (noiseRight, k, voice.noiseSeedRight);
        }
    }

    void storeLane (int k) noexcept
    {
        auto& voice = *voices[k];

        for (int o = 0; o < FMVoice::numOscillators; ++o)
            oscillators[o].store (k, voice.oscillators[o]);

        voice.feedbackSample = laneOf (feedback, k);
        voice.glideFrequency = laneOf (glide, k);
        voice.run.vibratoPhase = laneOf (vibratoPhase, k);
        voice.run.filterPhase = laneOf (filterLfoPhase, k);

        voice.filterLeft.ic1 = laneOf (filterLeft1, k);
        voice.filterLeft.ic2 = laneOf (filterLeft2, k);
        voice.filterRight.ic1 = laneOf (filterRight1, k);
        voice.filterRight.ic2 = laneOf (filterRight2, k);

        voice.dcLeft.previousInput = laneOf (dcLeftInput, k);
        voice.dcLeft.previousOutput = laneOf (dcLeftOutput, k);
        voice.dcRight.previousInput = laneOf (dcRightInput, k);
        voice.dcRight.previousOutput = laneOf (dcRightOutput, k);

        voice.foldLeft.previousFold = laneOf (foldLeftFold, k);
        voice.foldLeft.previousInput = laneOf (foldLeftInput, k);
        voice.foldLeft.previousOutput = laneOf (foldLeftOutput, k);
        voice.foldRight.previousFold = laneOf (foldRightFold, k);
        voice.foldRight.previousInput = laneOf (foldRightInput, k);
        voice.foldRight.previousOutput = laneOf (foldRightOutput, k);

        voice.noiseSeedLeft = laneOf (noiseLeft, k);
        voice.noiseSeedRight = laneOf (noiseRight, k);
    }

    void loadFilterCoefficients (int k) noexcept
    {
        const auto& filter = voices[k]->filterLeft;
        setLane (filterA1, k, filter.a1);
        setLane (filterA2, k, filter.a2);
        setLane (filterA3, k, filter.a3);
        setLane (filterK, k, filter.k);
    }

    //==============================================================================
    /** Renders up to numSamples samples; returns how many, fewer when a voice's hard-stop fade
        ended (that voice is then finished and taken out of `voiceList`). */
    BB_LANE_INLINE int render (FMVoice** voiceList, int& numVoices, float* left, float* right, int numSamples) noexcept
    {
        for (int done = 0; done < numSamples;)
        {
            int num = std::min (maxChunk, numSamples - done);

            // A hard-stop fade ends a chunk at its last sample.
            for (int k = 0; k < count; ++k)
                if (voices[k]->killCountdown > 0)
                    num = std::min (num, voices[k]->killCountdown);

            bool ended[laneCount] {};
            const bool anyEnded = renderChunk (left + done, right != nullptr ? right + done : nullptr, num, ended);
            done += num;

            if (anyEnded)
            {
                int kept = 0;

                for (int k = 0; k < count; ++k)
                {
                    storeLane (k);

                    if (ended[k])
                    {
                        voices[k]->finishFadeOut();
                        voices[k]->finishRender();
                    }
                    else
                    {
                        voiceList[kept++] = voices[k];
                    }
                }

                numVoices = kept;
                return done;
            }
        }

        for (int k = 0; k < count; ++k)
            storeLane (k);

        return numSamples;
    }

    //==============================================================================
    /** Envelope e of every lane through the chunk; true when every lane's value holds. */
    BB_LANE_INLINE bool fillEnvelope (int e, float* dest, int n) noexcept
    {
        bool steady = true;

        for (int k = 0; k < count; ++k)
            steady = steady && voices[k]->envelopes[e].isSteady();

        F held {};

        for (int k = 0; k < count; ++k)
        {
            auto& envelope = voices[k]->envelopes[e];

            if (envelope.isSteady())
                setLane (held, k, envelope.getNextSample());
        }

        fillRows<N> (dest, held, n);

        if (! steady)
            for (int k = 0; k < count; ++k)
                if (auto& envelope = voices[k]->envelopes[e]; ! envelope.isSteady())
                    for (int i = 0; i < n; ++i)
                        dest[i * N + k] = envelope.getNextSample();

        return steady;
    }

    /** Smoother s of every lane through the chunk; true when no lane's smoother moves. Without
        `fillWhenHeld`, a value that holds is written for the first sample only. */
    BB_LANE_INLINE bool fillSmoother (int s, float* dest, int n, bool fillWhenHeld = true) noexcept
    {
        bool holds = true;
        F held {};

        for (int k = 0; k < count; ++k)
        {
            const auto& smoother = voices[k]->smoothers[s];

            if (smoother.isSmoothing())
                holds = false;
            else
                setLane (held, k, smoother.getTargetValue());
        }

        fillRows<N> (dest, held, holds && ! fillWhenHeld ? 1 : n);

        if (! holds)
        {
            for (int k = 0; k < count; ++k)
            {
                auto& smoother = voices[k]->smoothers[s];

                if (smoother.isSmoothing())
                {
                    // A local copy keeps the ramp's state in registers.
                    auto running = smoother;

                    for (int i = 0; i < n; ++i)
                        dest[i * N + k] = running.getNextValue();

                    smoother = running;
                }
            }
        }

        return holds;
    }

    /** combine (first, second) of two smoothers through the chunk into dest; true when both hold. */
    template <typename Combine>
    BB_LANE_INLINE bool combineSmoothers (int first, int second, float* dest, float* scratch, int n, Combine combine) noexcept
    {
        const bool firstHolds = fillSmoother (first, dest, n, false);
        const bool secondHolds = fillSmoother (second, scratch, n, false);
        const F firstHeld = load<F> (dest), secondHeld = load<F> (scratch);

        if (firstHolds && secondHolds)
        {
            fillRows<N> (dest, combine (firstHeld, secondHeld), n);

            return true;
        }

        for (int i = 0; i < n; ++i)
            store (dest + i * N, combine (firstHolds ? firstHeld : load<F> (dest + i * N),
                                          secondHolds ? secondHeld : load<F> (scratch + i * N)));

        return false;
    }

    //==============================================================================
    /** Modulator 2 in the Feedback routing: 6 rad of its own previous output (times ENV2) on top
        of modulator 1, one sample at a time. */
    template <int wave>
    BB_LANE_INLINE void renderFeedback (const double* hz, const double* pm1, const float* e2, const float* indexScale,
                                        const float* level2, float* o2, double* carrierModulation, int n) noexcept
    {
        auto& o = oscillators[FMVoice::osc2];

        for (int i = 0; i < n; ++i)
        {
            const int e = i * N;
            const D x = (6.0 * convertLanes<D> (feedback) + load<D> (pm1 + e)) * (1.0 / twoPi) + o.phase;
            const F value = o.template nextSample<wave> (x, hz + e);

            store (o2 + e, value);
            feedback = load<F> (e2 + e) * value;
            store (carrierModulation + e, 12.0 * convertLanes<D> (load<F> (indexScale + e))
                                              * convertLanes<D> (load<F> (level2 + e)) * convertLanes<D> (feedback));
        }
    }

    //==============================================================================
    /** The voices' filter, DC blocker and fold through the chunk, in place: the filter and DC
        blocker first, then the fold (each stage's states depend only on its own input, so this
        gives what a sample-by-sample loop gives). */
    template <int filterType>
    BB_LANE_INLINE void filterBlockFold (float* outL, float* outR, const float* cutoffInput, const float* cutoffModulation,
                                         const float* filterLfoValue, const float* resonance, const float* foldAmount,
                                         bool controlsHold, bool useFilterLfo, bool twin, bool foldPasses, int n) noexcept
    {
        constexpr bool filterOn = filterType >= 0;

        // The cutoff and resonance of the sample at element e, and of every later one when none
        // of their inputs moves; their own loop keeps this call out of the other one.
        const auto updateControls = [this, cutoffInput, cutoffModulation, filterLfoValue, resonance, useFilterLfo] (int e)
        {
            for (int k = 0; k < count; ++k)
                if (voices[k]->updateFilterControls (cutoffInput[e + k], cutoffModulation[e + k], filterLfoValue[e + k],
                                                     resonance[e + k], useFilterLfo))
                    loadFilterCoefficients (k);
        };

        if (filterOn && ! controlsHold)
        {
            for (int i = 0; i < n; ++i)
            {
                updateControls (i * N);

                if (twin)
                    filterAndBlock<filterType, true> (outL + i * N, outR + i * N, 1);
                else
                    filterAndBlock<filterType, false> (outL + i * N, outR + i * N, 1);
            }
        }
        else
        {
            if (filterOn && n > 0)
                updateControls (0);

            if (twin)
                filterAndBlock<filterType, true> (outL, outR, n);
            else
                filterAndBlock<filterType, false> (outL, outR, n);
        }

        if (foldPasses)
            return;

        // Local copies keep the states in registers.
        const F coefficient = foldCoefficient;
        F leftFold = foldLeftFold, leftInput = foldLeftInput, leftOutput = foldLeftOutput;
        F rightFold = foldRightFold, rightInput = foldRightInput, rightOutput = foldRightOutput;

        for (int i = 0; i < n; ++i)
        {
            const int e = i * N;
            const F amount = load<F> (foldAmount + e);
            store (outL + e, fold (load<F> (outL + e), amount, coefficient, leftFold, leftInput, leftOutput));

            if (! twin)
                store (outR + e, fold (load<F> (outR + e), amount, coefficient, rightFold, rightInput, rightOutput));
        }

        foldLeftFold = leftFold;
        foldLeftInput = leftInput;
        foldLeftOutput = leftOutput;
        foldRightFold = rightFold;
        foldRightInput = rightInput;
        foldRightOutput = rightOutput;
    }

    /** The filter (unless filterType is below 0) and the DC blocker through n samples, in place,
        with the coefficients as they stand: the left channel alone when the channels are twins. */
    template <int filterType, bool twin>
    BB_LANE_INLINE void filterAndBlock (float* outL, float* outR, int n) noexcept
    {
        const D filter[5] { filterA1, filterA2, filterA3, filterK, dcCoefficient };
        D states[8] { filterLeft1, filterLeft2, dcLeftInput, dcLeftOutput,
                      filterRight1, filterRight2, dcRightInput, dcRightOutput };
        filterAndBlockLanes<filterType, N> (outL, twin ? nullptr : outR, filter, states, n);
        filterLeft1 = states[0];
        filterLeft2 = states[1];
        dcLeftInput = states[2];
        dcLeftOutput = states[3];
        filterRight1 = states[4];
        filterRight2 = states[5];
        dcRightInput = states[6];
        dcRightOutput = states[7];
    }

    /** FoldStage::process on every lane: lanes whose amount is below 0.001 pass unchanged and
        keep their states. */
    static BB_LANE_INLINE F fold (F x, F amount, F coefficient, F& previousFold, F& previousInput, F& previousOutput) noexcept
    {
        const MaskF passes = amount < 0.001f;

        if (allLanes (passes))
            return x;

        F p = previousFold, y1 = previousInput, z1 = previousOutput;
        const F y = FoldStage::fold (x, amount, p, y1, z1, coefficient);
        previousFold = select (passes, previousFold, p);
        previousInput = select (passes, previousInput, y1);
        previousOutput = select (passes, previousOutput, z1);
        return select (passes, x, y);
    }

    //==============================================================================
    /** One chunk of every lane; true when a lane's hard-stop fade ended at the chunk's last
        sample (its `ended` flag is set and that sample stays silent). */
    BB_LANE_INLINE bool renderChunk (float* left, float* right, const int n, bool* ended) noexcept
    {
        const auto& v = values;

        // 1. Envelopes and smoothed controls of the whole chunk. Each envelope and smoother
        //    advances once per sample in which it is used, as in a sample-by-sample loop.
        float e1[arraySize], e2[arraySize], e3[arraySize], pe[arraySize];
        fillEnvelope (FMVoice::env1, e1, n);
        fillEnvelope (FMVoice::env2, e2, n);
        fillEnvelope (FMVoice::env3, e3, n);
        fillEnvelope (FMVoice::pitchEnvelope, pe, n);

        float level1[arraySize], level2[arraySize], spread[arraySize], noise[arraySize];
        float foldAmount[arraySize], drive[arraySize], volume[arraySize], scratch[arraySize];

        combineSmoothers (FMVoice::level1Smoother, FMVoice::modLevel1, level1, scratch, n, [] (F a, F b) { return maxOf (a + b, F {}); });
        combineSmoothers (FMVoice::level2Smoother, FMVoice::modLevel2, level2, scratch, n, [] (F a, F b) { return maxOf (a + b, F {}); });
        const bool spreadHolds = combineSmoothers (FMVoice::spreadSmoother, FMVoice::modSpread, spread, scratch, n,
                                                   [] (F a, F b) { return clamp01Of (a + b); });
        const bool noiseHolds = combineSmoothers (FMVoice::noiseSmoother, FMVoice::modNoise, noise, scratch, n,
                                                  [] (F a, F b) { return a + b; });
        const bool foldHolds = combineSmoothers (FMVoice::foldSmoother, FMVoice::modFold, foldAmount, scratch, n,
                                                 [] (F a, F b) { return clamp01Of (a + b); });
        combineSmoothers (FMVoice::driveSmoother, FMVoice::modDrive, drive, scratch, n,
                          [] (F a, F b) { return clampOf (a + 9.0f * b, 1.0f, 10.0f); });
        combineSmoothers (FMVoice::volumeSmoother, FMVoice::modVolume, volume, scratch, n, [] (F a, F b) { return clamp01Of (a + b); });

        bool pitchHolds = true;

        for (int k = 0; k < count; ++k)
            pitchHolds = pitchHolds && voices[k]->run.pitchHolds;

        float pitchModulation[arraySize], cutoffInput[arraySize], cutoffModulation[arraySize], resonance[arraySize];

        if (! pitchHolds)
            fillSmoother (FMVoice::modPitch, pitchModulation, n);

        // The filter's cutoff and resonance need working out only once when none of their inputs moves.
        bool filterControlsHold = false;

        if (v.filterOn)
        {
            const bool cutoffHolds = fillSmoother (FMVoice::cutoffSmoother, cutoffInput, n);
            const bool cutoffModulationHolds = fillSmoother (FMVoice::modCutoff, cutoffModulation, n);
            const bool resonanceHolds = combineSmoothers (FMVoice::resonanceSmoother, FMVoice::modRes, resonance, scratch, n,
                                                          [] (F a, F b) { return clamp01Of (a + b); });
            filterControlsHold = cutoffHolds && cutoffModulationHolds && resonanceHolds && ! (v.vein > 0.001f);
        }

        // Below 0.001 the fold passes its input and keeps its states.
        bool foldPasses = foldHolds;

        for (int k = 0; k < count && foldPasses; ++k)
            foldPasses = foldAmount[k] < 0.001f;

        auto& carrierL = oscillators[FMVoice::carrierLeft];
        auto& carrierR = oscillators[FMVoice::carrierRight];

        // 2. Twin channels: while the right carrier copy and every right-channel state equal the
        //    left ones and neither spread nor noise sets them apart, the right channel would repeat
        //    the left one sample for sample, so it is computed once and its states copied after.
        bool twin = carrierL.wave != FmOscillator::noise && ! (v.drift > 0.0f)
                 && allLanes ((carrierR.phase == carrierL.phase) & (carrierR.triangle == carrierL.triangle)
                              & (filterRight1 == filterLeft1) & (filterRight2 == filterLeft2)
                              & (dcRightInput == dcLeftInput) & (dcRightOutput == dcLeftOutput))
                 && allLanes ((foldRightFold == foldLeftFold) & (foldRightInput == foldLeftInput)
                              & (foldRightOutput == foldLeftOutput));

        const int twinChecks = (spreadHolds && noiseHolds ? 1 : n) * N;

        for (int e = 0; e < twinChecks && twin; ++e)
            twin = spread[e] == 0.0f && ! (noise[e] >= 0.0f && std::min (noise[e], 1.0f) > 0.0001f);

        const bool needVibrato = v.tremor != 0.0f || v.flux != 0.0f;
        const bool needFilterLfo = v.filterOn && v.vein > 0.001f;

        // 3. Each stage runs through the whole chunk before the next one starts: glide and pitch,
        //    modulator 1, modulator 2 with the routing, the carriers, then the output chain. A stage
        //    only reads what the stages before it wrote, so every sample is worked out exactly as in a
        //    loop that runs all stages sample by sample.
        double note[arraySize];
        float indexScale[arraySize], filterLfoValue[arraySize];

        // Once the glide has come to rest and nothing else moves the pitch, only the LFO phases run on.
        const bool glideRests = allLanes (glide + (glideTarget - glide) * glideStep == glide);

        notesHold = glideRests && pitchHolds && ! needVibrato && ! needFilterLfo;

        if (notesHold)
        {
            D vibrato = vibratoPhase, filterLfo = filterLfoPhase;

            advancePhase (vibrato, vibratoIncrement, n);
            advancePhase (filterLfo, filterLfoIncrement, n);

            vibratoPhase = vibrato;
            filterLfoPhase = filterLfo;

            fillRows<N> (note, pitchFactor * glide, n);
            fillRows<N> (indexScale, splat<F> (1.0f), n);
        }
        else
        {
            // Local copies stay in registers through the chunk arrays' stores.
            D glideNow = glide, factor = pitchFactor, vibrato = vibratoPhase, filterLfoNow = filterLfoPhase;

            for (int i = 0; i < n; ++i)
            {
                const int e = i * N;

                // Glide.
                glideNow = glideNow + (glideTarget - glideNow) * glideStep;

                // The voice's own LFOs, read before their phases advance (only where they act).
                F w {}, filterLfo {};

                for (int k = 0; k < count; ++k)
                {
                    const auto& run = voices[k]->run;

                    if (needVibrato)
                        setLane (w, k, 2.0f * FMVoice::readVoiceLfo (run.vibratoTable, laneOf (vibrato, k)) - 1.0f);

                    if (needFilterLfo)
                        setLane (filterLfo, k, FMVoice::readVoiceLfo (run.filterTable, laneOf (filterLfoNow, k)));
                }

                store (filterLfoValue + e, filterLfo);
                advanceLfos (vibrato, filterLfoNow, vibratoIncrement, filterLfoIncrement);

                // Pitch.
                if (! pitchHolds)
                {
                    const F semitones = clampOf (2.0f * w * v.tremor + 2.0f * load<F> (pitchModulation + e) + pitchBend
                                                     + load<F> (pe + e) * v.pitchEnvelopeAmount,
                                                 -48.0f, 48.0f);

                    for (int k = 0; k < count; ++k)
                    {
                        auto& voice = *voices[k];
                        const float s = laneOf (semitones, k);

                        if (s != voice.lastSemitones)
                        {
                            voice.lastSemitones = s;
                            voice.lastPitchFactor = std::exp2 ((double) s / 12.0);
                            setLane (factor, k, voice.lastPitchFactor);
                        }
                    }
                }

                store (note + e, factor * glideNow);
                store (indexScale + e, 1.0f + w * v.flux);
            }

            glide = glideNow;
            pitchFactor = factor;
            vibratoPhase = vibrato;
            filterLfoPhase = filterLfoNow;
        }

        // Modulator 1, noting where it wraps for the hard sync.
        float o1[arraySize], m1[arraySize], wrapFractions[arraySize];
        double hz[arraySize], base[arraySize], dt[arraySize], pm1[arraySize];
        MaskD wraps[(size_t) maxChunk];
        const bool sync = v.sync;
        auto& oscillator1 = oscillators[FMVoice::osc1];

        operatorFrequencies (note, v.f1, v.mod1Tracking, hz, n);
        oscillator1.runPhases (hz, base, dt, n, sync ? wraps : nullptr, wrapFractions, nullptr, nullptr, notesHold);
        oscillator1.renderWave (nullptr, nullptr, base, dt, o1, n);

        runRows<N> ([&]
        {
            for (int i = 0; i < n; ++i)
            {
                const int e = i * N;
                const F m = load<F> (o1 + e) * load<F> (e1 + e);
                store (m1 + e, m);
                store (pm1 + e, 12.0 * convertLanes<D> (load<F> (indexScale + e)) * convertLanes<D> (load<F> (level1 + e))
                                    * convertLanes<D> (m));
            }
        });

        // Modulator 2 and the routing: what modulates the carriers.
        float o2[arraySize];
        double carrierModulation[arraySize];
        renderModulator2 (note, indexScale, level1, level2, m1, e2, pm1, o2, carrierModulation, hz, base, dt, n);

        // The carriers, the right copy spread up to 15 cents sharp.
        float cL[arraySize], cRight[arraySize];
        const float* cR = twin ? cL : cRight;
        double drift[arraySize];
        const double* driftOffsets = v.drift > 0.0f ? drift : nullptr;

        operatorFrequencies (note, v.fc, v.carrierTracking, hz, n);

        if (driftOffsets != nullptr)
            carrierL.runDrift (drift, n);

        carrierL.runPhases (hz, base, dt, n, nullptr, nullptr, sync ? wraps : nullptr, wrapFractions, notesHold);
        carrierL.renderWave (carrierModulation, driftOffsets, base, dt, cL, n);

        if (! twin)
        {
            for (int i = 0; i < n; ++i)
                store (hz + i * N, load<D> (hz + i * N) * (1.0 + convertLanes<D> (spreadAtFull * load<F> (spread + i * N))));

            if (driftOffsets != nullptr)
                carrierR.runDrift (drift, n);

            carrierR.runPhases (hz, base, dt, n, nullptr, nullptr, sync ? wraps : nullptr, wrapFractions, notesHold && spreadHolds);
            carrierR.renderWave (carrierModulation, driftOffsets, base, dt, cRight, n);
        }

        // 4. Carrier envelope, noise, velocity and expression, the Mix routing's direct sound and XOR.
        float outL[arraySize], outR[arraySize];
        bool noiseOff = noiseHolds;

        for (int k = 0; k < count && noiseOff; ++k)
            noiseOff = ! (noise[k] >= 0.0f && std::min (noise[k], 1.0f) > 0.0001f);

        if (noiseOff)
        {
            runRows<N> ([&, voiceGain = gain]
            {
                for (int i = 0; i < n; ++i)
                {
                    const int e = i * N;
                    const F envelope = load<F> (e3 + e);
                    store (outL + e, load<F> (cL + e) * envelope * voiceGain);
                    store (outR + e, load<F> (cR + e) * envelope * voiceGain);
                }
            });
        }
        else for (int i = 0; i < n; ++i)
        {
            const int e = i * N;
            const F envelope = load<F> (e3 + e), amount = load<F> (noise + e), carrierLeftValue = load<F> (cL + e),
                    carrierRightValue = load<F> (cR + e);
            const F noiseAmount = minOf (amount, splat<F> (1.0f));
            const MaskF noisy = (amount >= 0.0f) & (noiseAmount > 0.0001f);

            const U nextLeft = xorshiftOf (noiseLeft), nextRight = xorshiftOf (noiseRight);
            noiseLeft = select (noisy, nextLeft, noiseLeft);
            noiseRight = select (noisy, nextRight, noiseRight);

            const F nL = convertLanes<F> (bitsAs<I> (nextLeft)) * (1.0f / 2147483648.0f);
            const F nR = convertLanes<F> (bitsAs<I> (nextRight)) * (1.0f / 2147483648.0f);

            const F mixedLeft = (noiseAmount * nL + (1.0f - noiseAmount) * carrierLeftValue) * envelope;
            const F mixedRight = (noiseAmount * nR + (1.0f - noiseAmount) * carrierRightValue) * envelope;
            store (outL + e, select (noisy, mixedLeft, carrierLeftValue * envelope) * gain);
            store (outR + e, select (noisy, mixedRight, carrierRightValue * envelope) * gain);
        }

        // The Mix routing sounds the modulators directly.
        if (v.routing == FMVoice::mix)
        {
            for (int i = 0; i < n; ++i)
            {
                const int e = i * N;
                const F direct = (load<F> (level1 + e) * load<F> (m1 + e) + load<F> (level2 + e) * load<F> (e2 + e) * load<F> (o2 + e)) * gain;
                store (outL + e, load<F> (outL + e) + direct);
                store (outR + e, load<F> (outR + e) + direct);
            }
        }

        if (const int mask = voices[0]->xorMask; mask != 0)
        {
            auto xorStage = [mask]<int W> (float* samples, int e)
            {
                using FW = typename Lanes<W>::F;
                using IW = typename Lanes<W>::I;
                using UW = typename Lanes<W>::U;
                const FW x = load<FW> (samples + e);
                const auto finite = finiteOf (x);
                const IW k = convertLanes<IW> (clampOf (select (finite, x, FW {}), -1.0f, 1.0f) * 32767.0f) ^ mask;
                const IW folded = bitsAs<IW> ((UW) (bitsAs<UW> (k) << 16)) >> 16;   // the low 16 bits, signed
                store (samples + e, select (finite, convertLanes<FW> (folded) / 32767.0f, FW {}));
            };

            forBlocks<8> (n * N, [&]<int W> (int e) { xorStage.template operator()<W> (outL, e); });
            forBlocks<8> (n * N, [&]<int W> (int e) { xorStage.template operator()<W> (outR, e); });
        }

        // 5. Filter, DC blocker and fold, sample by sample (their states feed back).
        switch (v.filterOn ? v.filterType : -1)
        {
            case SvfFilter::lowPass:
                filterBlockFold<SvfFilter::lowPass> (outL, outR, cutoffInput, cutoffModulation, filterLfoValue, resonance,
                                                     foldAmount, filterControlsHold, needFilterLfo, twin, foldPasses, n);
                break;
            case SvfFilter::highPass:
                filterBlockFold<SvfFilter::highPass> (outL, outR, cutoffInput, cutoffModulation, filterLfoValue, resonance,
                                                      foldAmount, filterControlsHold, needFilterLfo, twin, foldPasses, n);
                break;
            case SvfFilter::bandPass:
                filterBlockFold<SvfFilter::bandPass> (outL, outR, cutoffInput, cutoffModulation, filterLfoValue, resonance,
                                                      foldAmount, filterControlsHold, needFilterLfo, twin, foldPasses, n);
                break;
            case SvfFilter::notch:
                filterBlockFold<SvfFilter::notch> (outL, outR, cutoffInput, cutoffModulation, filterLfoValue, resonance,
                                                   foldAmount, filterControlsHold, needFilterLfo, twin, foldPasses, n);
                break;
            default:
                filterBlockFold<-1> (outL, outR, cutoffInput, cutoffModulation, filterLfoValue, resonance,
                                     foldAmount, filterControlsHold, needFilterLfo, twin, foldPasses, n);
                break;
        }

        if (twin)
        {
            carrierR.phase = carrierL.phase;
            carrierR.increment = carrierL.increment;
            carrierR.frequency = carrierL.frequency;
            carrierR.wrapped = carrierL.wrapped;
            carrierR.wrapFraction = carrierL.wrapFraction;
            carrierR.triangle = carrierL.triangle;
            filterRight1 = filterLeft1;
            filterRight2 = filterLeft2;
            dcRightInput = dcLeftInput;
            dcRightOutput = dcLeftOutput;
            foldRightFold = foldLeftFold;
            foldRightInput = foldLeftInput;
            foldRightOutput = foldLeftOutput;
        }

        // 6. Drive (tanh even at a drive of 1) and volume, over the whole chunk.
        auto driveStage = [&]<int W> (float* samples, int e)
        {
            using FW = typename Lanes<W>::F;
            store (samples + e, fastTanhOf (load<FW> (drive + e) * load<FW> (samples + e)) * load<FW> (volume + e));
        };

        forBlocks<8> (n * N, [&]<int W> (int e) { driveStage.template operator()<W> (outL, e); });

        if (! twin)
            forBlocks<8> (n * N, [&]<int W> (int e) { driveStage.template operator()<W> (outR, e); });

        float* rightOut = twin ? outL : outR;

        // 7. Fades after a note start (the first sample is silent) and after a hard stop.
        int lastSample[laneCount];
        bool anyEnded = false;

        for (int k = 0; k < count; ++k)
        {
            auto& voice = *voices[k];
            lastSample[k] = n;

            if (voice.rampCountdown <= 0 && voice.killCountdown <= 0)
                continue;

            for (int i = 0; i < n; ++i)
            {
                const int e = i * N + k;

                if (voice.rampCountdown > 0)
                {
                    const float rampGain = 1.0f - (float) voice.rampCountdown / (float) voice.rampLength;
                    outL[e] *= rampGain;
                    outR[e] *= rampGain;
                    --voice.rampCountdown;
                }

                if (voice.killCountdown > 0)
                {
                    const float killGain = (float) voice.killCountdown / (float) voice.killLength;
                    outL[e] *= killGain;
                    outR[e] *= killGain;

                    if (--voice.killCountdown == 0)
                    {
                        // The fade's last sample stays silent.
                        lastSample[k] = i;
                        ended[k] = true;
                        anyEnded = true;
                        break;
                    }
                }
            }
        }

        // 8. Output: each voice's finite samples, added in voice order.
        addLanes (left, outL, lastSample, n);

        if (right != nullptr)
            addLanes (right, rightOut, lastSample, n);

        return anyEnded;
    }

    /** Adds the lanes' samples to an output channel, lane by lane in order for each sample; a
        value that is not finite adds nothing. Lane k adds its first lastSample[k] samples. */
    BB_LANE_INLINE void addLanes (float* destination, const float* lanes, const int* lastSample, int n) const noexcept
    {
        if constexpr (N == 1)
        {
            const int last = lastSample[0];

            for (int i = 0; i < last; ++i)
                destination[i] += std::isfinite (lanes[i]) ? lanes[i] : 0.0f;
        }
        else
        {
            bool allLanesWhole = count == N;

            for (int k = 0; k < count; ++k)
                allLanesWhole = allLanesWhole && lastSample[k] == n;

            if (allLanesWhole)
            {
                // Every lane adds every sample: the lanes' values (0 where not finite) are added
                // one after the other, as below.
                int i = 0;

                if constexpr (N == 4)
                {
                    // Four samples at a time: their rows turned into columns (lane k of the four
                    // samples side by side), then added column after column.
                    for (; i + 4 <= n; i += 4)
                    {
                        F rows[4];

                        for (int j = 0; j < 4; ++j)
                        {
                            const F x = load<F> (lanes + (i + j) * N);
                            rows[j] = select (finiteOf (x), x, F {});
                        }

                        const F low01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
                        const F low23 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
                        const F high01 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
                        const F high23 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);

                        F sum = load<F> (destination + i);
                        sum += __builtin_shufflevector (low01, low23, 0, 1, 4, 5);
                        sum += __builtin_shufflevector (low01, low23, 2, 3, 6, 7);
                        sum += __builtin_shufflevector (high01, high23, 0, 1, 4, 5);
                        sum += __builtin_shufflevector (high01, high23, 2, 3, 6, 7);
                        store (destination + i, sum);
                    }
                }

                for (; i < n; ++i)
                {
                    F x = load<F> (lanes + i * N);
                    x = select (finiteOf (x), x, F {});
                    float sum = destination[i];

                    for (int k = 0; k < N; ++k)
                        sum += x[k];

                    destination[i] = sum;
                }

                return;
            }

            for (int i = 0; i < n; ++i)
            {
                float sum = destination[i];

                for (int k = 0; k < count; ++k)
                    if (i < lastSample[k])
                        sum += std::isfinite (lanes[i * N + k]) ? lanes[i * N + k] : 0.0f;

                destination[i] = sum;
            }
        }
    }

    /** Steps the private LFOs' phases by one sample, back into 0 ... 1 where they leave it. */
    static BB_LANE_INLINE void advanceLfos (D& vibrato, D& filterLfo, D vibratoStep, D filterLfoStep) noexcept
    {
        vibrato = vibrato + vibratoStep;
        filterLfo = filterLfo + filterLfoStep;

        if (! (inHalfOpen (vibrato, 1.0) && inHalfOpen (filterLfo, 1.0))) [[unlikely]]
        {
            wrapIntoCycle (vibrato);
            wrapIntoCycle (filterLfo);
        }
    }

    /** Each lane of a phase outside 0 ... 1 taken back into it. */
    static void wrapIntoCycle (D& phase) noexcept
    {
        for (int k = 0; k < N; ++k)
            if (const double p = laneOf (phase, k); ! (p >= 0.0 && p < 1.0))
                setLane (phase, k, p - std::floor (p));
    }

    /** What n steps of advanceLfos() do to one of the phases: in stretches without the range
        test where stepsInside() allows them. */
    static BB_LANE_INLINE void advancePhase (D& phase, D step, int n) noexcept
    {
        D p = phase;

        for (int i = 0; i < n;)
        {
            const int inside = stepsInside (p, step, n - i);

            #pragma GCC unroll 8
            for (int j = 0; j < inside; ++j)
                p = p + step;

            i += inside;

            if (i == n)
                break;

            p = p + step;

            if (! inHalfOpen (p, 1.0))
                wrapIntoCycle (p);

            ++i;
        }

        phase = p;
    }

    /** An operator's frequency through the chunk: with keyboard tracking the note times the
        ratio, without it the fixed frequency. */
    BB_LANE_INLINE void operatorFrequencies (const double* note, double ratioOrFrequency, bool tracking,
                                             double* hz, int n) const noexcept
    {
        if (! tracking)
            std::fill (hz, hz + n * N, ratioOrFrequency);
        else if (notesHold)
            fillRows<N> (hz, load<D> (note) * ratioOrFrequency, n);
        else
            for (int e = 0; e < n * N; ++e)
                hz[e] = note[e] * ratioOrFrequency;
    }

    /** Modulator 2 through the chunk in the block's routing, with what modulates the carriers. */
    BB_LANE_INLINE void renderModulator2 (const double* note, const float* indexScale, const float* level1,
                                          const float* level2, const float* m1, const float* e2, const double* pm1,
                                          float* o2, double* carrierModulation, double* hz, double* base, double* dt,
                                          int n) noexcept
    {
        auto& o = oscillators[FMVoice::osc2];
        const int routing = values.routing;
        operatorFrequencies (note, values.f2, values.mod2Tracking, hz, n);

        if (routing == FMVoice::feedback)
        {
            switch (o.wave)
            {
                case FmOscillator::sine:      renderFeedback<FmOscillator::sine> (hz, pm1, e2, indexScale, level2, o2, carrierModulation, n); break;
                case FmOscillator::saw:       renderFeedback<FmOscillator::saw> (hz, pm1, e2, indexScale, level2, o2, carrierModulation, n); break;
                case FmOscillator::square:    renderFeedback<FmOscillator::square> (hz, pm1, e2, indexScale, level2, o2, carrierModulation, n); break;
                case FmOscillator::triangle:  renderFeedback<FmOscillator::triangle> (hz, pm1, e2, indexScale, level2, o2, carrierModulation, n); break;
                case FmOscillator::pulse:     renderFeedback<FmOscillator::pulse> (hz, pm1, e2, indexScale, level2, o2, carrierModulation, n); break;
                case FmOscillator::custom:    renderFeedback<FmOscillator::custom> (hz, pm1, e2, indexScale, level2, o2, carrierModulation, n); break;
                case FmOscillator::noise:     renderFeedback<FmOscillator::noise> (hz, pm1, e2, indexScale, level2, o2, carrierModulation, n); break;
                default:                      renderFeedback<-1> (hz, pm1, e2, indexScale, level2, o2, carrierModulation, n); break;
            }

            return;
        }

        // Modulator 1 modulates modulator 2 in the Series and Stack routings.
        const bool modulated = routing != FMVoice::parallel && routing != FMVoice::ring && routing != FMVoice::mix;
        o.runPhases (hz, base, dt, n, nullptr, nullptr, nullptr, nullptr, notesHold);
        o.renderWave (modulated ? pm1 : nullptr, nullptr, base, dt, o2, n);

        // One loop for each routing: the routing holds through the chunk.
        const auto modulationLoop = [&]<int route>()
        {
            runRows<N> ([=]
            {
                for (int i = 0; i < n; ++i)
                {
                    const int e = i * N;
                    const D scale = 12.0 * convertLanes<D> (load<F> (indexScale + e));
                    const D value = convertLanes<D> (load<F> (o2 + e));
                    D modulation {};

                    if constexpr (route == FMVoice::stack)
                        modulation = scale * convertLanes<D> (load<F> (level2 + e)) * convertLanes<D> (load<F> (e2 + e)) * value
                                   + load<D> (pm1 + e);
                    else if constexpr (route == FMVoice::ring)
                        modulation = scale * convertLanes<D> (load<F> (level1 + e)) * convertLanes<D> (load<F> (level2 + e))
                                   * convertLanes<D> (load<F> (m1 + e)) * convertLanes<D> (load<F> (e2 + e)) * value;
                    else if constexpr (route == FMVoice::series)
                        modulation = scale * convertLanes<D> (load<F> (level2 + e)) * convertLanes<D> (load<F> (e2 + e)) * value;

                    store (carrierModulation + e, modulation);
                }
            });
        };

        switch (routing)
        {
            case FMVoice::parallel:
            case FMVoice::stack:    modulationLoop.template operator()<FMVoice::stack>(); break;
            case FMVoice::ring:     modulationLoop.template operator()<FMVoice::ring>(); break;
            case FMVoice::mix:      modulationLoop.template operator()<FMVoice::mix>(); break;
            case FMVoice::series:
            default:                modulationLoop.template operator()<FMVoice::series>(); break;
        }
    }

    //==============================================================================
    FMVoice* voices[laneCount] {};
    const int count;
    const FMVoice::BlockValues& values;

    OscillatorLanes<N> oscillators[FMVoice::numOscillators];
    F feedback {};
    D glide {}, glideTarget {}, glideStep {}, pitchFactor {};
    bool notesHold = false;   // every sample of the chunk has the same note frequency
    F pitchBend {}, gain {};
    D vibratoPhase {}, filterLfoPhase {}, vibratoIncrement {}, filterLfoIncrement {};

    D filterA1 {}, filterA2 {}, filterA3 {}, filterK {};
    D filterLeft1 {}, filterLeft2 {}, filterRight1 {}, filterRight2 {};
    D dcCoefficient {}, dcLeftInput {}, dcLeftOutput {}, dcRightInput {}, dcRightOutput {};
    F foldCoefficient {}, foldLeftFold {}, foldLeftInput {}, foldLeftOutput {};
    F foldRightFold {}, foldRightInput {}, foldRightOutput {};
    U noiseLeft {}, noiseRight {};
};

//==============================================================================
// The renderers inline everything they call (flatten), so that all lane code is built for the
// target of the clone that runs it.
BB_AVX2_CLONE __attribute__ ((flatten)) int VoiceLanes::renderSideBySide (FMVoice** voices, int& numVoices, float* left, float* right,
                                                int numSamples) noexcept
{
    if (numVoices == 1)
        return Group<1> (voices, numVoices).render (voices, numVoices, left, right, numSamples);

    return Group<maxLanes> (voices, numVoices).render (voices, numVoices, left, right, numSamples);
}

void VoiceLanes::render (FMVoice* const* voices, int numVoices, juce::AudioBuffer<float>& output,
                         int startSample, int numSamples) noexcept
{
    if (output.getNumChannels() < 1 || numSamples <= 0)
        return;

    // Voices whose carrier envelope is idle are freed here and render nothing; the others render
    // in sets of up to maxLanes, in voice order.
    for (int first = 0; first < numVoices;)
    {
        FMVoice* rendering[maxLanes];
        int count = 0;

        for (; first < numVoices && count < maxLanes; ++first)
            if (! voices[first]->freeIfSilent())
                rendering[count++] = voices[first];

        if (count == 0)
            continue;

        juce::ScopedNoDenormals noDenormals;

        FMVoice::BlockParameters parameters;
        FMVoice::readBlockParameters (*rendering[0]->block, parameters);

        for (int k = 0; k < count; ++k)
            rendering[k]->beginRender (parameters);

        float* left = output.getWritePointer (0, startSample);
        float* right = output.getNumChannels() > 1 ? output.getWritePointer (1, startSample) : nullptr;

        for (int done = 0; done < numSamples && count > 0;)
            done += renderSideBySide (rendering, count, left + done, right != nullptr ? right + done : nullptr,
                                      numSamples - done);

        for (int k = 0; k < count; ++k)
            rendering[k]->finishRender();
    }
}

//==============================================================================
namespace
{
    template <int N>
    BB_LANE_INLINE void renderOscillatorLanes (VoiceLanes::OscillatorLanes<N>& lanes, FmOscillator* const* oscillators,
                                               int numOscillators, const double* const* hz,
                                               const double* const* phaseModulation, float* const* out,
                                               int numSamples) noexcept
    {
        constexpr int chunk = 32;
        constexpr auto size = (size_t) (chunk * N);
        double frequencies[size] {}, modulation[size] {}, base[size], dt[size], drift[size];
        float values[size];

        for (int k = 0; k < numOscillators; ++k)
            lanes.load (k, *oscillators[k]);

        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (chunk, numSamples - done);

            for (int i = 0; i < n; ++i)
            {
                for (int k = 0; k < numOscillators; ++k)
                {
                    frequencies[i * N + k] = hz[k][done + i];

                    if (phaseModulation != nullptr)
                        modulation[i * N + k] = phaseModulation[k][done + i];
                }
            }

            const bool drifts = lanes.drift > 0.0f;

            if (drifts)
                lanes.runDrift (drift, n);

            lanes.runPhases (frequencies, base, dt, n);
            lanes.renderWave (phaseModulation != nullptr ? modulation : nullptr, drifts ? drift : nullptr, base, dt, values, n);

            for (int i = 0; i < n; ++i)
                for (int k = 0; k < numOscillators; ++k)
                    out[k][done + i] = values[i * N + k];

            done += n;
        }

        for (int k = 0; k < numOscillators; ++k)
            lanes.store (k, *oscillators[k]);
    }
}

BB_AVX2_CLONE __attribute__ ((flatten)) void VoiceLanes::renderOscillators (FmOscillator* const* oscillators, int numOscillators,
                                                  const double* const* hz, const double* const* phaseModulation,
                                                  float* const* out, int numSamples) noexcept
{
    if (numOscillators <= 0 || numSamples <= 0)
        return;

    if (numOscillators == 1)
    {
        OscillatorLanes<1> lanes;
        renderOscillatorLanes (lanes, oscillators, 1, hz, phaseModulation, out, numSamples);
        return;
    }

    for (int first = 0; first < numOscillators; first += maxLanes)
    {
        OscillatorLanes<maxLanes> lanes;
        renderOscillatorLanes (lanes, oscillators + first, std::min (numOscillators - first, maxLanes), hz + first,
                               phaseModulation != nullptr ? phaseModulation + first : nullptr, out + first, numSamples);
    }
}

} // namespace bb
