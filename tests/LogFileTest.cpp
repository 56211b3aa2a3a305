/*
 * Tests the logger's line and header formatting, how it writes files, how it rotates old logs and
 * how its one shared instance behaves. The formatting tests call the static helpers directly, with
 * fixed or current times. The file tests build a LogFile on a fresh folder and end its lifetime.
 * They then read the raw bytes back and check CRLF endings, the header count and the shape of each
 * line. The rotation tests seed an old log and numbered backups before constructing the logger,
 * because construction alone decides whether to rotate and appends the header.
 */
#include "core/CrashReport.h"
#include "core/LogFile.h"
#include "core/TessorixProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <thread>
#include <vector>

namespace
{
    // Decodes the raw bytes as UTF-8 with an explicit length, so every CR byte stays in the text
    // for the CRLF checks.
    juce::String readBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
    }

    /** True when every LF in the text is preceded by CR and every CR followed by LF. */
    bool allLineBreaksAreCrLf (const juce::String& text)
    {
        // Works on UTF-8 bytes; multi-byte sequences never contain CR or LF bytes, so byte
        // indexing finds every line break.
        const auto* p = text.toRawUTF8();

        for (size_t i = 0; p[i] != 0; ++i)
        {
            if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r'))
                return false;

            // At worst p[i + 1] is the terminating zero, so a trailing lone CR is read in bounds
            // and fails the check.
            if (p[i] == '\r' && p[i + 1] != '\n')
                return false;
        }

        return true;
    }

    int countOccurrences (const juce::String& text, const juce::String& part)
    {
        int count = 0;

        // The search resumes after each match, so overlapping hits are not counted: "aaa" holds
        // "aa" once.
        for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + part.length(), part))
            ++count;

        return count;
    }

    /** A fresh folder for one logger, removed afterwards. */
    class LogFolderTest : public ::testing::Test
    {
    protected:
        // Only the temporary file's path is used, as the folder's location; TearDown removes the
        // folder together with every backup.
        juce::TemporaryFile temp;
        juce::File folder { temp.getFile() };

        void TearDown() override    { folder.deleteRecursively(); }

        juce::File logFile() const          { return folder.getChildFile ("tessorix.log"); }
        // Backups are named by appending ".n" to the log name, numbered from 1.
        juce::File backup (int n) const     { return folder.getChildFile ("tessorix.log." + juce::String (n)); }
    };
}

//==============================================================================
TEST (LogFileFormat, LineHasTimeTagAndCrLf)
{
    const juce::Time time (2026, 9, 2, 11, 58, 9, 123, true);   // 2 October, local time

    struct Case { int level; const char* tag; };
    // Levels other than the three named ones all get the same placeholder tag, and every tag is
    // five characters wide so that message text lines up.
    const Case cases[] = { { LogFile::info, "INFO " }, { LogFile::warning, "WARN " }, { LogFile::error, "ERROR" },
                           { 3, "???? " }, { 5, "???? " }, { -1, "???? " } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_STREQ (LogFile::tagFor (c.level), c.tag);
        // Expected layout: the date and the time to the second, then the bracketed tag, the
        // message and CRLF; the 123 milliseconds are dropped.
        EXPECT_EQ (LogFile::formatLine (c.level, "Preset saved", time),
                   juce::String ("2026-10-02 11:58:09 [") + c.tag + "] Preset saved\r\n");
    }
}

