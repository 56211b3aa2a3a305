/*
 * Tests the preset list: the sort order, scanning the presets folder for user files after the
 * factory entries, keeping the current preset's identity across rescans, and loading, selecting,
 * saving and deleting presets. They also cover the strict reading of a preset's root start tag,
 * and reading the program name while another thread changes the list. The PresetLibraryTest
 * fixture supplies a processor, a presets folder, a hooks object that records deletions, and
 * indexOfUser. The tests write files with writePreset, then call scanPresets so the list reflects
 * the folder, and only then look entries up.
 */
#include "PresetTestSupport.h"
#include "presets/EmbeddedResources.h"
#include "presets/PresetDocument.h"

#include <atomic>
#include <thread>

using presettest::PresetLibraryTest;
using presettest::writePreset;

namespace
{
// A minimal user document: a root start tag with a category and no PARAM children.
const char* const validPreset = "<TessorixState schemaVersion=\"7\" category=\"Lead\"/>";

// Builds a factory entry in memory only; it loads only if the derived resource name matches an
// embedded resource.
PresetEntry factoryEntry (const juce::String& name, const juce::String& category)
{
    PresetEntry e;
    e.name = name;
    e.category = category;
    e.isFactory = true;
    // Spaces and dots become underscores before the suffix: "Deep Sub" gives "Deep_Sub_prst" and
    // "Init" gives "Init_prst", the resource the processor starts on.
    e.resourceName = name.replaceCharacters (" .", "__") + "_prst";
    return e;
}
} // namespace

TEST (PresetOrder, CategoriesInOrderThenUnknownThenNameIgnoringCase)
{
    EXPECT_EQ (presetCategoryOrder(), juce::StringArray ({ "Bass", "Lead", "Pluck", "Keys", "Pad", "Texture", "Drums", "FX" }));
    // The sort order puts Init ahead of Bass, although Init is not in the category list above.
    EXPECT_EQ (presetSortOrder()[0], "Init");

    std::vector<PresetEntry> entries {
        factoryEntry ("Zeta", "Strings"), factoryEntry ("wobble", "Bass"), factoryEntry ("Hit", "FX"),
        factoryEntry ("ambient", "Strings"), factoryEntry ("Low", "bass"), factoryEntry ("Init", "Init"),
        factoryEntry ("Acid", "Bass"), factoryEntry ("Saw", "Lead"), factoryEntry ("Glass", "Keys"),
        factoryEntry ("Kick", "Drums"), factoryEntry ("Air", "Pad"), factoryEntry ("Dust", "Texture"),
        factoryEntry ("Pick", "Pluck"),
    };

    // Known categories sort by their place in the list, and within one category names compare
    // ignoring case, so Acid comes before wobble. Strings and "bass" are both unknown, so they
    // rank as one group after FX and sort by name alone: ambient, Low, Zeta.
    std::sort (entries.begin(), entries.end(), presetOrderLess);

    juce::StringArray names;
    for (const auto& e : entries)
        names.add (e.name);

    // "bass" in other letter case ranks with the unknown categories, after FX.
    EXPECT_EQ (names.joinIntoString (","), "Init,Acid,wobble,Saw,Pick,Glass,Air,Dust,Kick,Hit,ambient,Low,Zeta");
}

