#pragma once

#include "DelaySection.h"

/**
    The four effect panels (Delay, Reverb, Liquid, Rubber) in one of three layouts: 0, a strip of
    four tabs above the selected panel (the state after construction); 1, four stacked rows, each
    under its title (what the editor asks for); 2, a two-by-two grid with titles.

    The selected tab's face is the accent at alpha 0.6, the others the control background; the
    colours are re-applied when the look and feel changes (a theme switch).

    Message thread only.
*/
class TabbedEffectSection : public juce::Component
{
public:
    static constexpr int numEffects = 4;

    explicit TabbedEffectSection (juce::AudioProcessorValueTreeState& tree);
    ~TabbedEffectSection() override;

    /** Switches to layout 0, 1 or 2; the current layout is left alone (no relayout, no repaint). */
    void setLayoutMode (int mode);

    /** Selects a tab (clamped to 0..3): its colour, and only its panel visible. */
    void selectTab (int index);

    int getLayoutMode() const noexcept          { return layoutMode; }
    int getSelectedTab() const noexcept         { return selectedTab; }

    /** The places in a section of the given size: tab buttons, panels, title bands. */
    struct Layout
    {
        std::array<juce::Rectangle<int>, numEffects> tabs, panels, titles;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds, int mode);

    EffectSection& getPanel (int index) noexcept;
    juce::TextButton& getTab (int index) noexcept   { return tabs[(size_t) index]; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    void applyTabColours();

    int layoutMode = 0;
    int selectedTab = 0;
    std::array<juce::TextButton, numEffects> tabs;

public:
    DelaySection delay;
    ReverbSection reverb;
    LiquidSection liquid;
    RubberSection rubber;

private:
    std::array<juce::Rectangle<int>, numEffects> titleAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedEffectSection)
};

/** The names of the tabs and titles: "Delay", "Reverb", "Liquid", "Rubber". */
const juce::StringArray& effectTabNames();
