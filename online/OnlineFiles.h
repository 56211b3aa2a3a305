#pragma once

#include <juce_core/juce_core.h>

/**
    Writing the online services' files: the token cache, which only the user may read, and the
    sync's small JSON files. Each is written into a temporary file beside its target, which then
    replaces the target, so a reader sees either the old or the new file whole; the folder is
    created first when it is missing. (Settings-like files go through writeSettingsFile in
    presets/AppData.h.) Any thread.
*/
namespace bb
{
enum class FileWriteResult
{
    written,
    writeFailed,        ///< the temporary file could not be written; the target is unchanged
    replaceFailed       ///< the temporary file could not replace the target; the target is unchanged
};

/** Writes bytes that only the user may read: the temporary file is created with mode 0600 before
    any byte goes into it, and the target has that mode afterwards. */
FileWriteResult replacePrivateFile (const juce::File& target, const juce::MemoryBlock& bytes);

/** Writes text (UTF-8 without byte-order mark, line breaks as CR LF) the same way. */
FileWriteResult replaceTextFile (const juce::File& target, const juce::String& text);
} // namespace bb
