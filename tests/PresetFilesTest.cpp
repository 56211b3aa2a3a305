/*
 * Exercises the processor's preset library against real files in the fixture's presets folder. It
 * covers loading by name, index or XML text, saving with the attributes that identify and version
 * a preset, deleting, and the favourites file. A refused load must leave the sound, identity,
 * index, load counter and undo history as they were, and give exactly one log line and one status
 * message. A save is read back as XML and checked attribute by attribute. The last tests run two
 * processors, then two processes, against one favourites file to show that every change is kept.
 */
#include "PresetTestSupport.h"

#include <regex>

using presettest::LogCapture;
using presettest::PresetLibraryTest;
using presettest::presetFile;
using presettest::readXml;
using presettest::writePreset;

namespace
{
// Built from UTF-8 bytes so the expected log lines and messages match the processor's text
// exactly.
const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

// The full path as it appears in log lines.
juce::String presetPath (const juce::String& fileName)
{
    return presetFile (fileName).getFullPathName();
}

/** A user preset whose sound differs from Init in one parameter. */
juce::String presetWithVolume (double volume, const juce::String& extraAttributes = {})
{
    // Schema 7 is the version the loader accepts; later cases show higher versions refused.
    // extraAttributes is pasted into the root tag as raw attribute text, so presetWithVolume
    // (0.75, "rev=\"3\"") adds a rev attribute.
    return "<TessorixState schemaVersion=\"7\" category=\"Lead\" " + extraAttributes + ">"
           "<PARAM id=\"VOLUME\" value=\"" + juce::String (volume) + "\"/></TessorixState>";
}

float volumeOf (TessorixProcessor& p)
{
    // Returns -1 when VOLUME is missing. The tests never expect that value, so a missing parameter
    // fails the comparison.
    auto* parameter = p.parameters.getParameter ("VOLUME");
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : -1.0f;
}
} // namespace

//==============================================================================
// Refusals: the sound, identity, undo history and load counter stay; the log line and the
// pending message are exact.

