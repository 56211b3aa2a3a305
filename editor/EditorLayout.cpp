/*
 * Turns the editor's bounds into rectangles by cutting strips off a working rectangle with
 * removeFromTop/Left/Right, so the order of the cuts decides where each piece lands and the last
 * piece takes whatever is left. Small helpers for the header steppers and the panel titles sit
 * beside the layouts.
 */
#include "editor/EditorLayout.h"

#include <cmath>

namespace editorlayout
{
Header layoutHeader (juce::Rectangle<int> localBounds)
{
    Header h;
    auto r = localBounds.reduced (4);
    auto row = r.removeFromTop (26);

    h.algorithmDown = row.removeFromLeft (24);
    h.algorithmLabel = row.removeFromLeft (58);
    h.algorithmUp = row.removeFromLeft (24);
    row.removeFromLeft (4);
    h.octaveDown = row.removeFromLeft (24);
    h.octaveLabel = row.removeFromLeft (42);
    h.octaveUp = row.removeFromLeft (24);
    row.removeFromLeft (4);

    // Cut from the right end, so the menu button sits rightmost and the preset bar gets the space
    // between the two groups.
    h.menuButton = row.removeFromRight (40);
    row.removeFromRight (4);
    h.pageButton = row.removeFromRight (62);
    row.removeFromRight (4);
    h.presetBar = row;

    r.removeFromTop (4);
    h.overlayArea = r;
    return h;
}

AdvancedPage layoutAdvancedPage (juce::Rectangle<int> body)
{
    AdvancedPage page;
    body.removeFromBottom (3);

    const int columnHeight = body.getHeight();
    // The 12 is the two 6-pixel gaps; e.g. a width of 912 gives three 300-pixel columns, and any
    // remainder from the division is left at the right.
    const int columnWidth = (body.getWidth() - 12) / 3;

    auto column1 = body.removeFromLeft (columnWidth);
    body.removeFromLeft (6);
    auto column2 = body.removeFromLeft (columnWidth);
    body.removeFromLeft (6);
    auto column3 = body.removeFromLeft (columnWidth);

    // Each panel takes a 6-pixel gap below it; for the last panel of a column there may be nothing
    // left to remove.
    auto take = [] (juce::Rectangle<int>& column, int height)
    {
        auto panel = column.removeFromTop (height);
        column.removeFromTop (6);
        return panel;
    };

    // The carrier then gets columnHeight − 2 × (modHeight + 6), which is 236 whenever columnHeight
    // − 248 is even.
    const int modHeight = (columnHeight - 248) / 2;
    page.panels[mod1Panel] = take (column1, modHeight);
    page.panels[mod2Panel] = take (column1, modHeight);
    page.panels[carrierPanel] = take (column1, column1.getHeight());

    page.panels[macroPanel] = take (column2, juce::jmin (columnHeight, 70));
    // With 76 for the macros, 6 for this gap, 86 for the image and 76 for the filter, the pitch
    // envelope is left exactly 160 pixels.
    page.panels[lfoPanel] = take (column2, juce::jmin (column2.getHeight(), columnHeight - 404));
    page.imageSlot = take (column2, 80);
    page.image = page.imageSlot.reduced (8, 4);
    page.panels[filterPanel] = take (column2, 70);
    page.panels[pitchEnvPanel] = take (column2, column2.getHeight());

    // 242 is the shaper's 155, the global's 75 and two 6-pixel gaps, so the three panels fill the
    // column.
    page.panels[effectsPanel] = take (column3, columnHeight - 242);
    page.panels[shaperPanel] = take (column3, 155);
    page.panels[globalPanel] = take (column3, 75);
    return page;
}

juce::Rectangle<int> sectionBounds (juce::Rectangle<int> panel)
{
    return { panel.getX() + 4, panel.getY() + 16, panel.getWidth() - 8, panel.getHeight() - 16 };
}

juce::Rectangle<int> panelHeaderStrip (juce::Rectangle<int> panel)
{
    return panel.withHeight (juce::jmin (panel.getHeight(), 16));
}

int lockBoxAt (const std::array<juce::Rectangle<int>, numPanels>& panels, juce::Point<int> p)
{
    for (int i = 0; i < numPanels; ++i)
    {
        const auto& r = panels[(size_t) i];
        // An 18 × 18 box from right − 20 to right − 2 and from y − 1 to y + 17; the first panel in
        // enum order that holds the point wins.
        if (p.x >= r.getRight() - 20 && p.x < r.getRight() - 2 && p.y >= r.getY() - 1 && p.y < r.getY() + 17)
            return i;
    }

    return -1;
}

juce::Point<int> pointOnEllipse (juce::Point<int> centre, float radiusX, float radiusY, float degrees)
{
    const float radians = degrees * juce::MathConstants<float>::pi / 180.0f;
    const float x = (float) centre.x + std::cos (radians) * radiusX;
    // Screen y grows downwards, so subtracting the sine makes the angles run counter-clockwise.
    const float y = (float) centre.y - std::sin (radians) * radiusY;
    return { (int) x, (int) y };
}

HomePage layoutHomePage (juce::Rectangle<int> body)
{
    HomePage page;

    const int width = (int) ((float) body.getWidth() * 0.62f);
    const int height = (int) ((float) body.getHeight() * 0.66f);
    // 62 % by 66 % of the body, centred horizontally and lifted 50 pixels above the vertical
    // centre.
    page.visualiser = { body.getX() + (body.getWidth() - width) / 2,
                        body.getY() + (body.getHeight() - height) / 2 - 50,
                        width, height };

    page.ellipseCentre = { page.visualiser.getX() + width / 2, page.visualiser.getY() + height / 2 };
    page.radiusX = (float) width * 0.5f + 84.1f;
    page.radiusY = (float) height * 0.5f + 52.2f;

    for (size_t i = 0; i < page.knobs.size(); ++i)
    {
        const auto c = pointOnEllipse (page.ellipseCentre, page.radiusX, page.radiusY, homeKnobAngles[i]);
        // A 58 × 58 knob centred on the point and a 70 × 14 label starting at the knob's bottom
        // edge.
        page.knobs[i] = { c, { c.x - 29, c.y - 29, 58, 58 }, { c.x - 35, c.y + 29, 70, 14 } };
    }

    for (size_t i = 0; i < page.effects.size(); ++i)
    {
        const auto c = pointOnEllipse (page.ellipseCentre, page.radiusX + 28.0f, page.radiusY + 22.0f, effectAngles[i]);
        // On an ellipse 28 and 22 pixels wider: the toggle above the 44 × 44 knob, the label just
        // below it.
        page.effects[i] = { c, { c.x - 8, c.y - 44, 16, 14 }, { c.x - 22, c.y - 22, 44, 44 }, { c.x - 30, c.y + 22, 60, 14 } };
    }

    page.logo = { body.getRight() - 180, body.getBottom() - 70, 140, 50 };
    return page;
}

juce::StringArray algorithmNames()
{
    return { "Series", "Parallel", "Split", "Ring", "Feedback", "Additive" };
}

int stepAlgorithm (int current, int direction)
{
    // C++ keeps the sign in %, so the added numAlgorithms wraps negatives: (0 − 1) % 6 = −1, then
    // 5.
    return ((current + direction) % numAlgorithms + numAlgorithms) % numAlgorithms;
}

int stepOctave (int current, int direction)
{
    // Steps down only from −3 or above, so −4 is the floor; steps up only below 4, so 4 is the
    // ceiling.
    if (direction < 0)
        return current >= -3 ? current - 1 : current;

    return current < 4 ? current + 1 : current;
}

juce::String octaveLabelText (int octave)
{
    return "Oct " + juce::String (octave);
}

juce::String panelTitle (int panel, int algorithm)
{
    // Indexed by Panel; the first two entries stay null because the modulator titles are built
    // below.
    static const char* const fixedTitles[] = { nullptr, nullptr, "Carrier", "Macros", "LFO", "Filter",
                                               "Pitch Env", "Effects", "Vol Shaper", "Global" };

    if (panel < 0 || panel >= numPanels)
        return {};

    // Algorithm 5 titles the first three panels as oscillators instead of the routing.
    if (algorithm == 5)
    {
        static const char* const additive[] = { "Osc 1", "Osc 2", "Osc 3" };
        if (panel <= carrierPanel)
            return additive[panel];
    }

    if (panel >= carrierPanel)
        return fixedTitles[panel];

    const auto arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");
    const auto times = juce::String::fromUTF8 (" \xc3\x97 ");

    if (panel == mod2Panel)
        return algorithm == 4 ? "Mod 2" + arrow + "Mod 2 + Car" : "Mod 2" + arrow + "Car";

    // Algorithms 0 and 4 and any other value fall to the default.
    switch (algorithm)
    {
        case 1:  return "Mod 1" + arrow + "Car";
        case 2:  return "Mod 1" + arrow + "2 + Car";
        case 3:  return "Mod 1" + times + "2";
        default: return "Mod 1" + arrow + "2";
    }
}
} // namespace editorlayout
