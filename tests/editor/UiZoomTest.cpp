// The UI zoom levels, the fit to the display and the transform; the two preference files.

#include "editor/EditorLayout.h"
#include "editor/EditorPreferences.h"
#include "editor/UiZoom.h"
#include "core/LogFile.h"

#include <gtest/gtest.h>

namespace
{
const juce::Point<int> editorSize { editorlayout::editorWidth, editorlayout::editorHeight };

juce::String lastLogLine()
{
    auto lines = juce::StringArray::fromLines (LogFile::instance().getFile().loadFileAsString());
    lines.removeEmptyStrings();
    return lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
}

/** Each test starts without the editor's preference files (the test home is shared by the tests
    of one run). */
struct EditorPreferenceFiles : ::testing::Test
{
    void SetUp() override
    {
        getUiZoomFile().deleteRecursively();
        getOpenAdvancedFile().deleteRecursively();
    }

    void TearDown() override { SetUp(); }
};
} // namespace

TEST (UiZoom, SnapTiesGoToTheLowerLevel)
{
    struct Case { float in, out; };
    const Case cases[] = { { 0.1f, 1.0f }, { 1.0f, 1.0f }, { 1.1f, 1.0f }, { 1.125f, 1.0f }, { 1.126f, 1.25f },
                           { 1.6f, 1.5f }, { 1.875f, 1.75f }, { 1.9f, 2.0f }, { 3.0f, 2.0f } };

    for (const auto& c : cases)
        EXPECT_EQ (uizoom::snap (c.in), c.out) << c.in;
}

TEST (UiZoom, FitToNinetyPercentOfTheUserArea)
{
    // user area -> largest level index that fits (the limit, min (0.9 h / 615, 0.9 w / 920), in comments)
    struct Case { int w, h, maxIndex; };
    const Case cases[] = { { 1920, 1040, 2 } /* 1.52 */, { 1920, 1080, 2 } /* 1.58 */, { 1366, 768, 0 } /* 1.12 */,
                           { 1280, 720, 0 } /* 1.05 */, { 2560, 1440, 4 } /* 2.11 */, { 3840, 2160, 4 } /* 3.16 */,
                           { 800, 600, 0 } /* 0.78 */, { 1800, 1200, 3 } /* 1.76 */, { 1600, 1400, 2 } /* 1.57, by the width */ };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        const juce::Rectangle<int> area (0, 0, c.w, c.h);
        auto fitHere = [&] (float z) { return uizoom::fit (z, area, editorSize); };

        EXPECT_EQ (uizoom::maxIndexFor (fitHere), c.maxIndex);
        EXPECT_EQ (fitHere (2.0f), uizoom::levels[(size_t) c.maxIndex]);   // a stored 2.00 opens at the largest fit
        EXPECT_EQ (fitHere (1.0f), 1.0f);                                 // never below 1, even when nothing fits
        EXPECT_EQ (fitHere (1.2499f), 1.0f + (c.maxIndex > 0 ? 0.25f : 0.0f)); // the request gets 1e-4 of slack
    }

    EXPECT_EQ (uizoom::fit (std::numeric_limits<float>::quiet_NaN(), { 0, 0, 2560, 1440 }, editorSize), 1.0f);
    EXPECT_EQ (uizoom::fit (2.0f, { 0, 0, 2560, 1440 }, { 0, 0 }), 2.0f); // an empty editor does not divide by 0
}

