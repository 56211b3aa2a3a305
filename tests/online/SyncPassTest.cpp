// Sync passes with simulated machines (each an app-data folder of its own) against the reference
// preset service: what reaches the other machine, what is kept when both changed, what a
// deletion does, and that nothing a user made is lost when the service or a pass goes wrong.

#include "SyncTestSupport.h"

#include "core/TessorixProcessor.h"

#include <cmath>

using namespace synctest;

namespace
{
/** 3 May 2024, noon local time: conflict copies are named after the day. */
const juce::int64 may3 = juce::Time (2024, 4, 3, 12, 0).toMilliseconds();

// Passed as a Machine's config adjuster so that the pass's clock reads may3, which puts a fixed
// date into the names of conflict copies.
void onMay3 (OnlineConfig& config)
{
    // The clock is fixed because the tests below look up copies by the file name "... (conflict
    // 2024-05-03)", and that name would change with the day the test runs.
    config.now = [] { return may3; };
}

// A fresh uuid in JUCE's string form, for presets and lock names that the tests make up.
juce::String newUuid()
{
    return juce::Uuid().toString();
}

/** A preset document as the service hands it out. */
juce::String presetData (const juce::String& name)
{
    // The document's XML text, used as the "data" of a fetched preset.
    return makePreset (name)->toString();
}

// One entry of a batch answer's "presets" list; between the tests that use it, only uuid, name,
// rev and data vary.
juce::var fetchedPreset (const juce::String& uuid, const juce::String& name, juce::int64 rev, const juce::String& data)
{
    return bb::json::object ({ { "uuid", uuid }, { "name", name }, { "category", "Lead" }, { "pack", "User" },
                               { "data", data }, { "version", 2 }, { "updatedAt", "2024-05-01T08:00:00Z" }, { "rev", rev } });
}

juce::var answer (const juce::var& body)
{
    // Wrapped as a status-200 fault so that addFaults can queue it as the service's reply,
    // carrying the body as one line of JSON.
    return fault (200, bb::json::toLine (body));
}

// Turns uuid strings into the var list that the plan's "upload" and "deleted" fields take.
juce::Array<juce::var> uuidArray (const juce::StringArray& uuids)
{
    juce::Array<juce::var> array;

    for (const auto& u : uuids)
        array.add (u);

    return array;
}

void clearRequests (const ReferenceService& service)
{
    // Empties the service's record of requests, so a later count of requests sees only what
    // follows.
    service.control ("/control/requests/clear");
}
} // namespace