TEST_F (PresetLibraryTest, ConstructionStartsOnTheInitPreset)
{
    auto& p = *processor;
    ASSERT_FALSE (p.presetList.empty());

    const auto& first = p.presetList.front();
    EXPECT_TRUE (first.isFactory);
    EXPECT_EQ (first.category, "Init");
    EXPECT_EQ (p.presetIndex, 0);
    EXPECT_FALSE (p.isUserPreset);
    EXPECT_EQ (p.presetResource, "Init_prst");
    EXPECT_EQ (p.getProgramName (0), "Init");
    // Construction loads Init without asking for a reset.
    EXPECT_EQ (p.resetRequested.load(), 0);
    // Exactly one state load happens during construction.
    EXPECT_EQ (p.stateLoadCounter.load(), 1);

    // Every parameter named in the Init document holds its value.
    int size = 0;
    // Reads the embedded Init document directly, so the expected values do not come through the
    // processor.
    const auto* data = BinaryData::getNamedResource ("Init_prst", size);
    const auto init = juce::parseXML (juce::String::fromUTF8 (data, size));
    ASSERT_NE (init, nullptr);

    int checked = 0;
    for (auto* param : init->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id.toStdString();

        const auto expected = param->getDoubleAttribute ("value");
        // convertFrom0to1 maps the normalised value back into the parameter's own range, the units
        // the document stores.
        const auto actual = parameter->convertFrom0to1 (parameter->getValue());
        // The tolerance scales with the magnitude: an expected 2000 allows 0.2, while anything
        // below 1 allows 1e-4.
        EXPECT_NEAR (actual, expected, 1e-4 * std::max (1.0, std::abs (expected))) << id.toStdString();
        ++checked;
    }
    // Pins the number of PARAM children in Init, so this count must change whenever that document
    // gains or loses a parameter.
    EXPECT_EQ (checked, 83);
}

TEST_F (PresetLibraryTest, UserFilesFollowTheFactoryEntriesWithTheirAttributes)
{
    writePreset ("My Lead", "<TessorixState name=\"Other\" category=\"Lead\" pack=\"Voyager\" uuid=\"0123456789abcdef0123456789abcdef\" author=\"ann\"/>");
    // The file ends inside the root start tag, so none of its attributes are taken.
    writePreset ("Broken", "<TessorixState category=\"Bass\" pack=\"Voy");
    // The root start tag is complete and the body is cut, so the category is still read.
    writePreset ("Cut Short", "<TessorixState category=\"Bass\"><PARAM id=\"VOLUME\">");
    writePreset ("Blank Attributes", "<TessorixState category=\"\" pack=\"\" uuid=\"\"/>");
    // Listed despite the different root tag name.
    writePreset ("Low One", "<SomethingElse category=\"Bass\"/>");
    // The declaration is refused, but the file is still listed, with default attributes.
    writePreset ("Doctype", "<!DOCTYPE x [<!ENTITY a \"b\">]><TessorixState category=\"Pad\"/>");
    // The directory and the .txt file are not listed, which is why only six entries are added.
    presettest::presetFile ("Folder").createDirectory();
    getPresetsFolder().getChildFile ("notes.txt").replaceWithText ("not a preset");

    auto& p = *processor;
    p.scanPresets();

    const auto numFactory = (int) scanFactoryPresets().size();
    ASSERT_EQ ((int) p.presetList.size(), numFactory + 6);

    // All factory entries come first and every user entry after them.
    for (int i = 0; i < (int) p.presetList.size(); ++i)
        EXPECT_EQ (p.presetList[(size_t) i].isFactory, i < numFactory);

    // Clamping a missing index to 0 lets the failed expectation be reported instead of indexing
    // out of range.
    const auto entry = [&p] (const juce::String& fileName) -> const PresetEntry&
    {
        const auto index = p.findPresetIndex ({ true, fileName });
        EXPECT_GE (index, 0) << fileName;
        return p.presetList[(size_t) std::max (0, index)];
    };

    const struct
    {
        const char* file;
        const char* category;
        const char* pack;
        const char* uuid;
        const char* author;
    } expected[] = {
        { "My Lead", "Lead", "Voyager", "0123456789abcdef0123456789abcdef", "ann" },
        { "Broken", "User", "User", "", "" },           // the root element is not XML: the defaults
        { "Cut Short", "Bass", "User", "", "" },        // only the root element is read
        { "Blank Attributes", "User", "User", "", "" }, // empty values: the defaults
        { "Low One", "Bass", "User", "", "" },          // the root tag is not looked at here
        { "Doctype", "User", "User", "", "" },          // a document type declaration is refused
    };

    for (const auto& e : expected)
    {
        const auto& found = entry (e.file);
        EXPECT_EQ (found.name, e.file);
        EXPECT_EQ (found.fileName, e.file);
        EXPECT_EQ (found.category, e.category) << e.file;
        EXPECT_EQ (found.pack, e.pack) << e.file;
        EXPECT_EQ (found.uuid, e.uuid) << e.file;
        EXPECT_EQ (found.author, e.author) << e.file;
        EXPECT_TRUE (found.resourceName.isEmpty());
    }

    // All and Factory lead, then the two user packs: Voyager, and User from the entries that fell
    // back to defaults.
    const auto packs = p.getPackNames();
    ASSERT_EQ (packs.size(), 4);
    EXPECT_EQ (packs[0], "All");
    EXPECT_EQ (packs[1], "Factory");
    EXPECT_TRUE (packs.contains ("Voyager") && packs.contains ("User"));
}

