// The processor's preset library: the preset list and its identity, loading, saving and deleting
// presets, and the favourites.

#include "core/TessorixProcessor.h"
#include "core/LogFile.h"
#include "core/StateDocument.h"
#include "core/StateMigration.h"
#include "presets/AppData.h"
#include "presets/EmbeddedResources.h"
#include "presets/PresetDocument.h"

#include <optional>

#include <unistd.h>

namespace
{
    constexpr int currentSchemaVersion = currentStateSchemaVersion;

    const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    juce::File getFavoritesFile() { return getAppDataFolder().getChildFile ("favorites.txt"); }

    /** The non-empty lines of the favourites file, in file order; nothing when the file is missing
        or cannot be read. Writers replace the file whole, so no lock is needed to read it. */
    std::optional<juce::StringArray> readFavoritesFile()
    {
        const auto file = getFavoritesFile();

        if (! file.existsAsFile())
            return {};

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return {};

        auto lines = juce::StringArray::fromLines (in.readEntireStreamAsString());
        lines.removeEmptyStrings (false);
        return lines;
    }

    /** Serialises changes of the favourites file across this user's processes. The lock is a file
        in the system's shared temporary folder, so its name carries the user: another user can
        neither share nor block it. */
    juce::String favoritesLockName()
    {
        return "BrellmarTessorixFavorites-" + juce::String ((juce::int64) getuid());
    }

    // A toggle waits at most this long for another process's change; then it writes anyway (the
    // file is still replaced whole, never left half-written).
    constexpr int favoritesLockTimeoutMs = 2000;

    /** The path shown in log lines for a preset file name, also when the name was refused. */
    juce::String presetPathForLog (const juce::String& fileName)
    {
        if (const auto file = getUserPresetFile (fileName); file != juce::File())
            return file.getFullPathName();

        return getPresetsFolder().getFullPathName() + juce::File::getSeparatorString() + fileName + ".prst";
    }

    /** Whether a preset file belongs to another preset than the one a save names. Two names can map
        to one file ("Bass: Deep" and "Bass Deep"): only the preset that owns the file, or the file's
        own name (the name the browser shows for it), may replace it. */
    bool belongsToAnotherPreset (const juce::XmlElement* existing, const juce::String& name, const juce::String& fileName)
    {
        return name != fileName && existing != nullptr && existing->getStringAttribute ("name") != name;
    }

    /** Index of the entry with this identity in the list, -1 when the key is empty or nothing matches. */
    int indexOfPreset (const std::vector<PresetEntry>& list, const PresetIdentity& identity)
    {
        if (identity.key.isEmpty())
            return -1;

        for (int i = 0; i < (int) list.size(); ++i)
        {
            const auto& entry = list[(size_t) i];

            if (entry.isFactory == identity.isUser)
                continue;

            if ((identity.isUser ? entry.fileName : entry.resourceName) == identity.key)
                return i;
        }

        return -1;
    }
}

//==============================================================================
// Preset list

void TessorixProcessor::scanPresets()
{
    // The files are read before the lock; the new list is swapped in under it, and the old one
    // is freed after it.
    auto scanned = scanFactoryPresets();

    for (auto& entry : scanUserPresets (getPresetsFolder()))
        scanned.push_back (std::move (entry));

    {
        const juce::SpinLock::ScopedLockType lock (presetListLock);
        presetIndex = indexOfPreset (scanned, getCurrentPresetIdentity());
        presetList.swap (scanned);
    }

    // Other instances and processes may have changed the favourites since they were last read.
    loadFavorites();
}

juce::StringArray TessorixProcessor::getPackNames() const
{
    juce::StringArray packs { "All" };

    for (const auto& entry : presetList)
        if (entry.pack.isNotEmpty())
            packs.addIfNotAlreadyThere (entry.pack);

    return packs;
}

bool TessorixProcessor::loadPresetByIndex (int index)
{
    if (index < 0 || index >= (int) presetList.size())
        return false;

    const auto entry = presetList[(size_t) index];

    if (entry.isFactory)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (entry.resourceName.toRawUTF8(), size);

        // A compiled-in document that is missing or refused leaves the current preset current.
        if (data == nullptr || size <= 0 || ! loadPresetFromXml (juce::String::fromUTF8 (data, size)))
            return false;

        const juce::SpinLock::ScopedLockType lock (presetListLock);
        isUserPreset = false;
        userPresetName = {};
        presetResource = entry.resourceName;
    }
    else if (! loadUserPreset (entry.fileName))
    {
        return false;
    }

    {
        const juce::SpinLock::ScopedLockType lock (presetListLock);
        presetIndex = index;
    }

    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    displayName = {};
    return true;
}