TEST (SyncPass, TheFirstPassUploadsEverythingAndAnEditReachesTheOtherMachine)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    // Both machines belong to one user and share the service but no folder, so whatever b ends up
    // with came through the service.
    Machine a (service, "alice"), b (service, "alice");

    writeDocument (*makePreset ("Warm Pad", 0.2f), a.preset ("Warm Pad"));
    writeDocument (*makePreset ("Bass: Deep", 0.3f, "Bass"), a.preset ("Bass Deep"));
    writeDocument (*makePreset ("Keys", 0.4f, "Keys"), a.preset ("Keys"));

    // On this first pass none of the three presets has a uuid yet.
    EXPECT_TRUE (a.sync());

    for (const auto* name : { "Warm Pad", "Bass Deep", "Keys" })
    {
        // After the upload, each preset carries a valid uuid, rev 1 and a syncedHash equal to its
        // current content hash.
        EXPECT_TRUE (bb::isPresetUuid (attribute (a.preset (name), "uuid"))) << name;
        EXPECT_EQ (attribute (a.preset (name), "rev"), "1") << name;
        EXPECT_EQ (attribute (a.preset (name), "syncedHash"), contentHash (a.preset (name))) << name;
    }

    // One batch with the three presets, each with the hash of the document it carries.
    const auto batches = service.requests ("/v2/presets/batch");
    // All three uploads travel in one batch request, not one request each.
    ASSERT_EQ (batches.size(), 1);
    const auto uploads = bb::json::parseAnswer (batches[0]["body"].toString())["uploads"];
    ASSERT_EQ (uploads.size(), 3);

    for (const auto& upload : *uploads.getArray())
    {
        // Each upload's data is parsed back and hashed again, so the hash that was sent must
        // describe the exact document that was sent with it.
        const auto document = parsePresetXml (upload["data"].toString());
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (upload["hash"].toString(), bb::presetContentHash (*document));
    }

    // The pass saves the service's cursor, 3 after these three uploads, together with the account
    // it belongs to.
    EXPECT_EQ (a.state().cursor, 3);
    EXPECT_TRUE (a.state().accountId.isNotEmpty());

    // The other machine gets all three, under their names.
    EXPECT_TRUE (b.sync());
    // The sorted file names show "Bass: Deep" arriving as "Bass Deep": the colon in its name does
    // not reach the file name b writes.
    EXPECT_EQ (b.presetFileNames(), juce::StringArray ("Bass Deep", "Keys", "Warm Pad"));

    for (const auto* name : { "Warm Pad", "Bass Deep", "Keys" })
    {
        // b's files match a's by content hash, and b marks each of them synced at the hash it
        // received.
        EXPECT_EQ (contentHash (b.preset (name)), contentHash (a.preset (name))) << name;
        EXPECT_EQ (attribute (b.preset (name), "syncedHash"), contentHash (b.preset (name))) << name;
    }

    // Nothing changed: a pass sends its plan and nothing else.
    clearRequests (service);
    // Every syncedHash equals its content hash, so this pass sends no batch; because the request
    // record was cleared first, the zero count belongs to this pass alone.
    EXPECT_TRUE (a.sync());
    EXPECT_EQ (service.requests ("/v2/presets/batch").size(), 0);

    // A new sound and a new name on one machine reach the other, which keeps its file name.
    editPreset (a.preset ("Keys"), 0.9f);
    {
        // The sound and the name attribute change in one save, while the file stays Keys.prst.
        auto renamed = readDocument (a.preset ("Keys"));
        renamed->setAttribute ("name", "Keys II");
        writeDocument (*renamed, a.preset ("Keys"));
    }

    EXPECT_TRUE (a.sync());
    EXPECT_TRUE (b.sync());
    // b takes the new content and name into its existing Keys.prst, so it still has 3 files; the
    // preset is now at rev 2.
    EXPECT_EQ (contentHash (b.preset ("Keys")), contentHash (a.preset ("Keys")));
    EXPECT_EQ (attribute (b.preset ("Keys"), "name"), "Keys II");
    EXPECT_EQ (attribute (b.preset ("Keys"), "rev"), "2");
    EXPECT_EQ (b.presetFileNames().size(), 3);
}

