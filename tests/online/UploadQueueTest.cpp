// Uploads after a save, the queue of uploads that could not reach the service, and the files the
// sync shares between threads and processes.

#include "SyncTestSupport.h"

#include <set>
#include <thread>

using namespace synctest;

namespace
{
// Built from its UTF-8 bytes so that the comparison matches the exact character in the
// queued-failure log line.
const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

/** A preset with this uuid in the machine's folder, never synced. */
void writeUnsynced (const Machine& m, const juce::String& fileName, const juce::String& uuid)
{
    // The file name and the uuid are independent; EveryAnswerButATransientOneLeavesTheQueue passes
    // the uuid as both, to keep file names unique.
    auto document = makePreset (fileName);
    document->setAttribute ("uuid", uuid);
    writeDocument (*document, m.preset (fileName));
}
} // namespace

// Two saves while the service is unreachable log two transient failures but leave one queue entry.
// A later instance using the same app-data folder drains that entry, together with a uuid that has
// no preset. It uploads the first in one batch request and drops the second from the queue.
TEST (PendingUploads, SavesWhileOfflineQueueOnceAndTheNextDrainUploads)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    const auto uuid = juce::Uuid().toString(), gone = juce::Uuid().toString();
    juce::File appData;

    {
        // The token is good, but nothing answers: every attempt ends with status 0.
        Machine offline (service, "olga", {}, "http://127.0.0.1:1");
        appData = offline.appData;
        writeUnsynced (offline, "Offline", uuid);

        LogWatch log;
        offline.manager->uploadAfterSave (uuid);
        offline.manager->uploadAfterSave (uuid);
        ASSERT_TRUE (offline.settle());

        // One entry although two saves failed, so queueing an already queued uuid adds nothing.
        EXPECT_EQ (bb::syncfiles::readPendingUploads (appData), juce::StringArray (uuid));
        EXPECT_EQ (log.count ("Cloud upload transient failure for " + uuid + " (HTTP 0) " + emDash + " queued"), 2);
        EXPECT_EQ (log.count ("Queued preset upload for later retry: " + uuid), 1);
    }

    // Another instance, later, with the service back. A queued preset deleted meanwhile leaves
    // the queue.
    bb::syncfiles::enqueuePendingUpload (appData, gone);
    // The second instance uses the first one's appData, so it reads the queue the offline instance
    // left behind.
    Machine online (service, "olga", [&] (OnlineConfig& c) { c.appDataFolder = appData; });

    LogWatch log;
    online.manager->drainPendingUploads();
    ASSERT_TRUE (online.settle());

    // Two entries are drained: the queued preset and the uuid added directly, whose preset never
    // existed.
    EXPECT_EQ (log.count ("Draining 2 pending cloud uploads"), 1);
    EXPECT_EQ (log.count ("Uploaded preset " + uuid), 1);
    EXPECT_TRUE (bb::syncfiles::readPendingUploads (appData).isEmpty());
    // After the upload the preset carries rev 1 and a syncedHash equal to its content hash.
    EXPECT_EQ (attribute (online.preset ("Offline"), "rev"), "1");
    EXPECT_EQ (attribute (online.preset ("Offline"), "syncedHash"), contentHash (online.preset ("Offline")));
    EXPECT_EQ (service.requests ("/v2/presets/batch").size(), 1);
}

