// Pictures of the whole editor: both pages in both themes at 100 % and 150 %, and the Advanced page
// with a routing, locks, a notice and the badge. The PNGs go to snapshots/editor/ in the build tree
// for a person to look at; the checks probe pixels away from text and shadows.

#include "EditorTestSupport.h"

#include "EditorSnapshot.h"
#include "core/TessorixProcessor.h"
#include "editor/EditorPreferences.h"

namespace
{
// Renders the editor into images through a fresh processor per picture and saves each one as a
// PNG.
class EditorSnapshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both files are removed before each test, so every render starts without them.
        getOpenAdvancedFile().deleteRecursively();
        getUiZoomFile().deleteRecursively();
    }

    // Back to the light theme, so the next test does not start dark.
    void TearDown() override { TessorixLookAndFeel::switchTheme (false); }

    juce::Image render (const EditorSnapshotOptions& options, const juce::String& name)
    {
        // A new processor per picture, so nothing carries over from the previous render.
        TessorixProcessor processor;
        auto image = renderEditorSnapshot (processor, options);
        // writeSnapshot adds -dark or -light from the theme in force when it writes, so one name
        // yields one file per theme.
        editortest::writeSnapshot (image, "editor", name);
        return image;
    }
};
} // namespace

TEST_F (EditorSnapshotTest, BothPagesInBothThemesAtTwoZooms)
{
    for (const bool dark : { false, true })
    {
        for (const float zoom : { 1.0f, 1.5f })
        {
            const auto suffix = zoom == 1.0f ? juce::String ("100") : juce::String ("150");
            EditorSnapshotOptions options;
            options.dark = dark;
            options.zoom = zoom;

            const auto home = render (options, "home-" + suffix);
            // The same options with only the page switched, so the two renders differ in nothing
            // else.
            options.advancedPage = true;
            const auto advanced = render (options, "advanced-" + suffix);

            SCOPED_TRACE (juce::String (dark ? "dark " : "light ") + suffix);
            // The image is the logical size times the zoom, truncated: 615 x 1.5 = 922.5 gives
            // 922.
            const juce::Rectangle<int> expected (0, 0, zoom == 1.0f ? 920 : 1380, zoom == 1.0f ? 615 : 922);
            EXPECT_EQ (home.getBounds(), expected);
            EXPECT_EQ (advanced.getBounds(), expected);

            const auto& palette = ThemePalette::forTheme (dark);
            auto at = [zoom] (const juce::Image& image, int x, int y)
            {
                // Maps logical coordinates to image pixels: at 150 %, (460, 60) reads pixel (690,
                // 90).
                return image.getPixelAt (juce::roundToInt ((float) x * zoom), juce::roundToInt ((float) y * zoom));
            };

            EXPECT_TRUE (editortest::isNear (at (home, 460, 60), palette[ThemeColour::background], 2));
            // (20, 41) lies in panel 0's header strip, which runs from y 34 to 50, and (150, 120)
            // lies in its section.
            EXPECT_TRUE (editortest::isNear (at (advanced, 20, 41), palette[ThemeColour::panelHeader], 2));
            EXPECT_TRUE (editortest::isNear (at (advanced, 150, 120), palette[ThemeColour::background], 2)); // inside Mod 1
        }
    }
}

TEST_F (EditorSnapshotTest, RoutingLocksNoticeAndBadge)
{
    EditorSnapshotOptions options;
    options.advancedPage = true;
    options.zoom = 1.5f;
    options.algorithm = 5;
    // Bits 0, 2 and 4 are set; the checks below expect panels 0 and 2 locked and panel 1 open.
    options.locks = 0x15; // Mod 1, Carrier, LFO
    options.status = "Preset saved";
    options.newerVersion = true;

    for (const bool dark : { false, true })
    {
        options.dark = dark;
        const auto image = render (options, "advanced-additive-locks-notice");
        const auto& palette = ThemePalette::forTheme (dark);

        // The locked boxes' bodies are in the accent colour, the open ones are not.
        auto lockBody = [&] (juce::Rectangle<int> panel)
        {
            // Right minus 11 and top plus 10 land inside the 18 px lock box, scaled by the fixed
            // 1.5 zoom: panel 0 gives logical (293, 44).
            return image.getPixelAt (juce::roundToInt (((float) panel.getRight() - 11.0f) * 1.5f),
                                     juce::roundToInt (((float) panel.getY() + 10.0f) * 1.5f));
        };
        EXPECT_TRUE (editortest::isNear (lockBody ({ 4, 34, 300, 163 }), palette[ThemeColour::accent], 40));
        EXPECT_TRUE (editortest::isNear (lockBody ({ 4, 372, 300, 236 }), palette[ThemeColour::accent], 40));
        EXPECT_FALSE (editortest::isNear (lockBody ({ 4, 203, 300, 163 }), palette[ThemeColour::accent], 40));

        // The notice's pill and the badge, away from their text.
        EXPECT_TRUE (editortest::isNear (image.getPixelAt (215 * 3 / 2, 591 * 3 / 2),
                                         juce::Colour (0xcc8b2c2c).withAlpha (1.0f).interpolatedWith (palette[ThemeColour::background], 0.2f), 12));
        // Integer 3 / 2 scaling makes (430, 17) read pixel (645, 25). The expected colour is the
        // badge colour made opaque and moved a fifth of the way toward the background.
        EXPECT_TRUE (editortest::isNear (image.getPixelAt (430 * 3 / 2, 17 * 3 / 2),
                                         juce::Colour (0xcca65e00).withAlpha (1.0f).interpolatedWith (palette[ThemeColour::background], 0.2f), 12));
    }
}