TEST (SyncPass, EditsOnBothMachinesKeepBothVersions)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    // Both machines use the fixed clock, so the conflict copy carries the date 2024-05-03.
    Machine a (service, "carol", onMay3), b (service, "carol", onMay3);

    writeDocument (*makePreset ("Lead", 0.5f), a.preset ("Lead"));
    ASSERT_TRUE (a.sync());
    ASSERT_TRUE (b.sync());
    // The uuid is read on b, which adopted the one that a's first pass gave the preset.
    const auto uuid = attribute (b.preset ("Lead"), "uuid");

    editPreset (a.preset ("Lead"), 0.7f);
    ASSERT_TRUE (a.sync());
    // b edits after a has uploaded its edit, so b's next pass finds both the service and its own
    // file changed since they last agreed.
    editPreset (b.preset ("Lead"), 0.1f);
    // The hash of b's version, one of the inputs for the copy's uuid checked below.
    const auto bVersion = contentHash (b.preset ("Lead"));

    // The copy's name already belongs to a preset of the user's own on this machine.
    const juce::String copyName = "Lead (conflict 2024-05-03)";
    // This file takes the plain copy name, so the pass has to choose another file name for the
    // copy.
    writeDocument (*makePreset (copyName, 0.55f), b.preset (copyName));

    // Counting starts here, so only the messages of b's conflicting pass count.
    LogWatch log;
    EXPECT_TRUE (b.sync());

    // The service's version takes the preset's own file; this machine's version is kept beside it.
    EXPECT_EQ (contentHash (b.preset ("Lead")), contentHash (a.preset ("Lead")));
    // The preset keeps its uuid; only its content was replaced by a's version.
    EXPECT_EQ (attribute (b.preset ("Lead"), "uuid"), uuid);

    // The copy's uuid is expected to come through conflictCopyUuid from the preset's uuid, 1 and
    // b's hash.
    const auto copyUuid = bb::conflictCopyUuid (uuid, 1, bVersion);
    // The plain name is taken, so the copy's file name adds "_" and the first 8 characters of its
    // uuid to "Lead (conflict 2024-05-03)".
    const auto copy = b.preset (copyName + "_" + copyUuid.substring (0, 8));
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_EQ (attribute (copy, "uuid"), copyUuid);
    EXPECT_EQ (attribute (copy, "name"), copyName);
    // rev 0 and an empty syncedHash mark the copy as never uploaded.
    EXPECT_EQ (attribute (copy, "rev"), "0");
    EXPECT_EQ (attribute (copy, "syncedHash"), "");
    EXPECT_FLOAT_EQ (volumeOf (copy), 0.1f);
    // The user's own preset under the copy name keeps its 0.55, so nothing was overwritten.
    EXPECT_FLOAT_EQ (volumeOf (b.preset (copyName)), 0.55f);
    EXPECT_EQ (log.count ("Cloud sync: \"Lead\" changed on two machines; kept both"), 1);

    // The copy is a preset like any other: it reaches the first machine, beside the user's preset
    // of the same name.
    EXPECT_TRUE (b.sync());
    // The b pass just before uploads the copy and the user's preset of the same name; this pass
    // brings both to a.
    EXPECT_TRUE (a.sync());

    const auto names = a.presetFileNames();
    // a holds Lead and two files for the same name. Which of them gets the plain file name is not
    // asserted, only that one of them holds the copy at 0.1.
    ASSERT_EQ (names.size(), 3) << names.joinIntoString (", ");
    EXPECT_EQ (names[0], "Lead");
    EXPECT_TRUE (attribute (a.preset (names[1]), "uuid") == copyUuid || attribute (a.preset (names[2]), "uuid") == copyUuid);
    EXPECT_FLOAT_EQ (volumeOf (a.preset (attribute (a.preset (names[1]), "uuid") == copyUuid ? names[1] : names[2])), 0.1f);
}

TEST (SyncPass, ADeletionReachesTheOtherMachineUnlessThePresetChangedThere)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    Machine a (service, "dave"), b (service, "dave");

    for (const auto* name : { "One", "Two", "Three" })
        writeDocument (*makePreset (name), a.preset (name));

    ASSERT_TRUE (a.sync());
    ASSERT_TRUE (b.sync());
    // Two's uuid is taken before b changes the preset, to show later that b gives it a new one.
    const auto twoUuid = attribute (b.preset ("Two"), "uuid");

    // b changes Two before it hears of the deletion, and that change is what keeps it below.
    editPreset (b.preset ("Two"), 0.8f);
    // deletePreset removes the file and records its uuid in a's deletion log.
    a.deletePreset ("One");
    a.deletePreset ("Two");

    const auto deletionLog = a.appData.getChildFile ("cloud_deletions.json");
    // The log holds two tombstones before the pass, one for each deleted preset.
    EXPECT_EQ (bb::syncfiles::readDeletionLog (a.appData).size(), 2);

    // The service acknowledges both tombstones; the log is gone.
    EXPECT_TRUE (a.sync());
    // The log file goes only once the service has acknowledged what it held.
    EXPECT_FALSE (deletionLog.exists());

    LogWatch log;
    EXPECT_TRUE (b.sync());

    // Unchanged here: moved to the trash. Changed here: kept, as a preset the service has not seen.
    EXPECT_FALSE (b.preset ("One").exists());
    // One was unchanged on b since its sync, so it goes to cloud_trash under its file name rather
    // than being erased.
    EXPECT_TRUE (b.appData.getChildFile ("cloud_trash").getChildFile ("One.prst").existsAsFile());

    ASSERT_TRUE (b.preset ("Two").existsAsFile());
    // Two keeps b's edit at 0.8 but gets a new valid uuid and rev 0, so it is no longer the
    // deleted preset.
    EXPECT_NE (attribute (b.preset ("Two"), "uuid"), twoUuid);
    EXPECT_TRUE (bb::isPresetUuid (attribute (b.preset ("Two"), "uuid")));
    EXPECT_EQ (attribute (b.preset ("Two"), "rev"), "0");
    EXPECT_FLOAT_EQ (volumeOf (b.preset ("Two")), 0.8f);
    EXPECT_EQ (log.count ("\"Two\" was deleted on another machine but changed here; kept as a new preset"), 1);

    // So it comes back to the first machine as a new preset.
    EXPECT_TRUE (b.sync());
    // b has uploaded the new Two, and a downloads it; One stays deleted, so a ends with Three and
    // Two.
    EXPECT_TRUE (a.sync());
    EXPECT_EQ (a.presetFileNames(), juce::StringArray ("Three", "Two"));
    EXPECT_EQ (contentHash (a.preset ("Two")), contentHash (b.preset ("Two")));
}

