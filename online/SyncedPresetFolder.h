#pragma once

#include "online/PresetSync.h"

#include <functional>
#include <map>
#include <memory>

/**
    The user's Presets folder as the cloud sync reads and writes it.

    The sync sees the files the preset library lists (listUserPresetFiles), read as untrusted
    documents. Nothing it writes replaces a file that holds another preset or local changes:

    - a download overwrites only the file that holds its uuid, and only when that file has no
      changes since its last sync; otherwise the local version is first kept as a conflict copy
      (and when that copy cannot be written, nothing is overwritten);
    - a new file never takes a name that another file already has;
    - a preset deleted on the service goes to a bounded trash folder, not away, and a preset
      changed here since its last sync is kept as a new preset instead;
    - a uuid that is not 32 lower-case hex digits matches nothing and never becomes a file name.

    Every change re-reads the file under getPresetFileLock() (shared with the library's save and
    delete) and writes it whole through a temporary file. One object serves one thread: the pass
    and the uploads on their background threads, the applying step on the message thread.
*/
class SyncedPresetFolder
{
public:
    /** presetsFolder: the Presets folder; trashFolder: where presets deleted on the service go;
        now: the wall clock in milliseconds (dates of conflict copies, times of new files). */
    SyncedPresetFolder (juce::File presetsFolder, juce::File trashFolder, std::function<juce::int64()> now);

    /** The folder of the online services' files: its "Presets" folder, with "cloud_trash" as trash. */
    static SyncedPresetFolder inAppDataFolder (const juce::File& appDataFolder, std::function<juce::int64()> now);

    /** At most this many files stay in the trash folder; the oldest go first. */
    static constexpr int maxTrashFiles = 100;

    /** Gives every listed preset without a usable uuid a new one, with its file's modification
        time as "updatedAt". Reads only the root element of the others. Write failures are silent
        (the preset then stays out of the pass). Message thread, before a pass. */
    void assignMissingUuids();

    /** One entry per listed preset with a usable uuid, in listing order. When two files hold one
        uuid the one modified later counts (the first listed on a tie), with the warning
        "Cloud sync: uuid <u> found in two files; using the newer". */
    std::vector<LocalPresetEntry> buildLocalIndex() const;

    /** The first listed file holding uuid, with its document; a null document when there is none. */
    struct Found
    {
        juce::File file;
        std::unique_ptr<juce::XmlElement> document;
    };

    Found findPreset (const juce::String& uuid);

    /** Sets "rev" and "syncedHash" (removed when empty) in the file, provided it still holds uuid.
        False when it does not, or when it cannot be read or written. */
    bool markSynced (const juce::File& file, const juce::String& uuid, juce::int64 rev, const juce::String& syncedHash);

    //==============================================================================================
    // Applying a pass (message thread)

    /** Writes the local version of a conflict as a preset of its own: "<name> (conflict
        YYYY-MM-DD)", with the copy uuid, rev 0 and no synced hash, so that the next pass uploads it.
        Logs `Cloud sync: "<name>" changed on two machines; kept both`. True when the copy is on
        disk (also when an earlier pass already wrote it); false when it could not be written. */
    bool keepConflictCopy (const CloudConflict& conflict);

    /** Writes one preset object of a fetch answer. keptHashes maps uuids to the content hash of a
        local version already kept as a conflict copy in this pass. False, with a log line, when it
        was not written: no or unusable uuid, no data, data that is not a preset document, no
        rev, a local version that could not be kept, or a failed write. */
    bool applyDownload (const juce::var& preset, const std::map<juce::String, juce::String>& keptHashes);

    /** Moves the preset holding uuid to the trash folder; when it changed here since its last sync
        it stays, as a new preset with a new uuid. True when done or when no file holds uuid; false
        for an unusable uuid or a file that could not be moved. */
    bool applyDeletion (const juce::String& uuid);

private:
    juce::Array<juce::File> listFiles() const;

    /** The file holding uuid now, from a listing made on first use and kept up to date by the
        writes of this object. */
    juce::File fileHolding (const juce::String& uuid);

    /** A file for a new preset with this uuid: base.prst, else base_<first 8 of uuid>.prst, else
        a numbered name; a candidate is taken only when no file has its name or the file there
        holds the same uuid. */
    juce::File chooseNewFile (const juce::String& base, const juce::String& uuid);

    bool write (const juce::XmlElement& document, const juce::File& target, const juce::String& uuid);

    void pruneTrash() const;

    const juce::File folder, trash;
    const std::function<juce::int64()> now;

    bool uuidsListed = false;
    std::map<juce::String, juce::File> filesByUuid;

    JUCE_DECLARE_NON_COPYABLE (SyncedPresetFolder)
};
