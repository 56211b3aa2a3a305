// The sync pass: the user's Presets folder and the account's presets on the service brought into
// step. On a background thread, holding this user's sync lock: index the folder, send the plan
// request with the pending deletions, upload what the plan asks for (25 a batch), fetch what it
// hands out (50 a batch). Then on the message thread: keep conflict copies, write downloads, move
// presets deleted elsewhere to the trash, clear acknowledged deletions, and store the cursor only
// when everything succeeded. Nothing made here is lost on the way (SyncedPresetFolder).

#include "online/CloudPresetManager.h"

#include "core/LogFile.h"
#include "core/StateDocument.h"
#include "online/ServiceJson.h"
#include "online/SyncFiles.h"
#include "online/SyncedPresetFolder.h"
#include "presets/PresetDocument.h"

#include <map>

namespace
{
constexpr const char* planPath = "/v2/presets/sync";
constexpr const char* batchPath = "/v2/presets/batch";
constexpr int uploadsPerBatch = 25;
constexpr int fetchesPerBatch = 50;
constexpr int lockAttemptMs = 100;

void logLine (int level, const juce::String& text)
{
    LogFile::instance().write (level, "Cloud sync: " + text);
}

/** What one upload of a pass sent. */
struct SentUpload
{
    juce::File file;
    juce::String hash, name, xmlText;
    juce::int64 rev = 0;
};
} // namespace

void CloudPresetManager::startSync (bool force)
{
    if (! session->isServiceConfigured() || gate.tryBegin (force) != CloudSyncGate::started)
        return;

    const auto& config = session->getConfig();
    SyncedPresetFolder::inAppDataFolder (config.appDataFolder, config.now).assignMissingUuids();

    if (! session->launch ([g = &gate, owner = this] (CloudSession& s) { runSync (s, *g, owner); }))
        gate.end (false);
}

