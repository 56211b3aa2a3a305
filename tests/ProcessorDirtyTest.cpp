// Dirty tracking after loads, saves and edits, driven by a manual clock instead of real timers.

#include "core/TessorixProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
/** Collects delayed calls and runs them when the test moves its clock past their due time. */
struct ManualScheduler
{
    // Current time of the manual clock in milliseconds; each delayed call is filed under nowMs
    // plus its delay.
    int nowMs = 0;
    // Due time to callback. A multimap keeps two calls due at the same millisecond and runs them
    // in the order they were added.
    std::multimap<int, std::function<void()>> pending;

    void attachTo (TessorixProcessor& p)
    {
        p.scheduleDelayedCall = [this] (int ms, std::function<void()> f) { pending.emplace (nowMs + ms, std::move (f)); };
    }

    // Runs each call due at or before ms, earliest first. nowMs is set to a call's due time before
    // the call runs, so a call scheduled from inside a callback is timed from that moment. If such
    // a call is also due by ms, it runs in the same loop.
    void advanceTo (int ms)
    {
        while (! pending.empty() && pending.begin()->first <= ms)
        {
            // The node is extracted before it is invoked, so the callback can add new entries
            // without disturbing the one that is running.
            auto node = pending.extract (pending.begin());
            nowMs = node.key();
            node.mapped()();
        }
        nowMs = ms;
    }
};

struct DirtyTracking : ::testing::Test
{
    // SetUp attaches the manual clock, so every delayed call the processor schedules waits for
    // advanceTo.
    std::unique_ptr<TessorixProcessor> processor = std::make_unique<TessorixProcessor>();
    ManualScheduler clock;

    void SetUp() override { clock.attachTo (*processor); }

    // Non-zero atomic values count as set.
    bool dirty() const { return processor->presetDirty.load() != 0; }
    bool suppressed() const { return processor->dirtySuppressed.load() != 0; }
};
} // namespace

TEST_F (DirtyTracking, LoadClearsDirtyAndSuppressesForThreeHundredMilliseconds)
{
    processor->presetDirty = 1;
    const auto before = processor->changeCounter.load();

    // A load is expected to clear dirty, raise suppression and bump changeCounter once. The
    // pending clear then ends suppression exactly at 300 ms, not at 299.
    processor->suppressDirtyAfterLoad();
    EXPECT_FALSE (dirty());
    EXPECT_TRUE (suppressed());
    EXPECT_EQ (processor->changeCounter.load(), before + 1);

    clock.advanceTo (299);
    EXPECT_TRUE (suppressed());

    clock.advanceTo (300);
    EXPECT_FALSE (suppressed());
    EXPECT_FALSE (dirty());
}

TEST_F (DirtyTracking, SecondLoadKeepsSuppressionUntilItsOwnDelayEnds)
{
    processor->suppressDirtyAfterLoad();
    clock.advanceTo (100);
    // The second load at 100 ms schedules its own clear, due at 400 ms.
    processor->suppressDirtyAfterLoad();

    clock.advanceTo (300); // the first load's call finds the counter moved
    EXPECT_TRUE (suppressed());

    clock.advanceTo (400);
    EXPECT_FALSE (suppressed());
}

TEST_F (DirtyTracking, EditMarkInsideTheWindowWinsOverThePendingClear)
{
    processor->suppressDirtyAfterLoad();
    clock.advanceTo (100);

    // An edit inside the window ends suppression at once, and the clear still queued for 300 ms
    // must not reset dirty.
    processor->markEdited();
    EXPECT_TRUE (dirty());
    EXPECT_FALSE (suppressed());

    clock.advanceTo (1000);
    EXPECT_TRUE (dirty());
}

TEST_F (DirtyTracking, DelayedClearAfterDestructionTouchesNothing)
{
    processor->suppressDirtyAfterLoad();
    clock.advanceTo (100);
    // The processor is destroyed while its clear is still queued; the callback lives on inside the
    // clock.
    processor.reset();

    clock.advanceTo (300); // runs the call: its weak reference is empty now
    SUCCEED();
}

TEST (Processor, ProgramNameFallsBackToInit)
{
    TessorixProcessor p;
    // With no preset index, user name or display name, the program name is Init. A user name takes
    // precedence over that, and a display name takes precedence over the user name.
    p.presetIndex = -1;
    p.isUserPreset = true;
    p.userPresetName = {};
    p.setDisplayName ({});
    EXPECT_EQ (p.getProgramName (0), "Init");

    p.userPresetName = "My Bass";
    EXPECT_EQ (p.getProgramName (0), "My Bass");

    p.setDisplayName ("Random");
    EXPECT_EQ (p.getProgramName (0), "Random");
}

TEST (Processor, StatusMessageIsTakenOnce)
{
    TessorixProcessor p;
    p.setStatusMessage ("Preset saved");
    EXPECT_EQ (p.takeStatusMessage(), "Preset saved");
    EXPECT_EQ (p.takeStatusMessage(), "");
}

TEST_F (DirtyTracking, KnobTurnMarksDirtyOnlyAfterTheSuppressionEnds)
{
    auto* level = processor->parameters.getParameter ("MOD1_LEVEL");
    ASSERT_NE (level, nullptr);

    processor->suppressDirtyAfterLoad();

    clock.advanceTo (200);
    // At 200 ms suppression is still on, so this change is not treated as an edit.
    level->setValueNotifyingHost (0.8f);
    EXPECT_FALSE (dirty()) << "an echo within 300 ms of a load is not an edit";

    clock.advanceTo (400);
    level->setValueNotifyingHost (0.3f);
    EXPECT_TRUE (dirty());
}
