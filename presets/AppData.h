#pragma once

#include <juce_core/juce_core.h>

// The per-user folder that holds presets, favourites, preferences and the online services' files.
// These functions keep no state and may be called from any thread.

/** $APPDATA/Brellmar/Tessorix, created on demand (the outcome of the creation is not checked). */
juce::File getAppDataFolder();

/** getAppDataFolder() / "Presets", created on demand (the outcome of the creation is not checked). */
juce::File getPresetsFolder();

/** The file name, without extension, under which a preset of this name is stored. May be empty. */
juce::String makeSafeFileName (const juce::String& name);

/** True when a file name (without extension) may be used inside the Presets folder: not empty, not
    "." or "..", and free of path separators and control characters. */
bool isUsablePresetFileName (const juce::String& fileName);

/** The .prst file for a file name without extension, or juce::File() when the name is refused by
    isUsablePresetFileName or the file would not lie directly inside getPresetsFolder(). Every path
    built from a name that came from outside goes through here. */
juce::File getUserPresetFile (const juce::String& fileName);

/** Replaces a small settings file whole: the text (no byte-order mark, line breaks written as
    CR LF) goes to a temporary file beside the target, which then replaces it; the folder is created
    first. A failure logs the warning "Could not write <noun>: " or "Could not replace <noun>: "
    followed by the target's full path, and returns false. Any thread but the audio thread. */
bool writeSettingsFile (const juce::File& target, const juce::String& text, const juce::String& noun);
