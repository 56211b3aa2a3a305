#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

/**
    Lets one preset sync pass run at a time in the process, and holds back unforced passes that
    start less than 10 minutes after the previous unforced start. Every plug-in instance's cloud
    preset manager registers a callback that hears the end of every pass, whichever instance
    started it. Other processes are kept out by the pass's own inter-process lock.

    tryBegin and end run on the message thread, isSyncInProgress on any thread (the editor's timer
    polls it). The lock guards only the callback list and is never held while a callback runs, so
    a callback may register, unregister or start a pass. A callback removed while end() runs can
    still be called once by that end(): callbacks test their owner's alive flag.
*/
class CloudSyncGate
{
public:
    /** Results of tryBegin. */
    enum Start
    {
        started = 0,            ///< the caller runs a pass and must call end() exactly once
        passRunning = 1,        ///< a pass already runs in the process
        tooSoon = 2             ///< not forced, and less than 10 minutes since the last unforced start
    };

    static constexpr juce::int64 minimumUnforcedIntervalMs = 600000;

    /** The process-wide gate, created on first use and destroyed when the module is unloaded. */
    static CloudSyncGate& instance();

    /** A gate of its own, reading the time from `now` (tests). */
    explicit CloudSyncGate (std::function<juce::int64()> now = [] { return juce::Time::currentTimeMillis(); });

    /** 0, 1 or 2 (see Start). A forced start skips the 10-minute test and does not move the time of
        the last unforced start; a refused start changes nothing. A clock set back counts as too
        soon until it passes the last unforced start plus 10 minutes again. */
    int tryBegin (bool force);

    /** Ends the running pass (ok: it completed): clears the running flag first, then calls every
        registered callback with ok, in registration order, outside the lock. */
    void end (bool ok);

    /** Ends a pass that its instance abandoned before it completed (the instance was destroyed),
        as end (false); an unforced one first gives its 10-minute slot back (the last unforced
        start returns to what it was before that start), so that the next unforced start may
        pass. A host that builds an instance only to throw it away thus does not hold back the
        start-up pass of the instance that plays. */
    void endAbandoned();

    /** Registers a callback for the end of every pass; returns its id (the first is 1). */
    int addCallback (std::function<void (bool)> callback);

    /** Removes the registration with this id; an unknown id changes nothing. */
    void removeCallback (int id);

    bool isSyncInProgress() const noexcept      { return inProgress.load(); }

private:
    const std::function<juce::int64()> now;
    std::atomic<bool> inProgress { false };
    std::atomic<juce::int64> lastUnforcedStartMs { 0 };

    // The running pass: whether it was unforced, and the last unforced start before it.
    std::atomic<bool> runningUnforced { false };
    std::atomic<juce::int64> unforcedStartBeforeRunningMs { 0 };

    juce::CriticalSection lock;
    std::vector<std::pair<int, std::function<void (bool)>>> callbacks;
    int nextId = 1;

    JUCE_DECLARE_NON_COPYABLE (CloudSyncGate)
};
