// Every factory preset through the processor: it loads cleanly and ends at the current schema, and
// played through the engine it is a usable sound of its category (see tools/audit).

#include "PresetAudit.h"
#include "core/LogFile.h"
#include "core/TessorixProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** The log lines written since the last call (the log is shared by the whole test process). */
class LogWatcher
{
public:
    LogWatcher() : file (LogFile::instance().getFile()) { skip(); }

    void skip() { seen = file.getSize(); }

    juce::String newText()
    {
        juce::String text;
        if (auto stream = file.createInputStream())
        {
            stream->setPosition (seen);
            text = stream->readEntireStreamAsString();
        }
        skip();
        return text;
    }

private:
    juce::File file;
    juce::int64 seen = 0;
};

std::vector<int> factoryIndices (const TessorixProcessor& p, const juce::String& category = {})
{
    std::vector<int> indices;
    for (size_t i = 0; i < p.presetList.size(); ++i)
        if (p.presetList[i].isFactory && (category.isEmpty() || p.presetList[i].category == category))
            indices.push_back ((int) i);
    return indices;
}
} // namespace

TEST (FactoryPresets, EveryPresetLoadsCleanlyAndEndsAtTheCurrentSchema)
{
    TessorixProcessor p;
    p.scanPresets();
    LogWatcher log;

    const auto indices = factoryIndices (p);
    ASSERT_EQ (indices.size(), 154u);

    for (auto index : indices)
    {
        const auto& entry = p.presetList[(size_t) index];
        p.takeStatusMessage();
        log.skip();

        ASSERT_TRUE (p.loadPresetByIndex (index)) << entry.name;

        EXPECT_EQ (p.takeStatusMessage(), juce::String()) << entry.name;
        const auto logged = log.newText();
        EXPECT_FALSE (logged.contains ("WARN ") || logged.contains ("ERROR")) << entry.name << ":\n" << logged;
        EXPECT_EQ ((int) p.parameters.state.getProperty ("schemaVersion"), 7) << entry.name;
        EXPECT_EQ (p.newerSchemaVersion.load(), 0) << entry.name;
        EXPECT_EQ (p.presetResource, entry.resourceName);
    }
}

class FactoryPresetAudit : public ::testing::TestWithParam<const char*>
{
};

// Notes 36, 60 and 84, held and released, at 48 kHz: finite, audible, below full scale, within
// the category's loudness window and with the category's character.
TEST_P (FactoryPresetAudit, PresetsSoundLikeTheirCategory)
{
    const juce::String category (GetParam());
    TessorixProcessor p;
    p.scanPresets();

    const auto indices = factoryIndices (p, category);
    ASSERT_FALSE (indices.empty());

    for (auto index : indices)
    {
        const auto entry = p.presetList[(size_t) index];
        ASSERT_TRUE (p.loadPresetByIndex (index)) << entry.name;

        const auto metrics = bb::audit::measureCurrentSound (p, entry.name, entry.category);
        const auto problems = bb::audit::findProblems (metrics);
        EXPECT_TRUE (problems.isEmpty()) << bb::audit::describe (metrics) << "\n  "
                                         << problems.joinIntoString ("\n  ");
    }
}

INSTANTIATE_TEST_SUITE_P (Categories, FactoryPresetAudit,
                          ::testing::Values ("Init", "Bass", "Lead", "Pluck", "Keys", "Pad", "Texture", "Drums", "FX"),
                          [] (const ::testing::TestParamInfo<const char*>& category) { return std::string (category.param); });
