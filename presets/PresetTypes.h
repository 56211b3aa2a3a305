#pragma once

#include <juce_core/juce_core.h>

/** One entry of the preset list: a compiled-in factory preset or a user's .prst file. */
struct PresetEntry
{
    juce::String name;          // factory: the document's name; user: the file name without extension
    juce::String category;
    juce::String pack;
    juce::String uuid;
    juce::String author;
    bool isFactory = false;
    juce::String resourceName;  // factory entries only (e.g. "Init_prst")
    juce::String fileName;      // user entries only: the file name without extension
};

/** Which preset is current: a user preset by file name, or a factory preset by resource name. */
struct PresetIdentity
{
    bool isUser = false;
    juce::String key;

    bool operator== (const PresetIdentity& other) const { return isUser == other.isUser && key == other.key; }
    bool operator!= (const PresetIdentity& other) const { return ! operator== (other); }
};

/** The eight categories offered by the browser and the save dialog, in display order. */
const juce::StringArray& presetCategoryOrder();

/** "Init" followed by presetCategoryOrder(): the order in which the factory list is sorted. */
const juce::StringArray& presetSortOrder();

/** Factory-list ordering: category rank (unknown categories last), then name ignoring case. */
bool presetOrderLess (const PresetEntry& a, const PresetEntry& b);

/** The factory presets of the embedded resources, sorted with presetOrderLess. Read from their
    root elements once per process, on first use (from any thread); the same list afterwards. */
const std::vector<PresetEntry>& scanFactoryPresets();

/** The user's .prst files in the order of listUserPresetFiles (by file name ignoring case). Only
    each file's root element is read; a file whose root element cannot be read is listed with the
    defaults. */
std::vector<PresetEntry> scanUserPresets (const juce::File& folder);