TEST_F (PresetLibraryTest, IdentitySurvivesRescans)
{
    auto& p = *processor;
    writePreset ("Middle", validPreset);
    p.scanPresets();

    // Loading a user entry clears the factory resource name, so only one kind of identity is
    // current.
    ASSERT_TRUE (p.loadPresetByIndex (indexOfUser ("Middle")));
    EXPECT_TRUE (p.isUserPreset);
    EXPECT_EQ (p.userPresetName, "Middle");
    EXPECT_TRUE (p.presetResource.isEmpty());

    // New files around it: the index follows the entry.
    writePreset ("Aardvark", validPreset);
    writePreset ("Zebra", validPreset);
    // Aardvark sorts before Middle and shifts its index, so this checks that the index follows the
    // file name, not the old position.
    p.scanPresets();
    ASSERT_GE (p.presetIndex, 0);
    EXPECT_EQ (p.presetList[(size_t) p.presetIndex].fileName, "Middle");

    // Its file disappears: no index, but the identity and the program name stay.
    presettest::presetFile ("Middle").deleteFile();
    p.scanPresets();
    // With the file gone the index is -1, while the user identity and program name stay.
    EXPECT_EQ (p.presetIndex, -1);
    EXPECT_TRUE (p.isUserPreset);
    EXPECT_EQ (p.userPresetName, "Middle");
    EXPECT_EQ (p.getProgramName (0), "Middle");

    // It comes back (a sync pass restores it): found again.
    writePreset ("Middle", validPreset);
    p.scanPresets();
    EXPECT_EQ (p.presetIndex, indexOfUser ("Middle"));
    EXPECT_GE (p.presetIndex, 0);

    // A factory identity is found by resource name.
    ASSERT_TRUE (p.loadPresetByIndex (0));
    writePreset ("Another", validPreset);
    p.scanPresets();
    EXPECT_EQ (p.presetIndex, 0);
    // After other user files are added the factory identity still resolves to index 0 by its
    // resource name.
    EXPECT_EQ (p.getCurrentPresetIdentity(), (PresetIdentity { false, "Init_prst" }));
}

