/*
 * Implements the process-wide log. The constructor rotates an oversized log and then appends a
 * session header. write() builds each line outside the lock and appends it under a spin lock. The
 * static helpers build time stamps, level tags, headers and CR LF line breaks, so lines can be
 * built without a logger object.
 */
#include "LogFile.h"

LogFile& LogFile::instance()
{
    static LogFile log { getDefaultFolder() };
    return log;
}

LogFile::LogFile (const juce::File& logsFolder)
    : logFile (logsFolder.getChildFile ("tessorix.log"))
{
    logsFolder.createDirectory();
    // Rotation runs before the header is appended, so after a rotation the header is the first
    // thing in the fresh file.
    rotateIfLarge();
    logFile.appendText (formatHeader (juce::Time::getCurrentTime()), false, false, nullptr);
}

juce::File LogFile::getDefaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Tessorix")
               .getChildFile ("logs");
}

void LogFile::write (int level, const juce::String& text)
{
    const auto line = formatLine (level, text, juce::Time::getCurrentTime());

    // The lock only covers the append; the line is already formatted so the lock is held briefly.
    const juce::SpinLock::ScopedLockType sl (lock);
    logFile.appendText (line, false, false, nullptr);
}

void LogFile::rotateIfLarge()
{
    if (! logFile.existsAsFile() || logFile.getSize() < rotationSize)
        return;

    const auto backup = [this] (int n)
    {
        return logFile.getSiblingFile (logFile.getFileName() + "." + juce::String (n));
    };

    // The oldest backup is deleted first, then backups shift from the highest number down so none
    // overwrites one not yet moved: with four backups, .3 goes to .4, .2 to .3, .1 to .2, and the
    // log becomes .1.
    backup (numBackups).deleteFile();

    for (int n = numBackups - 1; n >= 1; --n)
        if (backup (n).existsAsFile())
            backup (n).moveFileTo (backup (n + 1));

    logFile.moveFileTo (backup (1));
}

juce::String LogFile::formatLine (int level, const juce::String& text, juce::Time time)
{
    return time.formatted ("%Y-%m-%d %H:%M:%S") + " [" + tagFor (level) + "] " + withCrLf (text) + "\r\n";
}

const char* LogFile::tagFor (int level) noexcept
{
    switch (level)
    {
        case info:    return "INFO ";
        case warning: return "WARN ";
        case error:   return "ERROR";
        default:      return "???? ";
    }
}

juce::String LogFile::formatHeader (juce::Time time)
{
    return "\r\n===== Tessorix session start " + time.toISO8601 (true)
         + " (v" + versionText + ", build " + buildDateTime() + ") =====\r\n";
}

juce::String LogFile::withCrLf (const juce::String& text)
{
    if (! text.containsAnyOf ("\r\n"))
        return text;

    // Collapsing CR LF and lone CR to LF before expanding each LF avoids doubling: "a\rb\r\nc"
    // becomes "a\nb\nc" and then "a\r\nb\r\nc".
    return text.replace ("\r\n", "\n").replace ("\r", "\n").replace ("\n", "\r\n");
}

const char* LogFile::buildDateTime() noexcept
{
    // Both macros are expanded when this file is compiled.
    return __DATE__ " " __TIME__;
}
