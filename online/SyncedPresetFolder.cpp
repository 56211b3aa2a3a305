/*
 * Maps the user's preset files to the service's presets by the uuid in each document's root
 * element, and applies the service's downloads and deletions to those files. buildLocalIndex and
 * findPreset list the folder afresh on each call. The applying methods instead resolve uuids
 * through fileHolding, a map built from one listing on first use and updated by write and the
 * erase calls. Each change re-reads its target under getPresetFileLock and checks the uuid, and
 * the content hash against syncedHash, before it writes. A local version with unsynced changes is
 * kept as a conflict copy or under a new uuid, not overwritten or moved. Presets deleted on the
 * service go to the trash folder, which pruneTrash bounds to maxTrashFiles.
 */
#include "online/SyncedPresetFolder.h"

#include "core/LogFile.h"
#include "core/StateDocument.h"
#include "online/ServiceJson.h"
#include "presets/AppData.h"
#include "presets/PresetDocument.h"

namespace
{
// Every log line of this file passes through here and gets the "Cloud sync: " prefix.
void logLine (int level, const juce::String& text)
{
    LogFile::instance().write (level, "Cloud sync: " + text);
}

/** A uuid the service sent that names nothing here, fit for a log line. */
juce::String quotedForLog (const juce::String& serviceText)
{
    return "\"" + bb::cleanServiceText (serviceText, 64) + "\"";
}

/** A preset document (the state root) read from a file, or nullptr. */
std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)
{
    auto document = readPresetFile (file);
    // A file that parses but whose root is not the state root tag is treated like an unreadable
    // one, so callers only test for nullptr.
    return document != nullptr && bb::hasStateRootTag (*document) ? std::move (document) : nullptr;
}

juce::String uuidOf (const juce::XmlElement& document)
{
    // Empty when the attribute is absent; callers check the result with isPresetUuid or by exact
    // comparison with a known uuid.
    return document.getStringAttribute ("uuid");
}

/** The uuid in a file's root element, read without reading the rest of the file. */
juce::String uuidOfFile (const juce::File& file)
{
    // Lets whole-folder scans skip parsing every document; the methods that change a file re-read
    // it in full under the lock before writing.
    const auto root = readPresetRootElement (file);
    return root != nullptr && bb::hasStateRootTag (*root) ? uuidOf (*root) : juce::String();
}

/** Changed since its last sync (or never synced). */
bool hasLocalChanges (const juce::XmlElement& document)
{
    // A document without syncedHash compares against an empty string, so a never-synced preset
    // counts as changed.
    return bb::presetContentHash (document) != document.getStringAttribute ("syncedHash");
}
} // namespace

SyncedPresetFolder::SyncedPresetFolder (juce::File presetsFolder, juce::File trashFolder, std::function<juce::int64()> clock)
    : folder (std::move (presetsFolder)), trash (std::move (trashFolder)), now (std::move (clock))
{
}

SyncedPresetFolder SyncedPresetFolder::inAppDataFolder (const juce::File& appDataFolder, std::function<juce::int64()> clock)
{
    return SyncedPresetFolder (appDataFolder.getChildFile ("Presets"), appDataFolder.getChildFile ("cloud_trash"), std::move (clock));
}

juce::Array<juce::File> SyncedPresetFolder::listFiles() const
{
    return listUserPresetFiles (folder);
}

// Each file takes two steps: a root-only read skips files that already hold a usable uuid without
// taking the lock, and only the rest are locked and read in full.
void SyncedPresetFolder::assignMissingUuids()
{
    for (const auto& file : listFiles())
    {
        if (bb::isPresetUuid (uuidOfFile (file)))
            continue;

        const juce::ScopedLock lock (getPresetFileLock());
        auto document = readPreset (file);

        // The check is repeated under the lock because a save may have given the file a uuid after
        // the root-only read; no second uuid is then assigned.
        if (document == nullptr || bb::isPresetUuid (uuidOf (*document)))
            continue;

        document->setAttribute ("uuid", juce::Uuid().toString());
        // updatedAt takes the file's modification time, written as ISO 8601 with the local offset,
        // not the current time.
        document->setAttribute ("updatedAt", file.getLastModificationTime().toISO8601 (true));
        (void) writeXmlThroughTemporaryFile (*document, file);
    }
}