TEST_F (PresetLibraryTest, LoadByIndexRefusalsChangeNothing)
{
    auto& p = *processor;
    writePreset ("Gone", validPreset);
    p.scanPresets();
    // A display name is set so the checks below can show that refused loads leave it in place.
    p.setDisplayName ("Random");

    const auto before = p.presetIndex;
    const auto loads = p.stateLoadCounter.load();

    // Both indices just outside the list are refused.
    EXPECT_FALSE (p.loadPresetByIndex (-1));
    EXPECT_FALSE (p.loadPresetByIndex ((int) p.presetList.size()));

    presettest::presetFile ("Gone").deleteFile();
    // The entry is still in the list, but its file has been deleted, so the load fails.
    EXPECT_FALSE (p.loadPresetByIndex (indexOfUser ("Gone")));

    // A factory entry whose document cannot be loaded does not become current.
    p.presetList.push_back (factoryEntry ("Missing", "Bass"));
    EXPECT_FALSE (p.loadPresetByIndex ((int) p.presetList.size() - 1));

    EXPECT_EQ (p.presetIndex, before);
    EXPECT_EQ (p.getDisplayName(), "Random");
    EXPECT_FALSE (p.isUserPreset);
    EXPECT_EQ (p.presetResource, "Init_prst");
    // No refused call counted a state load.
    EXPECT_EQ (p.stateLoadCounter.load(), loads);

    // A successful load empties the display name.
    EXPECT_TRUE (p.loadPresetByIndex (0));
    EXPECT_TRUE (p.getDisplayName().isEmpty());
}

TEST_F (PresetLibraryTest, SelectUserPresetAfterASave)
{
    auto& p = *processor;
    writePreset ("My Lead", validPreset);
    // Lets the test show that a request for "CON" resolves to the file "_CON".
    writePreset ("_CON", validPreset);
    p.scanPresets();
    p.setDisplayName ("Random");
    p.setStatusMessage ("pending");

    // A failed select leaves the index and the pending status message as they were.
    EXPECT_FALSE (p.selectUserPreset ("Nothing Like It"));
    EXPECT_EQ (p.presetIndex, 0);
    EXPECT_EQ (p.takeStatusMessage(), "pending");

    const auto loads = p.stateLoadCounter.load();
    p.setStatusMessage ("pending");
    // The match ignores case and selects the file's own spelling.
    ASSERT_TRUE (p.selectUserPreset ("my lead"));
    EXPECT_EQ (p.presetIndex, indexOfUser ("My Lead"));
    EXPECT_TRUE (p.isUserPreset);
    EXPECT_EQ (p.userPresetName, "My Lead");
    EXPECT_TRUE (p.presetResource.isEmpty());
    EXPECT_TRUE (p.getDisplayName().isEmpty());
    EXPECT_TRUE (p.takeStatusMessage().isEmpty());
    // Selecting suppresses dirty marking once.
    EXPECT_EQ (p.dirtySuppressed.load(), 1);
    // Selecting only points at the entry; the parameters are not reloaded.
    EXPECT_EQ (p.stateLoadCounter.load(), loads) << "selecting does not load";

    ASSERT_TRUE (p.selectUserPreset ("CON"));
    EXPECT_EQ (p.userPresetName, "_CON");
}

TEST_F (PresetLibraryTest, SelectingPrefersTheExactNameOverOneInOtherCase)
{
    auto& p = *processor;
    writePreset ("bass deep1", validPreset);
    // The save leaves two files whose names differ only in case.
    ASSERT_TRUE (p.saveUserPreset ("Bass Deep1", "Bass"));
    p.scanPresets();
    ASSERT_TRUE (p.selectUserPreset ("Bass Deep1"));
    EXPECT_EQ (p.userPresetName, "Bass Deep1") << "the next save must not overwrite \"bass deep1\"";

    // Whichever sorts first, the exact name wins; a name in no file's case takes the first match.
    const struct
    {
        const char* name;
        const char* selected;
    } cases[] = {
        { "bass deep1", "bass deep1" },
        { "Bass Deep1", "Bass Deep1" },
        { "Bass: Deep1", "Bass Deep1" },
        { "BASS DEEP1", "Bass Deep1" },
    };

    // "Bass: Deep1" reaches "Bass Deep1", and "BASS DEEP1" matches neither spelling exactly, so it
    // takes the first match in list order.
    for (const auto& c : cases)
    {
        ASSERT_TRUE (p.selectUserPreset (c.name)) << c.name;
        EXPECT_EQ (p.userPresetName, c.selected) << c.name;
        EXPECT_EQ (p.presetList[(size_t) p.presetIndex].fileName, c.selected) << c.name;
    }
}