TEST (SyncPass, APresetSavedWhileAPassRunsIsNotLost)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    Machine a (service, "erin", onMay3), b (service, "erin", onMay3);

    writeDocument (*makePreset ("Pad", 0.5f), a.preset ("Pad"));
    ASSERT_TRUE (a.sync());
    ASSERT_TRUE (b.sync());
    editPreset (a.preset ("Pad"), 0.6f);
    ASSERT_TRUE (a.sync());

    // The pass indexes Pad unchanged and fetches the other machine's version; before it is
    // applied, the user saves Pad here.
    b.manager->startSync (true);

    // Waits up to 2000 × 5 ms, that is 10 seconds, for the pass to post work to b's queue; the
    // queue is not drained before settle, so nothing fetched has been applied yet.
    for (int i = 0; i < 2000 && b.queue.size() == 0; ++i)
        juce::Thread::sleep (5);

    ASSERT_GT (b.queue.size(), 0u);
    editPreset (b.preset ("Pad"), 0.25f);
    // Its hash is kept to check the copy's uuid, which derives from the content saved here.
    const auto saved = contentHash (b.preset ("Pad"));
    // settle drains the queue and lets the pass apply what it fetched from a.
    ASSERT_TRUE (b.settle());

    // Pad itself ends with a's version, while the save made here survives as a conflict copy at
    // 0.25.
    EXPECT_EQ (contentHash (b.preset ("Pad")), contentHash (a.preset ("Pad")));

    // No preset holds the copy name on this machine, so the copy takes the plain name without a
    // uuid suffix.
    const auto copy = b.preset ("Pad (conflict 2024-05-03)");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_FLOAT_EQ (volumeOf (copy), 0.25f);
    EXPECT_EQ (attribute (copy, "uuid"), bb::conflictCopyUuid (attribute (b.preset ("Pad"), "uuid"), 1, saved));
}