std::vector<LocalPresetEntry> SyncedPresetFolder::buildLocalIndex() const
{
    std::vector<LocalPresetEntry> index;
    // positions maps a uuid to its slot in index, so a duplicate replaces the held entry in place
    // and the slot keeps the position of the uuid's first listed file.
    std::map<juce::String, size_t> positions;

    for (const auto& file : listFiles())
    {
        const auto document = readPreset (file);

        if (document == nullptr || ! bb::isPresetUuid (uuidOf (*document)))
            continue;

        LocalPresetEntry entry;
        entry.uuid = uuidOf (*document);
        entry.name = document->getStringAttribute ("name", file.getFileNameWithoutExtension());
        entry.category = document->getStringAttribute ("category", "User");
        entry.pack = document->getStringAttribute ("pack", "User");
        entry.hash = bb::presetContentHash (*document);
        entry.syncedHash = document->getStringAttribute ("syncedHash");
        entry.updatedAt = document->getStringAttribute ("updatedAt");
        // A missing or non-numeric rev reads as 0.
        entry.rev = document->getStringAttribute ("rev", "0").getLargeIntValue();
        entry.file = file;

        if (const auto held = positions.find (entry.uuid); held != positions.end())
        {
            logLine (LogFile::warning, "uuid " + entry.uuid + " found in two files; using the newer");

            auto& heldEntry = index[held->second];

            // Only a strictly later time replaces the held entry, so on a tie the first listed
            // file stays. For example, A (10:00) listed before B (10:05) with one uuid puts B's
            // entry in A's slot.
            if (file.getLastModificationTime() > heldEntry.file.getLastModificationTime())
                heldEntry = std::move (entry);

            continue;
        }

        positions[entry.uuid] = index.size();
        index.push_back (std::move (entry));
    }

    return index;
}

SyncedPresetFolder::Found SyncedPresetFolder::findPreset (const juce::String& uuid)
{
    // Malformed uuids are rejected up front: an empty uuid would otherwise match every file whose
    // root has no uuid attribute.
    if (! bb::isPresetUuid (uuid))
        return {};

    // The root-only read filters candidates, and the full read confirms the match, since the file
    // may change between the two reads.
    for (const auto& file : listFiles())
        if (uuidOfFile (file) == uuid)
            if (auto document = readPreset (file); document != nullptr && uuidOf (*document) == uuid)
                return { file, std::move (document) };

    return {};
}

bool SyncedPresetFolder::markSynced (const juce::File& file, const juce::String& uuid, juce::int64 rev, const juce::String& syncedHash)
{
    const juce::ScopedLock lock (getPresetFileLock());
    const auto document = readPreset (file);

    // The user may have saved another preset under this file name since it was read.
    if (document == nullptr || uuidOf (*document) != uuid)
        return false;

    document->setAttribute ("rev", juce::String (rev));

    // An empty hash removes the attribute, which makes hasLocalChanges true for the preset again.
    if (syncedHash.isNotEmpty())
        document->setAttribute ("syncedHash", syncedHash);
    else
        document->removeAttribute ("syncedHash");

    return writeXmlThroughTemporaryFile (*document, file);
}

//==================================================================================================
juce::File SyncedPresetFolder::fileHolding (const juce::String& uuid)
{
    // The listing is made once per object. Afterwards, changes reach the map only through this
    // object's write and erase calls.
    if (! uuidsListed)
    {
        uuidsListed = true;

        for (const auto& file : listFiles())
            if (const auto held = uuidOfFile (file); bb::isPresetUuid (held))
                filesByUuid.emplace (held, file);       // the first listed file of a uuid
    }

    const auto found = filesByUuid.find (uuid);
    return found != filesByUuid.end() ? found->second : juce::File();
}

juce::File SyncedPresetFolder::chooseNewFile (const juce::String& base, const juce::String& uuid)
{
    // For base "Pad" the candidates are Pad, Pad_<first 8 of uuid>, then Pad_<first 8>_2 up to
    // _99.
    const auto withUuid = base + "_" + uuid.substring (0, 8);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = attempt == 0 ? base : attempt == 1 ? withUuid : withUuid + "_" + juce::String (attempt);
        // A null File from findUserPresetFile gives no file for this name, so the next candidate
        // is tried.
        const auto file = findUserPresetFile (folder, name);

        if (file == juce::File())
            continue;

        // A file that cannot be read, or holds no uuid or another one, is someone's preset.
        if (! file.exists() || (file.existsAsFile() && uuidOfFile (file) == uuid))
            return file;
    }

    // When all 100 candidates are taken, a null File is returned, which write reports as a
    // failure.
    return {};
}

