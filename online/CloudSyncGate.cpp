/*
 * Allows one sync pass at a time in the process through the inProgress flag, holds back unforced
 * starts less than ten minutes apart, and passes the end of each pass to every registered
 * callback. tryBegin claims the pass and records an unforced start; end releases it, and
 * endAbandoned also restores the previous unforced start.
 */
#include "online/CloudSyncGate.h"

CloudSyncGate& CloudSyncGate::instance()
{
    static CloudSyncGate gate;
    return gate;
}

CloudSyncGate::CloudSyncGate (std::function<juce::int64()> clock)
    : now (std::move (clock))
{
}

int CloudSyncGate::tryBegin (bool force)
{
    const auto time = force ? juce::int64 (0) : now();

    if (! force)
    {
        const auto last = lastUnforcedStartMs.load();

        // Example: with a last start at 1,000,000 and a time of 1,500,000, 500,000 < 600,000, so
        // the start is too soon; a last start of 0 means none has been recorded.
        if (last != 0 && time - last < minimumUnforcedIntervalMs)
            return tooSoon;
    }

    bool expected = false;

    // The interval test comes before the claim, so a refused start leaves every field as it was.
    if (! inProgress.compare_exchange_strong (expected, true))
        return passRunning;

    runningUnforced.store (! force);

    // Stores the new start and keeps the one it replaces for endAbandoned.
    if (! force)
        unforcedStartBeforeRunningMs.store (lastUnforcedStartMs.exchange (time));

    return started;
}

void CloudSyncGate::end (bool ok)
{
    inProgress.exchange (false);

    // The callbacks are copied under the lock and run after it is released.
    std::vector<std::function<void (bool)>> copies;
    {
        const juce::ScopedLock sl (lock);

        for (const auto& entry : callbacks)
            copies.push_back (entry.second);
    }

    for (const auto& callback : copies)
        callback (ok);
}

void CloudSyncGate::endAbandoned()
{
    // Only the running pass moves the last unforced start while it runs (every other start is
    // refused before it changes anything), so the value it replaced can simply come back.
    if (runningUnforced.exchange (false))
        lastUnforcedStartMs.store (unforcedStartBeforeRunningMs.load());

    end (false);
}

int CloudSyncGate::addCallback (std::function<void (bool)> callback)
{
    const juce::ScopedLock sl (lock);
    const auto id = nextId++;
    callbacks.emplace_back (id, std::move (callback));
    return id;
}

void CloudSyncGate::removeCallback (int id)
{
    const juce::ScopedLock sl (lock);

    for (auto it = callbacks.begin(); it != callbacks.end(); ++it)
    {
        if (it->first == id)
        {
            callbacks.erase (it);
            return;
        }
    }
}
