// The browse list that the preset bar steps through and the preset overlay lays out: what each
// filter lets pass and in which order, on a small list and on the real factory set.

#include "PresetEditorTestSupport.h"

#include "editor/PresetBrowser.h"

using namespace editortest;

namespace
{
    // Builds a factory entry in the "Factory" pack, with a resource name made from the name plus
    // "_prst" and no file name.
    PresetEntry factory (const juce::String& name, const juce::String& category, const juce::String& author = {})
    {
        PresetEntry e;
        e.name = name;
        e.category = category;
        e.pack = "Factory";
        e.author = author;
        e.isFactory = true;
        e.resourceName = name + "_prst";
        return e;
    }

    // Builds a user entry whose file name equals its name; pack defaults to "User", and isFactory
    // keeps its default.
    PresetEntry user (const juce::String& name, const juce::String& category, const juce::String& pack = "User")
    {
        PresetEntry e;
        e.name = e.fileName = name;
        e.category = category;
        e.pack = pack;
        return e;
    }

    // In the list's own order, which is not the browsing order.
    const std::vector<PresetEntry> entries {
        factory ("Init", "Init"),
        factory ("bass b", "Bass"),
        factory ("Bass A", "Bass"),
        factory ("Zed", "Lead"),
        factory ("Beta", "Pad"),
        factory ("alpha", "Strings"),   // not one of the eight: after them
        factory ("Kick", "Drums"),
        user ("zoo", "User"),
        user ("Acid", "Bass"),
        user ("Mine", "Init"),          // only factory Init presets are left out
        user ("Gift", "Pad", "Shared"),
    };

    // Maps a list's indices back to names in the file-level `entries`, so it only reads correctly
    // for lists built from that vector.
    juce::StringArray namesOf (const PresetBrowseList& list)
    {
        juce::StringArray names;

        for (auto i : list.indices)
            names.add (entries[(size_t) i].name);

        return names;
    }
}

