// The preset library's save and the sync's bookkeeping write the same .prst files from different
// threads: neither may undo the other.

#include "SyncTestSupport.h"

#include "core/TessorixProcessor.h"
#include "online/SyncedPresetFolder.h"
#include "presets/AppData.h"

#include <atomic>
#include <thread>

using namespace synctest;

TEST (PresetFileThreads, ASaveIsNeverUndoneByTheSyncsBookkeeping)
{
    TessorixProcessor processor;
    processor.scheduleDelayedCall = [] (int, std::function<void()>) {};
    auto* volume = processor.parameters.getParameter ("VOLUME");

    ASSERT_TRUE (processor.saveUserPreset ("Shared", "Pad"));
    const auto file = getPresetsFolder().getChildFile ("Shared.prst");
    const auto uuid = attribute (file, "uuid");

    // An upload's answer after another, as a pass or the uploads after saves write them.
    std::atomic<bool> stop { false };
    std::thread bookkeeping ([&]
    {
        SyncedPresetFolder folder (getPresetsFolder(), getAppDataFolder().getChildFile ("cloud_trash"),
                                   [] { return juce::Time::currentTimeMillis(); });

        for (juce::int64 rev = 1; ! stop.load(); ++rev)
            (void) folder.markSynced (file, uuid, rev, "hash-" + juce::String (rev));
    });

    for (int i = 1; i <= 40; ++i)
    {
        const auto value = (float) i / 50.0f;
        volume->setValueNotifyingHost (value);
        ASSERT_TRUE (processor.saveUserPreset ("Shared", "Pad"));
        juce::Thread::sleep (2);

        const auto saved = readDocument (file);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("version"), juce::String (i + 1));

        for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
        {
            if (param->getStringAttribute ("id") == "VOLUME")
            {
                EXPECT_NEAR (param->getDoubleAttribute ("value"), value, 1.0e-6) << i;
            }
        }
    }

    stop = true;
    bookkeeping.join();
    EXPECT_EQ (attribute (file, "uuid"), uuid);
}
