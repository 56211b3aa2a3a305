#include "editor/EditorPreferences.h"

#include "core/LogFile.h"
#include "editor/UiZoom.h"
#include "presets/AppData.h"

#include <cmath>

namespace
{
constexpr juce::int64 maxZoomFileBytes = 64;

/** Replaces the target whole through a temporary file beside it; failures go to the log as
    "Could not write <what>: <path>" or "Could not replace <what>: <path>". */
void writePreferenceText (const juce::File& target, const juce::String& text, const juce::String& what)
{
    (void) target.getParentDirectory().createDirectory();
    juce::TemporaryFile temp (target);

    if (! temp.getFile().replaceWithText (text, false, false, "\r\n"))
    {
        LogFile::instance().write (LogFile::warning, "Could not write " + what + ": " + target.getFullPathName());
        return;
    }

    if (! temp.overwriteTargetFileWithTemporary())
        LogFile::instance().write (LogFile::warning, "Could not replace " + what + ": " + target.getFullPathName());
}
} // namespace

juce::File getUiZoomFile()
{
    return getAppDataFolder().getChildFile ("ui_zoom");
}

juce::File getOpenAdvancedFile()
{
    return getAppDataFolder().getChildFile ("open_advanced");
}

float readUiZoomPreference()
{
    const auto file = getUiZoomFile();

    if (! file.existsAsFile() || file.getSize() > maxZoomFileBytes)
        return 1.0f;

    const float value = file.loadFileAsString().trim().getFloatValue();

    if (! std::isfinite (value) || value < 0.5f || value > 4.0f)
        return 1.0f;

    return uizoom::snap (value);
}

void writeUiZoomPreference (float zoom)
{
    writePreferenceText (getUiZoomFile(), juce::String (zoom, 2), "UI zoom preference");
}

bool readOpenAdvancedPreference()
{
    return getOpenAdvancedFile().exists();
}

void writeOpenAdvancedPreference (bool openAdvanced)
{
    const auto file = getOpenAdvancedFile();

    if (openAdvanced)
    {
        writePreferenceText (file, "advanced", "open-advanced preference");
        return;
    }

    if (file.exists() && ! file.deleteFile())
        LogFile::instance().write (LogFile::warning, "Could not delete open-advanced preference: " + file.getFullPathName());
}