TEST (LogFileFormat, EveryLineBreakInATextBecomesCrLf)
{
    // A lone LF, an existing CRLF, a lone CR and each LF of a double LF each become exactly one
    // CRLF. Existing CRLFs are not doubled, and the empty line between two LFs is kept.
    EXPECT_EQ (LogFile::withCrLf ("a\nb\r\nc\rd\n\ne"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    EXPECT_EQ (LogFile::withCrLf ("plain"), "plain");

    const auto line = LogFile::formatLine (LogFile::error, "first\nsecond\r", juce::Time::getCurrentTime());
    // Breaks inside the message are converted and the line's own CRLF is still appended, so a
    // message ending in CR ends with two CRLFs.
    EXPECT_TRUE (line.endsWith (" [ERROR] first\r\nsecond\r\n\r\n"));
    EXPECT_TRUE (allLineBreaksAreCrLf (line));
}

TEST (LogFileFormat, HeaderNamesVersionAndBuild)
{
    const auto time = juce::Time::getCurrentTime();

    // The header begins with CRLF, so when it is appended to an existing log it starts on a fresh
    // line.
    EXPECT_EQ (LogFile::formatHeader (time),
               "\r\n===== Tessorix session start " + time.toISO8601 (true)
                   + " (v1.0.7, build " + LogFile::buildDateTime() + ") =====\r\n");

    // "Oct  2 2026 11:58:09": month name, day padded with a space, year, then the time
    EXPECT_TRUE (std::regex_match (LogFile::buildDateTime(),
                                   std::regex (R"([A-Z][a-z]{2} [ 123][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})")))
        << LogFile::buildDateTime();
}

//==============================================================================
TEST_F (LogFolderTest, StartsWithHeaderThenAppendsUtf8Lines)
{
    const auto arrow = juce::String::fromUTF8 ("Cloud sync: A \xe2\x86\x92 B");

    {
        // The inner scope ends the logger's lifetime before the file is read back.
        LogFile log (folder.getChildFile ("nested"));   // creates missing folders
        log.write (LogFile::info, "TessorixProcessor constructed");
        log.write (LogFile::warning, arrow);
    }

    const auto file = folder.getChildFile ("nested").getChildFile ("tessorix.log");
    const auto text = readBytes (file);

    EXPECT_TRUE (text.startsWith ("\r\n===== Tessorix session start "));
    EXPECT_EQ (countOccurrences (text, "session start"), 1);
    EXPECT_TRUE (allLineBreaksAreCrLf (text));

    // trimEnd drops the final CRLF so that fromLines adds no empty last entry; the header's
    // leading CRLF gives the empty first line.
    const auto lines = juce::StringArray::fromLines (text.trimEnd());
    const std::regex linePattern (R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \[(INFO |WARN |ERROR|\?\?\?\? )\] .*)");

    ASSERT_EQ (lines.size(), 4);   // empty line, header, two lines
    EXPECT_TRUE (std::regex_match (lines[2].toStdString(), linePattern)) << lines[2];
    EXPECT_TRUE (lines[2].endsWith ("[INFO ] TessorixProcessor constructed"));
    EXPECT_TRUE (lines[3].endsWith ("[WARN ] " + arrow));

    // UTF-8 without a byte-order mark
    juce::MemoryBlock raw;
    file.loadFileAsData (raw);
    const std::string bytes (static_cast<const char*> (raw.getData()), raw.getSize());
    // rfind at position 0 only matches a prefix, so this checks that the very first bytes are
    // CRLF, with nothing in front of them.
    EXPECT_EQ (bytes.rfind ("\r\n", 0), 0u);
    EXPECT_NE (bytes.find ("A \xe2\x86\x92 B\r\n"), std::string::npos);
}

class LogFileThreads : public LogFolderTest {};

TEST_F (LogFileThreads, LinesFromManyThreadsNeverInterleave)
{
    constexpr int numThreads = 8, linesPerThread = 200;
    // All threads share one logger. The regex below rejects any line that was split or merged, so
    // write must emit each line whole.
    LogFile log (folder);

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&log, t]
        {
            for (int i = 0; i < linesPerThread; ++i)
                log.write (t % 3, "thread " + juce::String (t) + " line " + juce::String (i) + " of a longer text");
        });

    for (auto& thread : threads)
        thread.join();

    const auto lines = juce::StringArray::fromLines (readBytes (log.getFile()).trimEnd());
    // The 2 is the empty line and the header, before the 8 x 200 = 1600 written lines.
    ASSERT_EQ (lines.size(), 2 + numThreads * linesPerThread);

    // The first 19 characters are the timestamp; levels come from t % 3, so only the three named
    // tags can appear.
    const std::regex linePattern (R"(.{19} \[(INFO |WARN |ERROR)\] thread [0-9] line [0-9]+ of a longer text)");

    for (int i = 2; i < lines.size(); ++i)
        ASSERT_TRUE (std::regex_match (lines[i].toStdString(), linePattern)) << lines[i];
}

