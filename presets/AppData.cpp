/*
 * Finds and creates the per-user data and preset folders, turns preset names into file names,
 * lists and looks up preset files, and replaces settings files whole. isUsablePresetFileName
 * guards both the listing and the lookup. isPreferredPresetFile is shared by both, so a lookup by
 * name returns the same file that the listing shows under that name. writeSettingsFile keeps no
 * state of its own; its failures go to the process-wide log.
 */
#include "presets/AppData.h"

#include "core/LogFile.h"

juce::File getAppDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("Brellmar")
                      .getChildFile ("Tessorix");
    (void) folder.createDirectory();
    return folder;
}

juce::File getPresetsFolder()
{
    auto folder = getAppDataFolder().getChildFile ("Presets");
    (void) folder.createDirectory();
    return folder;
}

juce::String makeSafeFileName (const juce::String& name)
{
    static const char* const reservedNames[] = {
        "CON",  "PRN",  "AUX",  "NUL",
        "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
        "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"
    };

    const auto legal = juce::File::createLegalFileName (name);
    const auto dot = legal.indexOfChar ('.');
    // The stem is what Windows compares against its reserved names. For "Aux  .txt" it is "Aux",
    // so the result becomes "_Aux  .txt"; "Auxiliary" is kept as it is.
    const auto stem = (dot >= 0 ? legal.substring (0, dot) : legal).trimEnd();

    auto safe = legal;

    for (auto* reserved : reservedNames)
    {
        if (stem.equalsIgnoreCase (reserved))
        {
            // The prefix can push the name one character past JUCE's 128, so the byte cut below
            // still runs afterwards.
            safe = "_" + legal;
            break;
        }
    }

    // JUCE's cut counts characters: 128 of them can take 512 bytes. Whole characters are dropped
    // from the end until the name fits.
    auto numChars = safe.length();

    // Example: 128 characters of three UTF-8 bytes each make 384 bytes. The loop drops characters
    // down to 74 (222 bytes), because 75 characters would take 225 bytes.
    while (safe.getNumBytesAsUTF8() > (size_t) maxSafeFileNameBytes)
        safe = safe.substring (0, --numChars);

    return safe;
}

bool isUsablePresetFileName (const juce::String& fileName)
{
    // Names such as "a..b" pass. Only the bare "." and "..", which would name a folder, are
    // refused.
    if (fileName.isEmpty() || fileName == "." || fileName == "..")
        return false;

    for (auto p = fileName.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // This refuses the C0 controls, DEL and both separators on every platform, so the name
        // cannot leave the folder or break the path on Windows.
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    }

    return true;
}

namespace
{
    /** Which of two files that share a name without extension stands for it: "<name>.prst" first,
        then by exact file name. */
    bool isPreferredPresetFile (const juce::File& a, const juce::File& b)
    {
        const auto exactA = a.getFileExtension() == ".prst";
        const auto exactB = b.getFileExtension() == ".prst";

        if (exactA != exactB)
            return exactA;

        return a.getFileName().compare (b.getFileName()) < 0;
    }
}

juce::Array<juce::File> listUserPresetFiles (const juce::File& folder)
{
    struct Listed
    {
        juce::String name;
        juce::File file;
    };

    std::vector<Listed> files;

    for (auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.prst"))
        if (auto name = file.getFileNameWithoutExtension(); isUsablePresetFileName (name))
            files.push_back ({ std::move (name), std::move (file) });

    // Equal case-insensitive names are broken by exact order. All files with one exact name
    // therefore sit next to each other, with the preferred one first.
    std::sort (files.begin(), files.end(), [] (const Listed& a, const Listed& b)
    {
        if (const auto order = a.name.compareIgnoreCase (b.name); order != 0)
            return order < 0;

        if (const auto order = a.name.compare (b.name); order != 0)
            return order < 0;

        return isPreferredPresetFile (a.file, b.file);
    });

    // The preferred file of each name sorts first among the files of that name.
    juce::Array<juce::File> listed;
    // The pointer aims into `files`, which is not changed during this loop, so it stays valid.
    // Only the first entry of each run of equal names is kept.
    const juce::String* previousName = nullptr;

    for (const auto& entry : files)
    {
        if (previousName == nullptr || *previousName != entry.name)
            listed.add (entry.file);

        previousName = &entry.name;
    }

    return listed;
}

juce::File getUserPresetFile (const juce::String& fileName)
{
    if (! isUsablePresetFileName (fileName))
        return {};

    return findUserPresetFile (getPresetsFolder(), fileName);
}

juce::File findUserPresetFile (const juce::File& folder, const juce::String& fileName)
{
    if (! isUsablePresetFileName (fileName))
        return {};

    const auto file = folder.getChildFile (fileName + ".prst");

    // getChildFile also accepts names that resolve somewhere else, so a result outside the folder
    // is refused.
    if (file.getParentDirectory() != folder)
        return {};

    if (file.existsAsFile())
        return file;

    // Not there with a lower-case extension: the listing may have found the name with another.
    juce::File listed;

    // The same preference as the listing applies: "<name>.prst" wins, else the file name that
    // comes first in exact order.
    for (const auto& candidate : folder.findChildFiles (juce::File::findFiles, false, "*.prst"))
        if (candidate.getFileNameWithoutExtension() == fileName && (listed == juce::File() || isPreferredPresetFile (candidate, listed)))
            listed = candidate;

    // When nothing matches, the lower-case path is returned even though it does not exist, so a
    // caller can create the file there.
    return listed != juce::File() ? listed : file;
}

bool writeSettingsFile (const juce::File& target, const juce::String& text, const juce::String& noun, int logLevel)
{
    (void) target.getParentDirectory().createDirectory();

    // The temporary file sits beside the target. When the write or the replace fails, it is
    // removed once `temp` goes out of scope.
    juce::TemporaryFile temp (target);

    // The text is written as 8-bit UTF-8 with no header bytes, and every line break becomes CR LF.
    if (! temp.getFile().replaceWithText (text, false, false, "\r\n"))
    {
        LogFile::instance().write (logLevel, "Could not write " + noun + ": " + target.getFullPathName());
        return false;
    }

    if (! temp.overwriteTargetFileWithTemporary())
    {
        LogFile::instance().write (logLevel, "Could not replace " + noun + ": " + target.getFullPathName());
        return false;
    }

    return true;
}