bool SyncedPresetFolder::write (const juce::XmlElement& document, const juce::File& target, const juce::String& uuid)
{
    (void) folder.createDirectory();

    // A null target (chooseNewFile found no name) fails here too, and the log then names the
    // folder instead of a file.
    if (target == juce::File() || ! writeXmlThroughTemporaryFile (document, target))
    {
        logLine (LogFile::warning, "failed to write " + (target != juce::File() ? target.getFullPathName()
                                                                              : folder.getFullPathName()));
        return false;
    }

    // Recording the new location lets later fileHolding calls find this preset without a fresh
    // listing.
    filesByUuid[uuid] = target;
    return true;
}

bool SyncedPresetFolder::keepConflictCopy (const CloudConflict& conflict)
{
    // The text is parsed before the lock is taken, so text that is not a preset document fails
    // without holding up saves.
    auto document = parsePresetXml (conflict.xmlText);

    if (document == nullptr)
        return false;

    const juce::ScopedLock lock (getPresetFileLock());

    // The same local version was kept by an earlier pass (the copy uuid depends only on it).
    if (fileHolding (conflict.copyUuid) != juce::File())
        return true;

    const juce::Time time (now());
    // The date comes from the injected clock as local time. Two different copies of one preset
    // made on the same day get the same name, and chooseNewFile then picks a suffixed file.
    const auto copyName = conflict.name + " (conflict " + time.formatted ("%Y-%m-%d") + ")";

    document->setAttribute ("uuid", conflict.copyUuid);
    document->setAttribute ("name", copyName);
    // With rev 0 and no syncedHash, the copy reads as a new, changed preset of its own.
    document->setAttribute ("rev", "0");
    document->removeAttribute ("syncedHash");
    document->setAttribute ("updatedAt", time.toISO8601 (true));

    const auto safe = makeSafeFileName (copyName);
    // When the copy's name gives no usable file name, the copy uuid serves as the base. Either
    // way, chooseNewFile compares candidates against the copy uuid.
    const auto target = chooseNewFile (isUsablePresetFileName (safe) ? safe : conflict.copyUuid, conflict.copyUuid);

    if (! write (*document, target, conflict.copyUuid))
        return false;

    logLine (LogFile::warning, "\"" + conflict.name + "\" changed on two machines; kept both");
    return true;
}

bool SyncedPresetFolder::applyDownload (const juce::var& preset, const std::map<juce::String, juce::String>& keptHashes)
{
    const auto uuid = bb::json::getString (preset, "uuid");

    if (! bb::isPresetUuid (uuid))
    {
        logLine (LogFile::warning, "server sent a preset with the unusable uuid " + quotedForLog (uuid) + "; skipped");
        return false;
    }

    const auto data = bb::json::getString (preset, "data");

    if (data.isEmpty())
    {
        logLine (LogFile::warning, "server sent " + uuid + " with no data; skipped");
        return false;
    }

    // Capped, and refused with a document type or entity declaration, like every outside document.
    auto document = parsePresetXml (data);

    if (document == nullptr || ! bb::hasStateRootTag (*document))
    {
        logLine (LogFile::warning, "server sent unparseable data for " + uuid);
        return false;
    }

    const auto rev = bb::json::getInt64 (preset, "rev", 0);

    // A missing rev reads as the default 0 and is refused like a negative one.
    if (rev <= 0)
    {
        logLine (LogFile::error, "server sent " + uuid + " without a rev; refusing to apply");
        return false;
    }

    const auto name = bb::json::getString (preset, "name");
    // The version is clamped to int range before the cast below; for example, 5000000000 becomes
    // 2147483647.
    const auto version = juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                    bb::json::getInt64 (preset, "version", 1));

    document->setAttribute ("uuid", uuid);
    document->setAttribute ("name", name);
    document->setAttribute ("category", bb::json::getString (preset, "category", "User"));
    document->setAttribute ("pack", bb::json::getString (preset, "pack", "User"));
    document->setAttribute ("version", (int) version);
    document->setAttribute ("updatedAt", bb::json::getString (preset, "updatedAt"));
    document->setAttribute ("rev", juce::String (rev));
    // The hash is taken after every other attribute is set, so it records the downloaded version
    // as the synced one.
    document->setAttribute ("syncedHash", bb::presetContentHash (*document));

    const juce::ScopedLock lock (getPresetFileLock());
    auto target = fileHolding (uuid);

    if (target != juce::File())
    {
        // Read again now: the user may have saved over it since the pass indexed it.
        const auto current = readPreset (target);

        if (current != nullptr && uuidOf (*current) == uuid)
        {
            const auto currentHash = bb::presetContentHash (*current);
            const auto kept = keptHashes.find (uuid);

            // A copy is made only for local changes not already kept in this pass. If keptHashes
            // holds this uuid with the current hash, that exact version was kept and may now be
            // overwritten.
            if (hasLocalChanges (*current) && (kept == keptHashes.end() || kept->second != currentHash))
            {
                // The copy uuid is derived from the uuid, the local rev and the hash, so the same
                // local version always yields the same copy uuid, and keepConflictCopy finds a
                // copy written before.
                const CloudConflict local { uuid,
                                            bb::conflictCopyUuid (uuid, current->getStringAttribute ("rev", "0").getLargeIntValue(), currentHash),
                                            current->getStringAttribute ("name", target.getFileNameWithoutExtension()),
                                            current->toString(),
                                            currentHash };

                // When the copy cannot be written, the download is dropped and the local file
                // stays as it was.
                if (! keepConflictCopy (local))
                    return false;
            }
        }
        else
        {
            // The mapped file no longer holds this uuid (unreadable or saved as another preset),
            // so the mapping is dropped and a new file is chosen below rather than overwriting it.
            filesByUuid.erase (uuid);
            target = juce::File();
        }
    }

    // A new file is named after the downloaded name, or after the uuid when that name gives no
    // usable file name.
    if (target == juce::File())
    {
        const auto safe = makeSafeFileName (name);
        target = chooseNewFile (isUsablePresetFileName (safe) ? safe : uuid, uuid);
    }

    return write (*document, target, uuid);
}

