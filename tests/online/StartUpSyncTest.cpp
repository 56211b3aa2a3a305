// The start-up pass of a plug-in instance in a host that first builds instances only to throw
// them away, as many hosts (and JUCE's VST3 client) do.

#include "SyncTestSupport.h"

#include "core/TessorixProcessor.h"
#include "presets/AppData.h"

using namespace synctest;

TEST (StartUpSync, InstancesThrownAwayMidPassLeaveTheStartUpPassToTheNext)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    const ScopedEnvironment environment { { "TESSORIX_SERVICE_URL", service.url() }, { "TESSORIX_ACCOUNT", "alice" } };
    writeDocument (*makePreset ("Warm Pad"), getPresetsFolder().getChildFile ("Warm Pad.prst"));

    auto& gate = CloudSyncGate::instance();
    const auto passEnded = [&gate] { return pumpMessagesUntil ([&gate] { return ! gate.isSyncInProgress(); }); };

    {
        // Destroyed before its pass asked the service anything: another process holds the sync
        // lock, so the pass surely still waits for it.
        const LockHolder holder (OnlineConfig::defaults().syncLockName);
        ASSERT_TRUE (holder.isHolding());

        TessorixProcessor thrownAway;
        EXPECT_TRUE (gate.isSyncInProgress());
    }

    ASSERT_TRUE (passEnded());
    EXPECT_TRUE (service.requests ("/v2/presets/sync").isEmpty());

    {
        // Destroyed while its pass uploads: the service holds the upload's answer back.
        service.addFaults ("/v2/presets/batch", { bb::json::object ({ { "hang", 10 } }) });
        TessorixProcessor thrownAway;
        ASSERT_TRUE (pumpMessagesUntil ([&] { return service.requests ("/v2/presets/batch").size() == 1; }));
    }

    ASSERT_TRUE (passEnded());
    EXPECT_EQ (service.requests ("/v2/presets/sync").size(), 1);

    // The playing instance's own start-up pass plans and uploads the user's preset.
    TessorixProcessor playing;
    EXPECT_TRUE (passEnded());
    EXPECT_EQ (service.requests ("/v2/presets/sync").size(), 2);
    const auto batches = service.requests ("/v2/presets/batch");
    ASSERT_EQ (batches.size(), 2);
    EXPECT_TRUE (batches[1]["body"].toString().contains ("Warm Pad"));
    EXPECT_EQ (synctest::attribute (getPresetsFolder().getChildFile ("Warm Pad.prst"), "rev"), "1");
}
