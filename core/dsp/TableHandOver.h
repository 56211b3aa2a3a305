#pragma once

#include <atomic>

namespace bb
{
/**
    Hands whole tables from the thread that renders them to the audio thread that reads them,
    without locks, allocation or waiting on either side. The owner keeps three buffers; this class
    keeps which one belongs to whom.

    Each buffer has exactly one owner at any time: the reader owns the table it took last, the
    writer owns the one it renders into, and the third waits in the hand-over slot. publish()
    exchanges the writer's finished buffer with the slot's, marking it fresh; takeNewest() exchanges
    the reader's buffer with the slot's when that one is fresh. Both are single atomic exchanges,
    and neither side ever touches a buffer it does not own, so however many tables are published
    while the audio thread plays one, the writer never writes the buffer being read, and neither side
    waits for the other. (Two buffers cannot promise this: a second render within one audio block
    overwrites the buffer the reader took at the block's start.)

    The exchanges are acquire-release: a table rendered before publish() is complete when the
    reader takes it, and the reader's last reads of a buffer are over before the writer gets it
    back.

    Writer calls (writeIndex, publish, newestIndex) never run on two threads at once: the owners
    serialise their writers. Reader calls run on one thread at a time: the audio thread, or the
    thread that prepares the processor while no block runs.
*/
class TableHandOver
{
public:
    /** Writer: the buffer to render into. */
    int writeIndex() const noexcept { return writing; }

    /** Writer: hands the buffer at writeIndex() to the reader and takes another to render into. */
    void publish() noexcept
    {
        newest = writing;
        writing = slot.exchange (writing | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    /** Writer: the buffer published last (what the reader gets at its next takeNewest). It stays
        unchanged until the next publish. */
    int newestIndex() const noexcept { return newest; }

    /** Reader: takes the buffer published last, if the reader has not taken it yet, and returns the
        reader's buffer. That buffer is not written until the reader's next takeNewest. */
    int takeNewest() noexcept
    {
        if ((slot.load (std::memory_order_relaxed) & freshBit) != 0)
            reading = slot.exchange (reading, std::memory_order_acq_rel) & indexMask;

        return reading;
    }

private:
    static constexpr int indexMask = 3, freshBit = 4;

    int writing = 0, newest = 0;    // the writer's
    int reading = 1;                // the reader's
    std::atomic<int> slot { 2 };
};
} // namespace bb
