/*
 * Installs handlers for fatal signals that append a crash report to a file in the log folder and
 * then hand the signal on to the action that was in place before. installCrashHandler must fill in
 * everything the handler reads before it calls sigaction: the folder path, the prepared report
 * body, the UTC offset and a warmed-up unwinder. In handleCrashSignal, an atomic state lets only
 * the first crashing thread write the report, while other threads wait for it.
 * uninstallCrashHandler puts the previous actions back only where ours is still the current one,
 * and a static object calls it at unload.
 */
#include "CrashReport.h"
#include "LogFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/*  Everything the signal handler touches is plain memory prepared by installCrashHandler():
    the handler itself only calls async-signal-safe functions (clock_gettime, mkdir, open,
    write, close, sigaction, raise, nanosleep), plus backtrace() and dladdr(), which glibc
    uses for the same purpose in backtrace_symbols_fd(). The local time is computed from
    the UTC offset noted at install time, because the time-zone functions take locks.
*/
namespace
{
    // The position of each signal here is its index into previousActions and ownsSignal.
    constexpr int crashSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS };
    constexpr int numCrashSignals = (int) std::size (crashSignals);
    constexpr int maxFrames = 128;

    // While this is set, a repeated installCrashHandler only refreshes the UTC offset.
    std::atomic<bool> installed { false };

    // Per signal: the action that was in place before ours, and whether ours went in on
    // top of it (and may still be reached through someone else's chain).
    struct sigaction previousActions[numCrashSignals];
    bool ownsSignal[numCrashSignals] = {};

    // An empty path means no report: prepareReportText leaves it empty when the log folder path
    // does not fit with its terminating zero, and writeCrashReport then returns at once.
    char folderPath[4096] = {};
    // This is not zero-terminated: exactly reportBodyLength bytes are written, and a longer
    // prepared text is cut at 4096.
    char reportBody[4096] = {};
    size_t reportBodyLength = 0;
    // Seconds east of UTC, refreshed by every installCrashHandler call, even one made when the
    // handler is already installed.
    std::atomic<long> utcOffsetSeconds { 0 };

    enum ReportState { noReport, writingReport, reportWritten };
    // Moves from noReport to writingReport to reportWritten, and installCrashHandler resets it, so
    // one report is written per install.
    std::atomic<int> reportState { noReport };
    // Kernel thread id of the writer, so that a signal raised again on that same thread does not
    // wait on itself.
    std::atomic<pid_t> reportThread { 0 };

    //==============================================================================
    void writeAll (int fd, const char* data, size_t length) noexcept
    {
        // write may accept fewer bytes than asked, so this loops; EINTR retries, while any other
        // error or a zero return silently drops the rest.
        while (length > 0)
        {
            const auto written = ::write (fd, data, length);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return;

            data += written;
            length -= (size_t) written;
        }
    }

    void writeText (int fd, const char* text) noexcept
    {
        writeAll (fd, text, std::strlen (text));
    }

    /** A fixed-size text that never allocates; what does not fit is dropped. */
    template <size_t capacity>
    struct FixedText
    {
        char data[capacity] = {};
        size_t length = 0;

        void append (const char* text, size_t n) noexcept
        {
            // One byte is kept for the terminating zero: with capacity 64 and length 60, a 10-byte
            // text adds only 3 bytes.
            n = std::min (n, capacity - 1 - length);
            std::memcpy (data + length, text, n);
            length += n;
            data[length] = 0;
        }

        void append (const char* text) noexcept     { append (text, std::strlen (text)); }

        void appendDecimal (unsigned long long value, int minDigits) noexcept
        {
            char digits[24];
            int n = 0;

            // Digits are collected least significant first and emitted in reverse; the do-while
            // makes zero print as "0", and minDigits pads with leading zeros (7 with minDigits 2
            // gives "07").
            do
            {
                digits[n++] = (char) ('0' + value % 10);
                value /= 10;
            }
            while (value != 0 && n < (int) sizeof (digits));

            while (n < minDigits && n < (int) sizeof (digits))
                digits[n++] = '0';

            while (n > 0)
                append (&digits[--n], 1);
        }

        void appendHex (uintptr_t value) noexcept
        {
            // Two hex digits per byte is exactly enough for any value; no leading zeros are
            // written, and 0 prints as "0".
            char digits[2 * sizeof (uintptr_t)];
            int n = 0;

            do
            {
                digits[n++] = "0123456789abcdef"[value & 15];
                value >>= 4;
            }
            while (value != 0);

            while (n > 0)
                append (&digits[--n], 1);
        }
    };

    struct CivilTime
    {
        long long year;
        int month, day, hours, minutes, seconds;
    };

    /** Calendar date and time of a count of seconds since 1970-01-01 00:00:00. */
    CivilTime toCivilTime (long long secondsSinceEpoch) noexcept
    {
        // Division truncates toward zero, so -1 second gives day 0 and second -1; the adjustment
        // below turns that into day -1 at second 86399.
        auto days = secondsSinceEpoch / 86400;
        auto secondOfDay = secondsSinceEpoch % 86400;

        if (secondOfDay < 0)
        {
            secondOfDay += 86400;
            --days;
        }

        // Days to a proleptic Gregorian date, counting eras of 400 years from 0000-03-01.
        days += 719468;
        // The era uses floor division, so negative day counts land in the earlier era. Example:
        // second 0 gives days 719468, era 4 and dayOfEra 135080.
        const auto era = (days >= 0 ? days : days - 146096) / 146097;
        const auto dayOfEra = days - era * 146097;
        // Continuing the example: yearOfEra is 134991 / 365 = 369, and dayOfYear is 306.
        const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        // Months are counted from March, so February's leap day falls at the end of the shifted
        // year. Day 306 gives shiftedMonth 10, day 1 and month 1.
        const auto shiftedMonth = (5 * dayOfYear + 2) / 153;
        const auto day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
        const auto month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;

        // January and February belong to the next calendar year: 369 + 1600 + 1 gives 1970.
        return { yearOfEra + era * 400 + (month <= 2 ? 1 : 0),
                 (int) month, (int) day,
                 (int) (secondOfDay / 3600), (int) (secondOfDay / 60 % 60), (int) (secondOfDay % 60) };
    }

    void refreshUtcOffset()
    {
        const auto now = std::time (nullptr);
        std::tm local {};

        // If localtime_r fails, the previous offset stays in place; before any success it is 0, so
        // times come out in UTC.
        if (localtime_r (&now, &local) != nullptr)
            utcOffsetSeconds.store (local.tm_gmtoff, std::memory_order_relaxed);
    }

    //==============================================================================
    void writeFrame (int fd, void* address) noexcept
    {
        FixedText<64> number;
        Dl_info info {};

        if (dladdr (address, &info) != 0 && info.dli_fname != nullptr)
        {
            // The offset is taken from the symbol's address when dladdr names one, otherwise from
            // the object's load base, giving "file(symbol+0x…)" or "file(+0x…)".
            const auto base = info.dli_sname != nullptr ? info.dli_saddr : info.dli_fbase;

            writeText (fd, info.dli_fname);
            writeText (fd, "(");

            if (info.dli_sname != nullptr)
                writeText (fd, info.dli_sname);

            number.append ("+0x");
            number.appendHex ((uintptr_t) address - (uintptr_t) base);
            number.append (") ");
        }

        // The absolute address is always written, so a frame dladdr cannot resolve still gives a
        // "[0x…]" line.
        number.append ("[0x");
        number.appendHex ((uintptr_t) address);
        number.append ("]\r\n");
        writeAll (fd, number.data, number.length);
    }

    void writeCrashReport (void* const* frames, int numFrames) noexcept
    {
        if (folderPath[0] == 0)
            return;

        timespec now {};
        clock_gettime (CLOCK_REALTIME, &now);

        const auto offset = utcOffsetSeconds.load (std::memory_order_relaxed);
        const auto local = toCivilTime ((long long) now.tv_sec + offset);

        // The extra 64 bytes always hold "/crash-YYYYMMDD-HHMMSS.log" after any path that fitted
        // folderPath.
        FixedText<sizeof (folderPath) + 64> path;
        path.append (folderPath);
        path.append ("/crash-");
        path.appendDecimal ((unsigned long long) local.year, 4);
        path.appendDecimal ((unsigned long long) local.month, 2);
        path.appendDecimal ((unsigned long long) local.day, 2);
        path.append ("-");
        path.appendDecimal ((unsigned long long) local.hours, 2);
        path.appendDecimal ((unsigned long long) local.minutes, 2);
        path.appendDecimal ((unsigned long long) local.seconds, 2);
        path.append (".log");

        ::mkdir (folderPath, 0755);
        // mkdir's result is ignored because the folder usually exists already; O_APPEND lets two
        // crashes in the same second share one file, each starting with its own header.
        const int fd = ::open (path.data, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

        if (fd < 0)
            return;

        FixedText<128> header;
        header.append ("===== Tessorix crash at ");
        header.appendDecimal ((unsigned long long) local.year, 4);
        header.append ("-");
        header.appendDecimal ((unsigned long long) local.month, 2);
        header.append ("-");
        header.appendDecimal ((unsigned long long) local.day, 2);
        header.append ("T");
        header.appendDecimal ((unsigned long long) local.hours, 2);
        header.append (":");
        header.appendDecimal ((unsigned long long) local.minutes, 2);
        header.append (":");
        header.appendDecimal ((unsigned long long) local.seconds, 2);
        header.append (".");
        // The three digits hold the milliseconds of the current second.
        header.appendDecimal ((unsigned long long) (now.tv_nsec / 1000000), 3);

        if (offset == 0)
        {
            header.append ("Z");
        }
        else
        {
            // For example, -18000 seconds gives 300 minutes and "-05:00", and 19800 gives 330
            // minutes and "+05:30".
            const auto offsetMinutes = (offset < 0 ? -offset : offset) / 60;
            header.append (offset < 0 ? "-" : "+");
            header.appendDecimal ((unsigned long long) (offsetMinutes / 60), 2);
            header.append (":");
            header.appendDecimal ((unsigned long long) (offsetMinutes % 60), 2);
        }

        header.append (" =====\r\n");

        writeAll (fd, header.data, header.length);
        writeAll (fd, reportBody, reportBodyLength);

        for (int i = 0; i < numFrames; ++i)
            writeFrame (fd, frames[i]);

        writeText (fd, "\r\n");
        ::close (fd);
    }

    int indexOfSignal (int signal) noexcept
    {
        for (int i = 0; i < numCrashSignals; ++i)
            if (crashSignals[i] == signal)
                return i;

        // -1 for a signal outside crashSignals, which passOn then ignores.
        return -1;
    }

    /** Hands the signal to whatever handled it before us. */
    void passOn (int signal, siginfo_t* info, void* context) noexcept
    {
        const auto index = indexOfSignal (signal);

        if (index < 0)
            return;

        const auto& previous = previousActions[index];

        // A previous SA_SIGINFO action with no function falls through, and its action is restored.
        if ((previous.sa_flags & SA_SIGINFO) != 0)
        {
            if (previous.sa_sigaction != nullptr)
            {
                previous.sa_sigaction (signal, info, context);
                return;
            }
        }
        else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
        {
            previous.sa_handler (signal);
            return;
        }

        // The default action (or none): put it back and deliver the signal again. The
        // signal stays blocked until this handler returns, so the process ends then.
        ::sigaction (signal, &previous, nullptr);

        // An ignored signal is restored but not raised, so this handler simply returns.
        if (previous.sa_handler == SIG_DFL)
            ::raise (signal);
    }

    void handleCrashSignal (int signal, siginfo_t* info, void* context)
    {
        void* frames[maxFrames];
        const int numFrames = backtrace (frames, maxFrames);

        // The report's calls may change errno, so the value at the fault is restored before a
        // previous handler sees it.
        const auto savedErrno = errno;
        const auto thisThread = (pid_t) ::syscall (SYS_gettid);
        int state = noReport;

        // Only one thread can win this exchange. A loser reads the current state: reportWritten
        // means no wait, and writingReport on the writer's own thread skips the wait.
        if (reportState.compare_exchange_strong (state, writingReport))
        {
            reportThread.store (thisThread);
            writeCrashReport (frames, numFrames);
            reportState.store (reportWritten);
        }
        else if (state == writingReport && reportThread.load() != thisThread)
        {
            // Another thread crashed first and is writing the report: give it up to two
            // seconds before this crash takes the process down.
            for (int i = 0; i < 200 && reportState.load() == writingReport; ++i)
            {
                // Up to 200 pauses of 10 ms each make up the two seconds.
                timespec pause { 0, 10 * 1000 * 1000 };
                ::nanosleep (&pause, nullptr);
            }
        }

        errno = savedErrno;
        passOn (signal, info, context);
    }

    bool isOurAction (const struct sigaction& action) noexcept
    {
        // uninstallCrashHandler uses this to tell whether another handler has replaced ours since
        // install.
        return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == handleCrashSignal;
    }

    // Runs outside the handler, because building the text allocates and calls into JUCE.
    void prepareReportText()
    {
        const auto folder = LogFile::getDefaultFolder();
        folder.createDirectory();

        const auto path = folder.getFullPathName().toStdString();
        folderPath[0] = 0;

        if (path.size() < sizeof (folderPath))
            std::memcpy (folderPath, path.c_str(), path.size() + 1);

        const auto body = juce::String ("Version:     ") + LogFile::versionText + "\r\n"
                        + "Build:       " + LogFile::buildDateTime() + "\r\n"
                        + "OS:          " + juce::SystemStats::getOperatingSystemName() + "\r\n"
                        + "CPU:         " + juce::SystemStats::getCpuVendor()
                            + " / " + juce::String (juce::SystemStats::getNumCpus()) + " cores\r\n"
                        + "Memory (MB): " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + "\r\n"
                        + "\r\n-- Stack --\r\n";

        const auto bytes = body.toStdString();
        reportBodyLength = std::min (bytes.size(), sizeof (reportBody));
        std::memcpy (reportBody, bytes.data(), reportBodyLength);
    }

    /** Puts the previous handlers back when the module is unloaded. */
    struct CrashHandlerRemover
    {
        // Runs during static destruction, at unload or at process exit.
        ~CrashHandlerRemover()    { uninstallCrashHandler(); }
    };

    CrashHandlerRemover crashHandlerRemover;
}

