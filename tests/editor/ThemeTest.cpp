// The theme: both palettes and shadow sets entry by entry, switching back and forth, and the theme
// preference file (what it selects, what a switch writes, what a failed write logs).

#include "EditorTestSupport.h"

#include "core/LogFile.h"
#include "presets/AppData.h"

namespace
{
    struct PaletteRow { ThemeColour colour; juce::uint32 dark, light; };

    // The order of these rows matters: expectTheme picks the shadow source colours by position,
    // row 10 (shadowDark) and row 11 (shadowLight), so adding a row above them changes what every
    // shadow is checked against.
    const PaletteRow paletteTable[] = {
        { ThemeColour::background,        0xff2e3440, 0xffe0e5ec },
        { ThemeColour::controlBackground, 0xff2e3440, 0xffe0e5ec },
        { ThemeColour::gridLine,          0xff4c566a, 0xff9696a0 },
        { ThemeColour::strongText,        0xffd8dee9, 0xff222230 },
        { ThemeColour::text,              0xffd8dee9, 0xff24242e },
        { ThemeColour::accent,            0xff8bc34a, 0xff8bc34a },
        { ThemeColour::accentBright,      0xffa4d65a, 0xff8bc34a },
        { ThemeColour::displayGrid,       0xff3b4252, 0xffb6bcc6 },
        { ThemeColour::panelHeader,       0xff3b4252, 0xffc4cad4 },
        { ThemeColour::displayBackground, 0xff353c4a, 0xffd0d6e0 },
        { ThemeColour::shadowDark,        0xff1a1e26, 0xff8896ac },
        { ThemeColour::shadowLight,       0xff3a4252, 0xffffffff },
    };

    // One expected shadow: which shadow colour it is drawn from, its alpha, its blur radius, and
    // one offset used for both x and y. In this table every light shadow has a negative offset and
    // every dark one a positive offset.
    struct ShadowRow { bool light; float alpha; int radius; int offset; };

    // The array is sized by numThemeShadows, so listing more rows than there are shadows fails to
    // compile. Rows line up with themeShadows by index.
    const ShadowRow shadowTable[numThemeShadows] = {
        { true, 0.65f, 5, -3 }, { false, 0.40f, 5, 3 }, { true, 0.90f, 8, -4 }, { false, 0.65f, 8, 4 },
        { false, 0.30f, 4, 2 }, { true, 0.30f, 4, -2 }, { true, 0.85f, 5, -2 }, { false, 0.55f, 5, 2 },
        { false, 0.35f, 3, 1 }, { true, 0.35f, 3, -1 }, { false, 0.38f, 1, 1 }, { true, 0.38f, 1, -1 },
        { false, 0.55f, 2, 2 }, { true, 0.55f, 2, -2 }, { true, 0.60f, 4, -2 }, { false, 0.35f, 4, 2 },
    };

    // Checks the whole global theme state for one mode: the flag, every palette row, then every
    // shadow. Each failure message names the index and the mode.
    void expectTheme (bool dark)
    {
        EXPECT_EQ (themeIsDark.load(), dark);

        for (const auto& row : paletteTable)
            EXPECT_EQ (themePalette[row.colour].getARGB(), dark ? row.dark : row.light)
                << "palette index " << (int) row.colour << (dark ? " (dark)" : " (light)");

        for (int i = 0; i < numThemeShadows; ++i)
        {
            const auto& row = shadowTable[i];
            // The expected shadow colour comes from the palette table, not from themePalette. For
            // example, shadow 0 in dark mode has light set, so it takes row 11's dark value with
            // alpha 0.65.
            const auto source = juce::Colour (dark ? paletteTable[row.light ? 11 : 10].dark
                                                   : paletteTable[row.light ? 11 : 10].light);
            const auto& shadow = themeShadows[(size_t) i];

            EXPECT_EQ (shadow.colour, source.withAlpha (row.alpha)) << "shadow " << i;
            EXPECT_EQ (shadow.radius, row.radius) << "shadow " << i;
            EXPECT_EQ (shadow.offset, juce::Point<int> (row.offset, row.offset)) << "shadow " << i;
        }
    }

    // Reads the whole log each time. Callers search it with contains because earlier cases leave
    // their own lines in it.
    juce::String readLog()
    {
        return LogFile::instance().getFile().loadFileAsString();
    }
}

class ThemeTest : public editortest::ThemedTest {};

TEST_F (ThemeTest, PalettesAndShadowsFollowTheSwitchBothWays)
{
    // Light is checked before any switch, then dark, then light again, so both directions of the
    // switch are covered.
    expectTheme (false);

    TessorixLookAndFeel::setDarkMode (true);
    expectTheme (true);

    TessorixLookAndFeel::setDarkMode (false);
    expectTheme (false);
    // Two light-mode facts from the table, restated with named colours: the light shadow colour is
    // opaque white, and the bright accent is the same as the plain accent.
    EXPECT_EQ (themePalette[ThemeColour::shadowLight], juce::Colours::white);
    EXPECT_EQ (themePalette[ThemeColour::accentBright], themePalette[ThemeColour::accent]);
}

