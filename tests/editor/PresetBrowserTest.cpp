// The preset bar: stepping through the browse list with wrap-around, Init and Random, the name
// with its dirty mark, the layout with and without the badge's area, and its snapshots.

#include "PresetEditorTestSupport.h"

#include "editor/PresetBrowser.h"
#include "presets/PatchRandomizer.h"

using namespace editortest;

// Drives the bar's buttons by calling their onClick handlers directly, with no mouse events, and
// reads their texts.
struct PresetBrowserTestAccess
{
    static juce::String nameText (PresetBrowser& bar)     { return bar.nameButton.getButtonText(); }
    static void clickInit (PresetBrowser& bar)            { bar.initButton.onClick(); }
    static void clickRandom (PresetBrowser& bar)          { bar.randomButton.onClick(); }
    static void clickSave (PresetBrowser& bar)            { bar.saveButton.onClick(); }
    static void clickName (PresetBrowser& bar)            { bar.nameButton.onClick(); }
    static MutateControl& mutate (PresetBrowser& bar)     { return bar.mutateControl; }
    // Joins the button text and component name with "|" so one comparison checks both.
    static juce::String saveText (PresetBrowser& bar)     { return bar.saveButton.getButtonText() + "|" + bar.saveButton.getName(); }
};

using Access = PresetBrowserTestAccess;

// Gives each test a bar over the fixture's processor and a filter the test may change between
// steps.
class PresetBrowserTest : public PresetEditorTest
{
protected:
    void SetUp() override
    {
        PresetEditorTest::SetUp();
        // The tests change `filter` after this line and expect stepping to follow it, so the
        // filter must outlive the bar.
        bar = std::make_unique<PresetBrowser> (*processor, filter);
        // The position matters: getReservedArea later reports (422, 4), which is this x of 208
        // plus the reserved area's local x of 214.
        bar->setBounds (208, 4, 598, 26);
        // Counts every notification; tests compare it with the number of loads that should have
        // happened.
        bar->onPresetChanged = [this] { ++changes; };
    }

    void TearDown() override
    {
        // The bar is built on the processor, so it is released before the base fixture releases
        // the processor.
        bar.reset();
        PresetEditorTest::TearDown();
    }

    /** The names visited by stepping `count` times in a direction. */
    juce::StringArray step (int direction, int count)
    {
        juce::StringArray names;

        for (int i = 0; i < count; ++i)
        {
            // Records the current preset after each step, so a step that loads nothing repeats the
            // previous name.
            bar->stepPreset (direction);
            names.add (currentName());
        }

        return names;
    }

    PresetFilterState filter;
    std::unique_ptr<PresetBrowser> bar;
    int changes = 0;
};

TEST_F (PresetBrowserTest, SteppingWrapsThroughTheBrowseListAndSkipsInit)
{
    const auto list = PresetBrowser::buildBrowseList (*processor, filter);
    const auto first = nameAt (list.indices.front());
    const auto second = nameAt (list.indices[1]);
    const auto last = nameAt (list.indices.back());

    // The Init preset, current after construction, is not listed: ">" loads the first entry, "<"
    // the last.
    ASSERT_EQ (currentName(), "Init");
    // From Init, which is not listed, ">" gives the first entry and then the second.
    EXPECT_EQ (step (+1, 2).joinIntoString ("|"), first + "|" + second);
    // Init is loaded again so that "<" starts from outside the list.
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Init")));
    EXPECT_EQ (step (-1, 1)[0], last);

    // Both ways round the ends, and never onto Init.
    EXPECT_EQ (step (+1, 2).joinIntoString ("|"), first + "|" + second);
    // The current preset is second, so "<" twice gives first and then wraps to last.
    EXPECT_EQ (step (-1, 2).joinIntoString ("|"), first + "|" + last);
    // Seven steps since construction, each of which loaded a preset: 2 + 1 + 2 + 2.
    EXPECT_EQ (changes, 7);

    juce::StringArray all;

    // Starting from the last entry, size + 1 steps go once round the list and onto the first entry
    // again.
    for (size_t i = 0; i < list.indices.size() + 1; ++i)
        all.add (step (+1, 1)[0]);

    EXPECT_FALSE (all.contains ("Init"));
    EXPECT_EQ (all[0], first);
    EXPECT_EQ (all[(int) list.indices.size()], first) << "once round and back to the start";
}