TEST (SyncPass, TheDeletionGuardRefusesWithoutChangingAFile)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    // Each case gives the presets on the machine, how many of them the plan deletes, and whether
    // the pass may go ahead. 11 of 44 passes and 11 of 43 is refused, so the limit lies between
    // those two shares; 5 of 5 is refused although 10 of 20 passes.
    const struct { int local, deleted; bool allowed; } cases[] = { { 5, 5, false }, { 20, 10, true }, { 44, 11, true }, { 43, 11, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.deleted) + " of " + juce::String (c.local));
        // A new Machine for each case gives the case its own app-data folder, so earlier cases
        // leave nothing behind.
        Machine m (service, "frank");
        juce::StringArray uuids;

        for (int i = 0; i < c.local; ++i)
        {
            uuids.add (newUuid());
            // Each preset is written as synced, so the plan's deletions concern presets the
            // service knows.
            writeSyncedPreset (m.preset ("Preset " + juce::String (i)), "Preset " + juce::String (i), uuids[i]);
        }

        juce::StringArray deleted;
        // The first c.deleted uuids, for example 10 of the 20 in the second case.
        deleted.addArray (uuids, 0, c.deleted);
        service.addFaults ("/v2/presets/sync", { answer (bb::json::object ({ { "serverCursor", 10 }, { "deleted", uuidArray (deleted) } })) });

        // The whole app-data folder is captured so that a refusal can be checked byte for byte.
        const auto before = snapshot (m.appData);
        LogWatch log;
        EXPECT_EQ (m.sync(), c.allowed);

        if (c.allowed)
        {
            // When allowed, each deleted preset moves to cloud_trash, leaving c.local - c.deleted
            // files (20 - 10 = 10), and the cursor takes the plan's 10.
            EXPECT_EQ (m.presetFileNames().size(), c.local - c.deleted);
            EXPECT_EQ (m.appData.getChildFile ("cloud_trash").findChildFiles (juce::File::findFiles, false).size(), c.deleted);
            EXPECT_EQ (m.state().cursor, 10);
        }
        else
        {
            // When refused, no file in app data changed, the sync state included, and the pass
            // reports failure.
            EXPECT_TRUE (snapshot (m.appData) == before);
            EXPECT_EQ (log.count ("Cloud sync refused: the server asked to delete"), 1);
        }
    }
}

TEST (SyncPass, ACursorGoingBackwardsIgnoresTheDeletionsOfThatPass)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    Machine m (service, "gina");

    // kept appears in the plan's deletions and added in its uploads.
    const auto kept = newUuid(), added = newUuid();
    writeSyncedPreset (m.preset ("Kept"), "Kept", kept);
    writeSyncedPreset (m.preset ("Other"), "Other", newUuid());
    writeSyncedPreset (m.preset ("Third"), "Third", newUuid());

    // Fresh has a uuid but no rev or syncedHash, so it has never been uploaded.
    auto fresh = makePreset ("Fresh");
    fresh->setAttribute ("uuid", added);
    writeDocument (*fresh, m.preset ("Fresh"));

    // The saved cursor of 120 is ahead of the 100 that the plan returns.
    bb::syncfiles::saveSyncState (m.appData, { 120, {} });
    service.addFaults ("/v2/presets/sync", { answer (bb::json::object ({ { "serverCursor", 100 },
                                                                          { "upload", uuidArray ({ added }) },
                                                                          { "deleted", uuidArray ({ kept }) } })) });
    LogWatch log;
    // The pass still succeeds; only its deletions are dropped.
    EXPECT_TRUE (m.sync());

    EXPECT_EQ (log.count ("Cloud sync: server cursor went backwards, ignoring deletions this round"), 1);
    EXPECT_TRUE (m.preset ("Kept").existsAsFile());
    EXPECT_EQ (attribute (m.preset ("Fresh"), "rev"), "1");        // the upload still happened
    // The cursor takes the service's 100 even though that is lower than 120.
    EXPECT_EQ (m.state().cursor, 100);
}

TEST (SyncPass, AnotherAccountStartsFromScratch)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    Machine m (service, "hank");

    // Presets at rev 3 and rev 4, as syncs under the other account left them.
    writeSyncedPreset (m.preset ("One"), "One", newUuid(), 3);
    writeSyncedPreset (m.preset ("Two"), "Two", newUuid(), 4);
    // The saved state names an account that is not this user's.
    bb::syncfiles::saveSyncState (m.appData, { 5, "acct-somebody-else" });

    LogWatch log;
    // This pass only resets the state: it reports false and uploads nothing.
    EXPECT_FALSE (m.sync());

    EXPECT_EQ (log.count ("Cloud sync: account changed, resetting local sync state"), 1);
    EXPECT_EQ (m.state().cursor, 0);
    EXPECT_TRUE (m.state().accountId.startsWith ("acct-"));
    EXPECT_NE (m.state().accountId, "acct-somebody-else");
    EXPECT_EQ (service.requests ("/v2/presets/batch").size(), 0);

    for (const auto* name : { "One", "Two" })
    {
        // Each preset drops to rev 0 and loses its syncedHash, so the new account sees it as new.
        EXPECT_EQ (attribute (m.preset (name), "rev"), "0") << name;
        EXPECT_FALSE (readDocument (m.preset (name))->hasAttribute ("syncedHash")) << name;
    }

    // The next pass puts everything into the new account.
    EXPECT_TRUE (m.sync());
    // Under the new account, the next pass uploads One as rev 1.
    EXPECT_EQ (attribute (m.preset ("One"), "rev"), "1");
}