void CloudPresetManager::runSync (CloudSession& s, CloudSyncGate& g, CloudPresetManager* owner)
{
    // A pass that ends because its manager is going (a host that builds an instance only to throw
    // it away) gives its 10-minute slot back, so that the next instance's start-up pass runs.
    const auto finish = [&s, &g]
    {
        s.post ([&g, abandoned = s.isShuttingDown()] { abandoned ? g.endAbandoned() : g.end (false); });
    };

    if (! s.ensureToken() || s.isShuttingDown())
        return finish();

    const auto& config = s.getConfig();

    juce::InterProcessLock syncLock (config.syncLockName);
    bool locked = false;

    for (int attempt = 0; attempt < config.syncLockAttempts && ! locked; ++attempt)
    {
        if (s.isShuttingDown())
            return finish();

        locked = syncLock.enter (lockAttemptMs);
    }

    if (! locked)
    {
        logLine (LogFile::info, "another process holds the sync lock, skipping");
        return finish();
    }

    const auto unlockAndFinish = [&] { syncLock.exit(); finish(); };

    if (s.isShuttingDown())
        return unlockAndFinish();

    // Planning ------------------------------------------------------------------------------------
    const auto state = bb::syncfiles::loadSyncState (config.appDataFolder);
    auto folder = SyncedPresetFolder::inAppDataFolder (config.appDataFolder, config.now);
    const auto index = folder.buildLocalIndex();

    logLine (LogFile::info, "start, " + juce::String ((int) index.size()) + " local presets, cursor " + juce::String (state.cursor));

    const auto response = s.requestWithRenewal (planPath, bb::buildSyncRequestBody (state.cursor, index,
                                                                                    bb::syncfiles::readDeletionLog (config.appDataFolder)));

    if (! response.has_value())
        return unlockAndFinish();

    if (s.isShuttingDown())
    {
        logLine (LogFile::info, "abandoned, the plug-in is shutting down");
        return unlockAndFinish();
    }

    if (response->status != 200)
    {
        LogFile::instance().write (LogFile::warning, "Cloud sync failed (HTTP " + juce::String (response->status) + ")");
        return unlockAndFinish();
    }

    const auto plan = bb::json::parseAnswer (response->body);

    if (plan.getDynamicObject() == nullptr)
    {
        logLine (LogFile::warning, "unreadable plan");
        return unlockAndFinish();
    }

    SyncPassResult result;
    result.serverCursor = bb::json::getInt64 (plan, "serverCursor");
    result.accountId = bb::json::getString (plan, "accountId");

    if (state.accountId.isNotEmpty() && result.accountId.isNotEmpty() && state.accountId != result.accountId)
    {
        // Another account: everything here is new to it. The next pass starts from cursor 0 with
        // every preset unsynced.
        logLine (LogFile::warning, "account changed, resetting local sync state");
        bb::syncfiles::saveSyncState (config.appDataFolder, { 0, result.accountId });

        for (const auto& entry : index)
            (void) folder.markSynced (entry.file, entry.uuid, 0, {});

        return unlockAndFinish();
    }

    const bool ignoreDeletions = state.cursor > 0 && result.serverCursor < state.cursor;

    if (ignoreDeletions)
        logLine (LogFile::warning, "server cursor went backwards, ignoring deletions this round");

    logLine (LogFile::info, "plan received, serverCursor " + juce::String (result.serverCursor));

    const auto uploads = bb::json::getStringArray (plan, "upload");
    result.deleted = ignoreDeletions ? juce::StringArray() : bb::json::getStringArray (plan, "deleted");
    result.acked = bb::json::getStringArray (plan, "tombstonesAck");

    juce::StringArray downloads;
    result.completed = true;

    if (const auto* listed = plan.getProperty ("download", {}).getArray())
    {
        for (const auto& item : *listed)
        {
            const auto uuid = bb::json::getString (item, "uuid");

            if (bb::isPresetUuid (uuid))
            {
                downloads.add (uuid);
            }
            else
            {
                logLine (LogFile::warning, "server asked to download the unusable uuid \"" + bb::cleanServiceText (uuid, 64) + "\"; skipped");
                result.completed = false;
            }
        }
    }

    if (const auto check = bb::checkServerDeletions ((int) index.size(), result.deleted.size()); ! check.allowed)
    {
        LogFile::instance().write (LogFile::error, "Cloud sync refused: " + check.reason);
        return unlockAndFinish();
    }

    // Uploads ---------------------------------------------------------------------------------------
    std::map<juce::String, const LocalPresetEntry*> byUuid;

    for (const auto& entry : index)
        byUuid[entry.uuid] = &entry;

    for (int i = 0; i < uploads.size(); i += uploadsPerBatch)
    {
        if (s.isShuttingDown())
            return unlockAndFinish();

        juce::Array<juce::var> objects;
        std::map<juce::String, SentUpload> sent;

        for (int j = i; j < juce::jmin (i + uploadsPerBatch, uploads.size()); ++j)
        {
            const auto found = byUuid.find (uploads[j]);

            if (found == byUuid.end() || sent.count (uploads[j]) != 0)
                continue;

            // Read now, so that what is sent, the hash sent with it and the hash later stored as
            // synced all belong to the same content.
            const auto& entry = *found->second;
            const auto document = readPresetFile (entry.file);

            if (document == nullptr || ! bb::hasStateRootTag (*document) || document->getStringAttribute ("uuid") != entry.uuid)
                continue;

            const auto upload = bb::makePresetUpload (*document, entry.file);
            objects.add (upload.object);
            sent[entry.uuid] = { entry.file, upload.hash, upload.object["name"].toString(), upload.object["data"].toString(),
                                 (juce::int64) upload.object["baseRev"] };
        }

        if (objects.isEmpty())
            continue;

        const auto answer = s.requestWithRetry (batchPath, bb::buildBatchRequestBody (objects, {}));

        if (answer.status != 200)
        {
            result.completed = false;
            continue;
        }

        const auto json = bb::json::parseAnswer (answer.body);
        result.serverCursor = juce::jmax (result.serverCursor, bb::json::getInt64 (json, "serverCursor"));
        const auto* results = json.getProperty ("results", {}).getArray();

        if (results == nullptr)
        {
            result.completed = false;
            continue;
        }

        for (const auto& item : *results)
        {
            const auto uuid = bb::json::getString (item, "uuid");
            const auto status = bb::json::getString (item, "status");
            const auto rev = bb::json::getInt64 (item, "rev");
            const auto upload = sent.find (uuid);

            if (upload == sent.end())
                continue;

            const auto& u = upload->second;

            if (status == "ok" || (status == "conflict" && bb::json::getString (item, "hash") == u.hash))
            {
                // Accepted, or the service already holds this very content. A revision of 0 is no
                // acceptance: the preset stays unsynced and the pass incomplete.
                if (rev > 0)
                    (void) folder.markSynced (u.file, uuid, rev, u.hash);
                else
                    result.completed = false;
            }
            else if (status == "conflict")
            {
                result.conflicts.push_back ({ uuid, bb::conflictCopyUuid (uuid, u.rev, u.hash), u.name, u.xmlText, u.hash });
                downloads.addIfNotAlreadyThere (uuid);
            }
            else
            {
                result.completed = false;
            }
        }
    }

    // Fetches ---------------------------------------------------------------------------------------
    for (int i = 0; i < downloads.size(); i += fetchesPerBatch)
    {
        if (s.isShuttingDown())
            return unlockAndFinish();

        juce::StringArray batch;

        for (int j = i; j < juce::jmin (i + fetchesPerBatch, downloads.size()); ++j)
            batch.add (downloads[j]);

        const auto answer = s.requestWithRetry (batchPath, bb::buildBatchRequestBody ({}, batch));

        if (answer.status != 200)
        {
            result.completed = false;
            continue;
        }

        const auto json = bb::json::parseAnswer (answer.body);
        result.serverCursor = juce::jmax (result.serverCursor, bb::json::getInt64 (json, "serverCursor"));

        if (const auto* presets = json.getProperty ("presets", {}).getArray())
            result.fetched.addArray (*presets);
        else
            result.completed = false;
    }

    syncLock.exit();

    if (s.isShuttingDown())
        return finish();

    s.post ([state = s.shared_from_this(), &g, owner, result = std::move (result)]
    {
        // The manager is alive exactly while the session is: it marks it dead, with the message
        // thread held off, before it goes.
        if (state->isAlive())
            owner->applySyncResults (result);
        else
            g.endAbandoned();
    });
}