TEST_F (PresetBrowserTest, SteppingFollowsTheFilter)
{
    saveUser ("Zulu Bass", "Bass");
    saveUser ("Acid Mine", "Bass");
    saveUser ("Lead Mine", "Lead");

    // One category: its factory presets by name, then the user's by name, then round again.
    filter.category = "Bass";
    const auto list = PresetBrowser::buildBrowseList (*processor, filter);
    // 21 entries: 19 factory Bass presets and the two user Bass presets; "Lead Mine" is in Lead.
    ASSERT_EQ (list.indices.size(), 21u);

    // 22 steps from Init: indices 0 to 18 are factory, 19 and 20 are user by name, and 21 wraps to
    // the start.
    const auto visited = step (+1, 22);
    EXPECT_EQ (visited[18], nameAt (list.indices[18]));
    EXPECT_EQ (visited[19], "Acid Mine");
    EXPECT_EQ (visited[20], "Zulu Bass");
    EXPECT_EQ (visited[21], visited[0]);

    // The pairs from 0/1 up to 17/18 cover only the factory part, which must be in ascending name
    // order.
    for (int i = 1; i < 19; ++i)
        EXPECT_LT (visited[i - 1].compare (visited[i]), 0) << visited[i];

    // A favourites filter that leaves out the current preset starts from the ends.
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfUser ("Zulu Bass")));
    processor->setFavorite ("Lead Mine", true);
    processor->setFavorite ("Bright EP", true);
    // The filter is replaced in place, so the bar sees the new state without being rebuilt.
    filter = PresetFilterState {};
    filter.favouritesOnly = true;
    EXPECT_EQ (step (+1, 1)[0], "Bright EP");
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfUser ("Zulu Bass")));
    EXPECT_EQ (step (-1, 1)[0], "Lead Mine");

    // A list of one that holds the current preset: nothing is loaded and nothing is told.
    filter.searchText = "lead mine";
    // The load counter proves no state was loaded, even one that would give the same name.
    const auto loads = processor->stateLoadCounter.load();
    const auto told = changes;
    bar->stepPreset (+1);
    bar->stepPreset (-1);
    EXPECT_EQ (processor->stateLoadCounter.load(), loads);
    EXPECT_EQ (changes, told);

    // An empty list: the same.
    filter.searchText = "no preset is called this";
    bar->stepPreset (+1);
    EXPECT_EQ (changes, told);
    EXPECT_EQ (currentName(), "Lead Mine");
}

TEST_F (PresetBrowserTest, AFailedLoadWhileSteppingKeepsThePresetAndStillTellsTheEditor)
{
    saveUser ("Good", "Bass");
    // Listed (its root element reads) but refused by the loader.
    ASSERT_TRUE (getPresetsFolder().getChildFile ("Broken.prst")
                     .replaceWithText ("<TessorixState name=\"Broken\" category=\"Bass\"><PARAM id="));
    processor->scanPresets();
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfUser ("Good")));

    filter.pack = "User";
    // The User pack lists Broken and then Good; from Good, "<" lands on Broken.
    bar->stepPreset (-1);   // Broken sorts before Good
    EXPECT_EQ (currentName(), "Good");
    // Notified once even though the load failed, and the name still shows Good.
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (Access::nameText (*bar), "Good");
    EXPECT_TRUE (processor->takeStatusMessage().isNotEmpty()) << "the library's message for the editor's notice";
}

