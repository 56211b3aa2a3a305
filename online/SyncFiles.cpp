#include "online/SyncFiles.h"

#include "core/LogFile.h"
#include "presets/AppData.h"
#include "online/ServiceJson.h"

#include <mutex>

#include <unistd.h>

namespace bb::syncfiles
{
namespace
{
// Another process holds the lock only while it rewrites a small file; past this wait the change
// goes ahead anyway (the file is still replaced whole, never left half-written).
constexpr int crossProcessWaitMs = 5000;

juce::File stateFile (const juce::File& folder)        { return folder.getChildFile ("cloud_sync_state.json"); }
juce::File queueFile (const juce::File& folder)        { return folder.getChildFile ("cloud_pending.json"); }
juce::File deletionLogFile (const juce::File& folder)  { return folder.getChildFile ("cloud_deletions.json"); }

/** One read-modify-write of the queue or the deletion log at a time: threads of this process
    queue on the mutex, other processes of this user on the lock file. The lock file lies in a
    folder every user shares, so its name carries the user id. (A lock file's lock belongs to the
    whole process, which is why the mutex comes first: it keeps a second lock on the same file
    from being taken, and released, inside this process.) */
class ScopedFilesLock
{
public:
    ScopedFilesLock()
        : inProcess (mutex()),
          crossProcess ("BrellmarTessorixCloudFiles-" + juce::String ((juce::int64) getuid()))
    {
        locked = crossProcess.enter (crossProcessWaitMs);

        if (! locked)
            LogFile::instance().write (LogFile::warning, "Cloud sync: another process kept the sync files locked; writing anyway");
    }

    ~ScopedFilesLock()
    {
        if (locked)
            crossProcess.exit();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }

    std::lock_guard<std::mutex> inProcess;
    juce::InterProcessLock crossProcess;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFilesLock)
};

juce::var readJson (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return bb::json::parseAnswer (file.loadFileAsString());
}

juce::Array<juce::var> readArray (const juce::File& file)
{
    const auto json = readJson (file);

    if (const auto* array = json.getArray())
        return *array;

    return {};
}

/** Writes a JSON array; a failure is logged at `level` as "Could not write <noun>: <path>" or
    "Could not replace <noun>: <path>". */
bool writeArray (const juce::File& file, const juce::Array<juce::var>& array, const juce::String& noun, int level)
{
    return writeSettingsFile (file, bb::json::toLine (array), noun, level);
}

/** Writes the queue; a failure is a warning (the upload is tried again by the next pass anyway). */
bool writeQueue (const juce::File& folder, const juce::StringArray& uuids)
{
    juce::Array<juce::var> array;

    for (const auto& uuid : uuids)
        array.add (uuid);

    return writeArray (queueFile (folder), array, "pending-uploads queue", LogFile::warning);
}
} // namespace

SyncState loadSyncState (const juce::File& folder)
{
    const auto json = readJson (stateFile (folder));

    if (json.getDynamicObject() == nullptr)
        return {};

    return { bb::json::getInt64 (json, "cursor"), bb::json::getString (json, "accountId") };
}

void saveSyncState (const juce::File& folder, const SyncState& state)
{
    (void) writeSettingsFile (stateFile (folder), bb::json::toLine (bb::json::object ({ { "cursor", state.cursor },
                                                                                        { "accountId", state.accountId } })),
                              "sync state");
}

//==================================================================================================
juce::StringArray readPendingUploads (const juce::File& folder)
{
    juce::StringArray uuids;

    for (const auto& element : readArray (queueFile (folder)))
        if (element.isString())
            uuids.add (element.toString());

    return uuids;
}

void enqueuePendingUpload (const juce::File& folder, const juce::String& uuid)
{
    if (uuid.isEmpty())
        return;

    const ScopedFilesLock lock;
    auto uuids = readPendingUploads (folder);

    if (uuids.contains (uuid))
        return;

    uuids.add (uuid);

    if (writeQueue (folder, uuids))
        LogFile::instance().write (LogFile::info, "Queued preset upload for later retry: " + uuid);
}

void removePendingUpload (const juce::File& folder, const juce::String& uuid)
{
    const ScopedFilesLock lock;
    auto uuids = readPendingUploads (folder);

    if (! uuids.contains (uuid))
        return;

    uuids.removeString (uuid);
    (void) writeQueue (folder, uuids);
}

//==================================================================================================
juce::Array<juce::var> readDeletionLog (const juce::File& folder)
{
    return readArray (deletionLogFile (folder));
}

void appendToDeletionLog (const juce::File& folder, const juce::String& uuid, juce::Time deletedAt)
{
    const ScopedFilesLock lock;
    auto entries = readDeletionLog (folder);
    entries.add (bb::json::object ({ { "uuid", uuid }, { "updatedAt", deletedAt.toISO8601 (true) } }));

    // An error: a lost entry brings the preset back from the service.
    (void) writeArray (deletionLogFile (folder), entries, "deletion log", LogFile::error);
}

void acknowledgeTombstones (const juce::File& folder, const juce::StringArray& acked)
{
    const ScopedFilesLock lock;
    juce::Array<juce::var> remaining;

    for (const auto& entry : readDeletionLog (folder))
        if (! acked.contains (bb::json::getString (entry, "uuid")))
            remaining.add (entry);

    const auto file = deletionLogFile (folder);

    if (remaining.isEmpty())
        (void) file.deleteFile();
    else
        (void) writeArray (file, remaining, "deletion log", LogFile::error);
}
} // namespace bb::syncfiles