// Each case is checked twice: the names in browsing order and where the user presets begin.
TEST (PresetBrowseList, FiltersAndOrder)
{
    struct Case
    {
        const char* what;
        PresetFilterState filter;
        juce::StringArray favourites;
        juce::StringArray expected;
        // Position in `indices` of the first user preset, or -1 when the list holds none.
        int firstUser;
    };

    // Argument order follows PresetFilterState's aggregate order: category, pack, favourites-only
    // flag, search text.
    const auto filter = [] (juce::String category, juce::String pack, bool favourites, juce::String search)
    {
        return PresetFilterState { category, pack, favourites, search };
    };

    // Traced for the first case: factory Init is dropped. Bass, Lead, Pad and Drums follow their
    // rank. "alpha" is in Strings, which has no rank, so it comes last among the six factory
    // entries. The four user names follow, so firstUser is 6. In the favourites case, "Init" is a
    // favourite but is still left out, which leaves Zed and then zoo at 1. In the last case, Beta
    // is a Pad favourite but sits in the Factory pack.
    const Case cases[] {
        { "no filter: factory by category rank then name (upper case first), then user by name",
          filter ("All", "All", false, ""), {},
          { "Bass A", "bass b", "Zed", "Beta", "Kick", "alpha", "Acid", "Gift", "Mine", "zoo" }, 6 },
        { "one category: factory by name, then user",
          filter ("Bass", "All", false, ""), {}, { "Bass A", "bass b", "Acid" }, 2 },
        { "the search ignores case and the spaces around it",
          filter ("All", "All", false, " BASS "), {}, { "Bass A", "bass b" }, -1 },
        { "a search of spaces lists everything",
          filter ("All", "All", false, "   "), {},
          { "Bass A", "bass b", "Zed", "Beta", "Kick", "alpha", "Acid", "Gift", "Mine", "zoo" }, 6 },
        { "favourites only",
          filter ("All", "All", true, ""), { "Zed", "zoo", "Init" }, { "Zed", "zoo" }, 1 },
        { "a pack holding only user presets starts with them",
          filter ("All", "User", false, ""), {}, { "Acid", "Mine", "zoo" }, 0 },
        { "pack and category are exact",
          filter ("bass", "Factory", false, ""), {}, {}, -1 },
        { "all filters at once",
          filter ("Pad", "Shared", true, "if"), { "Gift", "Beta" }, { "Gift" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The favourites predicate is looked up per name in the case's own list, so an empty list
        // makes every entry a non-favourite.
        const auto list = buildPresetBrowseList (entries, c.filter, [&] (const juce::String& n) { return c.favourites.contains (n); });
        // Joined strings give a readable failure message that shows the whole order at once.
        EXPECT_EQ (namesOf (list).joinIntoString (", "), c.expected.joinIntoString (", "));
        EXPECT_EQ (list.firstUserIndex, c.firstUser);
    }
}

TEST (PresetBrowseList, TheSearchIgnoresCaseInEveryScript)
{
    const auto utf8 = [] (const char* text) { return juce::String::fromUTF8 (text); };

    // Only user entries, so Init exclusion and category rank play no part; what matches is left to
    // the search alone.
    const std::vector<PresetEntry> names {
        user (utf8 ("na\u00efve arp"), "Lead"),
        user (utf8 ("\u03a9mega Drone"), "Pad"),
        user (utf8 ("\u00dcn\u00efc\u00f6d\u00e9 Pluck"), "Pluck"),
        user (utf8 ("\u0416\u0443\u043a Bass"), "Bass"),                     // Cyrillic
        user (utf8 ("Gro\u00df Pad"), "Pad"),                                 // German sharp s
        user (utf8 ("\u03a3\u039f\u03a6\u0399\u0391\u03a3 Keys"), "Keys"),  // Greek capitals
        user (utf8 ("\u00c9cho \u00c9t\u00e9"), "FX"),
    };

    struct Case { const char* search; const char* expected; };

    const Case cases[] {
        { "NA\u00cfVE",             "na\u00efve arp" },
        { "\u03c9MEGA",             "\u03a9mega Drone" },
        { "\u00dcN\u00cf",         "\u00dcn\u00efc\u00f6d\u00e9 Pluck" },
        { "\u00fcn\u00efc\u00f6d\u00e9 PLUCK", "\u00dcn\u00efc\u00f6d\u00e9 Pluck" },
        { "\u0436\u0423\u041a",   "\u0416\u0443\u043a Bass" },
        { "GRO\u1e9e",              "Gro\u00df Pad" },                      // capital sharp s finds the small one
        { "\u03c3\u03bf\u03c6\u03b9\u03b1\u03c2", "\u03a3\u039f\u03a6\u0399\u0391\u03a3 Keys" },  // final sigma too
        { "\u00e9cho \u00e9T\u00c9", "\u00c9cho \u00c9t\u00e9" },
        { "naive",                  "" },                                    // accents are not ignored
        { "\u00dcn\u00efc\u00f6d\u00e9 Pluckx", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search);
        PresetFilterState filter;
        filter.searchText = utf8 (c.search);
        juce::StringArray found;

        // Only the search text is set on the filter and no entry is a favourite.
        for (auto i : buildPresetBrowseList (names, filter, [] (const juce::String&) { return false; }).indices)
            found.add (names[(size_t) i].name);

        // An empty expected string means the search must find nothing; otherwise exactly one name
        // is found.
        EXPECT_EQ (found.joinIntoString (", "), utf8 (c.expected));
    }
}

// Runs against the processor's scanned factory presets rather than a hand-built list.
class PresetBrowseListOnFactorySet : public PresetEditorTest {};

TEST_F (PresetBrowseListOnFactorySet, ListsEveryFactoryPresetButInitInCategoryOrder)
{
    // A default filter state here is expected to let every factory preset but Init through.
    const auto list = PresetBrowser::buildBrowseList (*processor, PresetFilterState {});
    // The fixture empties the user folder, so all 153 entries are factory ones and no user index
    // exists.
    ASSERT_EQ (list.indices.size(), 153u);
    EXPECT_EQ (list.firstUserIndex, -1);

    const auto& order = presetCategoryOrder();
    // Starting at -1 lets the first entry's rank, 0 or more, pass the ordering check.
    int lastRank = -1;
    juce::String lastName;

    for (auto i : list.indices)
    {
        const auto& entry = processor->presetList[(size_t) i];
        ASSERT_TRUE (entry.isFactory);
        // indexOf gives -1 for a category missing from the order, which the next assertion reports
        // with the category.
        const auto rank = order.indexOf (entry.category);
        ASSERT_GE (rank, 0) << entry.category;
        ASSERT_GE (rank, lastRank) << entry.name;

        // Within one category the names must rise strictly, so a duplicate name would also fail.
        if (rank == lastRank)
        {
            EXPECT_LT (lastName.compare (entry.name), 0) << entry.name;
        }

        lastRank = rank;
        lastName = entry.name;
    }

    // The user's presets follow, whatever their names.
    saveUser ("AAA first by name", "Bass");
    // The saved name would sort first, yet it lands after all 153 factory entries; firstUserIndex
    // is therefore 153.
    const auto withUser = PresetBrowser::buildBrowseList (*processor, PresetFilterState {});
    ASSERT_EQ (withUser.indices.size(), 154u);
    EXPECT_EQ (withUser.firstUserIndex, 153);
    EXPECT_EQ (nameAt (withUser.indices.back()), "AAA first by name");
}