TEST_F (PresetBrowserTest, InitAndRandom)
{
    int randomized = 0;
    // A fixed seed keeps the randomization the same on every run.
    PatchRandomizer randomizer (*processor, 7);
    bar->onRandomize = [&] { ++randomized; randomizer.randomize (0); };

    ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Bright EP")));
    Access::clickRandom (*bar);
    EXPECT_EQ (randomized, 1);
    EXPECT_EQ (Access::nameText (*bar), "Random") << "no dirty mark, although the sound changed";
    EXPECT_EQ (processor->undoManager.getUndoDescription(), "Randomize");
    EXPECT_EQ (changes, 1);

    // Dirty is set by hand to show that "Random" takes no "*" mark, as in the table of the next
    // test.
    processor->presetDirty.store (1);
    bar->refreshPresetName();
    EXPECT_EQ (Access::nameText (*bar), "Random");

    // Init loads the first Init preset of the unfiltered list, whatever the filter says.
    filter.category = "Pad";
    Access::clickInit (*bar);
    EXPECT_EQ (currentName(), "Init");
    EXPECT_EQ (Access::nameText (*bar), "Init");
    EXPECT_EQ (changes, 2);
}

TEST_F (PresetBrowserTest, NameShowsThePresetWithItsDirtyMark)
{
    saveUser ("My Lead", "Lead");
    const auto brightEp = indexOfFactory ("Bright EP");

    // Each case sets the display name, the dirty flag, whether a user preset is loaded, and
    // presetIndex.
    struct Case { const char* display; bool dirty; bool user; int index; const char* expected; };
    // Rules read from the rows: a non-empty display name wins, with "*" when dirty, except
    // "Random". Next comes the user name, then the factory name at the index. An index of -1 or
    // out of range falls back to "Init", which still takes "*".
    const Case cases[] {
        { "Random", true,  false, brightEp, "Random" },
        { "Foo",    true,  false, brightEp, "Foo*" },
        { "Foo",    false, false, brightEp, "Foo" },
        { "",       true,  true,  -1,       "My Lead*" },
        { "",       false, false, brightEp, "Bright EP" },
        { "",       true,  false, brightEp, "Bright EP*" },
        { "",       false, false, -1,       "Init" },
        { "",       true,  false, 100000,   "Init*" },
    };

    for (const auto& c : cases)
    {
        processor->setDisplayName (c.display);
        processor->presetDirty.store (c.dirty ? 1 : 0);
        processor->isUserPreset = c.user;
        processor->userPresetName = c.user ? "My Lead" : "";
        processor->presetIndex = c.index;
        bar->refreshPresetName();
        EXPECT_EQ (Access::nameText (*bar), c.expected) << c.display << " " << c.dirty << " " << c.index;
    }
}

TEST_F (PresetBrowserTest, LayoutWithAndWithoutTheReservedArea)
{
    using R = juce::Rectangle<int>;
    // Traced across 598: previous 0–24, name 26–368, next 370–394, init 396–428, mutate 430–510,
    // random 512–560, save 562–598. The widths sum to 586, plus six gaps of 2. The sync indicator
    // sits inside the name's area, ending 24 short of its right edge.
    const auto plain = PresetBrowser::computeLayout ({ 0, 0, 598, 26 }, 0);
    EXPECT_EQ (plain.previous, R (0, 0, 24, 26));
    EXPECT_EQ (plain.name, R (26, 0, 342, 26));
    EXPECT_EQ (plain.syncIndicator, R (326, 0, 18, 26));
    EXPECT_EQ (plain.next, R (370, 0, 24, 26));
    EXPECT_EQ (plain.init, R (396, 0, 32, 26));
    EXPECT_EQ (plain.mutate, R (430, 0, 80, 26));
    EXPECT_EQ (plain.random, R (512, 0, 48, 26));
    EXPECT_EQ (plain.save, R (562, 0, 36, 26));
    EXPECT_TRUE (plain.reserved.isEmpty());

    // The 180 reserved pixels plus one 2-pixel gap come out of the name, 342 − 182 = 160, which
    // moves next to 188 and the reserved area to 214–394.
    const auto reserved = PresetBrowser::computeLayout ({ 0, 0, 598, 26 }, 180);
    EXPECT_EQ (reserved.reserved, R (214, 0, 180, 26));
    EXPECT_EQ (reserved.next, R (188, 0, 24, 26));
    EXPECT_EQ (reserved.name, R (26, 0, 160, 26));

    // Too narrow for the fixed pieces: the name gets nothing and nothing goes negative.
    const auto narrow = PresetBrowser::computeLayout ({ 0, 0, 100, 26 }, 180);
    for (const auto& r : { narrow.previous, narrow.name, narrow.next, narrow.init, narrow.mutate, narrow.random, narrow.save, narrow.reserved })
        EXPECT_GE (r.getWidth(), 0);
    EXPECT_EQ (narrow.name.getWidth(), 0);

    // On the component: the reserved area in the editor's coordinates, and negative widths as 0.
    EXPECT_TRUE (bar->getReservedArea().isEmpty());
    bar->setReservedWidth (180);
    EXPECT_EQ (bar->getReservedArea(), R (422, 4, 180, 26));
    // A negative width is treated as 0, so no area is reserved.
    bar->setReservedWidth (-5);
    EXPECT_TRUE (bar->getReservedArea().isEmpty());
    // The save button shows "Save" while its component name is "+".
    EXPECT_EQ (Access::saveText (*bar), "Save|+");
}

