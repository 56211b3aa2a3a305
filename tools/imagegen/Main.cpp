// Draws the six theme images of the editor as 8-bit RGBA PNG files: the "TESSORIX" wordmark with
// an FM waveform motif in each theme's colours, and the Advanced-page banner. The drawing uses only
// JUCE's software renderer and geometric paths (no fonts), so the output is the same on every run.
// Run it with --help for its command line.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>

namespace
{
// Five colours per theme; drawLogo uses ink, accent and accentSoft, and drawAdvanced uses all
// five.
struct Palette
{
    juce::Colour ink, accent, accentSoft, panel, grid;
};

// The theme colours: text, accent, bright accent, display background and grid of each theme.
const Palette lightPalette { juce::Colour (0xff24242e), juce::Colour (0xff8bc34a),
                             juce::Colour (0xff8bc34a), juce::Colour (0xffd0d6e0),
                             juce::Colour (0xffb6bcc6) };
const Palette darkPalette { juce::Colour (0xffd8dee9), juce::Colour (0xffa4d65a),
                            juce::Colour (0xff8bc34a), juce::Colour (0xff353c4a),
                            juce::Colour (0xff3b4252) };

// Neutral logos: one ink for wordmark and motif, for any accent colour around them.
Palette neutralOf (const Palette& p)
{
    // The neutral palette reuses the ink at full strength for the wordmark and at 55% and 35%
    // alpha for the two waves, keeping the panel and grid colours.
    return { p.ink, p.ink.withAlpha (0.55f), p.ink.withAlpha (0.35f), p.panel, p.grid };
}

//==================================================================================================
/** Adds one letter of the wordmark, drawn in a box of the given width and height 1 scaled by h. */
float addLetter (juce::Path& path, char letter, float x, float y, float h)
{
    // A letter box is 0.72 h wide (108 px at h = 150); the returned value is the advance that
    // wordmark adds before the gap.
    const auto w = 0.72f * h;
    auto line = [&] (float x0, float y0, float x1, float y1)
    {
        // Coordinates are in units of h from the letter's origin, so line (0.36, 0, 0.36, 1) is
        // the T's stem at x + 0.36 h.
        path.startNewSubPath (x + x0 * h, y + y0 * h);
        path.lineTo (x + x1 * h, y + y1 * h);
    };

    switch (letter)
    {
        case 'T':
            line (0.0f, 0.0f, 0.72f, 0.0f);
            line (0.36f, 0.0f, 0.36f, 1.0f);
            return w;

        case 'E':
            // One open sub-path from top right to top left, down to bottom left and across to
            // bottom right, then a middle bar 0.58 h long.
            path.startNewSubPath (x + w, y);
            path.lineTo (x, y);
            path.lineTo (x, y + h);
            path.lineTo (x + w, y + h);
            line (0.0f, 0.5f, 0.58f, 0.5f);
            return w;

        case 'S':
        {
            // Two stacked ellipses of half height, each rx = w/2 and ry = h/4, centred at y + h/4
            // and y + 3h/4. JUCE measures angles clockwise from 12 o'clock, so the upper arc ends
            // at its bottom point (cx, y + h/2), where the lower arc, continuing the same
            // sub-path, starts at its top.
            const auto rx = w * 0.5f, ry = h * 0.25f, cx = x + rx;
            path.addCentredArc (cx, y + ry, rx, ry, 0.0f, juce::degreesToRadians (65.0f),
                                juce::degreesToRadians (-180.0f), true);
            path.addCentredArc (cx, y + 3.0f * ry, rx, ry, 0.0f, 0.0f,
                                juce::degreesToRadians (245.0f), false);
            return w;
        }

        case 'O':
        {
            // The O is wider than the other letters (0.9 h, 135 px at h = 150) and returns that
            // width, so the following gap is spaced from its real edge.
            const auto ow = 0.9f * h;
            path.addEllipse (x, y, ow, h);
            return ow;
        }

        case 'R':
        {
            // Stem drawn bottom to top, top bar to where the bowl starts, then a half circle of
            // radius 0.27 h from 12 to 6 o'clock around the right side, back to the stem at y +
            // 0.54 h, and a leg from that height to the bottom right corner.
            const auto bowl = 0.27f * h;
            path.startNewSubPath (x, y + h);
            path.lineTo (x, y);
            path.lineTo (x + w - bowl, y);
            path.addCentredArc (x + w - bowl, y + bowl, bowl, bowl, 0.0f, 0.0f, juce::MathConstants<float>::pi, false);
            path.lineTo (x, y + 2.0f * bowl);
            line (0.40f, 0.54f, 0.72f, 1.0f);
            return w;
        }

        case 'I':
            // A single stroke with zero advance, so only the gap separates it from the next
            // letter.
            line (0.0f, 0.0f, 0.0f, 1.0f);
            return 0.0f;

        case 'X':
            line (0.0f, 0.0f, 0.72f, 1.0f);
            line (0.72f, 0.0f, 0.0f, 1.0f);
            return w;

        // Any other character leaves a blank letter-wide space; "TESSORIX" never reaches this
        // case.
        default:
            return w;
    }
}

/** The wordmark as a centre-line path, and its width. */
juce::Path wordmark (float x, float y, float h, float& width)
{
    juce::Path path;
    const auto gap = 0.34f * h;
    auto cursor = x;

    for (auto c : juce::String ("TESSORIX"))
        cursor += addLetter (path, (char) c, cursor, y, h) + gap;

    // Removes the gap added after the last letter, so `width` runs from the first stroke's centre
    // line to the last.
    width = cursor - gap - x;
    return path;
}

/** An FM waveform: a sine whose phase is modulated by a second sine with a falling index. */
juce::Path fmWave (juce::Rectangle<float> area, float cycles, float ratio, float index)
{
    juce::Path path;
    // Two samples per pixel of width and never fewer than 2; a 1140 px band gives 2280 steps and
    // 2281 points.
    const int steps = juce::jmax (2, (int) area.getWidth() * 2);

    for (int i = 0; i <= steps; ++i)
    {
        const auto t = (float) i / (float) steps;
        const auto phase = juce::MathConstants<float>::twoPi * cycles * t;
        // The envelope sin(πt) is 0 at both ends and 1 in the middle, so the wave starts and ends
        // on the band's centre line.
        const auto envelope = std::sin (juce::MathConstants<float>::pi * t);
        // The modulation index falls linearly from `index` at the left edge to 0 at the right,
        // where the wave is a plain sine.
        const auto depth = index * (1.0f - t);
        const auto value = std::sin (phase + depth * std::sin (ratio * phase)) * envelope;
        const auto px = area.getX() + t * area.getWidth();
        // A value in [-1, 1] spans the full band height; it is subtracted because screen y grows
        // downwards.
        const auto py = area.getCentreY() - value * area.getHeight() * 0.5f;

        if (i == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    }

    return path;
}

void strokeWordmark (juce::Graphics& g, const juce::Path& path, float h, juce::Colour colour)
{
    g.setColour (colour);
    // The path holds only centre lines, so the stroke gives the letters their weight: 0.115 h,
    // which is 17.25 px at h = 150.
    g.strokePath (path, juce::PathStrokeType (0.115f * h, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

//==================================================================================================
juce::Image drawLogo (const Palette& p)
{
    juce::Image image (juce::Image::ARGB, 1202, 424, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    const auto h = 150.0f;
    float width = 0.0f;
    // This first call only measures the width and discards its path; the second call below builds
    // it centred, at x = (1202 - 1140) / 2 = 31.
    wordmark (0.0f, 0.0f, h, width);
    const auto x = (1202.0f - width) * 0.5f;
    const auto y = 70.0f;
    strokeWordmark (g, wordmark (x, y, h, width), h, p.ink);

    // The motif: a modulated wave under the wordmark and a quieter copy behind it.
    const juce::Rectangle<float> band (x, y + h + 40.0f, width, 120.0f);
    g.setColour (p.accentSoft.withMultipliedAlpha (0.45f));
    g.strokePath (fmWave (band, 7.0f, 1.0f, 0.6f),
                  juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (p.accent);
    // The brighter wave is drawn second, over the quieter one, in a band 14 px shorter at the top
    // and bottom (92 px tall).
    g.strokePath (fmWave (band.reduced (0.0f, 14.0f), 5.0f, 2.0f, 1.4f),
                  juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image drawAdvanced (const Palette& p)
{
    juce::Image image (juce::Image::ARGB, 1202, 269, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    // Inset 6 px on every side, giving a 1190 x 257 panel at (6, 6).
    const auto panel = juce::Rectangle<float> (0.0f, 0.0f, 1202.0f, 269.0f).reduced (6.0f);
    g.setColour (p.panel);
    g.fillRoundedRectangle (panel, 18.0f);

    // The display grid.
    g.setColour (p.grid);
    // Eleven vertical lines at twelfths of the panel and three horizontal ones at quarters, each
    // kept 10 px from the panel's edges.
    for (int i = 1; i < 12; ++i)
        g.drawVerticalLine ((int) (panel.getX() + panel.getWidth() * (float) i / 12.0f),
                            panel.getY() + 10.0f, panel.getBottom() - 10.0f);
    for (int i = 1; i < 4; ++i)
        g.drawHorizontalLine ((int) (panel.getY() + panel.getHeight() * (float) i / 4.0f),
                              panel.getX() + 10.0f, panel.getRight() - 10.0f);

    // The wordmark on the left, a modulated wave across the rest of the panel.
    const auto h = 72.0f;
    float width = 0.0f;
    const auto x = panel.getX() + 48.0f;
    // At h = 72 the wordmark is 1140 x 72 / 150 = 547.2 px wide from x = 54, and its top is at
    // 134.5 - 36 = 98.5, centring it vertically.
    const auto mark = wordmark (x, panel.getCentreY() - h * 0.5f, h, width);

    // The wave runs from 56 px right of the wordmark (x = 657.2) to 40 px inside the panel's right
    // edge (1156), from y = 50 over a height of 169.
    const juce::Rectangle<float> wave (x + width + 56.0f, panel.getY() + 44.0f,
                                       panel.getRight() - 40.0f - (x + width + 56.0f),
                                       panel.getHeight() - 88.0f);
    g.setColour (p.accentSoft.withMultipliedAlpha (0.5f));
    g.strokePath (fmWave (wave, 8.0f, 1.0f, 0.8f),
                  juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (p.accent);
    g.strokePath (fmWave (wave.reduced (0.0f, 16.0f), 6.0f, 2.0f, 1.8f),
                  juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Stroked last so the letters cover the grid lines that cross them.
    strokeWordmark (g, mark, h, p.ink);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;

    // The PNG is encoded in memory first, so the file is only touched once encoding has succeeded.
    if (! png.writeImageToStream (image, bytes))
        return false;

    return file.replaceWithData (bytes.getData(), bytes.getDataSize());
}

void printSynopsis (std::ostream& out)
{
    out << "usage: tessorix-imagegen FOLDER\n"
           "       tessorix-imagegen --help\n";
}

// Returns 2, the exit status for bad arguments that the help text documents.
int badArguments (const char* problem)
{
    std::cerr << "tessorix-imagegen: " << problem << "\n\n";
    printSynopsis (std::cerr);
    std::cerr << "\n\"tessorix-imagegen --help\" says what it draws and prints.\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    // With no argument this is empty, so the help check fails and the argc check below reports the
    // missing folder.
    const juce::String argument (argc > 1 ? juce::String::fromUTF8 (argv[1]) : juce::String());

    // Only the first argument is checked for help, so "--help" first wins even when more arguments
    // follow.
    if (argument == "--help" || argument == "-h")
    {
        printSynopsis (std::cout);
        std::cout << "\n"
                     "Draws the editor's six theme images into FOLDER as 8-bit RGBA PNG files, replacing files\n"
                     "of the same names: the wordmark logo in the light, dark, neutral and neutral-dark\n"
                     "colours, and the Advanced-page banner in the light and dark theme. The images checked in\n"
                     "under resources/ are its output (tessorix-imagegen resources); the build compiles them\n"
                     "into the plug-in.\n"
                     "\n"
                     "output: one line per image: FILE WIDTH x HEIGHT\n"
                     "\n"
                     "exit status: 0 all written; 1 the folder or a file cannot be written; 2 bad arguments.\n";
        return 0;
    }

    if (argc != 2)
        return badArguments (argc < 2 ? "no folder given" : "more than one argument given");

    // Any argument starting with "-" counts as an unknown option, so a folder whose name starts
    // with "-" is rejected.
    if (argument.isEmpty() || argument.startsWith ("-"))
        return badArguments (argument.isEmpty() ? "the folder's name is empty" : "unknown option");

    // A relative name is resolved against the working directory; JUCE's getChildFile takes an
    // absolute path as it stands.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argument);

    // JUCE's createDirectory also succeeds when the folder already exists, so existing images are
    // simply overwritten.
    if (! folder.createDirectory())
    {
        std::cerr << "tessorix-imagegen: cannot create the folder " << folder.getFullPathName() << "\n";
        return 1;
    }

    // All six images are drawn before any file is written.
    const struct
    {
        const char* file;
        juce::Image image;
    } images[] = {
        { "tessorix_logo_light.png", drawLogo (lightPalette) },
        { "tessorix_logo_dark.png", drawLogo (darkPalette) },
        { "tessorix_logo_neutral.png", drawLogo (neutralOf (lightPalette)) },
        { "tessorix_logo_neutral_dark.png", drawLogo (neutralOf (darkPalette)) },
        { "tessorix_advanced_light.png", drawAdvanced (lightPalette) },
        { "tessorix_advanced_dark.png", drawAdvanced (darkPalette) },
    };

    // Stops at the first file that cannot be written; files written before it stay in place.
    for (const auto& image : images)
    {
        const auto file = folder.getChildFile (image.file);

        if (! writePng (image.image, file))
        {
            std::cerr << "tessorix-imagegen: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        // One line per image, for example "PATH 1202 x 424" for a logo and "PATH 1202 x 269" for a
        // banner.
        std::cout << file.getFullPathName() << " " << image.image.getWidth() << " x " << image.image.getHeight() << "\n";
    }

    return 0;
}
