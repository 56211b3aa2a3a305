#pragma once

#include <juce_core/juce_core.h>

/**
    Writing the token cache, which only the user may read: into a temporary file beside its target,
    which then replaces the target, so a reader sees either the old or the new file whole; the
    folder is created first when it is missing. (The sync's small JSON files are written like
    settings files, through writeSettingsFile in presets/AppData.h.) Any thread.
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
} // namespace bb