TEST_F (PresetBrowserTest, CallbacksReachTheEditorOnlyWhenSet)
{
    // Unset callbacks are skipped.
    Access::clickName (*bar);
    Access::clickSave (*bar);
    // With no callbacks set, these calls must do nothing rather than call an empty std::function.
    Access::mutate (*bar).onMutate (0.5f);

    int names = 0, saves = 0;
    float mutated = -1.0f;
    bar->onPresetNameClicked = [&] { ++names; };
    bar->onSaveClicked = [&] { ++saves; };
    // Clearing the display name and setting dirty lets the check below see the refresh: Init is
    // current, so the name reads "Init*".
    bar->onMutate = [&] (float amount) { mutated = amount; processor->setDisplayName ({}); processor->presetDirty.store (1); };

    Access::clickName (*bar);
    Access::clickSave (*bar);
    Access::mutate (*bar).onMutate (0.4f);
    EXPECT_EQ (names, 1);
    EXPECT_EQ (saves, 1);
    EXPECT_FLOAT_EQ (mutated, 0.4f);
    EXPECT_EQ (Access::nameText (*bar), "Init*") << "the name is refreshed after a mutation";
}

TEST_F (PresetBrowserTest, Snapshots)
{
    // The repeated name, trimmed of its last space, is long enough to test how the name area
    // handles overflow.
    saveUser (juce::String::repeatedString ("A very long user preset name ", 4).trim(), "Pad");

    // In a frame with room for the shadows, as in the editor's header.
    juce::Component frame;
    // 618 × 46 is the bar's 598 × 26 plus a 10-pixel margin on each side for the shadows.
    frame.setSize (618, 46);
    frame.addAndMakeVisible (*bar);
    bar->setTopLeftPosition (10, 10);

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        // Sends the theme change down to the bar, since the frame is not on the desktop.
        frame.sendLookAndFeelChange();
        bar->setReservedWidth (0);
        // Fade level 0 hides the spinner; later a fixed fade and angle keep the image the same on
        // every run.
        bar->getSyncIndicator().fadeLevel = 0.0f;
        ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Bright EP")));
        bar->refreshPresetName();
        writeSnapshot (paintToImage (frame, 2.0f), "preset-bar", "plain");

        // A long dirty user name, the spinner turning, the badge's area kept free.
        ASSERT_TRUE (processor->loadPresetByIndex ((int) processor->presetList.size() - 1));
        processor->presetDirty.store (1);
        bar->refreshPresetName();
        bar->setReservedWidth (180);
        bar->getSyncIndicator().fadeLevel = 1.0f;
        bar->getSyncIndicator().angle = 1.0f;
        writeSnapshot (paintToImage (frame, 2.0f), "preset-bar", "syncing-reserved");
    }

    // Detaches the bar from the local frame, leaving it without a parent as before the test.
    frame.removeChildComponent (bar.get());
}
