/*
 * Builds the entries of the preset list. A fixed category order ranks the entries. Factory presets
 * are read once from the embedded resources and sorted by that rank, and user presets come from
 * the preset folder, with defaults where attributes are missing. Both readers parse only the root
 * element of each document.
 */
#include "presets/PresetTypes.h"
#include "presets/PresetDocument.h"
#include "presets/EmbeddedResources.h"
#include "presets/AppData.h"

const juce::StringArray& presetCategoryOrder()
{
    static const juce::StringArray order { "Bass", "Lead", "Pluck", "Keys", "Pad", "Texture", "Drums", "FX" };
    return order;
}

const juce::StringArray& presetSortOrder()
{
    static const juce::StringArray order = []
    {
        juce::StringArray result { "Init" };
        result.addArray (presetCategoryOrder());
        return result;
    }();
    return order;
}

// Unknown categories, such as "User" or a known one spelled with another case, rank 999 and sort
// after every known category.
static int categoryRank (const juce::String& category)
{
    const auto index = presetSortOrder().indexOf (category); // exact, case-sensitive
    return index >= 0 ? index : 999;
}

bool presetOrderLess (const PresetEntry& a, const PresetEntry& b)
{
    const auto rankA = categoryRank (a.category);
    const auto rankB = categoryRank (b.category);

    if (rankA != rankB)
        return rankA < rankB;

    // Names that are equal ignoring case compare equal, and std::sort is not stable, so their
    // relative order is unspecified.
    return a.name.compareIgnoreCase (b.name) < 0;
}

namespace
{
    std::vector<PresetEntry> readFactoryPresets()
    {
        std::vector<PresetEntry> entries;

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const juce::String originalName = juce::CharPointer_UTF8 (BinaryData::originalFilenames[i]);

            // The check on the original file name is case-sensitive, so a resource ending in
            // ".PRST" is skipped.
            if (! originalName.endsWith (".prst"))
                continue;

            const char* resourceName = BinaryData::namedResourceList[i];
            int size = 0;
            const auto* data = BinaryData::getNamedResource (resourceName, size);

            if (data == nullptr || size <= 0)
                continue;

            const auto xml = parsePresetRootElement (data, (size_t) size);

            if (xml == nullptr)
                continue;

            PresetEntry entry;
            // A missing name falls back to the original file name without its last extension; for
            // example, "Init.prst" gives "Init".
            entry.name = xml->getStringAttribute ("name", originalName.upToLastOccurrenceOf (".", false, false));
            entry.category = xml->getStringAttribute ("category", "Init");
            entry.pack = xml->getStringAttribute ("pack", "Factory");

            // A factory entry never keeps the pack "User" or an empty pack.
            if (entry.pack.isEmpty() || entry.pack == "User")
                entry.pack = "Factory";

            entry.author = xml->getStringAttribute ("author");
            entry.isFactory = true;
            entry.resourceName = juce::CharPointer_UTF8 (resourceName);
            entries.push_back (std::move (entry));
        }

        std::sort (entries.begin(), entries.end(), presetOrderLess);
        return entries;
    }
}

// The language guards the initialisation of a function-local static, so callers racing on first
// use from several threads wait for the single read.
const std::vector<PresetEntry>& scanFactoryPresets()
{
    // The resources never change while the module is loaded: read once, on first use.
    static const std::vector<PresetEntry> entries = readFactoryPresets();
    return entries;
}

std::vector<PresetEntry> scanUserPresets (const juce::File& folder)
{
    std::vector<PresetEntry> entries;

    for (const auto& file : listUserPresetFiles (folder))
    {
        const auto base = file.getFileNameWithoutExtension();

        PresetEntry entry;
        entry.name = base;
        entry.fileName = base;
        entry.category = "User";
        entry.pack = "User";

        // A file whose root element cannot be read is still listed, with its file name and the
        // "User" defaults.
        if (const auto xml = readPresetRootElement (file))
        {
            // An attribute that is present but empty keeps the "User" default, just as a missing
            // one does.
            if (const auto category = xml->getStringAttribute ("category", "User"); category.isNotEmpty())
                entry.category = category;

            if (const auto pack = xml->getStringAttribute ("pack", "User"); pack.isNotEmpty())
                entry.pack = pack;

            if (const auto uuid = xml->getStringAttribute ("uuid"); uuid.isNotEmpty())
                entry.uuid = uuid;

            entry.author = xml->getStringAttribute ("author");
        }

        entries.push_back (std::move (entry));
    }

    // The entries keep the file listing order and are not sorted here.
    return entries;
}