// For every answer other than a transient failure the uuid leaves the queue. A rev attribute is
// written only when the answer is ok with a non-zero rev.
TEST (PendingUploads, EveryAnswerButATransientOneLeavesTheQueue)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    Machine m (service, "pete");

    // Wraps one result object in a 200 batch response with a server cursor.
    const auto results = [] (const juce::var& result)
    {
        return fault (200, bb::json::toLine (bb::json::object ({ { "serverCursor", 3 }, { "results", juce::Array<juce::var> { result } } })));
    };

    const struct
    {
        const char* what;
        juce::var answer;
        const char* logged;     // after the uuid
        const char* rev;
    } cases[] = {
        { "accepted", results (bb::json::object ({ { "status", "ok" }, { "rev", 7 } })), "", "7" },
        { "accepted without a revision", results (bb::json::object ({ { "status", "ok" }, { "rev", 0 } })), " (ok)", "" },
        { "no result", fault (200, "{\"serverCursor\":3,\"results\":[]}"), " ()", "" },
        { "a refusal with a forged line", results (bb::json::object ({ { "status", "invalid\r\n2024-01-01 [INFO ] forged" } })),
          " (invalid2024-01-01 [INFO ] forged)", "" },
        { "changed elsewhere", results (bb::json::object ({ { "status", "conflict" }, { "rev", 4 }, { "hash", "x" } })),
          " changed elsewhere; the next sync will reconcile it", "" },
        { "forbidden", fault (403), " (HTTP 403)", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto uuid = juce::Uuid().toString();
        writeUnsynced (m, uuid, uuid);
        // The uuid is queued before the upload, so each case shows that the upload's outcome
        // removes an existing entry.
        bb::syncfiles::enqueuePendingUpload (m.appData, uuid);
        service.addFaults ("/v2/presets/batch", { c.answer });

        LogWatch log;
        m.manager->uploadAfterSave (uuid);
        ASSERT_TRUE (m.settle());

        // Chooses the expected line from the case's suffix: empty for an upload, " changed" for a
        // conflict, " (HTTP" for a status failure, and anything else for a refusal.
        const auto expected = juce::String (c.logged).isEmpty()                ? "Uploaded preset " + uuid
                            : juce::String (c.logged).startsWith (" changed")  ? "Preset " + uuid + c.logged
                            : juce::String (c.logged).startsWith (" (HTTP")    ? "Cloud upload failed for " + uuid + c.logged
                                                                               : "Cloud upload rejected for " + uuid + c.logged;
        EXPECT_EQ (log.count (expected), 1) << log.lines().joinIntoString ("\n");
        EXPECT_TRUE (bb::syncfiles::readPendingUploads (m.appData).isEmpty());
        EXPECT_EQ (attribute (m.preset (uuid), "rev"), c.rev);
    }
}

// Eight threads each queue and log 25 uuids while a child process writes 40 more with its own
// prefix, so 8 × 25 + 40 = 240 entries must arrive with no duplicates. Then each thread removes
// and acknowledges its own entries, which leaves only the child's 40 in both files.
TEST (SyncFilesThreads, WritersInThreadsAndAnotherProcessLoseNoEntry)
{
    const auto folder = makeFolder ("appdata");
    constexpr int threadsCount = 8, perThread = 25, inChild = 40;

    juce::ChildProcess child;
    // The child starts before the threads, so the writes from both processes overlap.
    ASSERT_TRUE (child.start (juce::StringArray { TESSORIX_ONLINE_CHILD, "write-files", folder.getFullPathName(),
                                                  "child-", juce::String (inChild) }, 0));

    const auto uuidOf = [] (int thread, int i) { return "thread" + juce::String (thread) + "-" + juce::String (i); };
    std::vector<std::thread> writers;

    for (int t = 0; t < threadsCount; ++t)
    {
        writers.emplace_back ([&, t]
        {
            for (int i = 0; i < perThread; ++i)
            {
                bb::syncfiles::enqueuePendingUpload (folder, uuidOf (t, i));
                bb::syncfiles::appendToDeletionLog (folder, uuidOf (t, i), juce::Time::getCurrentTime());
            }
        });
    }

    for (auto& w : writers)
        w.join();

    // Waits at most 60 s for the child to finish.
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (child.getExitCode(), 0u);

    const auto queued = bb::syncfiles::readPendingUploads (folder);
    // Comparing the count of distinct uuids with the total shows that no entry was written twice.
    const std::set<juce::String> distinct (queued.begin(), queued.end());
    EXPECT_EQ (queued.size(), threadsCount * perThread + inChild);
    EXPECT_EQ ((int) distinct.size(), queued.size());
    EXPECT_EQ (bb::syncfiles::readDeletionLog (folder).size(), threadsCount * perThread + inChild);

    // Removals and acknowledgements at once: each thread takes its own entries away again.
    writers.clear();

    for (int t = 0; t < threadsCount; ++t)
    {
        writers.emplace_back ([&, t]
        {
            juce::StringArray acked;

            for (int i = 0; i < perThread; ++i)
            {
                bb::syncfiles::removePendingUpload (folder, uuidOf (t, i));
                acked.add (uuidOf (t, i));
            }

            bb::syncfiles::acknowledgeTombstones (folder, acked);
        });
    }

    for (auto& w : writers)
        w.join();

    EXPECT_EQ (bb::syncfiles::readPendingUploads (folder).size(), inChild);
    EXPECT_EQ (bb::syncfiles::readDeletionLog (folder).size(), inChild);
}
