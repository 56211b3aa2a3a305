// Harmonic tables and LFO curve tables reach the audio thread through a three-buffer hand-over:
// a table the audio thread took stays whole however many new ones are published meanwhile.

#include "core/dsp/HarmonicTable.h"
#include "core/dsp/LfoCurve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
    /** One kind of table seen through the same four operations. */
    struct TableKind
    {
        const char* name;
        int size;                                    // samples, the guard or peak included
        std::function<void (int variant)> publish;   // renders one of two distinct tables
        std::function<const float*()> take;          // the audio thread's side
        std::function<const float*()> newest;        // the writer's side
    };

    std::vector<float> copyOf (const float* table, int size) { return { table, table + size }; }

    struct TwoTables { std::vector<float> first, second; };

    /** Publishes the first and then the second table of a kind; returns copies of both. */
    TwoTables publishBoth (const TableKind& kind)
    {
        TwoTables result;
        kind.publish (0);
        result.first = copyOf (kind.newest(), kind.size);
        kind.publish (1);
        result.second = copyOf (kind.newest(), kind.size);
        return result;
    }

    /** The tables under test, each publishing a sine or a fifth harmonic (spectra), a low or a high
        flat line (curve points) or a falling or rising ramp (legacy table text). */
    struct Tables
    {
        HarmonicTable harmonics;
        LfoCurve curve, legacy;

        std::vector<TableKind> kinds()
        {
            return {
                { "harmonics", HarmonicTable::tableSize + 1,
                  [this] (int variant)
                  {
                      for (int i = 0; i < HarmonicTable::numPartials; ++i)
                          harmonics.partials[i] = i == (variant == 0 ? 0 : 4) ? 1.0f : 0.0f;
                      harmonics.render();
                  },
                  [this] { return harmonics.takeTableForAudio(); },
                  [this] { return harmonics.getNewestTable(); } },
                { "curve points", LfoCurve::tableSize + 1,
                  [this] (int variant) { curve.setPoints ({ { 0.0f, variant == 0 ? 0.2f : 0.9f }, { 1.0f, 0.0f } }); },
                  [this] { return curve.takeTableForAudio(); },
                  [this] { return curve.getNewestTable(); } },
                { "legacy table", LfoCurve::tableSize + 1,
                  [this] (int variant) { legacy.parseLegacyTable (variant == 0 ? "1,0" : "0,1"); },
                  [this] { return legacy.takeTableForAudio(); },
                  [this] { return legacy.getNewestTable(); } },
            };
        }
    };
}

TEST (TableHandOver, ATakenTableStaysWholeWhileNewOnesArePublished)
{
    Tables tables;

    for (auto& kind : tables.kinds())
    {
        SCOPED_TRACE (kind.name);
        const auto [first, second] = publishBoth (kind);
        ASSERT_NE (first, second);

        // The audio thread takes the second table at a block's start; within that block the
        // writer publishes again and again (fast preset browsing, a state restore while playing).
        const auto* taken = kind.take();
        ASSERT_EQ (copyOf (taken, kind.size), second);

        for (int i = 0; i < 5; ++i)
        {
            kind.publish (i % 2);
            EXPECT_EQ (copyOf (taken, kind.size), second) << "after " << i + 1 << " publishes";
        }

        // The next block takes the newest one; taking again without a publish keeps it.
        EXPECT_EQ (copyOf (kind.take(), kind.size), first);
        EXPECT_EQ (kind.take(), kind.take());
    }
}

// The same with the two sides on two threads: the writer publishes pairs of tables back to back
// (where two buffers fail) while the reader copies what it took. Under ThreadSanitizer this also
// checks that the hand-over orders every write before the reads.
TEST (TableHandOverThreads, ReadsNeverSeeAPartlyWrittenTable)
{
    Tables tables;

    for (auto& kind : tables.kinds())
    {
        SCOPED_TRACE (kind.name);
        const auto [first, second] = publishBoth (kind);
        std::atomic<bool> done { false };
        std::atomic<int> reads { 0 }, torn { 0 };

        std::thread audio ([&]
        {
            while (! done.load())
            {
                const auto seen = copyOf (kind.take(), kind.size);

                if (seen != first && seen != second)
                    torn.fetch_add (1);

                reads.fetch_add (1);
            }
        });

        for (int i = 0; i < 300; ++i)
        {
            kind.publish (0);
            kind.publish (1);

            for (const auto before = reads.load(); reads.load() == before;)
                std::this_thread::yield();
        }

        done = true;
        audio.join();
        EXPECT_EQ (torn.load(), 0);
    }
}
