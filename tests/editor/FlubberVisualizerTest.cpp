// The visualiser in a real window under Xvfb, whose GL is Mesa's llvmpipe: it logs the context,
// refuses it, detaches and closes it, compiles nothing and shows the theme's background.

#include "EditorTestSupport.h"
#include "core/LogFile.h"
#include "core/dsp/ScopeRingBuffer.h"
#include "editor/Theme.h"
#include "editor/sections/FlubberVisualizer.h"

namespace
{
    /** Runs the message loop until `done` holds or the time is up. */
    template <typename Done>
    bool pumpUntil (Done&& done, int milliseconds)
    {
        // The deadline is fixed once, before the first check, so a condition that already holds
        // returns true at once and nothing is pumped.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            // Pumping in short slices lets the condition be checked again between batches of
            // messages.
            editortest::pumpMessages (5);
        }

        return true;
    }
}

class FlubberVisualizerWindow : public editortest::ThemedTest {};

TEST_F (FlubberVisualizerWindow, RefusesTheSoftwareRasteriserAndShowsTheBackground)
{
    editortest::installXErrorHandler();
    const auto logFile = LogFile::instance().getFile();

    for (const bool dark : { false, true })
    {
        useTheme (dark);
        // Only log text written after this length is examined later, so each theme's pass checks
        // just its own lines while the file keeps growing.
        const auto logStart = logFile.loadFileAsString().length();

        ScopeRingBuffer left, right;
        juce::Image snapshot;
        bool timerRunning = true;
        int created = 0, closed = 0;

        {
            FlubberVisualizer visualizer (left, right);
            juce::Component window;
            window.setSize (565, 380);
            visualizer.setBounds (window.getLocalBounds());
            window.addAndMakeVisible (visualizer);
            // Putting the window on the desktop gives it a native peer under the X display, which
            // the visualiser's context needs.
            window.addToDesktop (0);
            window.setVisible (true);

            // The stamp is kept fresh as the editor's paint does.
            EXPECT_TRUE (pumpUntil ([&]
            {
                visualizer.lastActivity = juce::Time::getMillisecondCounter();
                // The wait ends once rendering is disabled and at least one context has closed,
                // and fails after 5000 ms.
                return visualizer.isRenderingDisabled() && visualizer.getContextsClosed() > 0;
            }, 5000));

            // The results are copied out here because the visualiser and window are destroyed when
            // this block ends, before the expectations run.
            created = visualizer.getContextsCreated();
            closed = visualizer.getContextsClosed();
            timerRunning = visualizer.isTimerRunning();
            EXPECT_FALSE (visualizer.isContextAttached());
            snapshot = editortest::paintToImage (visualizer);
            editortest::writeSnapshot (snapshot, "flubber", "refused");
        }

        EXPECT_EQ (created, 1);
        EXPECT_EQ (closed, 1);
        EXPECT_FALSE (timerRunning);

        const auto background = themePalette[ThemeColour::background];
        EXPECT_EQ (editortest::countPixels (snapshot, [&] (juce::Colour c) { return c != background; }), 0);

        const auto log = logFile.loadFileAsString().substring (logStart);
        // The separator is built from explicit UTF-8 bytes so the expected strings match the log
        // text exactly.
        const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

        EXPECT_TRUE (log.contains ("Flubber GL: context #1 created" + dash + "renderer=\"llvmpipe")) << log;
        EXPECT_TRUE (log.contains ("\" profile=core")) << log;
        EXPECT_TRUE (log.contains ("Flubber GL: software rasteriser refused" + dash + "renderer=\"llvmpipe")) << log;
        EXPECT_TRUE (log.contains ("; visualiser disabled for this editor, context will be detached")) << log;
        EXPECT_TRUE (log.contains ("Flubber GL: context closing (1 closed / 1 created)")) << log;
        // indexOf finds the earliest match, so the later "created" inside the closing line does
        // not affect this order check.
        EXPECT_LT (log.indexOf ("created"), log.indexOf ("refused"));
        EXPECT_LT (log.indexOf ("refused"), log.indexOf ("closing"));

        // Each phrase would only be logged by shader compilation or drawing, none of which may
        // happen after the refusal.
        for (const auto* never : { "compiled", "compile FAILED", "first frame", "draw #" })
            EXPECT_FALSE (log.contains (never)) << never << "\n" << log;
    }
}