TEST (SyncPass, AFailedPassLeavesTheCursorWhereItWas)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    // local is the uuid of a never-synced preset, and remote is one that a plan asks to download.
    const auto local = newUuid(), remote = newUuid();

    // Each case holds a label, the scripted answers for the plan and for batches, and the log
    // message that the failure must produce exactly once.
    const struct
    {
        const char* what;
        juce::Array<juce::var> planFaults, batchFaults;
        const char* logged;
    } cases[] = {
        { "a malformed plan", { fault (200, "{\"serverCursor\": 9, ") }, {}, "Cloud sync: unreadable plan" },
        { "a plan that is an array", { fault (200, "[1, 2]") }, {}, "Cloud sync: unreadable plan" },
        { "a failing service", repeated (fault (503), 5), {}, "Cloud sync failed (HTTP 503)" },
        { "a batch answering 500", {}, repeated (fault (500), 5), "Cloud sync: incomplete, cursor left at 7" },
        { "results that are no list", {}, { answer (bb::json::object ({ { "serverCursor", 9 }, { "results", "ok" } })) },
          "Cloud sync: incomplete, cursor left at 7" },
        { "an upload accepted with revision 0", {},
          { answer (bb::json::object ({ { "serverCursor", 9 }, { "results", juce::Array<juce::var> {
              bb::json::object ({ { "uuid", local }, { "status", "ok" }, { "rev", 0 } }) } } })) },
          "Cloud sync: incomplete, cursor left at 7" },
        { "a fetched preset with revision 0",
          { answer (bb::json::object ({ { "serverCursor", 9 }, { "download", juce::Array<juce::var> { bb::json::object ({ { "uuid", remote } }) } } })) },
          { answer (bb::json::object ({ { "serverCursor", 9 }, { "presets", juce::Array<juce::var> { fetchedPreset (remote, "Remote", 0, presetData ("Remote")) } } })) },
          "without a rev; refusing to apply" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Machine m (service, "ivy");
        auto unsynced = makePreset ("Local");
        unsynced->setAttribute ("uuid", local);
        writeDocument (*unsynced, m.preset ("Local"));
        // Every case starts from cursor 7, so any pass that moved the cursor would show.
        bb::syncfiles::saveSyncState (m.appData, { 7, {} });

        // Faults are queued only for the paths a case scripts.
        if (! c.planFaults.isEmpty())
            service.addFaults ("/v2/presets/sync", c.planFaults);

        if (! c.batchFaults.isEmpty())
            service.addFaults ("/v2/presets/batch", c.batchFaults);

        LogWatch log;
        // In each case the pass fails without moving the cursor, adding a file or marking Local as
        // synced; the fetched preset with rev 0 is not written.
        EXPECT_FALSE (m.sync());
        EXPECT_EQ (log.count (c.logged), 1);
        EXPECT_EQ (m.state().cursor, 7);
        EXPECT_EQ (m.presetFileNames(), juce::StringArray ("Local"));
        EXPECT_EQ (attribute (m.preset ("Local"), "syncedHash"), "");
        // Answers a case left unused are cleared, so they cannot reach the next case.
        service.control ("/control/faults/clear");
    }
}

