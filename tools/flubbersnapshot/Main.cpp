// Renders the visualiser headless (EGL on surfaceless Mesa) to PNGs for a person to look at: both
// themes, idle and loud, through the offscreen-and-composite path and the direct path. The product's
// analysis, scene and GL code draw them; the input is fixed, so the pictures repeat.
//
//   tessorix-flubber-snapshot [--out DIR] [--size WxH]
//
// Exits with 1 when a picture cannot be drawn or written, or shows no blob.

#include "HeadlessGl.h"
#include "editor/Theme.h"
#include "editor/sections/FlubberAnalysis.h"
#include "editor/sections/FlubberRenderer.h"

#include <cmath>
#include <iostream>

namespace
{
    /** The analysis after `frames` frames of a signal (newest 512 samples per frame). */
    template <typename Signal>
    FlubberScene sceneAfter (Signal&& signal, int frames, float time)
    {
        // The analysis object lives across the whole loop, so each frame adds to what it has
        // already seen, and the scene comes from the state left after the last frame.
        FlubberAnalysis analysis;
        std::array<float, FlubberAnalysis::windowSize> left {}, right {};

        for (int f = 0; f < frames; ++f)
        {
            for (int i = 0; i < FlubberAnalysis::windowSize; ++i)
            {
                // Sample indices run on from frame to frame: with a 512-sample window, frame 2
                // reads samples 1024 to 1535, so the signal plays as one continuous stream.
                const auto [l, r] = signal (f * FlubberAnalysis::windowSize + i);
                left[(size_t) i] = l;
                right[(size_t) i] = r;
            }

            // Each frame is handed over only once its whole window is filled, for both channels at
            // once.
            analysis.analyse (left.data(), right.data());
        }

        // Only the final spectrum and wave grid reach the scene, together with the fixed time the
        // caller gives.
        return FlubberScene::compute (analysis.spectrum().data(), analysis.waveGrid().data(), time);
    }

    /** A loud, full-range mix: two low partials, a chord in the mids and bright noise. */
    std::pair<float, float> loudSignal (int n)
    {
        // The fixed seed makes the noise the same on every run, so the pictures repeat. Being
        // static, the generator keeps advancing across calls instead of starting over for each
        // sample.
        static juce::Random random (7);
        // Gives a sine that completes cyclesPer512 cycles every 512 samples; at n = 0 it is 0, and
        // with 4.3 it has gone through 4.3 cycles by n = 512.
        const auto phase = [n] (double cyclesPer512) { return std::sin (juce::MathConstants<double>::twoPi * cyclesPer512 * n / 512.0); };
        // The partial amplitudes add up to 0.45 + 0.3 + 3 × 0.12 = 1.11 at most, so the mix can
        // pass full scale before any noise is added.
        const auto tone = 0.45 * phase (4.3) + 0.3 * phase (19.7) + 0.12 * (phase (90.2) + phase (113.5) + phase (151.1));
        const auto noise = [] { return 0.25f * (random.nextFloat() * 2.0f - 1.0f); };
        // The braced pair is evaluated left to right, so each channel draws its own noise value.
        // The right channel also carries 0.9 times the tone, which keeps the channels close but
        // not equal.
        return { (float) tone + noise(), (float) (0.9 * tone) + noise() };
    }

    // True when red, green or blue differs by more than `by`; alpha is ignored. With `by` 0, any
    // difference at all counts.
    bool differs (juce::Colour a, juce::Colour b, int by)
    {
        return std::abs (a.getRed() - b.getRed()) > by || std::abs (a.getGreen() - b.getGreen()) > by
            || std::abs (a.getBlue() - b.getBlue()) > by;
    }
}