void CloudPresetManager::applySyncResults (const SyncPassResult& result)
{
    const auto& config = session->getConfig();
    auto folder = SyncedPresetFolder::inAppDataFolder (config.appDataFolder, config.now);
    bool ok = result.completed;

    // Each local version in conflict is kept first; when it cannot be, the service's version does
    // not replace it.
    std::map<juce::String, juce::String> keptHashes;
    juce::StringArray notReplaceable;

    for (const auto& conflict : result.conflicts)
    {
        if (folder.keepConflictCopy (conflict))
        {
            keptHashes[conflict.uuid] = conflict.hash;
        }
        else
        {
            notReplaceable.add (conflict.uuid);
            ok = false;
        }
    }

    for (const auto& preset : result.fetched)
        if (! notReplaceable.contains (bb::json::getString (preset, "uuid")))
            ok = folder.applyDownload (preset, keptHashes) && ok;

    for (const auto& uuid : result.deleted)
        ok = folder.applyDeletion (uuid) && ok;

    if (! result.acked.isEmpty())
        bb::syncfiles::acknowledgeTombstones (config.appDataFolder, result.acked);

    if (ok)
    {
        bb::syncfiles::saveSyncState (config.appDataFolder, { result.serverCursor, result.accountId });
        logLine (LogFile::info, "done, cursor " + juce::String (result.serverCursor));
    }
    else
    {
        logLine (LogFile::warning, "incomplete, cursor left at " + juce::String (bb::syncfiles::loadSyncState (config.appDataFolder).cursor));
    }

    if (onPresetsChanged != nullptr)
        onPresetsChanged();

    drainPendingUploads();
    gate.end (ok);
}