TEST (SyncPass, HostileUuidsAndNamesChangeNothingOutsideThePresetsFolder)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    Machine m (service, "mallory");

    // The snapshot covers the whole home folder, so a write that escaped the app-data folder would
    // show.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    writeSyncedPreset (m.preset ("Keep"), "Keep", newUuid());
    writeSyncedPreset (m.preset ("Victim"), "Victim", newUuid());
    writeSyncedPreset (m.preset ("Other"), "Other", newUuid());
    // Broken.prst breaks off inside its opening tag, so no uuid can be read from it.
    m.preset ("Broken").replaceWithText ("<TessorixState name=\"Broken\"");      // no uuid can be read
    // These files could be reached by relative paths such as "../x" from outside the presets
    // folder; both must keep their bytes.
    m.appData.getChildFile ("x.prst").replaceWithText ("outside the presets folder");
    home.getChildFile ("x").replaceWithText ("outside the app-data folder");

    // Uppercase hex of a uuid's length, listed with the empty string, path pieces and a non-hex
    // string as uuids the pass must not use.
    const juce::String upper = "ABCDEF0123456789ABCDEF0123456789";
    const juce::StringArray hostile { "", "../x", upper, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "../../x" };
    juce::StringArray fine;

    // Six valid uuids, paired below with names that test how file names are made.
    for (int i = 0; i < 6; ++i)
        fine.add (newUuid());

    juce::Array<juce::var> download;

    for (const auto& u : hostile)
        download.add (bb::json::object ({ { "uuid", u } }));

    for (const auto& u : fine)
        download.add (bb::json::object ({ { "uuid", u } }));

    const auto data = presetData ("Served");
    // A document that declares an XML entity and uses it in its name.
    const juce::String entity = "<?xml version=\"1.0\"?><!DOCTYPE TessorixState [<!ENTITY e \"boom\">]><TessorixState name=\"&e;\"/>";

    // The plan puts hostile uuids into every list: upload, deleted and download.
    service.addFaults ("/v2/presets/sync", { answer (bb::json::object ({ { "serverCursor", 50 },
                                                                          { "upload", uuidArray ({ "../x", "" }) },
                                                                          { "deleted", uuidArray ({ "", "../Victim" }) },
                                                                          { "download", download } })) });
    service.addFaults ("/v2/presets/batch", { answer (bb::json::object ({ { "serverCursor", 50 }, { "presets", juce::Array<juce::var> {
        fetchedPreset ("", "Empty", 2, data),
        fetchedPreset ("../x", "x", 2, data),
        fetchedPreset ("../../x", "../../x", 2, data),
        fetchedPreset (upper, "Upper", 2, data),
        fetchedPreset (fine[0], "../../escape", 2, data),
        fetchedPreset (fine[1], "a/b\\c", 2, data),
        fetchedPreset (fine[2], "..", 2, data),
        fetchedPreset (fine[3], "Victim", 2, data),
        fetchedPreset (fine[4], "Broken", 2, data),
        fetchedPreset (fine[5], "Entity", 2, entity) } } })) });

    // Paths under home that may change besides the presets folder.
    const auto isElsewhere = [&] (const juce::String& path)
    {
        // The log, and the service's own store.
        return path.startsWith (".config/Tessorix/logs") || path.startsWith ("preset-service");
    };

    // The path is relative to home and ends with a slash, so startsWith matches only files inside
    // the presets folder.
    const auto presetsPath = m.presets.getRelativePathFrom (home) + "/";
    const auto before = snapshot (home);

    EXPECT_FALSE (m.sync());
    const auto after = snapshot (home);

    int added = 0;

    for (const auto& [path, bytes] : after)
    {
        if (isElsewhere (path))
            continue;

        const auto old = before.find (path);

        if (old != before.end())
        {
            // Files that existed before keep their bytes.
            EXPECT_TRUE (old->second == bytes) << path;
        }
        else
        {
            // A new file is allowed only directly in the presets folder: what follows the folder's
            // path holds no further slash.
            EXPECT_TRUE (path.startsWith (presetsPath) && ! path.fromFirstOccurrenceOf (presetsPath, false, false).containsChar ('/')) << path;
            ++added;
        }
    }

    // No file outside the allowed areas went missing, so "../Victim" deleted nothing.
    for (const auto& [path, bytes] : before)
        EXPECT_TRUE (isElsewhere (path) || after.count (path) != 0) << path;

    // The five usable presets, under names that take no other preset's file.
    EXPECT_EQ (added, 5);
    // Victim and Broken already name local files, so the served presets take those names plus "_"
    // and the first 8 uuid characters instead of replacing the files.
    EXPECT_EQ (attribute (m.preset ("Victim_" + fine[3].substring (0, 8)), "uuid"), fine[3]);
    EXPECT_EQ (attribute (m.preset ("Broken_" + fine[4].substring (0, 8)), "uuid"), fine[4]);
    // A name of ".." gives no usable file name, so the file is named after the uuid.
    EXPECT_EQ (attribute (m.preset (fine[2]), "uuid"), fine[2]);
    // "a/b\\c" loses its slash and backslash and becomes abc.
    EXPECT_EQ (attribute (m.preset ("abc"), "uuid"), fine[1]);
    // The cursor stays at a new machine's 0, since the pass failed.
    EXPECT_EQ (m.state().cursor, 0);
}

