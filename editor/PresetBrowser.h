#pragma once

#include "core/TessorixProcessor.h"
#include "editor/MutateControl.h"
#include "editor/PresetBrowseList.h"
#include "editor/SyncIndicator.h"

#include <functional>

/**
    The preset bar at the top of the editor: the current preset's name (a click opens the preset
    overlay), "<" and ">" to step through the presets the browser's filter lets pass (wrapping
    around), Init, Random, the mutate control and Save. A spinner inside the name's right end shows
    a running preset sync.

    The bar loads presets itself (stepping and Init) and reports everything else to the editor
    through its callbacks, each called only when set. It keeps an area free for the editor's
    newer-version badge when asked to.

    Message thread only.
*/
class PresetBrowser : public juce::Component
{
public:
    PresetBrowser (TessorixProcessor&, const PresetFilterState&);

    void resized() override;

    /** Where each piece of the bar goes at a size (in the bar's coordinates). Every piece takes the
        full height; a bar too narrow for the fixed pieces squeezes the name, never below 0. */
    struct Layout
    {
        juce::Rectangle<int> previous, name, syncIndicator, next, init, mutate, random, save, reserved;
    };

    static Layout computeLayout (juce::Rectangle<int> bounds, int reservedWidth);

    //==============================================================================
    /** The presets that the filter lets pass, in browsing order (also the preset overlay's grid). */
    static PresetBrowseList buildBrowseList (const TessorixProcessor&, const PresetFilterState&);

    /** Loads the previous (-1) or next (+1) preset of the browse list, wrapping around; from a
        preset that is not listed, the last or the first. */
    void stepPreset (int direction);

    /** Shows the current preset's name ("*" marks unsaved changes, except on "Random"). The editor
        calls it after loads and saves and when the dirty flag changes. */
    void refreshPresetName();

    /** Keeps this many pixels free left of ">" (negative counts as 0). */
    void setReservedWidth (int width);

    /** The kept-free area in the parent's coordinates (unmoved when it is empty). */
    juce::Rectangle<int> getReservedArea() const;

    /** The spinner, which the editor switches on and off while a preset sync runs. */
    bb::SyncIndicator& getSyncIndicator() noexcept      { return syncIndicator; }

    //==============================================================================
    std::function<void()> onRandomize;
    std::function<void (float amount)> onMutate;
    std::function<void()> onPresetNameClicked;
    std::function<void()> onSaveClicked;

    /** After the bar has loaded a preset (whether or not the load succeeded) or after Random. */
    std::function<void()> onPresetChanged;

private:
    friend struct PresetBrowserTestAccess;

    void loadInitPreset();
    void randomize();
    void afterPresetChange();

    TessorixProcessor& processor;
    const PresetFilterState& filter;

    juce::TextButton nameButton;
    bb::SyncIndicator syncIndicator;
    juce::TextButton previousButton { "<" }, nextButton { ">" };
    juce::TextButton initButton { "Init" }, randomButton { "Random" };
    MutateControl mutateControl;
    juce::TextButton saveButton { "+" };

    int reservedWidth = 0;
    juce::Rectangle<int> reservedArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