TEST_F (ThemeTest, SwitchWritesTheWordAlone)
{
    const auto file = getThemePreferenceFile();

    for (const auto dark : { true, false })
    {
        // Each switch rewrites the file. The whole content is compared, so any trailing newline or
        // extra byte fails the test.
        TessorixLookAndFeel::setDarkMode (dark);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (bytes.toString(), dark ? "dark" : "light");
    }
}

TEST_F (ThemeTest, PreferenceFileSelectsDarkOnlyForTheWordDark)
{
    struct Case { const char* name; const char* content; bool exists; bool dark; };

    // Surrounding whitespace is ignored, but the match is exact and case-sensitive: "Dark" and
    // "darkness" leave the theme light, and so do an empty file and a missing file.
    const Case cases[] = {
        { "dark",               "dark",           true,  true  },
        { "padded with CRLF",   " dark\r\n",      true,  true  },
        { "tabs and LF",        "\tdark\n\n",     true,  true  },
        { "capital D",          "Dark",           true,  false },
        { "light",              "light",          true,  false },
        { "longer word",        "darkness",       true,  false },
        { "empty",              "",               true,  false },
        { "missing",            nullptr,          false, false },
    };

    const auto file = getThemePreferenceFile();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Resetting to light before each case stops a case that expects light from passing on a
        // dark leftover. The switch writes the file, so the file is deleted straight after.
        TessorixLookAndFeel::setDarkMode (false);
        ASSERT_TRUE (file.deleteFile());

        if (c.exists)
        {
            // A null line-ending argument leaves the content's line endings as they are, so the
            // CRLF case reaches the file unchanged.
            ASSERT_TRUE (file.replaceWithText (c.content, false, false, nullptr));
        }

        TessorixLookAndFeel::loadThemePreference();
        EXPECT_EQ (themeIsDark.load(), c.dark);
        // The background colour is checked as well, so the palette follows the preference and not
        // only the flag.
        EXPECT_EQ (themePalette[ThemeColour::background].getARGB(), c.dark ? 0xff2e3440u : 0xffe0e5ecu);
    }

    // A file too large to be the preference is not read at all.
    TessorixLookAndFeel::setDarkMode (false);
    // The word "dark" plus 61 spaces is 65 bytes. The file is expected to be ignored, even though
    // trimming would leave "dark".
    ASSERT_TRUE (file.replaceWithText ("dark" + juce::String::repeatedString (" ", 61), false, false, nullptr));
    TessorixLookAndFeel::loadThemePreference();
    EXPECT_FALSE (themeIsDark.load());

    // A theme already dark stays dark when the file asks for nothing.
    TessorixLookAndFeel::setDarkMode (true);
    ASSERT_TRUE (file.replaceWithText ("light", false, false, nullptr));
    TessorixLookAndFeel::loadThemePreference();
    EXPECT_TRUE (themeIsDark.load());
}

TEST_F (ThemeTest, FailedWritesAreLoggedAndTheSwitchHoldsInMemory)
{
    // "replace": a folder that cannot be removed where the file goes. "write": a plain file where the application-data
    // folder goes, so no temporary file can be made beside the target.
    const auto target = getThemePreferenceFile();
    const auto appData = getAppDataFolder();

    struct Case { const char* message; std::function<void()> arrange; std::function<void()> restore; };

    // The "replace" case puts a folder with a child file at the target path. The "write" case
    // swaps the app-data folder for an empty file.
    const Case cases[] = {
        { "Could not replace theme preference: ",
          [&] { ASSERT_TRUE (target.deleteFile()); ASSERT_TRUE (target.getChildFile ("keep").create()); },
          [&] { ASSERT_TRUE (target.deleteRecursively()); } },
        { "Could not write theme preference: ",
          [&] { ASSERT_TRUE (appData.deleteRecursively()); ASSERT_TRUE (appData.replaceWithText ("")); },
          [&] { ASSERT_TRUE (appData.deleteFile()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // The lambdas use ASSERT_TRUE, which only returns from the lambda. This wrapper turns a
        // failure there into a stop for the whole test.
        ASSERT_NO_FATAL_FAILURE (c.arrange());

        TessorixLookAndFeel::setDarkMode (true);
        EXPECT_TRUE (themeIsDark.load());
        EXPECT_EQ (themePalette[ThemeColour::background].getARGB(), 0xff2e3440u);
        // The expected log line is the "[WARN ] " tag, then the message, then the full target
        // path.
        EXPECT_TRUE (readLog().contains (juce::String ("[WARN ] ") + c.message + target.getFullPathName()));

        ASSERT_NO_FATAL_FAILURE (c.restore());
        // Going back to light makes each case switch from light to dark.
        TessorixLookAndFeel::setDarkMode (false);
    }
}
