/*
 * Forks a child for each crash case. The child installs the crash handler over a chosen previous
 * signal handler and then crashes in one of three ways. The parent inspects the single crash
 * report the child left in the log folder. checkReport splits that report at CRLF and checks the
 * time-stamped header against the file name and the clock, then the system lines, then the stack
 * frames. The last test stays in-process and checks that installing twice and uninstalling once
 * puts back the handler that was there before.
 */
#include "core/CrashReport.h"
#include "core/LogFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
    // Both the pointer and its target are volatile, so the store in crashWithFault really goes
    // through a null pointer and raises SIGSEGV.
    volatile int* volatile nullTarget = nullptr;

    void crashWithFault()       { *nullTarget = 1; }
    void crashWithAbort()       { std::abort(); }
    // Sends SIGFPE directly, with no arithmetic involved.
    void crashWithRaise()       { ::raise (SIGFPE); }

    /** Stands for a host's own crash handler, installed before ours. */
    void hostHandler (int)
    {
        const char message[] = "host handler ran\n";
        // Only write and _exit are called, as suits code running inside a signal handler; exit
        // code 3 and this text are what the first test matches.
        [[maybe_unused]] auto written = ::write (STDERR_FILENO, message, sizeof (message) - 1);
        ::_exit (3);
    }

    void setHandler (int signal, void (*handler) (int))
    {
        // The zeroed struct leaves sa_flags at 0, so this installs a plain one-argument handler
        // with no extra flags.
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        ::sigaction (signal, &action, nullptr);
    }

    void (*currentHandler (int signal)) (int)
    {
        struct sigaction action {};
        ::sigaction (signal, nullptr, &action);
        // Passing null as the new action only reads the installed disposition, which may be
        // SIG_DFL, SIG_IGN or a function.
        return action.sa_handler;
    }

    /** Runs in the forked child: sets up the handlers as a host would, then crashes. */
    void crashInChild (void (*crash)(), int signal, void (*previous) (int), const char* timeZone)
    {
        // A zero core-file limit keeps each crashing child from writing a core dump.
        const rlimit noCoreFile { 0, 0 };
        ::setrlimit (RLIMIT_CORE, &noCoreFile);

        // Setting TZ and calling tzset fixes the local offset that the report header prints.
        if (timeZone != nullptr)
        {
            ::setenv ("TZ", timeZone, 1);
            ::tzset();
        }

        // Removing our handler first lets setHandler put `previous` in place as the host's own, so
        // the install that follows records it as the handler to pass the signal on to.
        uninstallCrashHandler();
        setHandler (signal, previous);
        installCrashHandler();
        // The tests still expect exactly one report and then the host's action, so a repeated
        // install must not make the handler its own predecessor.
        installCrashHandler();   // a second processor in the same process
        crash();
    }

    std::vector<std::string> splitCrLf (const std::string& text)
    {
        std::vector<std::string> lines;
        size_t start = 0;

        // For "a\r\nb\r\n" this yields "a", "b" and a final "" taken from after the last break; a
        // lone "\n" stays inside its line.
        for (auto end = text.find ("\r\n"); end != std::string::npos; end = text.find ("\r\n", start))
        {
            lines.push_back (text.substr (start, end - start));
            start = end + 2;
        }

        lines.push_back (text.substr (start));
        return lines;
    }

    class CrashReportTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            GTEST_FLAG_SET (death_test_style, "fast");   // the child must see this process's HOME
            // Reports are cleared before and after each test, so checkReport's count of exactly
            // one refers to the current child.
            deleteReports();
        }

        void TearDown() override    { deleteReports(); }

        static juce::Array<juce::File> findReports()
        {
            return LogFile::getDefaultFolder().findChildFiles (juce::File::findFiles, false, "crash-*.log");
        }

        static void deleteReports()
        {
            for (const auto& report : findReports())
                report.deleteFile();
        }

        /** Checks the one report the child left; returns its time stamp. */
        static std::string checkReport()
        {
            const auto reports = findReports();
            EXPECT_EQ (reports.size(), 1);

            if (reports.isEmpty())
                return {};

            juce::MemoryBlock data;
            reports[0].loadFileAsData (data);
            const std::string text (static_cast<const char*> (data.getData()), data.getSize());
            const auto lines = splitCrLf (text);

            // Equal counts of '\n' and '\r' show that line breaks are written as CRLF, which
            // splitCrLf depends on.
            EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), std::count (text.begin(), text.end(), '\r'));
            EXPECT_GE (lines.size(), 12u);

            if (lines.size() < 12)
                return {};

            std::smatch time;
            // Group 1 is the whole stamp, groups 2 to 7 are year, month, day, hour, minute and
            // second, and group 8 is Z or a ±hh:mm offset.
            const std::regex headerPattern (R"(===== Tessorix crash at ((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.\d{3}(Z|[+-]\d\d:\d\d)) =====)");
            EXPECT_TRUE (std::regex_match (lines[0], time, headerPattern)) << lines[0];

            // A failed match leaves `time` empty; returning here keeps the group reads below in
            // range.
            if (time.empty())
                return {};

            // The file name repeats the header's local date and time as crash-YYYYMMDD-HHMMSS.log.
            EXPECT_EQ (reports[0].getFileName().toStdString(),
                       "crash-" + time[2].str() + time[3].str() + time[4].str() + "-" + time[5].str() + time[6].str() + time[7].str() + ".log");

            const auto crashTime = juce::Time::fromISO8601 (time[1].str());
            // fromISO8601 applies the offset, so the stamp must lie within a minute of now
            // whatever TZ the child used.
            EXPECT_LT (std::abs (crashTime.toMilliseconds() - juce::Time::currentTimeMillis()), 60 * 1000);

            EXPECT_EQ (lines[1], "Version:     1.0.7");
            EXPECT_EQ (lines[2], std::string ("Build:       ") + LogFile::buildDateTime());
            EXPECT_EQ (lines[3], "OS:          " + juce::SystemStats::getOperatingSystemName().toStdString());
            EXPECT_EQ (lines[4], "CPU:         " + juce::SystemStats::getCpuVendor().toStdString()
                                     + " / " + std::to_string (juce::SystemStats::getNumCpus()) + " cores");
            EXPECT_EQ (lines[5], "Memory (MB): " + std::to_string (juce::SystemStats::getMemorySizeInMegabytes()));
            EXPECT_EQ (lines[6], "");
            EXPECT_EQ (lines[7], "-- Stack --");

            // frames, then an empty line, and the text ends with a line break
            const auto numFrames = lines.size() - 10;
            // Ten lines are fixed: 0 to 7 at the top and the last two at the end. A 12-line report
            // therefore has frames only at 8 and 9.
            EXPECT_EQ (lines[lines.size() - 2], "");
            EXPECT_EQ (lines.back(), "");

            // A frame is an optional "module(symbol+0xoffset) " part followed by "[0xaddress]" in
            // lower-case hex.
            const std::regex framePattern (R"((.+\(.*\+0x[0-9a-f]+\) )?\[0x[0-9a-f]+\])");

            for (size_t i = 8; i < 8 + numFrames; ++i)
                EXPECT_TRUE (std::regex_match (lines[i], framePattern)) << lines[i];

            return time[1].str();
        }
    };
}