TEST_F (PresetLibraryTest, EveryRefusedLoadKeepsTheSoundAndReportsExactly)
{
    auto& p = *processor;

    // Each file sets up one refusal: an unclosed PARAM, a foreign root tag, schema 8, and a
    // DOCTYPE with nested entities. Current is a loadable preset that gives the test a known
    // starting sound.
    writePreset ("Current", presetWithVolume (0.25));
    writePreset ("Corrupt", "<TessorixState><PARAM id=\"VOLUME\" value=\"0.9\"></TessorixState>");
    writePreset ("Foreign", "<OtherSynthState/>");
    writePreset ("Newer", "<TessorixState schemaVersion=\"8\"/>");
    writePreset ("Entities", "<!DOCTYPE TessorixState [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                             "<TessorixState category=\"&b;\"/>");
    // A scan gives Current an index so it can be loaded by index.
    p.scanPresets();
    ASSERT_TRUE (p.loadPresetByIndex (indexOfUser ("Current")));
    ASSERT_NEAR (volumeOf (p), 0.25f, 1e-6f);

    // A user file's message names the preset; a load from text says "This preset" instead.
    const auto newerUser = "\"Newer\" was made with a newer version of Tessorix " + emDash + " please update to load it.";
    const auto newerXml = "This preset was made with a newer version of Tessorix " + emDash + " please update to load it.";

    // Each case gives the call, the log tag, the exact log line and the status message. Missing
    // and newer files log WARN; parse failures and wrong roots log ERROR. The "../Current" case
    // shows the path with "../" kept as typed.
    const struct
    {
        std::function<bool()> load;
        const char* tag;
        juce::String line;
        juce::String message; // "(unchanged)": the pending message stays
    } cases[] = {
        { [&] { return p.loadUserPreset ("Missing"); }, "WARN ",
          "loadUserPreset: file not found '" + presetPath ("Missing") + "'", "Preset not found: Missing" },
        { [&] { return p.loadUserPreset ("../Current"); }, "WARN ",
          "loadUserPreset: file not found '" + getPresetsFolder().getFullPathName() + "/../Current.prst'",
          "Preset not found: ../Current" },
        { [&] { return p.loadUserPreset ("Corrupt"); }, "ERROR",
          "loadUserPreset: XML parse failed " + emDash + " '" + presetPath ("Corrupt") + "'", "Preset file is corrupt: Corrupt" },
        { [&] { return p.loadUserPreset ("Entities"); }, "ERROR",
          "loadUserPreset: XML parse failed " + emDash + " '" + presetPath ("Entities") + "'", "Preset file is corrupt: Entities" },
        { [&] { return p.loadUserPreset ("Foreign"); }, "ERROR",
          "loadUserPreset: wrong root tag 'OtherSynthState' in '" + presetPath ("Foreign") + "'",
          "Preset file has the wrong format: Foreign" },
        { [&] { return p.loadUserPreset ("Newer"); }, "WARN ",
          "loadUserPreset: 'Newer' was saved by a newer version (schema v8 > v7) " + emDash + " refusing, keeping current state.",
          newerUser },
        { [&] { return p.loadPresetFromXml ({}); }, "WARN ",
          "loadPresetFromXml: empty XML string " + emDash + " ignoring.", "(unchanged)" },
        { [&] { return p.loadPresetFromXml ("<TessorixState><PARAM id=\"VOLUME\"></TessorixState>"); }, "ERROR",
          "loadPresetFromXml: XML parse failed " + emDash + " keeping current state.", "Failed to parse preset XML" },
        { [&] { return p.loadPresetFromXml ("<!DOCTYPE TessorixState SYSTEM \"file:///etc/passwd\"><TessorixState/>"); }, "ERROR",
          "loadPresetFromXml: XML parse failed " + emDash + " keeping current state.", "Failed to parse preset XML" },
        { [&] { return p.loadPresetFromXml ("<PluginState/>"); }, "ERROR",
          "loadPresetFromXml: wrong root tag 'PluginState'", "Preset XML has the wrong format" },
        { [&] { return p.loadPresetFromXml ("<TessorixState schemaVersion=\"12\"/>"); }, "WARN ",
          "loadPresetFromXml: preset was saved by a newer version (schema v12 > v7) " + emDash + " refusing, keeping current state.",
          newerXml },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line.toStdString());

        // Identity, index and load counter are recorded before the edit, since a refusal must
        // leave each of them alone.
        const auto sound = presettest::soundSnapshot (p);
        const auto identity = p.getCurrentPresetIdentity();
        const auto index = p.presetIndex;
        const auto loads = p.stateLoadCounter.load();
        p.resetRequested = 0;
        // A transaction on each side makes the VOLUME edit exactly one undo step that a refused
        // load cannot join.
        p.undoManager.beginNewTransaction();
        p.parameters.getParameter ("VOLUME")->setValueNotifyingHost (0.3f);
        p.undoManager.beginNewTransaction();
        const auto soundAfterEdit = presettest::soundSnapshot (p);
        // A pending message lets the empty-XML case show that it leaves the message alone.
        p.setStatusMessage ("previous");

        LogCapture log;
        EXPECT_FALSE (c.load());

        // Exactly one log line, with this tag and this text.
        EXPECT_TRUE (log.hasSingleLine (c.tag, c.line));
        EXPECT_EQ (p.takeStatusMessage(), c.message == "(unchanged)" ? juce::String ("previous") : c.message);
        EXPECT_EQ (presettest::soundSnapshot (p), soundAfterEdit);
        EXPECT_EQ (p.getCurrentPresetIdentity(), identity);
        EXPECT_EQ (p.presetIndex, index);
        EXPECT_EQ (p.stateLoadCounter.load(), loads);
        EXPECT_EQ (p.resetRequested.load(), 0);
        // newerSchemaVersion stays 0 even when the refusal is for a newer schema.
        EXPECT_EQ (p.newerSchemaVersion.load(), 0);
        EXPECT_TRUE (p.undoManager.canUndo()) << "the undo history is kept";

        // Undoing the edit brings back the sound from before it, so the history survived the
        // refusal whole.
        p.undoManager.undo();
        EXPECT_EQ (presettest::soundSnapshot (p), sound);
    }
}

TEST_F (PresetLibraryTest, SuccessfulLoads)
{
    auto& p = *processor;
    writePreset ("Loud", presetWithVolume (0.75, "rev=\"3\""));
    // A stale message must be cleared by a successful load.
    p.setStatusMessage ("old news");

    LogCapture log;
    const auto loads = p.stateLoadCounter.load();
    ASSERT_TRUE (p.loadUserPreset ("Loud"));

    EXPECT_TRUE (log.hasSingleLine ("INFO ", "Loaded user preset 'Loud'"));
    EXPECT_NEAR (volumeOf (p), 0.75f, 1e-6f);
    // A file load asks for a reset, adds one to the load counter, sets dirtySuppressed, clears the
    // message, takes the user identity "Loud" and empties the undo history.
    EXPECT_EQ (p.resetRequested.load(), 1);
    EXPECT_EQ (p.stateLoadCounter.load(), loads + 1);
    EXPECT_EQ (p.dirtySuppressed.load(), 1);
    EXPECT_TRUE (p.takeStatusMessage().isEmpty());
    EXPECT_EQ (p.getCurrentPresetIdentity(), (PresetIdentity { true, "Loud" }));
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_EQ (p.parameters.state.getProperty ("rev").toString(), "3") << "root attributes stay on the live tree";

    // Text loads do not touch the identity and write no log line.
    LogCapture quiet;
    // The identity still names "Loud" after this load from text.
    ASSERT_TRUE (p.loadPresetFromXml (presetWithVolume (0.5)));
    EXPECT_TRUE (quiet.isEmpty());
    EXPECT_NEAR (volumeOf (p), 0.5f, 1e-6f);
    EXPECT_EQ (p.getCurrentPresetIdentity(), (PresetIdentity { true, "Loud" }));

    // A root tag in other letter case is accepted; a document without schemaVersion is migrated.
    ASSERT_TRUE (p.loadPresetFromXml ("<tessorixstate><PARAM id=\"VOLUME\" value=\"0.125\"/></tessorixstate>"));
    EXPECT_NEAR (volumeOf (p), 0.125f, 1e-6f);
    // The migrated tree carries schema 7, and the root is renamed to its canonical letter case.
    EXPECT_EQ ((int) p.parameters.state.getProperty ("schemaVersion"), 7);
    EXPECT_EQ (p.parameters.state.getType().toString(), "TessorixState");
}

