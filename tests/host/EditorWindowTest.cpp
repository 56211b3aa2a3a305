#include "HostHarness.h"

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
