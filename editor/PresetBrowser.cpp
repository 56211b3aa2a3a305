/*
 * Builds and runs the preset bar: a row of buttons placed by computeLayout, each wired in the
 * constructor to a bar method or to one of the editor's callbacks. Stepping and Init load presets
 * through the processor, after which afterPresetChange refreshes the name and notifies the editor.
 * Random and Mutate leave the sound change to the editor's callbacks and only update the name. The
 * name is rebuilt from the processor's display name, dirty flag and preset list each time
 * refreshPresetName runs. The filter is held by reference and read again on every step.
 */
#include "PresetBrowser.h"

#include "FallbackTypeface.h"
#include "Theme.h"

PresetBrowser::PresetBrowser (TessorixProcessor& p, const PresetFilterState& f)
    : processor (p), filter (f)
{
    nameButton.setName ("presetDisplay");

    nameButton.onClick = [this] { if (onPresetNameClicked != nullptr) onPresetNameClicked(); };
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    initButton.onClick = [this] { loadInitPreset(); };
    randomButton.onClick = [this] { randomize(); };
    saveButton.onClick = [this] { if (onSaveClicked != nullptr) onSaveClicked(); };

    // The name is refreshed after the editor's handler, so it shows whatever name and dirty state
    // the mutation left.
    mutateControl.onMutate = [this] (float amount)
    {
        if (onMutate != nullptr)
            onMutate (amount);

        refreshPresetName();
    };

    // The spinner lies on top of the name button.
    for (auto* child : std::initializer_list<juce::Component*> { &nameButton, &syncIndicator, &previousButton, &nextButton,
                                                                &initButton, &randomButton, &mutateControl, &saveButton })
        addAndMakeVisible (child);

    saveButton.setButtonText ("Save");
    refreshPresetName();
}

//==============================================================================
PresetBrowser::Layout PresetBrowser::computeLayout (juce::Rectangle<int> bounds, int reserved)
{
    // Pieces are cut from the right with 2-pixel gaps. For a 400-wide bar with nothing reserved:
    // previous 0–24, save 364–400, random 314–362, mutate 232–312, init 198–230, next 172–196, and
    // the name takes 26–170.
    Layout layout;
    auto area = bounds;

    layout.previous = area.removeFromLeft (24);
    area.removeFromLeft (2);

    layout.save = area.removeFromRight (36);
    area.removeFromRight (2);
    layout.random = area.removeFromRight (48);
    area.removeFromRight (2);
    layout.mutate = area.removeFromRight (80);
    area.removeFromRight (2);
    layout.init = area.removeFromRight (32);
    area.removeFromRight (2);

    if (reserved > 0)
    {
        layout.reserved = area.removeFromRight (reserved);
        area.removeFromRight (2);
    }

    layout.next = area.removeFromRight (24);
    area.removeFromRight (2);
    layout.name = area;

    // The spinner is 18 wide and ends 24 pixels before the name's right edge, so it lies inside
    // the name button.
    layout.syncIndicator = { layout.name.getRight() - 42, bounds.getY(), 18, bounds.getHeight() };
    return layout;
}

void PresetBrowser::resized()
{
    const auto layout = computeLayout (getLocalBounds(), reservedWidth);

    previousButton.setBounds (layout.previous);
    nameButton.setBounds (layout.name);
    syncIndicator.setBounds (layout.syncIndicator);
    nextButton.setBounds (layout.next);
    initButton.setBounds (layout.init);
    mutateControl.setBounds (layout.mutate);
    randomButton.setBounds (layout.random);
    saveButton.setBounds (layout.save);
    reservedArea = layout.reserved;
}

void PresetBrowser::setReservedWidth (int width)
{
    width = juce::jmax (width, 0);

    if (width != reservedWidth)
    {
        reservedWidth = width;
        // The layout is redone at once so the reserved area and the shifted ">" follow the new
        // width.
        resized();
    }
}

juce::Rectangle<int> PresetBrowser::getReservedArea() const
{
    // An empty area is returned unmoved; otherwise it is shifted by the bar's position into the
    // parent's coordinates.
    if (reservedArea.getWidth() < 1 || reservedArea.getHeight() < 1)
        return reservedArea;

    return reservedArea + getPosition();
}

//==============================================================================
PresetBrowseList PresetBrowser::buildBrowseList (const TessorixProcessor& p, const PresetFilterState& f)
{
    return buildPresetBrowseList (p.presetList, f, [&p] (const juce::String& name) { return p.isFavorite (name); });
}

void PresetBrowser::stepPreset (int direction)
{
    // The list is rebuilt from the current filter on every step.
    const auto list = buildBrowseList (processor, filter);
    const auto& indices = list.indices;

    if (indices.empty())
        return;

    const auto size = (int) indices.size();
    const auto current = processor.presetIndex;
    const auto found = std::find (indices.begin(), indices.end(), current);
    int target;

    if (found != indices.end())
    {
        const auto position = (int) std::distance (indices.begin(), found);
        // Adding size before the second modulo keeps negative positions in range: position 0
        // stepping -1 in a list of 5 gives ((-1) % 5 + 5) % 5 = 4, the last entry.
        target = indices[(size_t) (((position + direction) % size + size) % size)];

        // In a one-entry list, stepping lands on the current preset, and nothing is reloaded.
        if (target == current)
            return;
    }
    else
    {
        // When the current preset is filtered out, "<" goes to the last listed preset and ">" to
        // the first.
        target = direction < 0 ? indices.back() : indices.front();
    }

    (void) processor.loadPresetByIndex (target);    // a refused preset is reported by the library
    // The name and the editor are updated whether or not the load succeeded.
    afterPresetChange();
}

void PresetBrowser::loadInitPreset()
{
    const auto& list = processor.presetList;
    // The first entry with category "Init" is taken, whether factory or user; without one, the
    // button does nothing.
    const auto init = std::find_if (list.begin(), list.end(), [] (const PresetEntry& e) { return e.category == "Init"; });

    if (init == list.end())
        return;

    (void) processor.loadPresetByIndex ((int) std::distance (list.begin(), init));
    afterPresetChange();
}

void PresetBrowser::randomize()
{
    if (onRandomize != nullptr)
        onRandomize();

    // The display name is set after the editor's handler runs, and refreshPresetName never stars
    // "Random".
    processor.setDisplayName ("Random");
    afterPresetChange();
}

void PresetBrowser::afterPresetChange()
{
    refreshPresetName();

    if (onPresetChanged != nullptr)
        onPresetChanged();
}

void PresetBrowser::refreshPresetName()
{
    const auto dirty = processor.presetDirty.load() != 0;
    auto text = processor.getDisplayName();

    // A display name takes precedence; only without one does the name come from the user preset or
    // the list entry at presetIndex, with "Init" when the index is out of range.
    if (text.isNotEmpty())
    {
        if (dirty && text != "Random")
            text << "*";
    }
    else
    {
        const auto& list = processor.presetList;
        const auto index = processor.presetIndex;

        if (processor.isUserPreset)
            text = processor.userPresetName;
        else if (index >= 0 && index < (int) list.size())
            text = list[(size_t) index].name;
        else
            text = "Init";

        if (dirty)
            text << "*";
    }

    nameButton.setButtonText (text);

    // The faces for characters of other scripts are found now, not while the name paints (the
    // look and feel draws it in monospaced 12).
    FallbackTypeface::prepare (text, monospacedFont (12.0f));
}