//==============================================================================
// Saving

TEST_F (PresetLibraryTest, SaveWritesTheDocumentWithPresetAttributes)
{
    auto& p = *processor;
    // The hook's user name becomes the author attribute.
    hooks->userName = "alice";
    p.parameters.getParameter ("VOLUME")->setValueNotifyingHost (0.8f);

    // The colon is dropped from the file name, so the file is "Bass Deep", while the name
    // attribute keeps "Bass: Deep".
    ASSERT_TRUE (p.saveUserPreset ("Bass: Deep", "Bass"));

    const auto file = presetFile ("Bass Deep");
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // The XML declaration is followed by a blank line, with CR LF line ends.
    EXPECT_TRUE (bytes.toString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TessorixState "));
    EXPECT_FALSE (bytes.toString().containsChar ('\n') && bytes.toString().contains ("\n\n")) << "CR LF line ends";

    const auto xml = readXml (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Bass: Deep");
    EXPECT_EQ (xml->getStringAttribute ("category"), "Bass");
    EXPECT_EQ (xml->getStringAttribute ("pack"), "User");
    EXPECT_EQ (xml->getStringAttribute ("author"), "alice");
    EXPECT_EQ (xml->getStringAttribute ("schemaVersion"), "7");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    EXPECT_FALSE (xml->hasAttribute ("rev"));
    EXPECT_FALSE (xml->hasAttribute ("syncedHash"));

    // A uuid is 32 lowercase hex characters.
    const auto uuid = xml->getStringAttribute ("uuid");
    EXPECT_EQ (uuid.length(), 32);
    EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef")) << uuid;

    const auto updatedAt = xml->getStringAttribute ("updatedAt");
    // An ISO 8601 timestamp with milliseconds and either a numeric offset or Z.
    EXPECT_TRUE (std::regex_match (updatedAt.toStdString(),
                                   std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z))")))
        << updatedAt;

    // State properties first, the preset attributes that were new to the tree at the end.
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));

    // Properties already on the state tree keep their place ahead of the preset attributes; uuid,
    // version and updatedAt close the list in that order.
    for (const auto* stateProperty : { "schemaVersion", "shaperTable", "lfo1Curve", "lfo2Curve", "lfo3Curve",
                                       "mod1Harmonics", "mod2Harmonics", "carHarmonics" })
        EXPECT_LT (names.indexOf (stateProperty), names.indexOf ("pack")) << stateProperty;

    EXPECT_EQ (names.indexOf ("updatedAt"), names.size() - 1);
    EXPECT_EQ (names.indexOf ("version"), names.size() - 2);
    EXPECT_EQ (names.indexOf ("uuid"), names.size() - 3);

    // No written attribute name starts with an underscore.
    for (const auto& name : names)
        EXPECT_FALSE (name.startsWith ("_")) << name;

    EXPECT_NEAR (xml->getChildByAttribute ("id", "VOLUME")->getDoubleAttribute ("value"), 0.8, 1e-6);

    // The save passes its uuid to the upload hook once.
    EXPECT_EQ (hooks->uploads, juce::StringArray (uuid));
    EXPECT_EQ (p.dirtySuppressed.load(), 1);

    // The file loads back as the same sound.
    p.parameters.getParameter ("VOLUME")->setValueNotifyingHost (0.1f);
    // Changing VOLUME first shows that the loaded file, not the live value, sets it back to 0.8.
    ASSERT_TRUE (p.loadUserPreset ("Bass Deep"));
    EXPECT_NEAR (volumeOf (p), 0.8f, 1e-6f);
}