bool TessorixProcessor::selectUserPreset (const juce::String& name)
{
    const auto safe = makeSafeFileName (name);

    // "bass deep" and "Bass Deep" can both exist: the saved one is the exact match, wherever it
    // sorts; a match ignoring case counts only when there is no exact one.
    const auto findUserEntry = [&] (bool ignoringCase)
    {
        const auto same = [ignoringCase] (const juce::String& a, const juce::String& b)
        {
            return ignoringCase ? a.equalsIgnoreCase (b) : a == b;
        };

        return std::find_if (presetList.begin(), presetList.end(), [&] (const PresetEntry& entry)
        {
            return ! entry.isFactory && (same (entry.name, name) || (safe.isNotEmpty() && same (entry.fileName, safe)));
        });
    };

    auto found = findUserEntry (false);

    if (found == presetList.end())
        found = findUserEntry (true);

    if (found == presetList.end())
        return false;

    {
        const juce::SpinLock::ScopedLockType lock (presetListLock);
        presetIndex = (int) std::distance (presetList.begin(), found);
        isUserPreset = true;
        userPresetName = found->fileName;
        presetResource = {};
    }

    {
        const juce::SpinLock::ScopedLockType lock (presetNameLock);
        displayName = {};
    }

    suppressDirtyAfterLoad();
    setStatusMessage ({});
    return true;
}

PresetIdentity TessorixProcessor::getCurrentPresetIdentity() const
{
    if (isUserPreset)
        return { true, userPresetName };

    return { false, presetResource };
}

int TessorixProcessor::findPresetIndex (const PresetIdentity& identity) const
{
    return indexOfPreset (presetList, identity);
}

juce::String TessorixProcessor::getSuggestedPresetName() const
{
    {
        const juce::SpinLock::ScopedLockType lock (presetNameLock);

        if (displayName.isNotEmpty())
            return {};
    }

    if (isUserPreset)
        return userPresetName;

    if (presetIndex < 0 || presetIndex >= (int) presetList.size())
        return {};

    const auto& entry = presetList[(size_t) presetIndex];
    return entry.category == "Init" ? juce::String() : entry.name;
}

//==============================================================================
// Loading

void TessorixProcessor::applyPresetDocument (const juce::ValueTree& document)
{
    // Raises the reset request, migrates, replaces the parameter state and the curves, harmonic
    // tables and shaper steps, clears the undo history and counts the load.
    bb::applyStateDocument (*this, document);
}

bool TessorixProcessor::loadUserPreset (const juce::String& fileName)
{
    const auto file = getUserPresetFile (fileName);
    const auto path = presetPathForLog (fileName);

    if (file == juce::File() || ! file.existsAsFile())
    {
        LogFile::instance().write (LogFile::warning, "loadUserPreset: file not found '" + path + "'");
        setStatusMessage ("Preset not found: " + fileName);
        return false;
    }

    const auto xml = readPresetFile (file);

    if (xml == nullptr)
    {
        LogFile::instance().write (LogFile::error, "loadUserPreset: XML parse failed " + emDash + " '" + path + "'");
        setStatusMessage ("Preset file is corrupt: " + fileName);
        return false;
    }

    if (! bb::hasStateRootTag (*xml))
    {
        LogFile::instance().write (LogFile::error, "loadUserPreset: wrong root tag '" + xml->getTagName() + "' in '" + path + "'");
        setStatusMessage ("Preset file has the wrong format: " + fileName);
        return false;
    }

    const auto document = bb::stateTreeFromXml (*xml);

    if (const auto found = readSchemaVersion (document); found > currentSchemaVersion)
    {
        LogFile::instance().write (LogFile::warning, "loadUserPreset: '" + fileName + "' was saved by a newer version (schema v"
                                              + juce::String (found) + " > v" + juce::String (currentSchemaVersion) + ") "
                                              + emDash + " refusing, keeping current state.");
        setStatusMessage ("\"" + fileName + "\" was made with a newer version of Tessorix " + emDash
                          + " please update to load it.");
        return false;
    }

    applyPresetDocument (document);

    {
        const juce::SpinLock::ScopedLockType lock (presetListLock);
        isUserPreset = true;
        userPresetName = fileName;
        presetResource = {};
    }

    suppressDirtyAfterLoad();
    setStatusMessage ({});
    LogFile::instance().write (LogFile::info, "Loaded user preset '" + fileName + "'");
    return true;
}

