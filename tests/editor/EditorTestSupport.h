#pragma once

// Helpers for tests of the editor's components: a fixture that starts each test in the light theme
// with the look and feel as the default, message pumping, painting into images and snapshot PNGs.

#include "editor/TessorixLookAndFeel.h"

#include <gtest/gtest.h>

namespace juce
{
    // JUCE's own message pump (juce_linux_Messaging.cpp), which the plug-in client also uses.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace editortest
{
    /** Keeps harmless X errors from ending the test program (XErrorHandler.cpp). Call before a
        component goes on screen. */
    void installXErrorHandler();

    /** Runs the message loop for a while: asynchronous calls, timers, pop-up menus. */
    inline void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Whether a timer tick of a component on screen made it repaint, for components whose paint()
        counts into `paints`. Paints still on their way from earlier repaints (which the window
        system may split or deliver late) land before the tick and after it, so that the tick is
        credited with its own paints only. */
    template <typename Tick>
    bool tickRepaints (const int& paints, Tick&& tick)
    {
        const auto settle = [&paints]
        {
            for (int quiet = 0, waited = 0; quiet < 150 && waited < 3000; waited += 10)
            {
                const auto before = paints;
                pumpMessages (10);
                quiet = paints == before ? quiet + 10 : 0;
            }
        };

        settle();
        const auto before = paints;
        tick();

        for (int waited = 0; waited < 1000 && paints == before; waited += 10)
            pumpMessages (10);

        const auto repainted = paints > before;
        settle();
        return repainted;
    }

    /** Paints a component (with its children) into a fresh ARGB image of its size. */
    inline juce::Image paintToImage (juce::Component& component, float scale = 1.0f)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
    }

    /** Paints into a transparent ARGB image of the given size. */
    template <typename Paint>
    juce::Image drawToImage (int width, int height, Paint&& paint)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    /** Counts the pixels for which a predicate holds. */
    template <typename Predicate>
    int countPixels (const juce::Image& image, Predicate&& predicate)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (predicate (data.getPixelColour (x, y)))
                    ++count;

        return count;
    }

    /** Whether two images are of one size and equal to the pixel. */
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** Whether a pixel is clearly of a colour's hue family: every channel within a tolerance. */
    inline bool isNear (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** Writes an image as PNG to snapshots/<folder>/<name>-dark.png or -light.png in the build tree,
        after the current theme. */
    inline juce::File writeSnapshot (const juce::Image& image, const juce::String& folder, const juce::String& name)
    {
        const auto file = juce::File (TESSORIX_SNAPSHOT_DIR).getChildFile (folder)
                              .getChildFile (name + (themeIsDark.load() ? "-dark.png" : "-light.png"));
        (void) file.getParentDirectory().createDirectory();
        (void) file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
        return file;
    }

    /** Starts each test in the light theme with a fresh look and feel installed as the default,
        so fonts resolve to the monospaced face; restores JUCE's default afterwards. */
    class ThemedTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            TessorixLookAndFeel::setDarkMode (false);
            lookAndFeel = std::make_unique<TessorixLookAndFeel>();
            juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
            juce::Typeface::clearTypefaceCache();
        }

        void TearDown() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            lookAndFeel.reset();
        }

        /** Switches the theme and re-applies the colours, as the editor does. */
        void useTheme (bool dark)
        {
            TessorixLookAndFeel::setDarkMode (dark);
            lookAndFeel->applyColourIds();
        }

        std::unique_ptr<TessorixLookAndFeel> lookAndFeel;
    };
}
