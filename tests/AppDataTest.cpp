/*
 * Tests the app-data helpers. makeSafeFileName must strip forbidden characters, prefix reserved
 * device stems and cut overlong names. The vendor and product folders must be created on first
 * request. getUserPresetFile must refuse names that are empty, only dots, or contain separators or
 * control characters.
 */
#include "presets/AppData.h"

#include <gtest/gtest.h>

namespace
{
// The platform's per-user application data directory, under which the vendor folder is expected.
juce::File userAppData()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace

TEST (AppData, SafeFileNames)
{
    const juce::String longName = juce::String::repeatedString ("x", 200);
    // 3 + 125 makes exactly 128 characters, the length limit. With "Z" appended the name has 129
    // characters, and the expected result is also 129 long because the prefix is added after
    // cutting.
    const juce::String auxPadded = "AUX" + juce::String::repeatedString (" ", 125);

    const struct
    {
        juce::String name, expected;
    } cases[] = {
        { "Bass: Deep?", "Bass Deep" },
        { "My Lead", "My Lead" },
        { "a/b\\c*d|e\"f<g>h", "abcdefgh" },
        { "CON", "_CON" },
        { "con", "_con" },
        { "Con.backup", "_Con.backup" },
        { "com1 ", "_com1 " },    // the comparison trims the stem, the result keeps the blank
        { "nul.", "_nul." },
        { "LPT9", "_LPT9" },
        { "COM10", "COM10" },
        { "LPT0", "LPT0" },
        { "CONSOLE", "CONSOLE" },
        { "NULL", "NULL" },
        { "???", "" },
        { "", "" },
        { longName, longName.substring (0, 128) },
        // Shortened first: the 129th character is cut, leaving a reserved stem behind blanks.
        { auxPadded + "Z", "_" + auxPadded },
        { juce::String::fromUTF8 ("Ünï Pad"), juce::String::fromUTF8 ("Ünï Pad") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeSafeFileName (c.name), c.expected) << "name: '" << c.name << "'";
}

TEST (AppData, FoldersAreCreatedOnDemand)
{
    const auto maker = userAppData().getChildFile ("Brellmar");
    // Deletes the real vendor folder in the current user's application data directory, so the test
    // starts with nothing there.
    maker.deleteRecursively();
    ASSERT_FALSE (maker.exists());

    // This single call is expected to create both the product folder and its Presets child.
    const auto presets = getPresetsFolder();

    EXPECT_EQ (presets, maker.getChildFile ("Tessorix").getChildFile ("Presets"));
    EXPECT_TRUE (presets.isDirectory());
    EXPECT_EQ (getAppDataFolder(), maker.getChildFile ("Tessorix"));
}

TEST (AppData, PresetFilePathsStayInThePresetsFolder)
{
    const auto folder = getPresetsFolder();

    // Names that are empty, refer to the folder or its parent, contain a separator or contain
    // control characters must all give an empty juce::File.
    const char* refused[] = { "", ".", "..", "../x", "../../etc/passwd", "a/b", "a\\b", "/abs",
                              "line\nbreak", "cr\rname", "tab\there", "\x01", "del\x7f" };

    for (auto* name : refused)
        EXPECT_EQ (getUserPresetFile (name), juce::File()) << "name: '" << name << "'";

    // Leading or embedded dots are accepted as long as the name is not only dots, and an
    // already-prefixed reserved name passes unchanged.
    const char* accepted[] = { "My Lead", "..x", ".hidden", "a.b", "_CON" };

    for (auto* name : accepted)
        EXPECT_EQ (getUserPresetFile (name), folder.getChildFile (juce::String (name) + ".prst")) << name;
}
