#include "online/CloudSyncGate.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::int64 minute = 60000;

struct GateWithClock
{
    juce::int64 now = 1000 * minute;
    CloudSyncGate gate { [this] { return now; } };
};
} // namespace

TEST (CloudSyncGate, StartsFollowTheRunningFlagAndTheTenMinuteRule)
{
    // Each step: minutes on the clock (relative to the first start), forced, what tryBegin answers,
    // and whether end() follows.
    struct Step { juce::int64 minutes; bool force; int expected; bool endAfter; };

    const Step steps[] = {
        {   0, false, CloudSyncGate::started,     false },  // the first unforced start always passes
        {   0, false, CloudSyncGate::tooSoon,     false },  // the 10-minute test comes before the running test
        {   1, true,  CloudSyncGate::passRunning, true  },  // forced does not get past a running pass
        {   1, false, CloudSyncGate::tooSoon,     false },  // ended, but within 10 minutes of the start
        {   1, true,  CloudSyncGate::started,     true  },  // forced: allowed, and moves nothing
        {   9, false, CloudSyncGate::tooSoon,     false },  // still counted from the first unforced start
        {  -5, false, CloudSyncGate::tooSoon,     false },  // the clock set back
        {  10, false, CloudSyncGate::started,     true  },  // 10 minutes after the first unforced start
        {  19, false, CloudSyncGate::tooSoon,     false },
        {  20, false, CloudSyncGate::started,     true  },
    };

    GateWithClock g;
    const auto origin = g.now;

    for (const auto& step : steps)
    {
        g.now = origin + step.minutes * minute;
        EXPECT_EQ (g.gate.tryBegin (step.force), step.expected) << "at minute " << step.minutes;

        if (step.endAfter)
            g.gate.end (true);
    }

    EXPECT_FALSE (g.gate.isSyncInProgress());
}

TEST (CloudSyncGate, EndClearsTheFlagThenCallsEveryCallbackInOrder)
{
    GateWithClock g;
    std::vector<juce::String> calls;

    const auto first = g.gate.addCallback ([&] (bool ok) { calls.push_back ("a" + juce::String ((int) ok)); });
    const auto second = g.gate.addCallback ([&] (bool ok)
    {
        // A callback may start the next pass at once: the flag is already clear.
        calls.push_back ("b" + juce::String ((int) ok) + juce::String (g.gate.tryBegin (true)));
    });
    g.gate.addCallback ([&] (bool ok) { calls.push_back ("c" + juce::String ((int) ok)); });

    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 2);

    ASSERT_EQ (g.gate.tryBegin (false), CloudSyncGate::started);
    g.gate.end (false);
    EXPECT_EQ (calls, (std::vector<juce::String> { "a0", "b00", "c0" }));
    EXPECT_TRUE (g.gate.isSyncInProgress());

    // Removing keeps the order of the rest; an unknown id changes nothing.
    g.gate.removeCallback (second);
    g.gate.removeCallback (42);
    calls.clear();
    g.gate.end (true);
    EXPECT_EQ (calls, (std::vector<juce::String> { "a1", "c1" }));
    EXPECT_FALSE (g.gate.isSyncInProgress());
}

TEST (CloudSyncGate, ACallbackThatRemovesAnotherDuringEndStillSeesThisEndOnce)
{
    GateWithClock g;
    int laterCalls = 0;
    int laterId = 0;

    g.gate.addCallback ([&] (bool) { g.gate.removeCallback (laterId); });
    laterId = g.gate.addCallback ([&] (bool) { ++laterCalls; });

    ASSERT_EQ (g.gate.tryBegin (true), CloudSyncGate::started);
    g.gate.end (true);
    EXPECT_EQ (laterCalls, 1);   // the broadcast works on copies

    ASSERT_EQ (g.gate.tryBegin (true), CloudSyncGate::started);
    g.gate.end (true);
    EXPECT_EQ (laterCalls, 1);
}

TEST (CloudSyncGate, AnAbandonedUnforcedPassGivesItsSlotBack)
{
    // Each step: minutes on the clock, forced, what tryBegin answers, and how the pass ends.
    enum Then { nothing, ended, abandoned };
    struct Step { juce::int64 minutes; bool force; int expected; Then then; };

    const Step steps[] = {
        {  0, false, CloudSyncGate::started, abandoned },   // a throw-away instance's start-up pass
        {  1, false, CloudSyncGate::started, ended     },   // the next instance's start-up pass runs
        {  2, false, CloudSyncGate::tooSoon, nothing   },   // counted from the pass that ran
        {  2, true,  CloudSyncGate::started, abandoned },   // a forced pass moved nothing to give back
        {  3, false, CloudSyncGate::tooSoon, nothing   },
        { 11, false, CloudSyncGate::started, abandoned },   // back to the start before it (minute 1),
        {  5, false, CloudSyncGate::tooSoon, nothing   },   // not to "never"
        { 11, false, CloudSyncGate::started, ended     },
    };

    GateWithClock g;
    const auto origin = g.now;
    juce::Array<bool> heard;
    g.gate.addCallback ([&heard] (bool ok) { heard.add (ok); });

    for (const auto& step : steps)
    {
        g.now = origin + step.minutes * minute;
        EXPECT_EQ (g.gate.tryBegin (step.force), step.expected) << "at minute " << step.minutes;

        if (step.then == ended)
            g.gate.end (true);
        else if (step.then == abandoned)
            g.gate.endAbandoned();
    }

    // Every callback hears an abandoned pass as an unfinished one.
    EXPECT_EQ (heard, (juce::Array<bool> { false, true, false, false, true }));
    EXPECT_FALSE (g.gate.isSyncInProgress());
}