bool SyncedPresetFolder::applyDeletion (const juce::String& uuid)
{
    if (! bb::isPresetUuid (uuid))
    {
        logLine (LogFile::warning, "server deleted the unusable uuid " + quotedForLog (uuid) + "; skipped");
        return false;
    }

    const juce::ScopedLock lock (getPresetFileLock());
    const auto file = fileHolding (uuid);

    // When no file holds the uuid, the deletion counts as applied.
    if (file == juce::File())
        return true;

    const auto current = readPreset (file);

    // The file now holds something else, so it is left alone and only the stale mapping is
    // dropped.
    if (current == nullptr || uuidOf (*current) != uuid)
    {
        filesByUuid.erase (uuid);
        return true;
    }

    if (hasLocalChanges (*current))
    {
        // Changed here since it was last synced: those changes would be lost with it.
        const auto newUuid = juce::Uuid().toString();
        // The new uuid detaches the file from the deleted preset, and rev 0 with no syncedHash
        // makes it a fresh preset.
        current->setAttribute ("uuid", newUuid);
        current->setAttribute ("rev", "0");
        current->removeAttribute ("syncedHash");

        if (! write (*current, file, newUuid))
            return false;

        // write has already mapped newUuid to this file; the old uuid now names nothing.
        filesByUuid.erase (uuid);
        logLine (LogFile::warning, "\"" + current->getStringAttribute ("name", file.getFileNameWithoutExtension())
                                       + "\" was deleted on another machine but changed here; kept as a new preset");
        return true;
    }

    (void) trash.createDirectory();
    // getNonexistentChildFile adds a number when a trashed file of that name exists, so earlier
    // trash is not overwritten.
    const auto binned = trash.getNonexistentChildFile (file.getFileNameWithoutExtension(), ".prst", false);

    // After the move, the modification time is set to now, so pruneTrash orders the trash by time
    // of deletion.
    if (! file.moveFileTo (binned))
    {
        logLine (LogFile::warning, "could not move " + file.getFullPathName() + " to " + trash.getFullPathName());
        return false;
    }

    (void) binned.setLastModificationTime (juce::Time (now()));
    filesByUuid.erase (uuid);
    logLine (LogFile::info, file.getFileName() + " was deleted on another machine; moved to " + binned.getFullPathName());
    pruneTrash();
    return true;
}

void SyncedPresetFolder::pruneTrash() const
{
    // Sorted oldest first by modification time; all but the newest maxTrashFiles are deleted, so
    // 103 files lose the 3 oldest. Failed deletions are ignored.
    auto files = trash.findChildFiles (juce::File::findFiles, false, "*");

    if (files.size() <= maxTrashFiles)
        return;

    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getLastModificationTime() < b.getLastModificationTime();
    });

    for (int i = 0; i < files.size() - maxTrashFiles; ++i)
        (void) files.getReference (i).deleteFile();
}
