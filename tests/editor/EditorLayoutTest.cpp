// The editor's geometry at its logical size of 920 x 615, the steppers and the panel titles.

#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

using namespace editorlayout;
using R = juce::Rectangle<int>;

namespace
{
// Logical pixels; every expected rectangle below is in them.
const R window { 0, 0, editorWidth, editorHeight };
// Each page is laid out in the header's overlay area, as in the editor.
const R body = layoutHeader (window).overlayArea;
} // namespace

TEST (EditorLayout, HeaderRow)
{
    const auto h = layoutHeader (window);

    // Left to right with 4 px margins and gaps, each control 26 high: 4 + 24 = 28, 28 + 58 = 86,
    // up to the menu ending at 876 + 40 = 916, 4 short of 920.
    EXPECT_EQ (h.algorithmDown, R (4, 4, 24, 26));
    EXPECT_EQ (h.algorithmLabel, R (28, 4, 58, 26));
    EXPECT_EQ (h.algorithmUp, R (86, 4, 24, 26));
    EXPECT_EQ (h.octaveDown, R (114, 4, 24, 26));
    EXPECT_EQ (h.octaveLabel, R (138, 4, 42, 26));
    EXPECT_EQ (h.octaveUp, R (180, 4, 24, 26));
    EXPECT_EQ (h.presetBar, R (208, 4, 598, 26));
    EXPECT_EQ (h.pageButton, R (810, 4, 62, 26));
    EXPECT_EQ (h.menuButton, R (876, 4, 40, 26));
    // 4 below the row (4 + 26 + 4 = 34), 920 - 8 = 912 wide, 615 - 34 - 4 = 577 high.
    EXPECT_EQ (h.overlayArea, R (4, 34, 912, 577));
}

TEST (EditorLayout, AdvancedPanelsAndSections)
{
    const auto page = layoutAdvancedPage (body);

    // Three 300 px columns at x 4, 310 and 616, with panels stacked at 6 px gaps: 34 + 163 + 6 =
    // 203.
    const std::array<R, numPanels> panels {
        R (4, 34, 300, 163),  R (4, 203, 300, 163),  R (4, 372, 300, 236),  R (310, 34, 300, 70),
        R (310, 110, 300, 170), R (310, 372, 300, 70), R (310, 448, 300, 160), R (616, 34, 300, 332),
        R (616, 372, 300, 155), R (616, 533, 300, 75)
    };
    // Each section drops 4 px on the left and right and the 16 px header on top, and keeps the
    // panel's bottom: (4, 34, 300, 163) gives (8, 50, 292, 147).
    const std::array<R, numPanels> sections {
        R (8, 50, 292, 147),  R (8, 219, 292, 147),  R (8, 388, 292, 220),  R (314, 50, 292, 54),
        R (314, 126, 292, 154), R (314, 388, 292, 54), R (314, 464, 292, 144), R (620, 50, 292, 316),
        R (620, 388, 292, 139), R (620, 549, 292, 59)
    };

    for (size_t i = 0; i < panels.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (page.panels[i], panels[i]);
        EXPECT_EQ (sectionBounds (page.panels[i]), sections[i]);
        EXPECT_EQ (panelHeaderStrip (page.panels[i]), page.panels[i].withHeight (16));
    }

    // The slot sits 6 below panel 4 (110 + 170 + 6 = 286); the image is inset 8 px at the sides
    // and 4 at the top and bottom.
    EXPECT_EQ (page.imageSlot, R (310, 286, 300, 80));
    EXPECT_EQ (page.image, R (318, 290, 284, 72));
}

TEST (EditorLayout, HomeKnobsOnTheEllipseAndEffectsOnTheArc)
{
    const auto page = layoutHomePage (body);

    // The centre is the visualiser's middle with integer halves: 177 + 565 / 2 = 459, 82 + 380 / 2
    // = 272.
    EXPECT_EQ (page.visualiser, R (177, 82, 565, 380));
    EXPECT_EQ (page.ellipseCentre, juce::Point<int> (459, 272));
    EXPECT_FLOAT_EQ (page.radiusX, 366.6f);
    EXPECT_FLOAT_EQ (page.radiusY, 242.2f);

    // Volume, Drive, Vortex, Plasma, Fold, Helix. Helix lands on 272, not 271 (see pointOnEllipse).
    const juce::Point<int> knobCentres[] = { { 776, 393 }, { 776, 150 }, { 141, 150 }, { 141, 393 }, { 825, 272 }, { 92, 272 } };
    for (size_t i = 0; i < page.knobs.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto c = knobCentres[i];
        EXPECT_EQ (page.knobs[i].centre, c);
        // Knobs are 58 px squares centred on the point, with 70 x 14 labels directly under them.
        EXPECT_EQ (page.knobs[i].knob, R (c.x - 29, c.y - 29, 58, 58));
        EXPECT_EQ (page.knobs[i].label, R (c.x - 35, c.y + 29, 70, 14));
    }
    EXPECT_EQ (page.knobs[5].knob, R (63, 243, 58, 58));

    // Delay, Reverb, Liquid, Rubber.
    const juce::Point<int> effectCentres[] = { { 337, 523 }, { 417, 534 }, { 500, 534 }, { 580, 523 } };
    // The centres mirror around x 458.5 (337 + 580 = 417 + 500), and the outer pair sits 11 px
    // higher, so the four follow an arc.
    for (size_t i = 0; i < page.effects.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto c = effectCentres[i];
        EXPECT_EQ (page.effects[i].centre, c);
        // The toggle ends 8 px above the 44 px knob: c.y - 30 against c.y - 22.
        EXPECT_EQ (page.effects[i].toggle, R (c.x - 8, c.y - 44, 16, 14));
        EXPECT_EQ (page.effects[i].knob, R (c.x - 22, c.y - 22, 44, 44));
        EXPECT_EQ (page.effects[i].label, R (c.x - 30, c.y + 22, 60, 14));
    }

    EXPECT_EQ (page.logo, R (736, 541, 140, 50));
}

