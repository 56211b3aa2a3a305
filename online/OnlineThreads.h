#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bb
{
/**
    The background threads of the online services (sync passes, uploads, sends, the update check).

    Each thread runs one function. Threads are joined, not detached: a finished one when the next
    is launched, and every one that is left when the registry is destroyed at module unload, so no
    thread still runs this module's code once it is unmapped. Whoever launches work must make it
    end promptly once asked (the cloud preset manager and the update checker cancel their requests
    and waits before they go).

    The registry is created before the logger is needed by any thread and outlives it.
*/
class OnlineThreads
{
public:
    static OnlineThreads& instance();

    /** Starts a thread running `work`; false (and `work` not run) when no thread could be started.
        Any thread. */
    bool launch (std::function<void()> work);

    /** Joins every thread. */
    ~OnlineThreads();

private:
    OnlineThreads();

    struct Entry
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void joinFinishedLocked();

    std::mutex lock;
    std::vector<Entry> threads;
};
} // namespace bb
