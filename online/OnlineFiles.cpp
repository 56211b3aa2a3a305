/*
 * Writes the bytes to a uniquely named temporary file beside the target, created for the owner
 * only and refusing an existing file or a symbolic link. That file is then moved over the target
 * through juce::TemporaryFile, which deletes the temporary file on the failure paths.
 */
#include "online/OnlineFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bb
{
FileWriteResult replacePrivateFile (const juce::File& target, const juce::MemoryBlock& bytes)
{
    (void) target.getParentDirectory().createDirectory();
    juce::TemporaryFile temp (target);
    const auto tempPath = temp.getFile().getFullPathName();

    const int fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);

    if (fd < 0)
        return FileWriteResult::writeFailed;

    const auto* data = static_cast<const char*> (bytes.getData());
    size_t written = 0;

    // A short write continues from where it stopped; a zero or failed write ends the loop, and the
    // size check then yields writeFailed.
    while (written < bytes.getSize())
    {
        const auto n = ::write (fd, data + written, bytes.getSize() - written);

        if (n <= 0)
            break;

        written += (size_t) n;
    }

    // The mode is set again in case the file system ignored the one asked for at creation.
    const bool ok = written == bytes.getSize() && ::fchmod (fd, S_IRUSR | S_IWUSR) == 0;

    if (::close (fd) != 0 || ! ok)
        return FileWriteResult::writeFailed;

    return temp.overwriteTargetFileWithTemporary() ? FileWriteResult::written : FileWriteResult::replaceFailed;
}
} // namespace bb