TEST_F (PresetLibraryTest, SaveVersionAndUuidRules)
{
    auto& p = *processor;

    // A second save over its own file keeps the uuid, raises the version from 1 to 2 and takes the
    // new category.
    ASSERT_TRUE (p.saveUserPreset ("Twice", "Lead"));
    const auto first = readXml (presetFile ("Twice"));
    ASSERT_TRUE (p.saveUserPreset ("Twice", "Pad"));
    const auto second = readXml (presetFile ("Twice"));

    EXPECT_EQ (second->getStringAttribute ("uuid"), first->getStringAttribute ("uuid"));
    EXPECT_EQ (first->getIntAttribute ("version"), 1);
    EXPECT_EQ (second->getIntAttribute ("version"), 2);
    EXPECT_EQ (second->getStringAttribute ("category"), "Pad");

    // Over a file that does not parse: a new uuid and version 1.
    writePreset ("Damaged", "<TessorixState uuid=\"ffffffffffffffffffffffffffffffff\" version=\"9\"><PARAM id=\"VOLUME\">");
    // The old file's uuid and version are ignored because the file does not parse.
    ASSERT_TRUE (p.saveUserPreset ("Damaged", "Keys"));
    const auto repaired = readXml (presetFile ("Damaged"));
    EXPECT_NE (repaired->getStringAttribute ("uuid"), "ffffffffffffffffffffffffffffffff");
    EXPECT_EQ (repaired->getIntAttribute ("version"), 1);

    // A count at the end of the integer range stays there; text counts as 0.
    writePreset ("Worn Out", "<TessorixState uuid=\"00000000000000000000000000000001\" version=\"2147483647\"/>");
    // A version already at 2147483647 is written back unchanged instead of wrapping. Text such as
    // "many" counts as 0, so the next save writes 1.
    ASSERT_TRUE (p.saveUserPreset ("Worn Out", "Keys"));
    EXPECT_EQ (readXml (presetFile ("Worn Out"))->getStringAttribute ("version"), "2147483647");
    writePreset ("Odd", "<TessorixState version=\"many\"/>");
    ASSERT_TRUE (p.saveUserPreset ("Odd", "Keys"));
    EXPECT_EQ (readXml (presetFile ("Odd"))->getIntAttribute ("version"), 1);

    // Two saves give two different uuids.
    EXPECT_NE (repaired->getStringAttribute ("uuid"), first->getStringAttribute ("uuid"));

    // A name without a usable file name writes nothing and reports nothing.
    const auto filesBefore = getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles);
    p.setStatusMessage ("pending");
    LogCapture log;
    EXPECT_FALSE (p.saveUserPreset ("???", "Bass"));
    EXPECT_EQ (getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles), filesBefore);
    EXPECT_EQ (p.takeStatusMessage(), "pending");
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (PresetLibraryTest, SaveKeepsANewerSchemaWhichTheLoaderThenRefuses)
{
    auto& p = *processor;
    // Raising the live schema to 9 shows that a save keeps the version it finds, and the loader
    // then refuses that file as newer than 7.
    p.parameters.state.setProperty ("schemaVersion", 9, nullptr);

    ASSERT_TRUE (p.saveUserPreset ("From The Future", "FX"));
    EXPECT_EQ (readXml (presetFile ("From The Future"))->getIntAttribute ("schemaVersion"), 9);
    EXPECT_FALSE (p.loadUserPreset ("From The Future"));
}

