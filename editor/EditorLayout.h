#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    Where everything of the editor window sits, as plain functions of its logical size.

    The window is laid out at a fixed 920 x 615; the UI zoom scales the drawn result as a whole and
    never changes these rectangles. TessorixEditor::resized() only applies what these functions
    return, so the geometry can be checked without building a component.
*/
namespace editorlayout
{
constexpr int editorWidth = 920;
constexpr int editorHeight = 615;

/** The header row and the body below it. */
struct Header
{
    juce::Rectangle<int> algorithmDown, algorithmLabel, algorithmUp;
    juce::Rectangle<int> octaveDown, octaveLabel, octaveUp;
    juce::Rectangle<int> presetBar, pageButton, menuButton;

    /** The body below the header: the preset and save overlays' place, and the pages' area. */
    juce::Rectangle<int> overlayArea;
};

Header layoutHeader (juce::Rectangle<int> localBounds);

//==============================================================================
/** The ten framed panels of the Advanced page; the index is also the panel's lock bit. */
enum Panel
{
    mod1Panel = 0,
    mod2Panel,
    carrierPanel,
    macroPanel,
    lfoPanel,
    filterPanel,
    pitchEnvPanel,
    effectsPanel,
    shaperPanel,
    globalPanel,
    numPanels
};

struct AdvancedPage
{
    std::array<juce::Rectangle<int>, numPanels> panels;
    juce::Rectangle<int> imageSlot; // the gap in the middle column that holds the advanced image
    juce::Rectangle<int> image;
};

AdvancedPage layoutAdvancedPage (juce::Rectangle<int> body);

/** A panel's section: the panel without its 16-pixel header strip, 4 pixels in on either side. */
juce::Rectangle<int> sectionBounds (juce::Rectangle<int> panel);

/** The header strip of a panel, where its title and lock box are drawn. */
juce::Rectangle<int> panelHeaderStrip (juce::Rectangle<int> panel);

/** The index of the panel whose lock box holds the point, or -1. Each box is 18 x 18 around the
    lock icon at the right end of the panel's header. */
int lockBoxAt (const std::array<juce::Rectangle<int>, numPanels>& panels, juce::Point<int> point);

//==============================================================================
struct HomeKnobPlace
{
    juce::Point<int> centre;
    juce::Rectangle<int> knob, label;
};

struct EffectPlace
{
    juce::Point<int> centre;
    juce::Rectangle<int> toggle, knob, label;
};

/** The Home page: the visualiser with six knobs on an ellipse around it, the four effect controls
    on a wider arc below it, and the logo. Knobs and effects follow the editor's row order
    (Volume, Drive, Vortex, Plasma, Fold, Helix; Delay, Reverb, Liquid, Rubber). */
struct HomePage
{
    juce::Rectangle<int> visualiser;
    juce::Point<int> ellipseCentre;
    float radiusX = 0.0f, radiusY = 0.0f;
    std::array<HomeKnobPlace, 6> knobs;
    std::array<EffectPlace, 4> effects;
    juce::Rectangle<int> logo;
};

HomePage layoutHomePage (juce::Rectangle<int> body);

/** The angles (degrees, counter-clockwise from the positive x axis) of the Home knobs and of the
    effect controls, in row order. */
constexpr std::array<float, 6> homeKnobAngles { 330.0f, 30.0f, 150.0f, 210.0f, 0.0f, 180.0f };
constexpr std::array<float, 4> effectAngles { 252.0f, 264.0f, 276.0f, 288.0f };

/** A point on an ellipse, each coordinate cut to its integer part. Computed in float: in double,
    sin 180 degrees leaves 271.99999999999997 where the layout means 272. */
juce::Point<int> pointOnEllipse (juce::Point<int> centre, float radiusX, float radiusY, float degrees);

//==============================================================================
/** The names the algorithm stepper shows for FM_ALGO 0 to 5. Two differ on purpose from the
    parameter's choice names: "Split" and "Additive". */
constexpr int numAlgorithms = 6;
juce::StringArray algorithmNames();

/** The algorithm one step on from `current` (direction -1 or +1), wrapping around both ends. */
int stepAlgorithm (int current, int direction);

/** The octave one step on from `current`, held within -4 ... 4 (no wrap). */
int stepOctave (int current, int direction);

/** "Oct -4", "Oct 0", "Oct 3": no plus sign. */
juce::String octaveLabelText (int octave);

/** The title drawn in a panel's header; the first three depend on the FM routing. */
juce::String panelTitle (int panel, int algorithm);
} // namespace editorlayout
