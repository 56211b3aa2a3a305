// Between passes: one preset uploaded right after each save, the queue of uploads that failed for
// a transient reason (tried again after the next pass), and the log of deleted presets that the
// next pass sends as tombstones.

#include "online/CloudPresetManager.h"

#include "core/LogFile.h"
#include "online/ServiceJson.h"
#include "online/SyncFiles.h"
#include "online/SyncedPresetFolder.h"

namespace
{
constexpr const char* batchPath = "/v2/presets/batch";
} // namespace

void CloudPresetManager::uploadAfterSave (const juce::String& uuid)
{
    if (! session->isServiceConfigured() || uuid.isEmpty())
        return;

    // Without a thread now, the preset waits in the queue for the next pass.
    if (! session->launch ([uuid] (CloudSession& s) { uploadPreset (s, uuid); }))
        bb::syncfiles::enqueuePendingUpload (session->getConfig().appDataFolder, uuid);
}

void CloudPresetManager::recordDeletion (const juce::String& uuid)
{
    if (! session->isServiceConfigured() || uuid.isEmpty())
        return;

    const auto& config = session->getConfig();
    bb::syncfiles::appendToDeletionLog (config.appDataFolder, uuid, juce::Time (config.now()));
}

void CloudPresetManager::drainPendingUploads()
{
    if (! session->isServiceConfigured())
        return;

    const auto queued = bb::syncfiles::readPendingUploads (session->getConfig().appDataFolder);

    if (queued.isEmpty())
        return;

    LogFile::instance().write (LogFile::info, "Draining " + juce::String (queued.size()) + " pending cloud uploads");

    // Each upload leaves the queue or stays in it, so a drain that cannot start loses nothing.
    (void) session->launch ([queued] (CloudSession& s)
    {
        for (const auto& uuid : queued)
        {
            if (! s.isAlive() || s.isShuttingDown())
                return;

            uploadPreset (s, uuid);
        }
    });
}

void CloudPresetManager::uploadPreset (CloudSession& s, const juce::String& uuid)
{
    if (! s.ensureToken() || s.isShuttingDown())
        return;

    const auto& config = s.getConfig();
    auto folder = SyncedPresetFolder::inAppDataFolder (config.appDataFolder, config.now);
    const auto found = folder.findPreset (uuid);

    // Deleted (or never a preset here): nothing will ever upload it.
    if (found.document == nullptr)
    {
        bb::syncfiles::removePendingUpload (config.appDataFolder, uuid);
        return;
    }

    const auto upload = bb::makePresetUpload (*found.document, found.file);
    const auto body = bb::buildBatchRequestBody ({ upload.object }, {});

    if (s.isShuttingDown())
        return;

    const auto response = s.requestWithRenewal (batchPath, body);

    if (! response.has_value())
        return;

    const auto status = response->status;

    if (CloudSession::isTransientStatus (status))
    {
        LogFile::instance().write (LogFile::warning, "Cloud upload transient failure for " + uuid + " (HTTP " + juce::String (status) + ") "
                                                         + juce::String::fromUTF8 ("\xe2\x80\x94") + " queued");
        bb::syncfiles::enqueuePendingUpload (config.appDataFolder, uuid);
        return;
    }

    if (status == 200)
    {
        const auto json = bb::json::parseAnswer (response->body);
        juce::var first;

        if (const auto* results = json.getProperty ("results", {}).getArray(); results != nullptr && ! results->isEmpty())
            first = results->getReference (0);

        const auto result = bb::json::getString (first, "status");
        const auto rev = bb::json::getInt64 (first, "rev");

        if (result == "ok" && rev > 0)
        {
            (void) folder.markSynced (found.file, uuid, rev, upload.hash);
            LogFile::instance().write (LogFile::info, "Uploaded preset " + uuid);
        }
        else if (result == "conflict")
        {
            LogFile::instance().write (LogFile::info, "Preset " + uuid + " changed elsewhere; the next sync will reconcile it");
        }
        else
        {
            LogFile::instance().write (LogFile::error, "Cloud upload rejected for " + uuid + " (" + bb::cleanServiceText (result, 64) + ")");
        }
    }
    else
    {
        LogFile::instance().write (LogFile::error, "Cloud upload failed for " + uuid + " (HTTP " + juce::String (status) + ")");
    }

    bb::syncfiles::removePendingUpload (config.appDataFolder, uuid);
}
