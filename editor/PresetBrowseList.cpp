/*
 * Filters and sorts a preset list for the browser, with Unicode case folding for the search. Each
 * entry is tested for the Init exclusion, favourites, pack, category and search text, and its
 * index goes to a factory or a user list. Each list is stable-sorted, the factory indices come
 * first, and firstUserIndex marks where the user ones begin. Folding uses one process-wide locale
 * object built on first use and only read after that.
 */
#include "PresetBrowseList.h"

#include <algorithm>
#include <string>

#include <locale.h>
#include <wctype.h>

namespace
{
/** Unicode's case mappings, from the C library's "C.UTF-8" locale, made once. The process's own
    locale is left alone: a plug-in shares it with its host. */
class CaseMapping
{
public:
    // newlocale with a null base builds a fresh object; the destructor frees it only when creation
    // succeeded.
    CaseMapping() : locale (newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr)) {}

    ~CaseMapping()
    {
        if (locale != (locale_t) nullptr)
            freelocale (locale);
    }

    /** The character as a case-blind comparison sees it: lower case of the upper case, so that
        the Greek final sigma meets the other sigmas. Only ASCII letters without the locale. */
    juce::juce_wchar fold (juce::juce_wchar c) const noexcept
    {
        if (locale == (locale_t) nullptr)
            return juce::CharacterFunctions::toLowerCase (c);

        return (juce::juce_wchar) towlower_l (towupper_l ((wint_t) c, locale), locale);
    }

    std::u32string fold (const juce::String& text) const
    {
        std::u32string folded;
        // JUCE's length counts characters, so this reserves exactly one slot per folded character.
        folded.reserve ((size_t) text.length());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            folded.push_back ((char32_t) fold (p.getAndAdvance()));

        return folded;
    }

    JUCE_DECLARE_NON_COPYABLE (CaseMapping)

private:
    const locale_t locale;
};

const CaseMapping& caseMapping()
{
    // A function-local static, built once on the first call and kept until the program exits.
    static const CaseMapping mapping;
    return mapping;
}
} // namespace

PresetBrowseList buildPresetBrowseList (const std::vector<PresetEntry>& entries, const PresetFilterState& filter,
                                        const std::function<bool (const juce::String&)>& isFavourite)
{
    const auto& mapping = caseMapping();
    // The search is folded once and each name is folded per test, so both compare in the same
    // case.
    const auto search = mapping.fold (filter.searchText.trim());
    const auto anyPack = filter.pack == "All";
    const auto anyCategory = filter.category == "All";

    const auto passes = [&] (const PresetEntry& entry)
    {
        // Factory Init presets are dropped before any other test.
        if (entry.isFactory && entry.category == "Init")
            return false;

        if (filter.favouritesOnly && ! isFavourite (entry.name))
            return false;

        if (! anyPack && entry.pack != filter.pack)
            return false;

        if (! anyCategory && entry.category != filter.category)
            return false;

        // An empty search lets every remaining entry pass; otherwise the folded search must appear
        // somewhere in the folded name.
        return search.empty() || mapping.fold (entry.name).find (search) != std::u32string::npos;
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
            // Unknown categories rank order.size(), after every known category.
            return position >= 0 ? position : order.size();
        };

        std::stable_sort (factory.begin(), factory.end(), [&] (int a, int b)
        {
            const auto rankA = rank (a), rankB = rank (b);
            // Entries of equal rank fall back to name order.
            return rankA != rankB ? rankA < rankB : byName (a, b);
        });
    }
    else
    {
        std::stable_sort (factory.begin(), factory.end(), byName);
    }

    std::stable_sort (user.begin(), user.end(), byName);

    PresetBrowseList list;
    // Three factory and two user entries give indices [f0, f1, f2, u0, u1] and firstUserIndex 3;
    // with no user entries it stays -1 even when factory entries pass.
    list.firstUserIndex = user.empty() ? -1 : (int) factory.size();
    list.indices = std::move (factory);
    list.indices.insert (list.indices.end(), user.begin(), user.end());
    return list;
}