bool TessorixProcessor::loadPresetFromXml (const juce::String& text)
{
    if (text.isEmpty())
    {
        LogFile::instance().write (LogFile::warning, "loadPresetFromXml: empty XML string " + emDash + " ignoring.");
        return false;
    }

    const auto xml = parsePresetXml (text);

    if (xml == nullptr)
    {
        LogFile::instance().write (LogFile::error, "loadPresetFromXml: XML parse failed " + emDash + " keeping current state.");
        setStatusMessage ("Failed to parse preset XML");
        return false;
    }

    if (! bb::hasStateRootTag (*xml))
    {
        LogFile::instance().write (LogFile::error, "loadPresetFromXml: wrong root tag '" + xml->getTagName() + "'");
        setStatusMessage ("Preset XML has the wrong format");
        return false;
    }

    const auto document = bb::stateTreeFromXml (*xml);

    if (const auto found = readSchemaVersion (document); found > currentSchemaVersion)
    {
        LogFile::instance().write (LogFile::warning, "loadPresetFromXml: preset was saved by a newer version (schema v"
                                              + juce::String (found) + " > v" + juce::String (currentSchemaVersion) + ") "
                                              + emDash + " refusing, keeping current state.");
        setStatusMessage ("This preset was made with a newer version of Tessorix " + emDash + " please update to load it.");
        return false;
    }

    applyPresetDocument (document);
    suppressDirtyAfterLoad();
    setStatusMessage ({});
    return true;
}

//==============================================================================
// Saving and deleting

TessorixProcessor::SaveTarget TessorixProcessor::findSaveTarget (const juce::String& name) const
{
    const auto safe = makeSafeFileName (name);
    const auto file = getUserPresetFile (safe);

    if (file == juce::File())
        return { SaveTarget::Kind::noFileName, {} };

    if (! file.existsAsFile())
        return { SaveTarget::Kind::newFile, {} };

    if (const auto existing = readPresetFile (file); belongsToAnotherPreset (existing.get(), name, safe))
        return { SaveTarget::Kind::otherPresetsFile, file.getFileNameWithoutExtension() };

    return { SaveTarget::Kind::ownFile, {} };
}