// Presets written elsewhere reach a user through a sync: text between the elements (which JUCE's
// one-line XML writer, used for the content hash, crashed on) and elements that name a parameter
// without being one. They upload, download, keep their text, and load as the sound they describe.
TEST (SyncPass, PresetsWithTextAndForeignElementsTravelAndLoadAsTheirSound)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    Machine a (service, "alice"), b (service, "alice");

    // Text before, between and after elements, a PARAM with child elements, a foreign element with
    // VOLUME's id and a value of nan, and a lowercase param with inf.
    const juce::String odd = R"(<TessorixState schemaVersion="7" name="Odd" category="Pad" pack="User">note)"
                             R"(<PARAM id="VOLUME" value="0.25"><Q><R/></Q></PARAM><Foo id="VOLUME" value="nan"/>)"
                             R"(<param id="DRIVE" value="inf"/>end</TessorixState>)";
    ASSERT_TRUE (a.preset ("Odd").replaceWithText (odd));

    EXPECT_TRUE (a.sync());
    // Hashing this document works, since the upload marks it synced at its hash.
    EXPECT_EQ (attribute (a.preset ("Odd"), "syncedHash"), contentHash (a.preset ("Odd")));
    EXPECT_TRUE (b.sync());
    ASSERT_TRUE (b.preset ("Odd").existsAsFile());
    EXPECT_EQ (contentHash (b.preset ("Odd")), contentHash (a.preset ("Odd")));
    // The text nodes reach b unchanged.
    EXPECT_EQ (readDocument (b.preset ("Odd"))->getAllSubText(), "noteend");

    TessorixProcessor processor;
    // Delayed calls are dropped, so loading schedules no work.
    processor.scheduleDelayedCall = [] (int, std::function<void()>) {};
    ASSERT_TRUE (processor.loadPresetFromXml (b.preset ("Odd").loadFileAsString()));

    // No parameter took nan or inf from the foreign elements.
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);

    const auto valueOf = [&processor] (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); };
    auto* drive = processor.parameters.getParameter ("DRIVE");
    EXPECT_FLOAT_EQ (valueOf ("VOLUME"), 0.25f);
    // Only the real PARAM counts: VOLUME is 0.25 and DRIVE stays at its default. The default is
    // converted from the 0..1 range because the raw value is in the parameter's own range.
    EXPECT_FLOAT_EQ (valueOf ("DRIVE"), drive->convertFrom0to1 (drive->getDefaultValue()));
}

TEST (SyncPass, APassSkipsWhileAnotherProcessHoldsTheSyncLock)
{
    ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    // A unique name, so no other test's lock interferes.
    const auto lockName = "TessorixSyncTest-" + newUuid();
    const LockHolder holder (lockName);
    ASSERT_TRUE (holder.isHolding());

    // The machine uses the held lock and tries for it 3 times before it gives up.
    Machine m (service, "nina", [&] (OnlineConfig& c) { c.syncLockName = lockName; c.syncLockAttempts = 3; });
    writeDocument (*makePreset ("Pad"), m.preset ("Pad"));

    LogWatch log;
    EXPECT_FALSE (m.sync());
    EXPECT_EQ (log.count ("Cloud sync: another process holds the sync lock, skipping"), 1);
    // The pass skipped before it asked the service for a plan.
    EXPECT_EQ (service.requests ("/v2/presets/sync").size(), 0);
}
