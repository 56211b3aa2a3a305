// A second process for the online tests: another plug-in writing the sync's files, or holding the
// sync lock, at the same time as the test.
//
//   tessorix_online_child write-files <app-data folder> <uuid prefix> <count>
//       queues <count> uploads and logs <count> deletions, one at a time
//   tessorix_online_child hold-lock <lock name> <ready file> <seconds>
//       takes the lock, creates <ready file>, holds the lock that long

#include "online/SyncFiles.h"

#include <juce_core/juce_core.h>

#include <cstdio>

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 4 && args[0] == "write-files")
    {
        const juce::File folder (args[1]);

        for (int i = 0; i < args[3].getIntValue(); ++i)
        {
            const auto uuid = args[2] + juce::String (i);
            bb::syncfiles::enqueuePendingUpload (folder, uuid);
            bb::syncfiles::appendToDeletionLog (folder, uuid, juce::Time::getCurrentTime());
        }

        return 0;
    }

    if (args.size() == 4 && args[0] == "hold-lock")
    {
        juce::InterProcessLock lock (args[1]);

        if (! lock.enter (5000))
            return 1;

        juce::File (args[2]).create();
        juce::Thread::sleep (args[3].getIntValue() * 1000);
        lock.exit();
        return 0;
    }

    std::fprintf (stderr, "usage: tessorix_online_child write-files FOLDER PREFIX COUNT | hold-lock NAME READY-FILE SECONDS\n");
    return 2;
}
