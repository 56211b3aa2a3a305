#include "online/OnlineThreads.h"

#include "core/LogFile.h"

#include <system_error>

namespace bb
{
OnlineThreads& OnlineThreads::instance()
{
    static OnlineThreads registry;
    return registry;
}

OnlineThreads::OnlineThreads()
{
    // Function-local statics are destroyed in the reverse order of their construction: touching
    // the logger first lets the threads log until the last one has been joined.
    (void) LogFile::instance();
}

OnlineThreads::~OnlineThreads()
{
    std::vector<Entry> remaining;
    {
        const std::lock_guard<std::mutex> sl (lock);
        std::swap (remaining, threads);
    }

    for (auto& entry : remaining)
        if (entry.thread.joinable())
            entry.thread.join();
}

bool OnlineThreads::launch (std::function<void()> work)
{
    const std::lock_guard<std::mutex> sl (lock);
    joinFinishedLocked();

    auto finished = std::make_shared<std::atomic<bool>> (false);

    try
    {
        std::thread thread ([work = std::move (work), finished]() mutable
        {
            work();
            work = nullptr;     // what the work held is released on this thread, before it counts as finished
            finished->store (true);
        });

        threads.push_back ({ std::move (thread), std::move (finished) });
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void OnlineThreads::joinFinishedLocked()
{
    for (auto it = threads.begin(); it != threads.end();)
    {
        if (it->finished->load())
        {
            it->thread.join();
            it = threads.erase (it);
        }
        else
        {
            ++it;
        }
    }
}
} // namespace bb