//==============================================================================
void installCrashHandler()
{
    refreshUtcOffset();

    // The offset refresh comes before this check so that repeated calls still update it.
    if (installed.exchange (true))
        return;

    prepareReportText();

    // The first backtrace() loads the unwinder, which allocates: do it here, not in the handler.
    void* warmUp[4];
    backtrace (warmUp, (int) std::size (warmUp));

    // Resetting the state lets a reinstall after an uninstall write a report again.
    reportState.store (noReport);

    struct sigaction action {};
    action.sa_sigaction = handleCrashSignal;
    // SA_ONSTACK runs the handler on an alternate stack if the thread has set one with
    // sigaltstack. The mask blocks every crash signal in this thread while the handler runs.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    for (auto signal : crashSignals)
        sigaddset (&action.sa_mask, signal);

    for (int i = 0; i < numCrashSignals; ++i)
    {
        // Still reachable through a handler installed on top of ours: keep that chain as it is.
        if (ownsSignal[i])
            continue;

        // If sigaction fails, ownsSignal stays false for this signal, and a later install tries
        // again.
        if (::sigaction (crashSignals[i], &action, &previousActions[i]) == 0)
            ownsSignal[i] = true;
    }
}

void uninstallCrashHandler()
{
    if (! installed.load())
        return;

    for (int i = 0; i < numCrashSignals; ++i)
    {
        if (! ownsSignal[i])
            continue;

        struct sigaction current {};

        // If another action now sits on top of ours, the signal stays owned and that chain is left
        // intact.
        if (::sigaction (crashSignals[i], nullptr, &current) == 0 && isOurAction (current))
            if (::sigaction (crashSignals[i], &previousActions[i], nullptr) == 0)
                ownsSignal[i] = false;
    }

    // This is cleared even when some signals are still owned.
    installed.store (false);
}

bool isCrashHandlerInstalled() noexcept
{
    return installed.load();
}