bool TessorixProcessor::saveUserPreset (const juce::String& name, const juce::String& category)
{
    const auto safe = makeSafeFileName (name);
    const auto file = getUserPresetFile (safe);

    // No file name that can be used (empty, "..", a control character): nothing to write.
    if (file == juce::File())
        return false;

    const auto path = presetPathForLog (safe);

    const auto reportFailure = [&]
    {
        LogFile::instance().write (LogFile::error, "saveUserPreset: write failed " + emDash + " '" + path + "'");
        setStatusMessage ("Could not save preset \"" + name + "\" " + emDash + " the file could not be written.");
        return false;
    };

    const auto tree = bb::createStateDocument (*this);
    const auto xml = tree.createXml();

    if (xml == nullptr)
        return reportFailure();

    // The cloud sync rewrites preset files from other threads: from reading the file being
    // replaced to writing the new one, no other writer comes in between.
    const juce::ScopedLock fileLock (getPresetFileLock());

    // What the file being replaced says about itself: its identity and sync bookkeeping carry over.
    std::unique_ptr<juce::XmlElement> existing;

    if (file.existsAsFile())
    {
        existing = readPresetFile (file);

        // The save dialog asked findSaveTarget first; the file may have changed since.
        if (belongsToAnotherPreset (existing.get(), name, safe))
        {
            LogFile::instance().write (LogFile::error, "saveUserPreset: '" + path + "' belongs to preset '"
                                                + existing->getStringAttribute ("name") + "' " + emDash + " not replacing it.");
            setStatusMessage ("Could not save preset \"" + name + "\" " + emDash + " the preset \"" + safe
                              + "\" already uses that file name.");
            return false;
        }
    }

    xml->setAttribute ("name", name);
    xml->setAttribute ("category", category);
    xml->setAttribute ("pack", "User");
    xml->setAttribute ("schemaVersion", juce::jmax (readSchemaVersion (tree), currentSchemaVersion));
    xml->setAttribute ("author", presetSyncHooks->getAccountUserName());

    juce::String uuid;
    int version = 1;

    if (existing != nullptr)
    {
        uuid = existing->getStringAttribute ("uuid");

        // The count comes from a file: read it without overflow, and never wrap around.
        const auto previous = bb::truncateToInt (bb::readFiniteNumber (existing->getStringAttribute ("version")).value_or (0.0));
        version = previous < std::numeric_limits<int>::max() ? previous + 1 : previous;
    }

    if (uuid.isEmpty())
        uuid = juce::Uuid().toString();

    // The sync bookkeeping belongs to the file on disk, never to the sound loaded last: a new file
    // starts unsynced, a replaced file keeps what the sync last wrote into it.
    for (const auto* attribute : { "rev", "syncedHash" })
    {
        if (existing != nullptr && existing->hasAttribute (attribute) && uuid == existing->getStringAttribute ("uuid"))
            xml->setAttribute (attribute, existing->getStringAttribute (attribute));
        else
            xml->removeAttribute (attribute);
    }

    xml->setAttribute ("uuid", uuid);
    xml->setAttribute ("version", version);
    xml->setAttribute ("updatedAt", juce::Time::getCurrentTime().toISO8601 (true));

    if (! writeXmlThroughTemporaryFile (*xml, file))
        return reportFailure();

    presetSyncHooks->uploadAfterSave (uuid);
    suppressDirtyAfterLoad();
    return true;
}

bool TessorixProcessor::deleteUserPreset (const juce::String& fileName)
{
    const auto file = getUserPresetFile (fileName);

    if (file == juce::File() || ! file.existsAsFile())
        return false;

    juce::String uuid;
    bool deleted = false;

    {
        const juce::ScopedLock fileLock (getPresetFileLock());

        if (const auto xml = readPresetFile (file))
            uuid = xml->getStringAttribute ("uuid");

        deleted = file.deleteFile();
    }

    if (deleted && uuid.isNotEmpty())
        presetSyncHooks->recordDeletion (uuid);

    return deleted;
}

void TessorixProcessor::setPresetSyncHooks (std::unique_ptr<PresetSyncHooks> hooks)
{
    presetSyncHooks = hooks != nullptr ? std::move (hooks) : std::make_unique<PresetSyncHooks>();
}

//==============================================================================
// Favourites

bool TessorixProcessor::isFavorite (const juce::String& name) const
{
    return favorites.contains (name);
}

void TessorixProcessor::toggleFavorite (const juce::String& name)
{
    setFavorite (name, ! isFavorite (name));
}

void TessorixProcessor::setFavorite (const juce::String& name, bool shouldBeFavorite)
{
    // The file keeps one name per line: a name that is empty or spans lines could not be read back.
    if (name.isEmpty() || name.containsAnyOf ("\r\n"))
        return;

    // Other instances, in this process or another, write the same file: change this one name in
    // the file as it is now, one writer at a time.
    juce::InterProcessLock fileLock (favoritesLockName());
    const auto locked = fileLock.enter (favoritesLockTimeoutMs);

    if (! locked)
        LogFile::instance().write (LogFile::warning, "Could not lock favorites: " + getFavoritesFile().getFullPathName());

    if (auto current = readFavoritesFile())
        favorites = std::move (*current);

    if (shouldBeFavorite != favorites.contains (name))
    {
        if (shouldBeFavorite)
            favorites.add (name);
        else
            favorites.removeString (name);

        saveFavorites();
    }

    if (locked)
        fileLock.exit();
}

void TessorixProcessor::saveFavorites() const
{
    (void) writeSettingsFile (getFavoritesFile(), favorites.joinIntoString ("\n"), "favorites");
}

void TessorixProcessor::loadFavorites()
{
    if (auto names = readFavoritesFile())
        favorites = std::move (*names);
}
