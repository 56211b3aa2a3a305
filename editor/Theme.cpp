#include "Theme.h"

#include "presets/AppData.h"

namespace
{
    // Columns of the palette table, index = ThemeColour.
    constexpr ThemePalette darkPalette { {
        0xff2e3440,     // background
        0xff2e3440,     // controlBackground
        0xff4c566a,     // gridLine
        0xffd8dee9,     // strongText
        0xffd8dee9,     // text
        0xff8bc34a,     // accent
        0xffa4d65a,     // accentBright
        0xff3b4252,     // displayGrid
        0xff3b4252,     // panelHeader
        0xff353c4a,     // displayBackground
        0xff1a1e26,     // shadowDark
        0xff3a4252      // shadowLight
    } };

    constexpr ThemePalette lightPalette { {
        0xffe0e5ec,     // background
        0xffe0e5ec,     // controlBackground
        0xff9696a0,     // gridLine
        0xff222230,     // strongText
        0xff24242e,     // text
        0xff8bc34a,     // accent
        0xff8bc34a,     // accentBright
        0xffb6bcc6,     // displayGrid
        0xffc4cad4,     // panelHeader
        0xffd0d6e0,     // displayBackground
        0xff8896ac,     // shadowDark
        0xffffffff      // shadowLight
    } };

    // The preference holds one short word; anything longer is not ours and is not read.
    constexpr juce::int64 maxThemeFileSize = 64;
}

ThemePalette themePalette = lightPalette;
std::atomic<bool> themeIsDark { false };
std::array<juce::DropShadow, numThemeShadows> themeShadows;

const ThemePalette& ThemePalette::forTheme (bool dark) noexcept
{
    return dark ? darkPalette : lightPalette;
}

juce::Font monospacedFont (float height, int styleFlags)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, styleFlags);
}

juce::File getThemePreferenceFile()
{
    return getAppDataFolder().getChildFile ("ui_prefs.txt");
}

bool themePreferenceSelectsDark (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxThemeFileSize)
        return false;

    return file.loadFileAsString().trim() == "dark";
}