TEST_F (EditorSnapshotTest, TheLongestNoticeInBothThemes)
{
    EditorSnapshotOptions options;
    // The status text is given as UTF-8 bytes and read with fromUTF8.
    options.status = juce::String::fromUTF8 ("This project was saved with a newer version of Tessorix \xe2\x80\x94 settings this "
                                             "version doesn't know are kept but inactive. Please update.");

    for (const bool dark : { false, true })
    {
        options.dark = dark;
        // The same name in both themes; the theme suffix keeps the two files apart.
        const auto image = render (options, "home-longest-notice");
        const auto& palette = ThemePalette::forTheme (dark);

        // The notice's pill, above its usual one-line place too, away from its text.
        for (const auto y : { 570, 600 })
            EXPECT_TRUE (editortest::isNear (image.getPixelAt (205, y),
                                             juce::Colour (0xcc8b2c2c).withAlpha (1.0f).interpolatedWith (palette[ThemeColour::background], 0.2f), 12))
                << y;
    }
}

TEST_F (EditorSnapshotTest, OverlaysInBothThemes)
{
    for (const bool dark : { false, true })
        for (const char* overlay : { "presets", "save", "update" })
        {
            EditorSnapshotOptions options;
            options.dark = dark;
            options.overlay = overlay;
            const auto image = render (options, juce::String ("overlay-") + overlay);
            // Only the width is checked; the pictures are for looking at.
            EXPECT_EQ (image.getWidth(), 920);
        }
}

TEST (EditorSnapshotArguments, Table)
{
    struct Case { const char* args; bool ok; };
    // The first case sets every option, and each of the rest breaks one rule: --out missing or
    // without a value, a page other than home or advanced, zoom 9, algorithm 6 beyond 5, an
    // unknown overlay or an unknown flag.
    const Case cases[] = {
        { "--page advanced --theme dark --zoom 1.5 --algo 5 --locks 0x15 --status Saved --badge --out a.png", true },
        { "--out a.png", true },
        { "--page home", false },                 // no --out
        { "--page middle --out a.png", false },
        { "--zoom 9 --out a.png", false },
        { "--algo 6 --out a.png", false },
        { "--overlay menu --out a.png", false },
        { "--colour red --out a.png", false },
        { "--out", false },
    };

    for (const auto& c : cases)
    {
        EditorSnapshotOptions options;
        juce::File out;
        juce::String error;
        // fromTokens with false splits at whitespace without keeping quotes, so each flag and each
        // value is its own token; the error text explains a failure.
        EXPECT_EQ (parseEditorSnapshotArguments (juce::StringArray::fromTokens (c.args, false), options, out, error), c.ok)
            << c.args << ": " << error;
    }

    // The full case is parsed again into fresh outputs to check what each flag set.
    EditorSnapshotOptions options;
    juce::File out;
    juce::String error;
    ASSERT_TRUE (parseEditorSnapshotArguments (juce::StringArray::fromTokens (cases[0].args, false), options, out, error));
    EXPECT_TRUE (options.advancedPage && options.dark && options.newerVersion);
    EXPECT_EQ (options.zoom, 1.5f);
    EXPECT_EQ (options.algorithm, 5);
    EXPECT_EQ (options.locks, 0x15u);
    EXPECT_EQ (options.status, "Saved");
}
