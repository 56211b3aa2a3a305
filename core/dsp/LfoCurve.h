#pragma once

#include <juce_core/juce_core.h>

#include "TableHandOver.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace bb
{
/** One point of a hand-drawn LFO curve. */
struct CurvePoint
{
    float x = 0.0f;       // position in the cycle, 0 to 1
    float y = 0.5f;       // value, 0 to 1 (0.5 is the centre line)
    float curve = 0.0f;   // tension of the segment that starts here, -1 to 1 (0 = straight)
    int32_t type = 0;     // 0 curve, 1 step (hold y until the next point)

    bool operator== (const CurvePoint&) const = default;
};
} // namespace bb

/** The segment shaping function: maps t (0..1) to a bent 0..1 ramp.
    Positive curve values bend towards the end value early, negative late. */
float curveTension (float t, float curve) noexcept;

/** One LFO cycle drawn as a list of points, rendered into a 128-sample table.

    Threads: every writer of the points runs on the message thread (or on a host's thread that
    holds the message manager lock) and holds `mutex`. A render writes a table the audio thread
    does not hold and hands it over through a TableHandOver (three tables): the audio thread
    takes the newest table at the start of each block (takeTableForAudio) and reads only that
    one, which stays whole however many renders happen meanwhile. It never takes the mutex.

    `sampleRate` belongs to the audio side (prepareToPlay). `rate`, `wave` and `phase` are
    written by the audio thread every block and may be read by the editor (relaxed loads);
    on the audio thread prefer loading `phase` into a local, advancing that and storing it
    back (relaxed), rather than `phase += x` which compiles to a compare-and-swap loop. */
class LfoCurve
{
public:
    static constexpr int tableSize = 128;
    static constexpr int peakIndex = tableSize;   // index of the table's peak in each table

    /** The most points a curve text gives a curve. The curve editor makes a few dozen (a free-hand
        stroke 33, a double-click one more), a random curve at most 34; a document under its size
        cap could carry a hundred thousand, and every reader of the points would pay for them. */
    static constexpr int maxPoints = 4096;

    LfoCurve();

    /** Replaces the points (sorted, ends pinned to x 0 and 1, values clamped, the cycle
        closed) under the mutex and renders. */
    void setPoints (std::vector<bb::CurvePoint> newPoints);

    /** The editor's entry: cancels a pending wave choice, then setPoints. */
    void setUserPoints (std::vector<bb::CurvePoint> newPoints);

    /** Cancels a pending wave choice and makes the curve a flat line at 0.5. */
    void setFlat();

    /** Renders a table from the points and publishes it. Caller holds `mutex`. */
    void renderTable();

    /** The curve's value at x (0..1). Message-thread callers may call this without the
        mutex (all writers run there); any other thread must hold it. */
    float evaluate (float x) const;

    /** Value at the middle of segment `segmentIndex` (0.5 for an index with no segment).
        Same locking rule as evaluate(). */
    float segmentMidValue (int segmentIndex) const;

    /** Gives every segment the tension that best matches a smooth spline through the
        points, then renders. Takes the mutex. */
    void fitTensions();

    /** Reads the curve text form ("x,y[,curve[,type]];..."): the first maxPoints points, and
        returns how many further points the text held (the caller reports them). */
    int parseCurveText (const juce::String& text);

    /** Reads the old comma-separated sample table straight into the table; the points
        are not changed. */
    void parseLegacyTable (const juce::String& text);

    /** The curve text form of the current points (taken under the mutex). */
    juce::String toCurveText() const;

    /** The table rendered last (128 samples, then the peak), for the threads that render;
        same locking rule as evaluate(). */
    const float* getNewestTable() const noexcept { return tables[handOver.newestIndex()]; }

    /** Audio thread, once per block: takes the table published last and returns it (128
        samples, then the peak). It stays unchanged until the audio thread's next call. */
    const float* takeTableForAudio() noexcept { return tables[handOver.takeNewest()]; }

    /** Peak of the table rendered last. */
    float getPeak() const noexcept { return getNewestTable()[peakIndex]; }

    /** Linear interpolation of the table rendered last at `phaseToRead` (clamped to 0..1). */
    float lookup (double phaseToRead) const noexcept;

    /** Sorts, pins and clamps a point list as setPoints does (no lock, no render).
        Non-finite numbers read as 0. */
    static void normalisePoints (std::vector<bb::CurvePoint>& pointList);

    /** Formats a point list in the curve text form. */
    static juce::String pointsToText (const std::vector<bb::CurvePoint>& pointList);

    //==============================================================================
    double sampleRate = 44100.0;
    std::atomic<double> rate { 1.0 };     // cycles per second of the last block
    std::atomic<double> phase { 0.0 };
    std::atomic<int> wave { 0 };          // the wave choice of the last block
    static_assert (std::atomic<double>::is_always_lock_free);

    mutable std::mutex mutex;
    std::vector<bb::CurvePoint> points;   // guarded by mutex

    std::atomic<int> pendingWave { -1 };  // -1 none

private:
    float tables[3][tableSize + 1] {};
    bb::TableHandOver handOver;           // written under mutex on the writer's side

    void setPointsLocked (std::vector<bb::CurvePoint> newPoints);
    void setFlatLocked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoCurve)
};

/** The preset point list of an LFO wave choice (0 Sine, 1 Tri, 2 Saw, 3 Sq, 4 S&H,
    5 Custom, 6 SawDn; any other value gives the flat Custom line). */
std::vector<bb::CurvePoint> makeWavePoints (int waveChoice);

/** A copy of the curve's points taken under its mutex. */
std::vector<bb::CurvePoint> copyLfoCurvePoints (const LfoCurve& curve);
