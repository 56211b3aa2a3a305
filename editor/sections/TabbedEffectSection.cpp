/*
 * Holds the four effect panels and arranges them as tabs, stacked rows or a grid. selectTab
 * decides which panel shows in the tab layout, and setLayoutMode switches layouts and then lays
 * them out again. computeLayout depends only on the bounds and the mode. resized keeps its title
 * bands so that paint can draw the names into them. Tabs, panels and names all share one index
 * order.
 */
#include "TabbedEffectSection.h"

#include "editor/Theme.h"

const juce::StringArray& effectTabNames()
{
    // The array is built on the first call, and its order matches the indices of getPanel.
    static const juce::StringArray names { "Delay", "Reverb", "Liquid", "Rubber" };
    return names;
}

TabbedEffectSection::TabbedEffectSection (juce::AudioProcessorValueTreeState& tree)
    : delay (tree), reverb (tree), liquid (tree), rubber (tree)
{
    for (int i = 0; i < numEffects; ++i)
    {
        auto& tab = tabs[(size_t) i];
        tab.setButtonText (effectTabNames()[i]);
        // The selection is shown by the face colour set in applyTabColours rather than by a toggle
        // state.
        tab.setClickingTogglesState (false);
        tab.setPaintingIsUnclipped (true);
        tab.onClick = [this, i] { selectTab (i); };
        addAndMakeVisible (tab);
    }

    for (int i = 0; i < numEffects; ++i)
        addAndMakeVisible (getPanel (i));

    // This leaves exactly one panel visible after construction.
    selectTab (0);
}

TabbedEffectSection::~TabbedEffectSection() = default;

EffectSection& TabbedEffectSection::getPanel (int index) noexcept
{
    switch (index)
    {
        case 1:  return reverb;
        case 2:  return liquid;
        case 3:  return rubber;
        // Index 0 and any out-of-range index return the delay panel.
        default: return delay;
    }
}

//==============================================================================
void TabbedEffectSection::applyTabColours()
{
    for (int i = 0; i < numEffects; ++i)
        tabs[(size_t) i].setColour (juce::TextButton::buttonColourId,
                                    i == selectedTab ? themePalette[ThemeColour::accent].withAlpha (0.6f)
                                                     : themePalette[ThemeColour::controlBackground]);
}

void TabbedEffectSection::selectTab (int index)
{
    selectedTab = juce::jlimit (0, numEffects - 1, index);
    applyTabColours();

    for (int i = 0; i < numEffects; ++i)
        getPanel (i).setVisible (i == selectedTab);
}

void TabbedEffectSection::setLayoutMode (int mode)
{
    if (mode == layoutMode)
        return;

    layoutMode = mode;

    for (auto& tab : tabs)
        tab.setVisible (layoutMode == 0);

    if (layoutMode == 0)
    {
        // Selecting the kept tab again hides the other panels that the rows or grid layout had
        // shown.
        selectTab (selectedTab);
    }
    else
    {
        for (int i = 0; i < numEffects; ++i)
            getPanel (i).setVisible (true);
    }

    // Tabs, panels and titles all move, so the section lays out and repaints at once.
    resized();
    repaint();
}

void TabbedEffectSection::lookAndFeelChanged()
{
    applyTabColours();
}

//==============================================================================
TabbedEffectSection::Layout TabbedEffectSection::computeLayout (juce::Rectangle<int> bounds, int mode)
{
    Layout layout;
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    if (mode == 1)
    {
        // Three pixels are kept for the 1-pixel gaps between four rows: a height of 403 gives rows
        // of 100 at 0, 101, 202 and 303.
        const auto r = (h - 3) / 4;
        auto area = bounds;

        for (int i = 0; i < numEffects; ++i)
        {
            if (i > 0)
                area.removeFromTop (1);

            const auto row = area.removeFromTop (i + 1 < numEffects ? r : juce::jmin (area.getHeight(), r));
            layout.titles[(size_t) i] = row;
            // The title band is the whole row, and the panel starts 12 pixels down, below the name
            // that paint draws.
            layout.panels[(size_t) i] = row.withTrimmedTop (12);
        }
    }
    else if (mode == 2)
    {
        // Tiles are split by a 3-pixel gutter: a width of 203 gives tiles 100 wide, with the
        // second at x + 103.
        const auto cw = (w - 3) / 2, ch = (h - 3) / 2;
        const juce::Point<int> origins[] = { { x, y }, { x + cw + 3, y }, { x, y + ch + 3 }, { x + cw + 3, y + ch + 3 } };

        for (size_t i = 0; i < (size_t) numEffects; ++i)
        {
            layout.titles[i] = { origins[i].x, origins[i].y, cw, ch };
            // Panels sit 2 pixels in from the tile's sides and 12 below its top, and jmax keeps
            // very small tiles at zero size.
            layout.panels[i] = { origins[i].x + 2, origins[i].y + 12, juce::jmax (0, cw - 4), juce::jmax (0, ch - 12) };
        }
    }
    else
    {
        // Any mode other than 1 or 2 takes the tab layout, and its titles stay empty rectangles.
        auto area = bounds;
        auto strip = area.removeFromTop (juce::jmin (h, 20));

        // Each tab is a quarter of the width, cut from the left, and is narrower only when the
        // strip runs out.
        for (auto& tab : layout.tabs)
            tab = strip.removeFromLeft (juce::jmin (strip.getWidth(), w / 4));

        // Every panel gets the same area, and selectTab decides which one shows.
        layout.panels.fill (area);
    }

    return layout;
}

void TabbedEffectSection::resized()
{
    const auto layout = computeLayout (getLocalBounds(), layoutMode);
    titleAreas = layout.titles;

    for (int i = 0; i < numEffects; ++i)
    {
        tabs[(size_t) i].setBounds (layout.tabs[(size_t) i]);
        getPanel (i).setBounds (layout.panels[(size_t) i]);
    }
}

void TabbedEffectSection::paint (juce::Graphics& g)
{
    // The tab layout draws no titles, because the tab buttons carry the names.
    if (layoutMode == 0)
        return;

    g.setFont (monospacedFont (9.0f));

    for (int i = 0; i < numEffects; ++i)
    {
        const auto title = titleAreas[(size_t) i];

        g.setColour (themePalette[ThemeColour::text]);
        g.drawText (effectTabNames()[i], title.withHeight (12), juce::Justification::centred, true);

        // A faint separator is drawn one pixel above each title after the first.
        if (i >= 1)
        {
            g.setColour (themePalette[ThemeColour::shadowDark].withAlpha (0.25f));
            g.drawHorizontalLine (title.getY() - 1, (float) title.getX() + 6.0f, (float) title.getRight() - 6.0f);
        }
    }
}
