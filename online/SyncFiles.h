#pragma once

#include <juce_core/juce_core.h>

/**
    The sync's own files in the application-data folder, each behind a small read/write pair:

    - cloud_sync_state.json: {"cursor", "accountId"} of the last completed pass;
    - cloud_pending.json: the uuids of uploads that failed for a transient reason, to be tried again
      after the next pass (no duplicates, in the order they were queued);
    - cloud_deletions.json: [{"uuid", "updatedAt"}] for every preset the user deleted that the
      service has not yet acknowledged (sent as tombstones by each pass).

    Each is one line of JSON, written through a temporary file that then replaces it. A missing or
    unreadable file reads as empty ({0, ""} for the state). Every read-modify-write of the queue and
    of the deletion log holds one lock in this process and, through a lock file whose name carries
    the user id, across this user's processes: two plug-ins saving, deleting and syncing at once
    lose no entry. Any thread but the audio thread.
*/
namespace bb::syncfiles
{
struct SyncState
{
    juce::int64 cursor = 0;     ///< the service's cursor after the last completed pass
    juce::String accountId;     ///< the account that pass belonged to
};

SyncState loadSyncState (const juce::File& appDataFolder);

/** Failures are silent: the next pass starts from the cursor stored before. */
void saveSyncState (const juce::File& appDataFolder, const SyncState& state);

//==================================================================================================
/** The queued uuids; elements that are not texts are skipped. */
juce::StringArray readPendingUploads (const juce::File& appDataFolder);

/** Appends uuid unless it is queued already (exact comparison) or empty, logging "Queued preset
    upload for later retry: <uuid>"; a failed write logs "Could not write (or replace)
    pending-uploads queue: <path>" as a warning. */
void enqueuePendingUpload (const juce::File& appDataFolder, const juce::String& uuid);

/** Removes every occurrence of uuid; writes only when it was queued (failures as above). */
void removePendingUpload (const juce::File& appDataFolder, const juce::String& uuid);

//==================================================================================================
/** The unacknowledged deletions, in the order they happened. */
juce::Array<juce::var> readDeletionLog (const juce::File& appDataFolder);

/** Appends {"uuid", "updatedAt": the time as ISO 8601 with the local offset}. A failed write logs
    "Could not write (or replace) deletion log: <path>" as an error: a lost entry would bring the
    preset back from the service. */
void appendToDeletionLog (const juce::File& appDataFolder, const juce::String& uuid, juce::Time deletedAt);

/** Drops every entry whose uuid the service acknowledged; deletes the file once none is left.
    Failures are silent (the service acknowledges the same tombstones again). */
void acknowledgeTombstones (const juce::File& appDataFolder, const juce::StringArray& acked);
} // namespace bb::syncfiles
