#pragma once

#include <juce_core/juce_core.h>

/**
    The process-wide text log, shared by every plug-in instance in the process.

    The file is "tessorix.log" in the folder Tessorix/logs directly under the user's
    application-data folder. When the logger starts (once per process, with its first
    line) it moves a log of 1 MiB or more into four numbered backups and appends a
    session header. Every line carries a local time stamp and a five-character level
    tag; every line break is written as CR LF.

    Any thread may write except the audio thread. Appends never report failure.
*/
class LogFile
{
public:
    /** Level values for write(); any other value is tagged "???? ". */
    enum Level
    {
        info    = 0,
        warning = 1,
        error   = 2
    };

    /** The process-wide logger, created on the first call (thread-safe) and
        destroyed when the module is unloaded.
    */
    static LogFile& instance();

    /** Opens the log in the given folder: creates the folder with its parents,
        rotates a large log and appends the session header. instance() passes
        getDefaultFolder(); a second logger on the same folder would write a second
        header, so code outside the tests goes through instance().
    */
    explicit LogFile (const juce::File& logsFolder);

    /** Appends one line. The file is opened, appended to and closed on each call. */
    void write (int level, const juce::String& text);

    /** The current log file ("tessorix.log"). */
    const juce::File& getFile() const noexcept    { return logFile; }

    /** Tessorix/logs under the user's application-data folder. */
    static juce::File getDefaultFolder();

    /** One complete line as it is appended, ending with CR LF. */
    static juce::String formatLine (int level, const juce::String& text, juce::Time time);

    /** The five-character tag of a level: "INFO ", "WARN ", "ERROR" or "???? ". */
    static const char* tagFor (int level) noexcept;

    /** The session header, starting with an empty line and ending with CR LF. */
    static juce::String formatHeader (juce::Time time);

    /** Turns every line break (LF, CR or CR LF) into CR LF. */
    static juce::String withCrLf (const juce::String& text);

    /** The plug-in's version as shown in the log and crash reports. */
    static constexpr const char* versionText = "1.0.7";

    /** The date and time at which this module was built, e.g. "Oct  2 2026 11:58:09". */
    static const char* buildDateTime() noexcept;

    /** Size from which a log is moved into the backups at start-up. */
    static constexpr juce::int64 rotationSize = 1048576;

    /** Number of numbered backups kept ("tessorix.log.1" is the newest). */
    static constexpr int numBackups = 4;

private:
    void rotateIfLarge();

    juce::File logFile;
    juce::SpinLock lock;

    JUCE_DECLARE_NON_COPYABLE (LogFile)
};
