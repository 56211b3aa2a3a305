#include "PresetBrowseList.h"

#include <algorithm>

PresetBrowseList buildPresetBrowseList (const std::vector<PresetEntry>& entries, const PresetFilterState& filter,
                                        const std::function<bool (const juce::String&)>& isFavourite)
{
    const auto search = filter.searchText.trim();
    const auto anyPack = filter.pack == "All";
    const auto anyCategory = filter.category == "All";

    const auto passes = [&] (const PresetEntry& entry)
    {
        if (entry.isFactory && entry.category == "Init")
            return false;

        if (filter.favouritesOnly && ! isFavourite (entry.name))
            return false;

        if (! anyPack && entry.pack != filter.pack)
            return false;

        if (! anyCategory && entry.category != filter.category)
            return false;

        return search.isEmpty() || entry.name.containsIgnoreCase (search);
    };

    std::vector<int> factory, user;

    for (int i = 0; i < (int) entries.size(); ++i)
        if (const auto& entry = entries[(size_t) i]; passes (entry))
            (entry.isFactory ? factory : user).push_back (i);

    const auto byName = [&entries] (int a, int b)
    {
        return entries[(size_t) a].name.compare (entries[(size_t) b].name) < 0;
    };

    if (anyCategory)
    {
        const auto& order = presetCategoryOrder();
        const auto rank = [&] (int i)
        {
            const auto position = order.indexOf (entries[(size_t) i].category);
            return position >= 0 ? position : order.size();
        };

        std::stable_sort (factory.begin(), factory.end(), [&] (int a, int b)
        {
            const auto rankA = rank (a), rankB = rank (b);
            return rankA != rankB ? rankA < rankB : byName (a, b);
        });
    }
    else
    {
        std::stable_sort (factory.begin(), factory.end(), byName);
    }

    std::stable_sort (user.begin(), user.end(), byName);

    PresetBrowseList list;
    list.firstUserIndex = user.empty() ? -1 : (int) factory.size();
    list.indices = std::move (factory);
    list.indices.insert (list.indices.end(), user.begin(), user.end());
    return list;
}
