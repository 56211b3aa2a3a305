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
    const auto stem = (dot >= 0 ? legal.substring (0, dot) : legal).trimEnd();

    for (auto* reserved : reservedNames)
        if (stem.equalsIgnoreCase (reserved))
            return "_" + legal;

    return legal;
}

bool isUsablePresetFileName (const juce::String& fileName)
{
    if (fileName.isEmpty() || fileName == "." || fileName == "..")
        return false;

    for (auto p = fileName.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    }

    return true;
}

juce::File getUserPresetFile (const juce::String& fileName)
{
    if (! isUsablePresetFileName (fileName))
        return {};

    const auto folder = getPresetsFolder();
    const auto file = folder.getChildFile (fileName + ".prst");

    if (file.getParentDirectory() != folder)
        return {};

    return file;
}

bool writeSettingsFile (const juce::File& target, const juce::String& text, const juce::String& noun)
{
    (void) target.getParentDirectory().createDirectory();

    juce::TemporaryFile temp (target);

    if (! temp.getFile().replaceWithText (text, false, false, "\r\n"))
    {
        LogFile::instance().write (LogFile::warning, "Could not write " + noun + ": " + target.getFullPathName());
        return false;
    }

    if (! temp.overwriteTargetFileWithTemporary())
    {
        LogFile::instance().write (LogFile::warning, "Could not replace " + noun + ": " + target.getFullPathName());
        return false;
    }

    return true;
}
