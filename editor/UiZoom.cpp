/*
 * Chooses and applies UI zoom levels from the header's fixed table; snap and fit return one of its
 * entries, indexOf an index into it.
 */
#include "editor/UiZoom.h"

#include <cmath>

namespace uizoom
{
float snap (float zoom)
{
    float best = levels[0];

    for (auto level : levels)
        if (std::abs (zoom - level) < std::abs (zoom - best))
            best = level;

    return best;
}

float fit (float requested, juce::Rectangle<int> userArea, juce::Point<int> editorSize)
{
    // The margin lets a request of 1.2499 still reach 1.25. The limit takes the tighter of the two
    // directions: a 1080-high area for a 615-high editor allows about 1.58, so 1.5.
    const float request = requested + 0.0001f;
    const float limit = juce::jmin ((float) userArea.getHeight() * 0.9f / (float) juce::jmax (editorSize.y, 1),
                                    (float) userArea.getWidth() * 0.9f / (float) juce::jmax (editorSize.x, 1));
    float result = levels[0];

    for (auto level : levels)
        if (request >= level && limit >= level)
            result = level;

    return result;
}

int indexOf (float zoom)
{
    for (int i = 1; i <= maxLevelIndex; ++i)
        if (std::abs (zoom - levels[(size_t) i]) <= 1.0e-4f)
            return i;

    return 0;
}

juce::AffineTransform transformFor (float zoom, float hostScale)
{
    const float scale = zoom * hostScale;
    return scale == 1.0f ? juce::AffineTransform() : juce::AffineTransform::scale (scale);
}
} // namespace uizoom
