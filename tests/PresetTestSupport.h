#pragma once

// Shared pieces of the preset library tests: a processor on a clean preset folder, fixture files,
// a recording stand-in for the online hooks, and a view of what a call added to the log.

#include "core/LogFile.h"
#include "core/StateDocument.h"
#include "core/TessorixProcessor.h"
#include "presets/AppData.h"

#include <gtest/gtest.h>

namespace presettest
{
/** Records what the preset library asks of the online service. */
struct RecordingHooks : PresetSyncHooks
{
    void uploadAfterSave (const juce::String& uuid) override { uploads.add (uuid); }
    void recordDeletion (const juce::String& uuid) override { deletions.add (uuid); }
    juce::String getAccountUserName() override { return userName; }

    juce::StringArray uploads, deletions;
    juce::String userName;
};

/** Collects the log lines written between its construction and text(). */
class LogCapture
{
public:
    LogCapture() : start (LogFile::instance().getFile().getSize()) {}

    /** True when exactly one line was added, with this tag and text. */
    ::testing::AssertionResult hasSingleLine (const juce::String& tag, const juce::String& lineText) const
    {
        const auto added = readAdded();
        const auto expectedEnd = "[" + tag + "] " + lineText + "\r\n";

        if (added.endsWith (expectedEnd) && added.indexOf ("\r\n") == added.length() - 2)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "log added: '" << added << "'\nexpected a single line ending: '"
                                             << expectedEnd << "'";
    }

    bool isEmpty() const { return readAdded().isEmpty(); }

private:
    juce::String readAdded() const
    {
        juce::MemoryBlock data;
        LogFile::instance().getFile().loadFileAsData (data);
        if ((size_t) start >= data.getSize())
            return {};
        return juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + start, (int) (data.getSize() - (size_t) start));
    }

    juce::int64 start;
};

inline juce::File presetFile (const juce::String& fileName)
{
    return getPresetsFolder().getChildFile (fileName + ".prst");
}

inline void writePreset (const juce::String& fileName, const juce::String& text)
{
    ASSERT_TRUE (presetFile (fileName).replaceWithText (text));
}

inline juce::File favoritesFile()
{
    return getAppDataFolder().getChildFile ("favorites.txt");
}

inline std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    return juce::parseXML (file.loadFileAsString());
}

/** Everything that makes up the current sound, as text. */
inline juce::String soundSnapshot (TessorixProcessor& p)
{
    return bb::createStateDocument (p).toXmlString();
}

/** A processor built on an empty preset folder without favourites. */
class PresetLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getPresetsFolder().deleteRecursively();
        favoritesFile().deleteFile();
        processor = std::make_unique<TessorixProcessor>();
        processor->scheduleDelayedCall = [] (int, std::function<void()>) {};

        auto recording = std::make_unique<RecordingHooks>();
        hooks = recording.get();
        processor->setPresetSyncHooks (std::move (recording));
    }

    void TearDown() override
    {
        processor.reset();
        getPresetsFolder().deleteRecursively();
        favoritesFile().deleteFile();
    }

    int indexOfUser (const juce::String& fileName) const
    {
        return processor->findPresetIndex ({ true, fileName });
    }

    std::unique_ptr<TessorixProcessor> processor;
    RecordingHooks* hooks = nullptr;
};
} // namespace presettest
