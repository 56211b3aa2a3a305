#pragma once

#include "presets/PresetTypes.h"

#include <functional>
#include <vector>

/**
    What the preset browser shows: one filter per editor, owned by the editor, read by the preset
    bar (which steps through what it lets pass) and edited by the preset overlay (tabs, pack box,
    favourites toggle and search field).

    Message thread only.
*/
struct PresetFilterState
{
    juce::String category { "All" };    // "All" or one of presetCategoryOrder()
    juce::String pack { "All" };        // "All" or a pack name
    bool favouritesOnly = false;
    juce::String searchText;            // names must contain it (ignoring case, in every script); blank = no search
};

/** The presets a filter lets pass, in browsing order: factory entries, then user entries. */
struct PresetBrowseList
{
    std::vector<int> indices;           // into the processor's presetList
    int firstUserIndex = -1;            // position of the first user entry in indices, -1 when none
};

/**
    Filters and orders a preset list for browsing.

    Factory presets of category "Init" are never listed (the bar's Init button reaches them). Pack
    and category must match exactly; the search text, trimmed, must be part of the name ignoring
    case in every script (Unicode's simple case mappings: Greek, Cyrillic and accented capitals
    find their small letters, a capital sharp s the small one; accents count). Factory entries come first: with the category "All" by category rank (the position in
    presetCategoryOrder(), unknown categories after them), then by name; with one category by
    name. User entries follow, by name. Names compare by code point, so every upper-case initial
    sorts before every lower-case one.
*/
PresetBrowseList buildPresetBrowseList (const std::vector<PresetEntry>& entries, const PresetFilterState& filter,
                                        const std::function<bool (const juce::String& name)>& isFavourite);