TEST_F (PresetLibraryTest, UserPresetsAreListedByFileNameIgnoringCase)
{
    auto& p = *processor;

    // Mixed case and numbered names check the sort against plain comparison.
    for (const auto* name : { "User 0767", "beta", "User 0709", "alpha", "BETA", "user 0199", "Beta", "10 Bars", "2 Bars" })
        writePreset (name, validPreset);

    p.scanPresets();

    juce::StringArray listed;
    for (const auto& entry : p.presetList)
        if (! entry.isFactory)
            listed.add (entry.name);

    // Names equal but for case keep one order: the exact comparison of their characters.
    EXPECT_EQ (listed.joinIntoString (","), "10 Bars,2 Bars,alpha,BETA,Beta,beta,user 0199,User 0709,User 0767");
}

TEST_F (PresetLibraryTest, AFileWithAnUpperCaseExtensionIsListedLoadedSavedAndDeleted)
{
    auto& p = *processor;
    const auto folder = getPresetsFolder();
    const auto shouty = folder.getChildFile ("Shouty.PRST");
    ASSERT_TRUE (shouty.replaceWithText ("<TessorixState schemaVersion=\"7\" category=\"Lead\" uuid=\"0123456789abcdef0123456789abcdef\">"
                                         "<PARAM id=\"VOLUME\" value=\"0.375\"/></TessorixState>"));

    // Two files of one name: "<name>.prst" is the one listed, loaded and deleted.
    ASSERT_TRUE (folder.getChildFile ("Twice.PRST").replaceWithText ("<TessorixState category=\"Pad\"/>"));
    // With Twice.PRST and Twice.prst present, the lower-case extension is listed, which is why
    // Keys is expected below.
    ASSERT_TRUE (folder.getChildFile ("Twice.prst").replaceWithText ("<TessorixState category=\"Keys\"/>"));

    p.scanPresets();
    const auto index = indexOfUser ("Shouty");
    ASSERT_GE (index, 0);
    EXPECT_EQ (p.presetList[(size_t) index].category, "Lead");
    ASSERT_GE (indexOfUser ("Twice"), 0);
    EXPECT_EQ (p.presetList[(size_t) indexOfUser ("Twice")].category, "Keys");

    ASSERT_TRUE (p.loadPresetByIndex (index));
    // Loading applied the document's VOLUME value, so the upper-case file was really read.
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("VOLUME")->load(), 0.375f);

    // Saving under its name replaces that file rather than shadowing it with a second one.
    ASSERT_TRUE (p.saveUserPreset ("Shouty", "Lead"));
    EXPECT_FALSE (folder.getChildFile ("Shouty.prst").existsAsFile());
    EXPECT_EQ (presettest::readXml (shouty)->getIntAttribute ("version"), 1);
    EXPECT_EQ (presettest::readXml (shouty)->getStringAttribute ("uuid"), "0123456789abcdef0123456789abcdef");

    EXPECT_TRUE (p.deleteUserPreset ("Shouty"));
    EXPECT_FALSE (shouty.exists());
    // The deletion hook receives the preset's uuid, not its name.
    EXPECT_EQ (hooks->deletions, juce::StringArray ("0123456789abcdef0123456789abcdef"));

    // Only Twice.prst is deleted; after a rescan the remaining Twice.PRST is listed with its own
    // category, Pad.
    EXPECT_TRUE (p.deleteUserPreset ("Twice"));
    EXPECT_TRUE (folder.getChildFile ("Twice.PRST").existsAsFile());
    p.scanPresets();
    EXPECT_EQ (p.presetList[(size_t) indexOfUser ("Twice")].category, "Pad");
}

