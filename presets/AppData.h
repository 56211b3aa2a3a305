#pragma once

#include "core/LogFile.h"

#include <juce_core/juce_core.h>

// The per-user folder that holds presets, favourites, preferences and the online services' files.
// These functions keep no state and may be called from any thread.

/** $APPDATA/Brellmar/Tessorix, created on demand (the outcome of the creation is not checked). */
juce::File getAppDataFolder();

/** getAppDataFolder() / "Presets", created on demand (the outcome of the creation is not checked). */
juce::File getPresetsFolder();

/** The longest file name, without extension, that makeSafeFileName returns, in UTF-8 bytes. Linux
    allows 255 bytes for a file name; the rest leaves room for ".prst" and for the temporary file
    that a save writes first ("<name>_temp" + eight hex digits + ".prst", numbered on a clash). */
inline constexpr int maxSafeFileNameBytes = 224;

/** The file name, without extension, under which a preset of this name is stored: JUCE's legal
    file name (characters removed, at most 128 characters), "_" before a name that Windows reserves,
    and cut at a character boundary to at most maxSafeFileNameBytes. May be empty. */
juce::String makeSafeFileName (const juce::String& name);

/** True when a file name (without extension) may be used inside the Presets folder: not empty, not
    "." or "..", and free of path separators and control characters. */
bool isUsablePresetFileName (const juce::String& fileName);

/** The user preset files directly inside `folder`, one per file name without extension, sorted by
    that name ignoring case (names that differ only in case in exact order). Linux lists "*.prst"
    ignoring the extension's case, so "Shouty.PRST" is a preset named "Shouty"; where several files
    share a name, "<name>.prst" is taken, else the first by exact file name. Files whose name
    isUsablePresetFileName refuses are left out, so every file listed can be loaded and deleted. */
juce::Array<juce::File> listUserPresetFiles (const juce::File& folder);

/** The .prst file for a file name without extension, or juce::File() when the name is refused by
    isUsablePresetFileName or the file would not lie directly inside getPresetsFolder(). It is the
    file that listUserPresetFiles lists under that name when there is one (so "Shouty" finds
    "Shouty.PRST"), else "<fileName>.prst". Every path built from a name that came from outside
    goes through here. */
juce::File getUserPresetFile (const juce::String& fileName);

/** getUserPresetFile for the presets in `folder`. */
juce::File findUserPresetFile (const juce::File& folder, const juce::String& fileName);

/** Replaces a small settings or bookkeeping file whole: the text (no byte-order mark, line breaks
    written as CR LF) goes to a temporary file beside the target, which then replaces it, so a
    reader sees the old file or the new one whole; the folder is created first. A failure logs
    "Could not write <noun>: " or "Could not replace <noun>: " followed by the target's full path,
    at `logLevel` (a LogFile level), and returns false. Any thread but the audio thread. */
bool writeSettingsFile (const juce::File& target, const juce::String& text, const juce::String& noun,
                        int logLevel = LogFile::warning);
