#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    The UI zoom: five levels by which the whole editor window is scaled, fitted to the display.

    The editor keeps its logical size of 920 x 615 at every level; the zoom is a transform. These
    are pure functions of their arguments, so the fit can be checked for any display size.
*/
namespace uizoom
{
constexpr std::array<float, 5> levels { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };
constexpr int maxLevelIndex = (int) levels.size() - 1;

/** The level nearest to `zoom`; on equal distance the lower one (1.125 gives 1.0). */
float snap (float zoom);

/** The largest level that is at most `requested` (plus 1e-4) and keeps an editor of the given
    unscaled size within 90 % of the display's user area in both directions; never below 1.0. */
float fit (float requested, juce::Rectangle<int> userArea, juce::Point<int> editorSize);

/** The index of the level within 1e-4 of `zoom`, else 0. */
int indexOf (float zoom);

/** The largest level index that `fitLevel` (a fit on the current display) lets through whole. */
template <typename FitFunction>
int maxIndexFor (FitFunction&& fitLevel)
{
    for (int i = maxLevelIndex; i > 0; --i)
        if (fitLevel (levels[(size_t) i]) >= levels[(size_t) i])
            return i;

    return 0;
}

/** The transform of the editor for a UI zoom and the host's display scale: the identity when
    both are exactly 1. The host's scale (from setScaleFactor) and the zoom multiply. */
juce::AffineTransform transformFor (float zoom, float hostScale);
} // namespace uizoom
