/*
 * Keeps two editor preferences as small files in the application-data folder: the UI zoom as text,
 * and the Advanced-page choice as the mere presence of a file. Reads never fail; they fall back to
 * a zoom of 1.0 and to the Home page. Writes go through writeSettingsFile and ignore its result,
 * and a failed delete is only logged as a warning.
 */
#include "editor/EditorPreferences.h"

#include "core/LogFile.h"
#include "editor/UiZoom.h"
#include "presets/AppData.h"

#include <cmath>

namespace
{
// Larger files are treated as missing and are never loaded.
constexpr juce::int64 maxZoomFileBytes = 64;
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

    // NaN, infinity or a value outside 0.5–4 gives 1.0; for example, text "abc" parses to 0, which
    // gives 1.0. Values in range are snapped to a zoom level.
    if (! std::isfinite (value) || value < 0.5f || value > 4.0f)
        return 1.0f;

    return uizoom::snap (value);
}

void writeUiZoomPreference (float zoom)
{
    (void) writeSettingsFile (getUiZoomFile(), juce::String (zoom, 2), "UI zoom preference");
}

bool readOpenAdvancedPreference()
{
    // Only the file's existence counts; its content is never read.
    return getOpenAdvancedFile().exists();
}

void writeOpenAdvancedPreference (bool openAdvanced)
{
    const auto file = getOpenAdvancedFile();

    if (openAdvanced)
    {
        (void) writeSettingsFile (file, "advanced", "open-advanced preference");
        return;
    }

    // A missing file already means false, so nothing needs to be done.
    if (file.exists() && ! file.deleteFile())
        LogFile::instance().write (LogFile::warning, "Could not delete open-advanced preference: " + file.getFullPathName());
}
