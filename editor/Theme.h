#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

/**
    The editor's theme: one process-wide palette of twelve colours that switches between a dark and
    a light set, the dark flag, and sixteen drop-shadow styles derived from the palette.

    All of it is module-global and starts light. TessorixLookAndFeel::setDarkMode switches it
    (message thread only); every editor of the process follows the flag on its timer.

    Threads: themePalette and themeShadows are plain values, written and read on the message thread
    only. themeIsDark is atomic because the visualiser's render thread reads it as well.
*/

/** The twelve palette entries, in table order. */
enum class ThemeColour : int
{
    background = 0,         // window, panel and control faces
    controlBackground,      // tab and LFO-slot button faces of the panels
    gridLine,               // grid lines of displays
    strongText,             // strong text
    text,                   // text, arrows, inactive lock icons
    accent,                 // values, highlights, active states
    accentBright,           // bright accent
    displayGrid,            // grids of curve and envelope displays
    panelHeader,            // header strips of the Advanced-page panels
    displayBackground,      // backgrounds of displays
    shadowDark,             // dark shadows, knob arcs and pointer
    shadowLight             // light shadows, knob sheen
};

inline constexpr int numThemeColours = 12;

/** The palette as ARGB words (alpha in the top byte), indexed by ThemeColour. */
struct ThemePalette
{
    std::array<juce::uint32, numThemeColours> argb;

    juce::Colour operator[] (ThemeColour c) const noexcept     { return juce::Colour (argb[(size_t) c]); }

    /** The dark or the light set, as a table of constants. */
    static const ThemePalette& forTheme (bool dark) noexcept;
};

/** The current palette. Message thread only. */
extern ThemePalette themePalette;

/** A colour of the current palette. Message thread only. */
inline juce::Colour colourOf (ThemeColour c) noexcept     { return themePalette[c]; }

/** True while the dark set is active. Written on the message thread; any thread may read it. */
extern std::atomic<bool> themeIsDark;

inline constexpr int numThemeShadows = 16;

/** The sixteen drop-shadow styles, in light/dark pairs (see TessorixLookAndFeel::restyleThemeShadows
    for what each one draws). Until the first restyle each holds JUCE's default shadow. Message
    thread only. */
extern std::array<juce::DropShadow, numThemeShadows> themeShadows;

/** A font in the platform's monospaced face: every text of the editor uses one. */
juce::Font monospacedFont (float height, int styleFlags = juce::Font::plain);

/** The theme preference file "ui_prefs.txt" in the application-data folder. */
juce::File getThemePreferenceFile();

/** Whether a theme preference file asks for the dark theme: it exists, is at most 64 bytes long,
    and its text with white space trimmed is exactly "dark". */
bool themePreferenceSelectsDark (const juce::File& file);
