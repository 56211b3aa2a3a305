#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    The pieces of a preset sync pass that touch neither the network nor the disk: what identifies a
    preset's content, how a conflict copy is named, and the request bodies of the preset service.
    Any thread.
*/

/** One user preset as a sync pass indexed it. */
struct LocalPresetEntry
{
    juce::String uuid, name, category, pack;
    juce::String hash;              ///< presetContentHash of the file as indexed
    juce::String syncedHash;        ///< the hash at its last sync; empty when never synced
    juce::String updatedAt;
    juce::int64 rev = 0;            ///< the service's revision at its last sync; 0 when never synced
    juce::File file;

    /** Changed here since its last sync, or never synced. */
    bool isDirty() const            { return hash != syncedHash; }
};

/** A preset changed here and on another machine: the local version, kept as a preset of its own
    before the service's version replaces it. */
struct CloudConflict
{
    juce::String uuid;              ///< the preset's uuid
    juce::String copyUuid;          ///< the copy's uuid (conflictCopyUuid)
    juce::String name;              ///< the preset's name
    juce::String xmlText;           ///< the local document as it was uploaded
    juce::String hash;              ///< its content hash
};

/** What a pass hands to the message thread to apply. */
struct SyncPassResult
{
    juce::Array<juce::var> fetched;         ///< the service's preset objects, in answer order
    juce::StringArray deleted;              ///< uuids deleted on the service
    juce::StringArray acked;                ///< tombstones the service recorded
    juce::int64 serverCursor = 0;           ///< the largest cursor seen in the pass
    juce::String accountId;                 ///< the plan's account
    bool completed = false;                 ///< every batch answered in full
    std::vector<CloudConflict> conflicts;
};

namespace bb
{
/** True for 32 lower-case hexadecimal digits: the only uuids that name a preset here. Anything
    else from the service (empty, "../x", upper case) names nothing and never becomes a path. */
bool isPresetUuid (const juce::String& uuid);

/** SHA-256, as 64 lower-case hex digits, of the document written on one line without the XML
    header, leaving out its sync bookkeeping and pack: "uuid", "rev", "syncedHash", "updatedAt",
    "version" and "pack". Name, category, author and the whole sound count. The line is what
    JUCE's one-line writer gives, also for text before an element with children, where that
    writer crashes. Any thread. */
juce::String presetContentHash (const juce::XmlElement& document);

/** The uuid of a conflict copy: the first 16 bytes of SHA-256("uuid:rev:hash"). The same local
    version of a preset always gets the same copy uuid. */
juce::String conflictCopyUuid (const juce::String& uuid, juce::int64 rev, const juce::String& hash);

/** "User" for an empty pack or "Factory" in any letter case; any other pack as it is. */
juce::String normalisePackName (const juce::String& pack);

/** The plan request: {"protocol": 2, "cursor", "presets": [{uuid, rev, hash, dirty, updatedAt}],
    "tombstones": [{uuid, deletedAt}]} on one line. Tombstones are the deletion log's entries with
    a non-empty uuid, in order. */
juce::String buildSyncRequestBody (juce::int64 cursor, const std::vector<LocalPresetEntry>& entries,
                                   const juce::Array<juce::var>& deletionLog);

/** One preset as an upload: the object to send and the content hash it carries, which is the
    hash of the document sent as its "data". */
struct PresetUpload
{
    juce::var object;
    juce::String hash;
};

/** The upload of a preset document read from `file`: {uuid, baseRev, name, category, pack, hash,
    updatedAt, data}, with the file name as the name and "User" as category and pack when the
    document has none. */
PresetUpload makePresetUpload (const juce::XmlElement& document, const juce::File& file);

/** A batch request {"uploads": [...], "fetch": [...]} on one line. */
juce::String buildBatchRequestBody (const juce::Array<juce::var>& uploads, const juce::StringArray& fetch);

/** The guard against a plan that would delete most of this machine's presets. */
struct DeletionCheck
{
    bool allowed = true;
    juce::String reason;
};

/** Refuses when the plan deletes every local preset, or more than 10 and more than a quarter of
    them; allows anything when there are no local presets or no deletions. */
DeletionCheck checkServerDeletions (int localCount, int deleteCount);
} // namespace bb