//==============================================================================
TEST_F (CrashReportTest, WritesReportThenRunsTheHostsHandler)
{
    // POSIX TZ offsets count west of UTC, so "IST-5:30" is five and a half hours east and the
    // stamp must end in +05:30. Exit code 3 with the message shows that the host handler still ran
    // after the report.
    EXPECT_EXIT (crashInChild (crashWithFault, SIGSEGV, hostHandler, "IST-5:30"),
                 ::testing::ExitedWithCode (3), "host handler ran");

    const auto time = checkReport();
    EXPECT_TRUE (juce::String (time).endsWith ("+05:30")) << time;
}

TEST_F (CrashReportTest, WritesReportThenTakesTheDefaultAction)
{
    struct Case { void (*crash)(); int signal; };

    // With SIG_DFL as the previous handler, the child must end killed by the very signal it
    // raised, after writing the report.
    for (const auto c : { Case { crashWithFault, SIGSEGV }, Case { crashWithAbort, SIGABRT }, Case { crashWithRaise, SIGFPE } })
    {
        SCOPED_TRACE (c.signal);
        // Each case forks its own child, so the previous case's report is removed to keep
        // checkReport's count at one.
        deleteReports();

        // UTC0 gives a zero offset, which the header writes as Z.
        EXPECT_EXIT (crashInChild (c.crash, c.signal, SIG_DFL, "UTC0"), ::testing::KilledBySignal (c.signal), "");

        EXPECT_TRUE (juce::String (checkReport()).endsWith ("Z"));
    }
}

TEST_F (CrashReportTest, UninstallRestoresThePreviousHandlers)
{
    // The process's install state and its SIGBUS action are saved here and restored at the end, so
    // later tests see them unchanged.
    const auto wasInstalled = isCrashHandlerInstalled();
    uninstallCrashHandler();

    struct sigaction original {};
    ::sigaction (SIGBUS, nullptr, &original);
    setHandler (SIGBUS, hostHandler);

    installCrashHandler();
    installCrashHandler();
    EXPECT_TRUE (isCrashHandlerInstalled());
    // Installing replaced the host handler; the second install must not cost uninstall its record
    // of it.
    EXPECT_NE (currentHandler (SIGBUS), hostHandler);

    uninstallCrashHandler();
    EXPECT_FALSE (isCrashHandlerInstalled());
    // One uninstall after two installs brings back the host's handler, not our own.
    EXPECT_EQ (currentHandler (SIGBUS), hostHandler);

    ::sigaction (SIGBUS, &original, nullptr);

    if (wasInstalled)
        installCrashHandler();
}