TEST (EditorLayout, LockBoxHitArea)
{
    const auto panels = layoutAdvancedPage (body).panels; // panel 0 is (4, 34, 300, 163)

    struct Probe { int x, y, panel; };
    // A box runs 18 px from the panel's right edge minus 20 and its top minus 1: for panel 0 that
    // is x 284 to 301 and y 33 to 50; for panel 9 it starts at 916 - 20 = 896.
    const Probe probes[] = {
        { 284, 33, 0 }, { 301, 50, 0 }, { 290, 40, 0 },  // corners and middle of the 18 x 18 box
        { 283, 40, -1 }, { 302, 40, -1 }, { 290, 51, -1 }, { 290, 32, -1 },
        { 896, 533, 9 }, { 590, 110, 4 },
        { 150, 100, -1 },                                // inside a panel, away from its box
    };

    // -1 means no box; the streamed point names a failing probe.
    for (const auto& p : probes)
        EXPECT_EQ (lockBoxAt (panels, { p.x, p.y }), p.panel) << p.x << ", " << p.y;
}

TEST (EditorLayout, Steppers)
{
    // Algorithms wrap through 0 to 5, while octaves below stop at -4 and 4.
    EXPECT_EQ (stepAlgorithm (5, +1), 0);
    EXPECT_EQ (stepAlgorithm (0, -1), 5);
    EXPECT_EQ (stepAlgorithm (2, +1), 3);
    EXPECT_EQ (stepAlgorithm (2, -1), 1);

    EXPECT_EQ (stepOctave (-4, -1), -4);
    EXPECT_EQ (stepOctave (-3, -1), -4);
    EXPECT_EQ (stepOctave (4, +1), 4);
    EXPECT_EQ (stepOctave (3, +1), 4);
    EXPECT_EQ (stepOctave (0, +1), 1);

    EXPECT_EQ (octaveLabelText (-4), "Oct -4");
    EXPECT_EQ (octaveLabelText (0), "Oct 0");
    EXPECT_EQ (octaveLabelText (3), "Oct 3");

    EXPECT_EQ (algorithmNames().joinIntoString (","), "Series,Parallel,Split,Ring,Feedback,Additive");
}

TEST (EditorLayout, PanelTitlesFollowTheRouting)
{
    // fromUTF8 reads the byte literals as UTF-8 for the String comparison.
    const auto u = [] (const char* text) { return juce::String::fromUTF8 (text); };

    struct Row { int algorithm; const char* mod1; const char* mod2; const char* carrier; };
    // Algorithms 6 and -1, outside 0 to 5, get the titles of algorithm 0.
    const Row rows[] = {
        { 0, "Mod 1 \xe2\x86\x92 2", "Mod 2 \xe2\x86\x92 Car", "Carrier" },
        { 1, "Mod 1 \xe2\x86\x92 Car", "Mod 2 \xe2\x86\x92 Car", "Carrier" },
        { 2, "Mod 1 \xe2\x86\x92 2 + Car", "Mod 2 \xe2\x86\x92 Car", "Carrier" },
        { 3, "Mod 1 \xc3\x97 2", "Mod 2 \xe2\x86\x92 Car", "Carrier" },
        { 4, "Mod 1 \xe2\x86\x92 2", "Mod 2 \xe2\x86\x92 Mod 2 + Car", "Carrier" },
        { 5, "Osc 1", "Osc 2", "Osc 3" },
        { 6, "Mod 1 \xe2\x86\x92 2", "Mod 2 \xe2\x86\x92 Car", "Carrier" },
        { -1, "Mod 1 \xe2\x86\x92 2", "Mod 2 \xe2\x86\x92 Car", "Carrier" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.algorithm);
        EXPECT_EQ (panelTitle (mod1Panel, row.algorithm), u (row.mod1));
        EXPECT_EQ (panelTitle (mod2Panel, row.algorithm), u (row.mod2));
        EXPECT_EQ (panelTitle (carrierPanel, row.algorithm), u (row.carrier));
    }

    const char* const others[] = { "Macros", "LFO", "Filter", "Pitch Env", "Effects", "Vol Shaper", "Global" };
    // Panels from macroPanel on have fixed titles, checked under algorithms 0 and 5.
    for (int panel = macroPanel; panel < numPanels; ++panel)
        for (int algorithm : { 0, 5 })
            EXPECT_EQ (panelTitle (panel, algorithm), others[panel - macroPanel]);
}
