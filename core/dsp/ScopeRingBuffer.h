#pragma once

#include <atomic>

/** The newest 2048 output samples of one channel, written by the audio thread and copied by the
    visualiser's render thread without a lock. Samples are relaxed atomics; the write index is
    published with release order after the samples it covers. */
struct ScopeRingBuffer
{
    static constexpr int size = 2048;

    ScopeRingBuffer() noexcept
    {
        for (auto& s : samples)
            s.store (0.0f, std::memory_order_relaxed);
    }

    /** Appends samples in order; the write index ends on the next free position. */
    void write (const float* data, int numSamples) noexcept
    {
        int index = writeIndex.load (std::memory_order_relaxed);

        // In runs that end at the buffer's end, so that the loop needs no wrap per sample.
        while (numSamples > 0)
        {
            const int run = numSamples < size - index ? numSamples : size - index;

            // Unrolled: each relaxed store is one plain move, and the loop's own steps would
            // otherwise cost as much again.
            #pragma GCC unroll 8
            for (int i = 0; i < run; ++i)
                samples[index + i].store (data[i], std::memory_order_relaxed);

            data += run;
            numSamples -= run;
            index = (index + run) & (size - 1);
        }

        writeIndex.store (index, std::memory_order_release);
    }

    /** Copies the newest numSamples (at most size) in time order, oldest first. A copy made while
        the audio thread writes may mix samples of two blocks. */
    void copyNewest (float* destination, int numSamples) const noexcept
    {
        numSamples = numSamples < size ? numSamples : size;
        const int end = writeIndex.load (std::memory_order_acquire);

        for (int i = 0; i < numSamples; ++i)
            destination[i] = samples[(end - numSamples + i + size) & (size - 1)].load (std::memory_order_relaxed);
    }

    std::atomic<float> samples[size];
    std::atomic<int> writeIndex { 0 };
};