TEST (PresetRootElement, OnlyTheRootStartTagIsReadAndItIsReadStrictly)
{
    // The UTF-8 byte-order mark, to show that a leading mark does not count as text before the
    // root.
    const auto bom = juce::String::fromUTF8 ("\xef\xbb\xbf");

    // The long case repeats a six-character value 3000 times, an 18000-byte start tag. The parser
    // must keep reading until the tag closes, not stop after the first chunk.
    const struct
    {
        const char* name;
        juce::String text;
        const char* category; // nullptr: refused
    } cases[] = {
        { "children are not read", R"(<TessorixState category="Lead"><PARAM id="VOLUME" value="0.5"/></TessorixState>)", "Lead" },
        { "empty root", R"(<TessorixState category="Lead"/>)", "Lead" },
        { "declaration, comment, byte-order mark",
          bom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- <x> -->\r\n<TessorixState category=\"Lead\">", "Lead" },
        { "quoted > and />", R"(<TessorixState a="/>" b='>' category="Pad"><PARAM/>)", "Pad" },
        { "damaged body", R"(<TessorixState category="Keys"><PARAM id=<<<)", "Keys" },
        { "entity in a value", R"(<TessorixState category="Bass &amp; Sub">)", "Bass & Sub" },
        { "a start tag longer than one read",
          "<TessorixState lfo1Curve=\"" + juce::String::repeatedString ("0.500,", 3000) + "\" category=\"Pad\">", "Pad" },
        { "document type", R"(<!DOCTYPE x [<!ENTITY e "Lead">]><TessorixState category="&e;">)", nullptr },
        { "cut inside the start tag", R"(<TessorixState category="Lead)", nullptr },
        { "no element", "hello", nullptr },
        { "text before the root", R"(hello<TessorixState category="Lead"/>)", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case is also written to a file so the file reader is checked against the same
        // expectation.
        const auto file = juce::File::createTempFile (".prst");
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));

        // A refused case must yield null; an accepted one must give a root with the category and
        // no child elements.
        const auto check = [&c] (const std::unique_ptr<juce::XmlElement>& xml)
        {
            if (c.category == nullptr)
            {
                EXPECT_EQ (xml, nullptr);
                return;
            }

            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (xml->getStringAttribute ("category"), juce::String::fromUTF8 (c.category));
            EXPECT_EQ (xml->getNumChildElements(), 0);
        };

        // The byte length is passed, not the character count, so multi-byte text such as the mark
        // is measured correctly.
        check (parsePresetRootElement (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()));
        check (readPresetRootElement (file));
        file.deleteFile();
    }
}

TEST_F (PresetLibraryTest, SuggestedName)
{
    auto& p = *processor;
    // The Init preset suggests no name.
    EXPECT_EQ (p.getSuggestedPresetName(), "") << "nothing on the Init preset";

    p.presetList.push_back (factoryEntry ("Deep Sub", "Bass"));
    // Makes Deep Sub current by hand, setting both index and resource, without loading a document.
    p.presetIndex = (int) p.presetList.size() - 1;
    p.presetResource = p.presetList.back().resourceName;
    EXPECT_EQ (p.getSuggestedPresetName(), "Deep Sub");

    p.setDisplayName ("Random");
    // Once a display name is set, no name is suggested.
    EXPECT_EQ (p.getSuggestedPresetName(), "") << "nothing after Randomize";
    p.setDisplayName ({});

    // Without a list index nothing is suggested, even with the factory resource still set.
    p.presetIndex = -1;
    EXPECT_EQ (p.getSuggestedPresetName(), "");

    writePreset ("Mine", validPreset);
    p.scanPresets();
    ASSERT_TRUE (p.loadPresetByIndex (indexOfUser ("Mine")));
    EXPECT_EQ (p.getSuggestedPresetName(), "Mine");
}