//==============================================================================
TEST_F (LogFolderTest, RotatesFromOneMebibyteAndShiftsBackups)
{
    struct Case { juce::int64 size; bool rotates; };

    // Boundary pair: a log one byte under rotationSize is kept, while one of exactly rotationSize
    // rotates, so the threshold is inclusive.
    for (const auto c : { Case { LogFile::rotationSize - 1, false }, Case { LogFile::rotationSize, true } })
    {
        SCOPED_TRACE (c.size);
        // Each case starts from an empty folder, so the first case's files cannot leak into the
        // second.
        folder.deleteRecursively();
        folder.createDirectory();

        juce::MemoryBlock oldLog ((size_t) c.size);
        oldLog.fillWith ('x');
        logFile().replaceWithData (oldLog.getData(), oldLog.getSize());

        for (int n = 1; n <= 4; ++n)
            backup (n).replaceWithText ("backup " + juce::String (n));

        LogFile log (folder);

        if (c.rotates)
        {
            // The old log becomes .1 and each backup moves up one, so the old .4 is overwritten
            // and lost.
            EXPECT_EQ (backup (1).getSize(), c.size);
            EXPECT_EQ (backup (2).loadFileAsString(), "backup 1");
            EXPECT_EQ (backup (3).loadFileAsString(), "backup 2");
            EXPECT_EQ (backup (4).loadFileAsString(), "backup 3");   // the old fourth is gone
            EXPECT_FALSE (backup (5).exists());
            EXPECT_TRUE (readBytes (logFile()).startsWith ("\r\n===== Tessorix session start "));
            // After rotating, the new log holds only the header.
            EXPECT_LT (logFile().getSize(), 200);
        }
        else
        {
            EXPECT_GT (logFile().getSize(), c.size);   // header appended to the old log
            // The header starts exactly at the old size, so the old content is left untouched.
            EXPECT_TRUE (readBytes (logFile()).substring ((int) c.size).startsWith ("\r\n===== Tessorix session start "));

            for (int n = 1; n <= 4; ++n)
                EXPECT_EQ (backup (n).loadFileAsString(), "backup " + juce::String (n));
        }
    }
}

TEST_F (LogFolderTest, RotationSkipsMissingBackups)
{
    folder.createDirectory();
    juce::MemoryBlock oldLog ((size_t) LogFile::rotationSize + 10);
    oldLog.fillWith ('x');
    logFile().replaceWithData (oldLog.getData(), oldLog.getSize());
    backup (2).replaceWithText ("backup 2");

    LogFile log (folder);

    // With only .2 present, it moves to .3 and the log becomes .1; .2 and .4 stay absent, so gaps
    // are kept rather than filled.
    EXPECT_EQ (backup (1).getSize(), LogFile::rotationSize + 10);
    EXPECT_FALSE (backup (2).exists());
    EXPECT_EQ (backup (3).loadFileAsString(), "backup 2");
    EXPECT_FALSE (backup (4).exists());
}

//==============================================================================
TEST (LogFileInstance, OneLoggerAndOneHeaderPerProcess)
{
    const auto home = juce::File (juce::String::fromUTF8 (std::getenv ("HOME")));
    ASSERT_EQ (LogFile::getDefaultFolder(), home.getChildFile (".config/Tessorix/logs"));

    // instance() returns one object on every call, so both users write through the same logger and
    // the header is written once.
    auto& first = LogFile::instance();
    first.write (LogFile::info, "first user");
    auto& second = LogFile::instance();
    second.write (LogFile::info, "second user");

    EXPECT_EQ (&first, &second);
    EXPECT_EQ (first.getFile(), LogFile::getDefaultFolder().getChildFile ("tessorix.log"));
    EXPECT_EQ (countOccurrences (readBytes (first.getFile()), "===== Tessorix session start"), 1);
}

TEST (LogFileInstance, TwoProcessorsShareOneHeaderAndOneCrashHandler)
{
    {
        // Each constructor logs a line, but both processors reuse the one logger and the one crash
        // handler.
        TessorixProcessor first, second;
        EXPECT_TRUE (isCrashHandlerInstalled());
    }

    const auto text = readBytes (LogFile::instance().getFile());
    EXPECT_EQ (countOccurrences (text, "===== Tessorix session start"), 1);
    // The check is at least two rather than exactly two, because the shared log can already hold
    // lines from earlier processors.
    EXPECT_GE (countOccurrences (text, "[INFO ] TessorixProcessor constructed\r\n"), 2);
}