TEST (UiZoom, LevelIndexAndTransform)
{
    EXPECT_EQ (uizoom::indexOf (1.0f), 0);
    EXPECT_EQ (uizoom::indexOf (1.25f), 1);
    EXPECT_EQ (uizoom::indexOf (1.75005f), 3);
    EXPECT_EQ (uizoom::indexOf (2.0f), 4);
    EXPECT_EQ (uizoom::indexOf (1.3f), 0);

    EXPECT_TRUE (uizoom::transformFor (1.0f, 1.0f).isIdentity());
    EXPECT_EQ (uizoom::transformFor (1.25f, 1.0f).mat00, 1.25f);
    EXPECT_EQ (uizoom::transformFor (1.25f, 1.0f).mat11, 1.25f);
    EXPECT_EQ (uizoom::transformFor (1.25f, 2.0f).mat00, 2.5f);  // the host's scale and the zoom multiply
    EXPECT_EQ (uizoom::transformFor (1.0f, 2.0f).mat00, 2.0f);
}

TEST_F (EditorPreferenceFiles, ZoomFileReading)
{
    EXPECT_EQ (readUiZoomPreference(), 1.0f); // missing

    struct Case { const char* text; float zoom; };
    const Case cases[] = {
        { "1.25", 1.25f }, { " 1.5\r\n", 1.5f }, { "1.25abc", 1.25f }, { "3.0", 2.0f }, { "4", 2.0f },
        { "4.01", 1.0f }, { "0.5", 1.0f }, { "0.4", 1.0f }, { "abc", 1.0f }, { "", 1.0f }, { "nan", 1.0f },
        { "inf", 1.0f }, { "-1", 1.0f }, { "1.125", 1.0f }, { "1.126", 1.25f }, { "1.875", 1.75f },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (getUiZoomFile().replaceWithText (c.text));
        EXPECT_EQ (readUiZoomPreference(), c.zoom) << "\"" << c.text << "\"";
    }

    // At most 64 bytes are read: padding after the number counts toward the size.
    ASSERT_TRUE (getUiZoomFile().replaceWithText ("1.5" + juce::String::repeatedString (" ", 61)));
    EXPECT_EQ (readUiZoomPreference(), 1.5f);
    ASSERT_TRUE (getUiZoomFile().replaceWithText ("1.5" + juce::String::repeatedString (" ", 62)));
    EXPECT_EQ (readUiZoomPreference(), 1.0f);
}

TEST_F (EditorPreferenceFiles, ZoomFileWriting)
{
    writeUiZoomPreference (1.5f);
    EXPECT_EQ (getUiZoomFile().loadFileAsString(), "1.50");
    writeUiZoomPreference (2.0f);
    EXPECT_EQ (getUiZoomFile().loadFileAsString(), "2.00");
    EXPECT_EQ (readUiZoomPreference(), 2.0f);

    // A folder with a file in it in the file's place: the temporary file is written but cannot
    // replace it.
    ASSERT_TRUE (getUiZoomFile().deleteFile());
    ASSERT_TRUE (getUiZoomFile().getChildFile ("x").create());
    writeUiZoomPreference (1.25f);
    EXPECT_TRUE (lastLogLine().endsWith ("Could not replace UI zoom preference: " + getUiZoomFile().getFullPathName()));
    EXPECT_TRUE (lastLogLine().contains ("WARN"));
}

TEST_F (EditorPreferenceFiles, OpenAdvancedFile)
{
    EXPECT_FALSE (readOpenAdvancedPreference());

    writeOpenAdvancedPreference (true);
    EXPECT_TRUE (readOpenAdvancedPreference());
    EXPECT_EQ (getOpenAdvancedFile().loadFileAsString(), "advanced");

    writeOpenAdvancedPreference (false);
    EXPECT_FALSE (readOpenAdvancedPreference());

    // Switching off an already missing preference logs nothing.
    const auto before = lastLogLine();
    writeOpenAdvancedPreference (false);
    EXPECT_EQ (lastLogLine(), before);

    // A non-empty folder in the file's place cannot be deleted.
    ASSERT_TRUE (getOpenAdvancedFile().getChildFile ("x").create());
    writeOpenAdvancedPreference (false);
    EXPECT_TRUE (lastLogLine().endsWith ("Could not delete open-advanced preference: " + getOpenAdvancedFile().getFullPathName()));
}
