#include "HostHarness.h"

#include "core/LogFile.h"
#include "editor/EditorPreferences.h"

#include <juce_graphics/juce_graphics.h>

using namespace hosttest;

// The plug-in's own editor as a DAW opens it: through the VST3 view in a real top-level window on
// the X server, while audio renders on another thread. The captures are the X server's picture of
// the window; they are kept under snapshots/host/ in the build tree for a person to look at.

namespace
{
constexpr int timeoutMs = 300000;

juce::File keepCapture (const juce::File& capture, const juce::String& name)
{
    const auto kept = juce::File (TESSORIX_SNAPSHOT_DIR).getChildFile ("host").getChildFile (name);
    (void) kept.getParentDirectory().createDirectory();
    (void) capture.copyFileTo (kept);
    return kept;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace

TEST (EditorWindow, OpensInARealWindowWhileAudioRendersAndIsCaptured)
{
    getUiZoomFile().deleteFile();
    ScratchFolder scratch;
    const auto capture = scratch.file ("editor.png");
    const auto withMenu = scratch.file ("editor-menu.png");

    const auto r = runHost ("editor", { "--open-seconds", "1.5", "--capture", capture.getFullPathName(),
                                        "--click-menu", "--capture-menu", withMenu.getFullPathName() },
                            timeoutMs, true);
    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_EQ (r.value ("editor size"), "920 x 615");
    EXPECT_GT (r.value ("audio blocks rendered").getIntValue(), 50);
    EXPECT_GT (r.value ("audio peak").getFloatValue(), 0.01f);

    const auto image = juce::ImageFileFormat::loadFrom (keepCapture (capture, "editor-home-light.png"));
    const auto menuImage = juce::ImageFileFormat::loadFrom (keepCapture (withMenu, "editor-home-light-menu.png"));
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 920, 615));
    ASSERT_EQ (menuImage.getWidth(), 920);

    // What the X server shows is the editor itself: the light background above the visualiser,
    // and different pixels where the settings menu opened below its button.
    const auto background = image.getPixelAt (460, 60);
    EXPECT_EQ (background.getRed(), 0xe0);
    EXPECT_EQ (background.getGreen(), 0xe5);
    EXPECT_EQ (background.getBlue(), 0xec);
    EXPECT_GT (countDifferentPixels (image, menuImage, { 700, 40, 200, 140 }), 2000);
}

TEST (EditorWindow, PresetAndSaveOverlaysOpenByMouseInTheRealWindow)
{
    getUiZoomFile().deleteFile();
    ScratchFolder scratch;

    // The preset name in the bar, then the grid's first card; then, in another run, Save.
    const auto presets = scratch.file ("presets.png");
    auto r = runHost ("editor", { "--open-seconds", "0.5", "--click", "400,17", "--click", "121,94",
                                  "--capture-clicked", presets.getFullPathName() },
                      timeoutMs, true);
    ASSERT_EQ (r.exitCode, 0) << r.output;

    const auto save = scratch.file ("save.png");
    r = runHost ("editor", { "--open-seconds", "0.5", "--click", "788,17", "--capture-clicked", save.getFullPathName() },
                 timeoutMs, true);
    ASSERT_EQ (r.exitCode, 0) << r.output;

    // The clicked card is the current preset: its dot, in the accent colour, in its top right.
    const auto presetImage = juce::ImageFileFormat::loadFrom (keepCapture (presets, "editor-presets-light.png"));
    ASSERT_EQ (presetImage.getBounds(), juce::Rectangle<int> (0, 0, 920, 615));
    const auto dot = presetImage.getPixelAt (4 + 8 + 218 - 8, 34 + 36 + 8);
    EXPECT_EQ (dot.getARGB(), 0xff8bc34au) << dot.toDisplayString (true);

    // The save dialog's title row and name field over the body, where the visualiser was.
    const auto saveImage = juce::ImageFileFormat::loadFrom (keepCapture (save, "editor-save-light.png"));
    ASSERT_EQ (saveImage.getBounds(), juce::Rectangle<int> (0, 0, 920, 615));
    const auto textPixels = [&] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += saveImage.getPixelAt (x, y).getBrightness() < 0.4f ? 1 : 0;
        return count;
    };
    EXPECT_GT (textPixels ({ 4 + 256, 34 + 208, 400, 30 }), 50) << "Save Preset";
    EXPECT_EQ (textPixels ({ 4 + 100, 34 + 60, 100, 100 }), 0) << "nothing of the Home page shows through";
}

TEST (EditorWindow, TheHostSeesTheZoomedWindow)
{
    writeUiZoomPreference (1.25f); // the host's screen (1280 x 1024) fits 125 %
    const auto r = runHost ("editor", { "--open-seconds", "0.5" }, timeoutMs, true);
    getUiZoomFile().deleteFile();

    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_EQ (r.value ("editor size"), "1150 x 769");
}

TEST (EditorWindow, SurvivesFiftyOpenAndCloseCyclesWithAMenuLeftOpen)
{
    const auto r = runHost ("editor", { "--cycles", "50", "--open-seconds", "0.2", "--click-menu" }, timeoutMs, true);

    ASSERT_EQ (r.exitCode, 0) << r.output;
    EXPECT_EQ (r.value ("editor cycles"), "50");
    EXPECT_GT (r.value ("audio blocks rendered").getIntValue(), 50 * 10);
}

TEST (EditorWindow, VisualiserRefusesTheSoftwareRasteriserAndShowsItsBackground)
{
    // The X server's GL is Mesa's llvmpipe: the editor's visualiser logs the context, refuses it,
    // closes it and compiles nothing; the window shows the theme's background in its place.
    const auto logFile = LogFile::getDefaultFolder().getChildFile ("tessorix.log");
    const auto logStart = logFile.loadFileAsString().length();
    ScratchFolder scratch;
    const auto capture = scratch.file ("editor.png");

    const auto r = runHost ("editor", { "--open-seconds", "1.5", "--capture", capture.getFullPathName() }, timeoutMs, true);
    ASSERT_EQ (r.exitCode, 0) << r.output;

    const auto log = logFile.loadFileAsString().substring (logStart);
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    const auto created = log.indexOf ("Flubber GL: context #1 created" + dash + "renderer=\"llvmpipe");
    const auto refused = log.indexOf ("Flubber GL: software rasteriser refused" + dash + "renderer=\"llvmpipe");
    const auto closing = log.indexOf ("Flubber GL: context closing (1 closed / 1 created)");

    EXPECT_GE (created, 0) << log;
    EXPECT_GT (refused, created) << log;
    EXPECT_GT (closing, refused) << log;
    EXPECT_FALSE (log.contains ("shader compiled") || log.contains ("compile FAILED") || log.contains ("first frame")) << log;

    // The visualiser's area (177, 82, 565 x 380) is the light background, axes and blob nowhere
    // (its outermost pixels are left to the shadows of the knobs beside it).
    const auto image = juce::ImageFileFormat::loadFrom (keepCapture (capture, "editor-home-light-visualiser-refused.png"));
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 920, 615));

    int other = 0;
    for (int y = 82 + 8; y < 82 + 380 - 8; y += 3)
        for (int x = 177 + 8; x < 177 + 565 - 8; x += 3)
            other += image.getPixelAt (x, y) != juce::Colour (0xffe0e5ec) ? 1 : 0;

    EXPECT_EQ (other, 0);
}
