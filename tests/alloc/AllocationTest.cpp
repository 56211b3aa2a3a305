// A process of its own: it replaces the global operator new to count the allocations that the
// thread running the audio blocks makes while it is inside processBlock.

#include "../EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
    // Set only on the spawned audio thread, and only while its loop runs, so allocations made
    // during setup, by gtest or by the checks on the main thread are never counted.
    thread_local bool countAllocations = false;
    // Atomic because the main thread reads it after the join; relaxed increments are enough
    // because join orders them before the final load.
    std::atomic<long> audioThreadAllocations { 0 };

    void* allocate (std::size_t size)
    {
        if (countAllocations)
            audioThreadAllocations.fetch_add (1, std::memory_order_relaxed);

        // malloc (0) may return null, which would look like a failure, so a zero-size request asks
        // for one byte and still gets a distinct pointer.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (countAllocations)
            audioThreadAllocations.fetch_add (1, std::memory_order_relaxed);

        const auto align = (std::size_t) alignment;
        // aligned_alloc wants a size that is a multiple of the alignment; for example, size 20 at
        // alignment 16 gives (20 + 15) / 16 * 16 = 32.
        const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

        if (void* p = std::aligned_alloc (align, rounded))
            return p;

        throw std::bad_alloc();
    }
}

// Every replaced form of new goes through the two counting helpers, and every delete goes to free,
// which matches both malloc and aligned_alloc.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn a bad_alloc into a null return.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

TEST (AudioThreadAllocation, ABusyAutomatedPatchNeverAllocates)
{
    using namespace enginetest;

    TessorixProcessor processor;
    TestPlayHead playHead;
    playHead.info.setBpm (128.0);
    playHead.info.setIsPlaying (true);
    processor.setPlayHead (&playHead);

    applyHeavyPatch (processor);
    setParameter (processor, "LFO1_SYNC", 7.0f);
    setParameter (processor, "DLY_SYNC", 4.0f);
    setParameter (processor, "SHAPER_SYNC", 2.0f);

    constexpr int blockSize = 512;
    processor.prepareToPlay (48000.0, blockSize);

    // Parameters the "host" automates from the audio thread, as a VST3 host does.
    juce::Array<juce::RangedAudioParameter*> automated;

    for (const char* id : { "DLY_TIME", "REV_SIZE", "LIQ_MIX", "RUB_WARP", "SHAPER_DEPTH", "LFO2_RATE",
                            "LFO3_DEST2", "FILT_CUTOFF", "MOD1_LEVEL", "VOLUME", "SHAPER_S05", "MOD2_H03" })
        if (auto* p = processor.parameters.getParameter (id))
            automated.add (p);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);   // a host's buffer has its capacity before the first block

    std::thread audioThread ([&]
    {
        countAllocations = true;
        uint32_t seed = 1234;

        for (int block = 0; block < 4000; ++block)
        {
            // Beats elapsed at 128 bpm: for block 75, 75 * 512 / 48000 = 0.8 s, and 0.8 * 128 / 60
            // gives about 1.707 beats.
            playHead.info.setPpqPosition (block * blockSize / 48000.0 * 128.0 / 60.0);

            // Every block gives each automated parameter a new random value and notifies its
            // listeners on this thread, so allocations on the listener paths are counted too.
            for (auto* p : automated)
            {
                const float v = bb::nextRandom (seed);
                p->setValue (v);
                p->sendValueChangedMessageToListeners (v);
            }

            midi.clear();

            // The note stays within 36..83, and the offset block % blockSize stays inside the
            // block.
            if (block % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (block * 7) % 48, 0.9f), block % blockSize);

            // Adding 480 keeps the left side non-negative for the early blocks; for block 0, (-10)
            // * 7 + 480 = 410, and 410 % 48 = 26, which gives note 62.
            if (block % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + ((block - 10) * 7 + 480) % 48), 17);

            if (block % 11 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 3);

            // A preview note starts every 200th block and stops 50 blocks later, so the request
            // flags are read inside processBlock.
            if (block % 200 == 0)
                processor.previewNoteOnRequested.store (1);

            if (block % 200 == 50)
                processor.previewNoteOffRequested.store (1);

            if (block % 700 == 699)
                processor.resetRequested.store (1);

            processor.processBlock (buffer, midi);
        }

        countAllocations = false;
    });

    audioThread.join();
    // The count is zero only if no block out of the 4000 allocated on the audio thread.
    EXPECT_EQ (audioThreadAllocations.load(), 0);
}