TEST_F (PresetLibraryTest, SyncBookkeepingBelongsToTheFileNotToTheLoadedSound)
{
    auto& p = *processor;
    // A 64-character hash.
    const juce::String hash = juce::String::repeatedString ("ab", 32);
    writePreset ("Synced", presetWithVolume (0.6, "name=\"Synced\" uuid=\"0123456789abcdef0123456789abcdef\" version=\"4\" "
                                                  "rev=\"17\" syncedHash=\"" + hash + "\" author=\"bob\""));
    ASSERT_TRUE (p.loadUserPreset ("Synced"));

    // Saved again under its own name: same uuid, the file's sync attributes, next version.
    ASSERT_TRUE (p.saveUserPreset ("Synced", "Lead"));
    const auto same = readXml (presetFile ("Synced"));
    EXPECT_EQ (same->getStringAttribute ("uuid"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (same->getStringAttribute ("rev"), "17");
    EXPECT_EQ (same->getStringAttribute ("syncedHash"), hash);
    EXPECT_EQ (same->getIntAttribute ("version"), 5);
    EXPECT_EQ (same->getStringAttribute ("author"), "") << "no account: no author, not the loaded one";

    // Saved as a new preset: a new identity that has never been synced.
    ASSERT_TRUE (p.saveUserPreset ("Variation", "Lead"));
    const auto fresh = readXml (presetFile ("Variation"));
    EXPECT_NE (fresh->getStringAttribute ("uuid"), "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE (fresh->hasAttribute ("rev"));
    EXPECT_FALSE (fresh->hasAttribute ("syncedHash"));
    EXPECT_EQ (fresh->getIntAttribute ("version"), 1);
    EXPECT_EQ (fresh->getStringAttribute ("author"), "");
}

TEST_F (PresetLibraryTest, SaveDoesNotTakeOverAnotherPresetsFile)
{
    auto& p = *processor;
    // The upload list is cleared so the refused save below can be shown to upload nothing.
    ASSERT_TRUE (p.saveUserPreset ("Bass Deep", "Bass"));
    const auto original = presetFile ("Bass Deep").loadFileAsString();
    hooks->uploads.clear();

    // "Bass: Deep" maps to the same file, which holds another preset: refused.
    LogCapture log;
    // The name maps to a file that holds a different preset name, so the save is refused. The file
    // stays byte for byte the same.
    EXPECT_FALSE (p.saveUserPreset ("Bass: Deep", "Lead"));
    EXPECT_EQ (presetFile ("Bass Deep").loadFileAsString(), original);
    EXPECT_TRUE (log.hasSingleLine ("ERROR", "saveUserPreset: '" + presetPath ("Bass Deep")
                                                 + "' belongs to preset 'Bass Deep' " + emDash + " not replacing it."));
    EXPECT_EQ (p.takeStatusMessage(), "Could not save preset \"Bass: Deep\" " + emDash
                                          + " the preset \"Bass Deep\" already uses that file name.");
    EXPECT_TRUE (hooks->uploads.isEmpty());

    // The name the browser shows for the file (the dialog asked first) replaces it.
    EXPECT_TRUE (p.saveUserPreset ("Bass Deep", "Lead"));

    // A preset saved as "Lead: One" may be saved again under that name.
    ASSERT_TRUE (p.saveUserPreset ("Lead: One", "Lead"));
    // Saving again under the same name as before counts as the file's own preset; the version goes
    // up to 2.
    EXPECT_TRUE (p.saveUserPreset ("Lead: One", "Lead"));
    EXPECT_EQ (readXml (presetFile ("Lead One"))->getIntAttribute ("version"), 2);

    // The save dialog learns the same before it asks or writes anything.
    using Kind = TessorixProcessor::SaveTarget::Kind;
    // findSaveTarget sorts names into a new file, the preset's own file, another preset's file or
    // no usable file name. For another preset's file, otherPreset names that preset; otherwise it
    // is empty.
    const struct { const char* name; Kind kind; const char* otherPreset; } targets[] = {
        { "Fresh", Kind::newFile, "" },
        { "Bass Deep", Kind::ownFile, "" },
        { "Lead: One", Kind::ownFile, "" },
        { "Lead One", Kind::ownFile, "" },          // the file's own name, as the browser shows it
        { "Bass: Deep", Kind::otherPresetsFile, "Bass Deep" },
        { "Lead? One", Kind::otherPresetsFile, "Lead One" },
        { "..", Kind::noFileName, "" },
        { "???", Kind::noFileName, "" },
        { "Control\x01" "Char", Kind::noFileName, "" },
    };

    for (const auto& t : targets)
    {
        const auto target = p.findSaveTarget (t.name);
        EXPECT_EQ (target.kind, t.kind) << t.name;
        EXPECT_EQ (target.otherPreset, t.otherPreset) << t.name;
    }
}

TEST_F (PresetLibraryTest, FailedSaveIsReportedAndChangesNothing)
{
    auto& p = *processor;
    // A folder in the way of the file: the replacement cannot happen.
    presetFile ("Blocked").createDirectory();
    presetFile ("Blocked").getChildFile ("keep").replaceWithText ("x");
    // The dirty flag is set so the test can show that a failed save leaves it set.
    p.presetDirty = 1;

    LogCapture log;
    EXPECT_FALSE (p.saveUserPreset ("Blocked", "Bass"));

    EXPECT_TRUE (log.hasSingleLine ("ERROR", "saveUserPreset: write failed " + emDash + " '" + presetPath ("Blocked") + "'"));
    EXPECT_EQ (p.takeStatusMessage(), "Could not save preset \"Blocked\" " + emDash + " the file could not be written.");
    EXPECT_TRUE (hooks->uploads.isEmpty());
    EXPECT_EQ (p.presetDirty.load(), 1) << "still unsaved";
    // Only files are counted, not the Blocked folder, so 0 means no temporary file was left
    // behind.
    EXPECT_EQ (getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles), 0) << "no temporary file left";

    // A name whose file name could not be used safely (a control character, "..") is no write
    // failure: nothing is written and nothing said (the save dialog says why it refuses the name).
    for (const auto* name : { "Control\x01" "Char", "..", "???" })
    {
        LogCapture refused;
        EXPECT_FALSE (p.saveUserPreset (name, "Bass")) << name;
        EXPECT_TRUE (refused.isEmpty()) << name;
        EXPECT_EQ (p.takeStatusMessage(), "") << name;
    }

    EXPECT_EQ (getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PresetLibraryTest, LongNonAsciiNamesAreSavedUnderAFileNameThatFits)
{
    auto& p = *processor;
    const auto cjk = juce::String::fromUTF8 ("\xe9\x9f\xb3"); // three bytes in UTF-8
    const auto emoji = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9"); // four

    const juce::String names[] = {
        juce::String::repeatedString (cjk, 80),
        "a" + juce::String::repeatedString (cjk, 127),
        juce::String::repeatedString (emoji, 100),
        "CON." + juce::String::repeatedString (cjk, 90),
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        const auto safe = makeSafeFileName (name);

        // Whole characters of the name (after the reserved-name prefix), within the limit, with
        // room left for the temporary file a save writes first.
        EXPECT_LE (safe.getNumBytesAsUTF8(), (size_t) maxSafeFileNameBytes);
        // A character is at most 4 bytes, so cutting before a character that no longer fits loses
        // at most 3 bytes. The result is therefore above the limit minus 4.
        EXPECT_GT (safe.getNumBytesAsUTF8(), (size_t) maxSafeFileNameBytes - 4);
        EXPECT_TRUE (name.startsWith (safe) || ("_" + name).startsWith (safe));

        ASSERT_TRUE (p.saveUserPreset (name, "Pad"));
        EXPECT_EQ (readXml (presetFile (safe))->getStringAttribute ("name"), name);
        p.scanPresets();
        // Selecting by the full display name finds the preset under its shortened file name.
        EXPECT_TRUE (p.selectUserPreset (name));
        EXPECT_EQ (p.userPresetName, safe);
        EXPECT_TRUE (p.loadUserPreset (safe));
    }

    // One file for each name and nothing else left in the folder.
    EXPECT_EQ (getPresetsFolder().getNumberOfChildFiles (juce::File::findFiles), (int) std::size (names));
}

TEST_F (PresetLibraryTest, APresetFileWithAByteOrderMarkLoads)
{
    auto& p = *processor;
    const auto text = presetWithVolume (0.625);
    // The UTF-8 byte order mark.
    const juce::MemoryBlock bom ("\xef\xbb\xbf", 3);

    juce::MemoryBlock bytes (bom);
    bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE (presetFile ("Marked").replaceWithData (bytes.getData(), bytes.getSize()));

    p.scanPresets();
    ASSERT_GE (indexOfUser ("Marked"), 0);
    // The category is read through the mark during the scan.
    EXPECT_EQ (p.presetList[(size_t) indexOfUser ("Marked")].category, "Lead");
    ASSERT_TRUE (p.loadPresetByIndex (indexOfUser ("Marked")));
    EXPECT_NEAR (volumeOf (p), 0.625f, 1e-6f);

    // Only one mark, and only at the start.
    juce::MemoryBlock twice (bom);
    twice.append (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (presetFile ("Marked Twice").replaceWithData (twice.getData(), twice.getSize()));
    EXPECT_FALSE (p.loadUserPreset ("Marked Twice"));
    EXPECT_EQ (p.takeStatusMessage(), "Preset file is corrupt: Marked Twice");
}

// JUCE's one-line XML writer, which writes the host state, crashes on text before an element that
// has children. A preset file may hold text between its elements; the live state (a value tree)
// keeps none, so the host state and a preset saved from that sound carry none either.
TEST_F (PresetLibraryTest, TextBetweenElementsOfALoadedPresetIsNeverWrittenBack)
{
    auto& p = *processor;
    // Text nodes around and inside PARAM, plus nested Q and R elements, must not stop VOLUME from
    // loading.
    writePreset ("Text", "<TessorixState schemaVersion=\"7\" category=\"Lead\">note"
                         "<PARAM id=\"VOLUME\" value=\"0.375\">a<Q><R/></Q>b</PARAM>end</TessorixState>");
    ASSERT_TRUE (p.loadUserPreset ("Text"));
    EXPECT_NEAR (volumeOf (p), 0.375f, 1e-6f);

    juce::MemoryBlock state;
    // The host state is written as binary XML and read back; it must hold no text at all.
    p.getStateInformation (state);
    const auto saved = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getAllSubText(), "");

    ASSERT_TRUE (p.saveUserPreset ("Text Again", "Lead"));
    const auto file = readXml (presetFile ("Text Again"));
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getAllSubText(), "");
    // One upload for the one successful save.
    EXPECT_EQ (hooks->uploads.size(), 1);
}

//==============================================================================
// Deleting
//==============================================================================
// Deleting

TEST_F (PresetLibraryTest, DeleteUserPreset)
{
    auto& p = *processor;
    // The files are: one without a uuid, one with a uuid, one that does not parse, and one outside
    // the presets folder.
    writePreset ("No Uuid", presetWithVolume (0.5));
    writePreset ("With Uuid", presetWithVolume (0.5, "uuid=\"00112233445566778899aabbccddeeff\""));
    writePreset ("Unreadable", "<<<");
    const auto outside = getAppDataFolder().getChildFile ("outside.prst");
    outside.replaceWithText ("<TessorixState uuid=\"aa\"/>");

    EXPECT_TRUE (p.deleteUserPreset ("No Uuid"));
    EXPECT_FALSE (presetFile ("No Uuid").exists());
    // Without a uuid, no deletion is passed to the hook.
    EXPECT_TRUE (hooks->deletions.isEmpty());

    EXPECT_TRUE (p.deleteUserPreset ("With Uuid"));
    EXPECT_EQ (hooks->deletions, juce::StringArray ("00112233445566778899aabbccddeeff"));

    EXPECT_TRUE (p.deleteUserPreset ("Unreadable"));
    // An unreadable file is still deleted, but with no uuid to report the hook is not called.
    EXPECT_EQ (hooks->deletions.size(), 1);

    EXPECT_FALSE (p.deleteUserPreset ("No Uuid")) << "already gone";
    // A name that leads out of the folder is refused and the outside file stays.
    EXPECT_FALSE (p.deleteUserPreset ("../outside"));
    EXPECT_TRUE (outside.existsAsFile());
    outside.deleteFile();
}

//==============================================================================
// Favourites

TEST_F (PresetLibraryTest, FavoritesFileByteForByte)
{
    auto& p = *processor;
    const auto file = presettest::favoritesFile();
    // A name of 9 UTF-8 bytes with non-ASCII letters.
    const auto unicode = juce::String::fromUTF8 ("\xc3\x9cn\xc3\xaf Pad");

    p.toggleFavorite ("Alpha");
    p.toggleFavorite (unicode);
    p.toggleFavorite ("Beta");

    const auto bytesOf = [&file]
    {
        juce::MemoryBlock bytes; // loadFileAsData appends to the block
        file.loadFileAsData (bytes);
        return bytes;
    };

    // Names are written in the order they were added, CR LF between them and none after the last:
    // 5 + 2 + 9 + 2 + 4 = 22 bytes.
    EXPECT_EQ (bytesOf(), juce::MemoryBlock ("Alpha\r\n\xc3\x9cn\xc3\xaf Pad\r\nBeta", 22));

    EXPECT_TRUE (p.isFavorite ("Alpha"));
    // Lookups are case-sensitive.
    EXPECT_FALSE (p.isFavorite ("alpha"));

    p.toggleFavorite ("Alpha");
    // After removing Alpha: 9 + 2 + 4 = 15 bytes.
    EXPECT_EQ (bytesOf(), juce::MemoryBlock ("\xc3\x9cn\xc3\xaf Pad\r\nBeta", 15));

    // Names that cannot be one line of the file are not taken.
    for (const auto* name : { "Two\nLines", "Carriage\rReturn", "" })
    {
        p.toggleFavorite (name);
        EXPECT_FALSE (p.isFavorite (name));
    }
    // Refused names leave the file at 15 bytes.
    EXPECT_EQ (bytesOf().getSize(), 15u);

    // Removing the last one leaves an empty file.
    p.toggleFavorite (unicode);
    p.toggleFavorite ("Beta");
    // No line end is left behind when the list is empty.
    EXPECT_EQ (file.getSize(), 0);
}

TEST_F (PresetLibraryTest, LoadFavoritesKeepsDuplicatesAndDropsBlankLines)
{
    auto& p = *processor;
    const auto file = presettest::favoritesFile();
    // CR LF, lone LF and lone CR all end a line. Empty lines are dropped, the trailing space of "C
    // " is kept, and the duplicate A stays.
    file.replaceWithData ("A\r\n\r\nB\nA\rC \r\n\n", 15);

    p.favorites.add ("Stale");
    // Loading replaces the in-memory list, so "Stale" is gone.
    p.loadFavorites();
    EXPECT_EQ (p.favorites, juce::StringArray ({ "A", "B", "A", "C " }));

    // One toggle removes both copies of A, and the file is rewritten from the new list.
    p.toggleFavorite ("A");
    EXPECT_EQ (p.favorites, juce::StringArray ({ "B", "C " }));
    EXPECT_EQ (file.loadFileAsString(), "B\r\nC ");

    // A missing file leaves the list as it is.
    file.deleteFile();
    p.loadFavorites();
    EXPECT_EQ (p.favorites, juce::StringArray ({ "B", "C " }));

    // A new processor reads the file once.
    p.toggleFavorite ("Init");
    // A new processor reads the favourites file when it is built.
    TessorixProcessor second;
    EXPECT_TRUE (second.isFavorite ("Init"));
    EXPECT_TRUE (second.isFavorite ("B"));
}

TEST_F (PresetLibraryTest, FavoritesOfTwoInstancesAreBothKept)
{
    auto& a = *processor;
    TessorixProcessor b;
    // Delayed calls are replaced by a no-op, so none runs during the test.
    b.scheduleDelayedCall = [] (int, std::function<void()>) {};

    a.toggleFavorite ("Alpha");
    b.toggleFavorite ("Beta");
    // b's toggle merges with the file, keeping a's entry instead of writing only its own list.
    EXPECT_EQ (presettest::favoritesFile().loadFileAsString(), "Alpha\r\nBeta") << "b's toggle keeps a's";

    // a sees b's change when it next reads the list.
    EXPECT_FALSE (a.isFavorite ("Beta"));
    // scanPresets reads the favourites file again.
    a.scanPresets();
    EXPECT_TRUE (a.isFavorite ("Beta"));

    // b does not show a's newest favourite yet: clicking its star makes it one (it already is).
    a.toggleFavorite ("Gamma");
    EXPECT_FALSE (b.isFavorite ("Gamma"));
    // b merges with the file first, so its toggle finds Gamma already there and keeps it as a
    // favourite instead of removing it.
    b.toggleFavorite ("Gamma");
    EXPECT_TRUE (b.isFavorite ("Gamma"));
    EXPECT_EQ (presettest::favoritesFile().loadFileAsString(), "Alpha\r\nBeta\r\nGamma");

    b.toggleFavorite ("Alpha");
    a.toggleFavorite ("Delta");
    EXPECT_EQ (presettest::favoritesFile().loadFileAsString(), "Beta\r\nGamma\r\nDelta");
    // After its own toggle, a's in-memory list equals the file.
    EXPECT_EQ (a.favorites, juce::StringArray ({ "Beta", "Gamma", "Delta" })) << "a's list is the file's after its change";
}

// A second process of the same user (a host's plug-in sandbox) changes the favourites at the same
// time. The test runs its own binary again as that process, which takes the writer's part below.
TEST (FavoritesAcrossProcesses, ChangesMadeAtOnceByTwoProcessesAreAllKept)
{
    // 80 names per process, added one at a time, give many chances for overlapping writes.
    constexpr int namesPerProcess = 80;
    const auto addNames = [] (TessorixProcessor& p, const juce::String& prefix)
    {
        for (int i = 0; i < namesPerProcess; ++i)
            p.setFavorite (prefix + juce::String (i), true);
    };

    // The child branch runs when the variable is set. It takes the parent's HOME so both processes
    // share one favourites file, signals readiness with a file, then adds its names.
    if (const auto* sharedHome = std::getenv ("TESSORIX_FAVORITES_WRITER_HOME"))
    {
        setenv ("HOME", sharedHome, 1);
        TessorixProcessor writer;
        ASSERT_TRUE (getAppDataFolder().getChildFile ("writer ready").create());
        addNames (writer, "Writer ");
        return;
    }

    // Files left from an earlier run are removed so the wait and the result start clean.
    const auto ready = getAppDataFolder().getChildFile ("writer ready");
    ready.deleteFile();
    presettest::favoritesFile().deleteFile();

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess writerProcess;
    // The variable is set only around start, so the child inherits it and this process drops it
    // straight after.
    setenv ("TESSORIX_FAVORITES_WRITER_HOME", std::getenv ("HOME"), 1);
    // The filter makes the child run only this test.
    const auto started = writerProcess.start (juce::StringArray { self, "--gtest_filter=FavoritesAcrossProcesses.*" });
    unsetenv ("TESSORIX_FAVORITES_WRITER_HOME");
    ASSERT_TRUE (started);

    TessorixProcessor p;
    p.scheduleDelayedCall = [] (int, std::function<void()>) {};

    // Waits up to 120000 sleeps of 1 ms for the ready file, then goes on whether or not it
    // appeared.
    for (int waited = 0; ! ready.existsAsFile() && waited < 120000; ++waited)
        juce::Thread::sleep (1);

    addNames (p, "Host ");

    // Collecting the child's output and checking its exit code shows that the writer finished
    // cleanly before the file is read.
    const auto output = writerProcess.readAllProcessOutput();
    ASSERT_EQ (writerProcess.getExitCode(), 0u) << output;

    // 160 names: Host 0..79 and Writer 0..79.
    auto expected = juce::StringArray();
    for (int i = 0; i < namesPerProcess; ++i)
        expected.addArray ({ "Host " + juce::String (i), "Writer " + juce::String (i) });

    // The list is read fresh from the file. Both lists are sorted, so only the set of names
    // matters, not the order of writes.
    p.loadFavorites();
    auto found = p.favorites;
    found.sort (false);
    expected.sort (false);
    EXPECT_EQ (found, expected);

    ready.deleteFile();
    presettest::favoritesFile().deleteFile();
}