int main (int argc, char** argv)
{
    // The default folder is resolved against the working directory, as --out is.
    juce::File outFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("flubber-snapshots");
    int width = 565, height = 380;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        // Help prints and exits with 0 before any later argument is looked at.
        if (arg == "--help" || arg == "-h")
        {
            std::cout << "usage: tessorix-flubber-snapshot [--out DIR] [--size WxH]\n"
                         "\n"
                         "Draws the visualiser on a headless OpenGL context (EGL on surfaceless Mesa): both\n"
                         "themes, idle and loud, through the offscreen-and-composite and the direct path, as\n"
                         "WxH PNGs (default 565x380, 16 to 4096 a side) in DIR (default ./flubber-snapshots).\n"
                         "\n"
                         "output: the OpenGL renderer, version and profile; the loud scene's four band levels\n"
                         "and its loud and extreme-loud values; the renderer's log lines; the path of each PNG.\n"
                         "\n"
                         "exit status: 0 all drawn and written; 1 no context, a picture without its blob, or a\n"
                         "file not written; 2 bad arguments.\n";
            return 0;
        }

        // --out and --size take the next argument as their value; either one given last, with
        // nothing after it, falls through to the usage error.
        if (arg == "--out" && i + 1 < argc)
            outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--size" && i + 1 < argc)
        {
            const juce::String size (argv[++i]);
            // "800x600" gives 800 and 600. A size with no "x" keeps the whole text as the width
            // and an empty height, which parses as 0 and is rejected below.
            width = size.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            height = size.fromFirstOccurrenceOf ("x", false, false).getIntValue();
        }
        else
        {
            std::cerr << "usage: tessorix-flubber-snapshot [--out DIR] [--size WxH]\n";
            return 2;
        }
    }

    // Checked once all arguments are read, so a size that parsed to 0 also exits here with 2.
    if (width < 16 || height < 16 || width > 4096 || height > 4096)
    {
        std::cerr << "size out of range (16 ... 4096 per side)\n";
        return 2;
    }

    // The context has to exist before any GL call; readContextInfo below queries it.
    HeadlessGlContext gl;

    if (! gl.isValid())
    {
        std::cerr << "no headless OpenGL context: " << gl.getError() << "\n";
        return 1;
    }

    const auto info = FlubberRenderer::readContextInfo();
    std::cout << "OpenGL: " << info.renderer << ", " << info.version << " (" << info.profile << ")\n";

    // Idle is a single frame of silence.
    const auto idle = sceneAfter ([] (int) { return std::pair { 0.0f, 0.0f }; }, 1, 10.0f);
    // Loud is 40 consecutive windows of the loud mix, fed through the same analysis the product
    // uses.
    const auto loud = sceneAfter (loudSignal, 40, 10.0f);

    std::cout << "loud bands " << loud.bands[0] << " " << loud.bands[1] << " " << loud.bands[2] << " " << loud.bands[3]
              << ", loud " << loud.loud << ", extreme " << loud.extremeLoud << "\n";

    (void) outFolder.createDirectory();
    juce::OpenGLContext juceContext;    // never attached: it only lends JUCE's shader programs their entry points
    // The renderer's log lines go straight to stdout.
    FlubberRenderer renderer (juceContext, [] (int, const juce::String& line) { std::cout << line << "\n"; });
    // Every picture is drawn into this one framebuffer and read back from it.
    HeadlessFramebuffer target (width, height);
    bool ok = true;

    // Offscreen-and-composite first, then direct. The renderer is prepared at the start of each
    // pass and released at its end, so the direct pass does not start from the offscreen pass's
    // resources.
    for (const bool direct : { false, true })
    {
        // A failed prepare ends the tool with 1 at once; no further pictures are drawn.
        if (! renderer.prepare (1, false))
            return 1;

        // The direct path is chosen only after prepare.
        if (direct)
            renderer.useDirectRendering();

        for (const bool dark : { false, true })
        {
            for (const auto& [name, scene] : { std::pair { "idle", &idle }, std::pair { "loud", &loud } })
            {
                FlubberRenderer::FrameInput input;
                input.componentWidth = width;
                input.componentHeight = height;
                input.dark = dark;
                // The theme's background colour is the one the corner pixel is compared with
                // below.
                input.background = ThemePalette::forTheme (dark)[ThemeColour::background];
                input.time = 10.0f;

                // Bound before beginFrame, so the frame is drawn into the framebuffer.
                target.bind();

                // Without a program for this theme the picture is skipped and counted as a
                // failure, and the loop moves on.
                if (! renderer.beginFrame (input))
                {
                    std::cerr << "no program draws the " << (dark ? "dark" : "light") << " theme\n";
                    ok = false;
                    continue;
                }

                renderer.drawFrame (input, *scene);
                const auto image = target.read();

                // The corner must match the background exactly, and the centre pixel, (282, 190)
                // at 565x380, must differ from it by more than 20 in some channel.
                if (differs (image.getPixelAt (0, 0), input.background, 0)
                    || ! differs (image.getPixelAt (width / 2, height / 2), input.background, 20))
                {
                    std::cerr << name << ": no blob in the middle, or no background in the corner\n";
                    ok = false;
                }

                // The name comes from scene, path and theme, such as
                // flubber-loud-offscreen-dark.png: eight files from 2 paths × 2 themes × 2 scenes.
                const auto file = outFolder.getChildFile (juce::String ("flubber-") + name + (direct ? "-direct-" : "-offscreen-")
                                                          + (dark ? "dark" : "light") + ".png");
                (void) file.deleteFile();
                // The old file is deleted first because a FileOutputStream appends to an existing
                // file.
                juce::FileOutputStream out (file);
                juce::PNGImageFormat png;

                // A file that cannot be opened or encoded is a failure, but the remaining pictures
                // are still drawn.
                if (! out.openedOk() || ! png.writeImageToStream (image, out))
                {
                    std::cerr << "cannot write " << file.getFullPathName() << "\n";
                    ok = false;
                    continue;
                }

                std::cout << file.getFullPathName() << "\n";
            }
        }

        // Released before the next pass prepares again.
        renderer.release();
    }

    // Any failed picture makes the exit status 1, even though all the others were written.
    return ok ? 0 : 1;
}