TEST_F (PresetLibraryTest, FindPresetIndexNeverMatchesAnEmptyKey)
{
    auto& p = *processor;
    auto blank = factoryEntry ("Blank", "Bass");
    blank.resourceName = {};
    // Inserting at the front moves Init to index 1, and the blank entry has an empty resource name
    // that an empty key must not match.
    p.presetList.insert (p.presetList.begin(), blank);

    EXPECT_EQ (p.findPresetIndex ({ false, {} }), -1);
    EXPECT_EQ (p.findPresetIndex ({ true, {} }), -1);
    EXPECT_EQ (p.findPresetIndex ({ false, "Init_prst" }), 1);
    // Kind and key must both match.
    EXPECT_EQ (p.findPresetIndex ({ true, "Init_prst" }), -1) << "a user identity never matches a factory entry";
}

TEST_F (PresetLibraryTest, HostStateFindsItsPresetInTheList)
{
    auto& p = *processor;
    writePreset ("Stored", validPreset);
    writePreset ("Another", validPreset);
    p.scanPresets();
    ASSERT_TRUE (p.loadPresetByIndex (indexOfUser ("Stored")));

    juce::MemoryBlock userState;
    p.getStateInformation (userState);

    ASSERT_TRUE (p.loadPresetByIndex (0));
    juce::MemoryBlock factoryState;
    p.getStateInformation (factoryState);

    // A fresh processor restores each state and finds the matching entry in its own list.
    TessorixProcessor restored;
    restored.setStateInformation (userState.getData(), (int) userState.getSize());
    EXPECT_EQ (restored.presetIndex, restored.findPresetIndex ({ true, "Stored" }));
    EXPECT_GE (restored.presetIndex, 0);
    EXPECT_EQ (restored.getProgramName (0), "Stored");

    restored.setStateInformation (factoryState.getData(), (int) factoryState.getSize());
    // The factory state is found again by its resource name.
    EXPECT_EQ (restored.presetIndex, 0);
    EXPECT_FALSE (restored.isUserPreset);
    EXPECT_EQ (restored.presetResource, "Init_prst");
    EXPECT_EQ (restored.getProgramName (0), "Init");
}

// A host asks for the program name on its own thread while the list may be rescanned and the
// current preset changed on another.
class PresetListThreads : public PresetLibraryTest {};

TEST_F (PresetListThreads, ProgramNameIsWholeWhileTheListIsRescanned)
{
    auto& p = *processor;
    writePreset ("Alpha", validPreset);
    writePreset ("Beta", validPreset);
    p.scanPresets();
    ASSERT_TRUE (p.selectUserPreset ("Alpha"));

    juce::MemoryBlock alphaState;
    p.getStateInformation (alphaState);

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, unexpected { 0 };

    // Reads the program name nonstop; only Init or Alpha are valid, because the current preset is
    // always one of those two.
    std::thread host ([&]
    {
        while (! done.load())
        {
            const auto name = p.getProgramName (0);

            if (name != "Init" && name != "Alpha")
                unexpected.fetch_add (1);

            reads.fetch_add (1);
        }
    });

    // Every four passes Gamma is written on the first and deleted on the third, so the list length
    // keeps changing under the reader.
    for (int i = 0; i < 200; ++i)
    {
        // The list changes length as a file comes and goes.
        if (i % 4 == 0)
            writePreset ("Gamma", validPreset);
        else if (i % 4 == 2)
            presettest::presetFile ("Gamma").deleteFile();

        p.scanPresets();

        // Passes 3, 5 and 7 of every ten select Alpha, restore Alpha's saved state, or load Init.
        if (i % 10 == 3)
            p.selectUserPreset ("Alpha");
        else if (i % 10 == 5)
            p.setStateInformation (alphaState.getData(), (int) alphaState.getSize());
        else if (i % 10 == 7)
            p.loadPresetByIndex (0);
    }

    // Set before join so the reader's loop can end.
    done = true;
    host.join();
    // Guards against the reader never running, which would let the zero count below pass without
    // testing anything.
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (unexpected.load(), 0);
}
