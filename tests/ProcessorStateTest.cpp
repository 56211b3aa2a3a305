// The host state: save and restore round trip, refusals, the newer-schema notice, missing and
// duplicated parameters, the preset identity, and a seeded mutation fuzz of restored documents.

#include "TestSupport.h"
#include "core/LogFile.h"
#include "core/StateDocument.h"
#include "core/TessorixProcessor.h"
#include "presets/PatchRandomizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

namespace
{
    // Delayed calls are dropped: the tests look at the flags a load leaves, not at their expiry.
    std::unique_ptr<TessorixProcessor> makeProcessor()
    {
        auto processor = std::make_unique<TessorixProcessor>();
        processor->scheduleDelayedCall = [] (int, std::function<void()>) {};
        return processor;
    }

    // Wraps the XML text in the binary form a host passes, then restores it through the host entry
    // point.
    void restore (TessorixProcessor& processor, const juce::String& xmlText)
    {
        const auto block = testsupport::wrapStateText (xmlText);
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock save (TessorixProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Returns null when the saved block cannot be read back as XML.
    std::unique_ptr<juce::XmlElement> savedXml (TessorixProcessor& processor)
    {
        const auto block = save (processor);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    juce::RangedAudioParameter& param (TessorixProcessor& processor, const juce::String& id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    float valueOf (TessorixProcessor& processor, const juce::String& id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    void setValue (TessorixProcessor& processor, const juce::String& id, float denormalised)
    {
        auto& p = param (processor, id);
        p.setValueNotifyingHost (p.convertTo0to1 (denormalised));
    }

    // Default in plain units: the normalised default converted through the parameter's range.
    float defaultOf (TessorixProcessor& processor, const juce::String& id)
    {
        auto& p = param (processor, id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }

    // Reads the whole log file; callers compare it with an earlier read to get only the lines a
    // call added.
    juce::String readLog()
    {
        return LogFile::getDefaultFolder().getChildFile ("tessorix.log").loadFileAsString();
    }

    // A sound that differs from a fresh processor everywhere the state reaches.
    void makeDistinctSound (TessorixProcessor& p)
    {
        // Covers plain parameters, an LFO destination, and the hidden harmonic and shaper
        // parameters.
        setValue (p, "FILT_CUTOFF", 3210.0f);
        setValue (p, "FM_ALGO", 4.0f);
        setValue (p, "LFO2_DEST3", 17.0f);
        setValue (p, "VOLUME", 0.37f);
        setValue (p, "MOD1_H05", 0.625f);
        setValue (p, "SHAPER_S07", 0.125f);

        // A custom LFO 2 drawing, so the curve text differs from the points of any wave choice.
        p.lfoCurves[1].setUserPoints ({ { 0.0f, 0.2f, 0.5f, 0 }, { 0.3f, 0.9f, -0.25f, 1 }, { 1.0f, 0.2f, 0.0f, 0 } });
        p.harmonicTables[2].partials[3] = 2.5f;   // above 1: kept by the table, pushed as 1
        p.harmonicTables[2].render();
        // Pushes the directly edited tables into the hidden parameters, so the tables and
        // parameters agree apart from the clamped 2.5.
        p.pushCurveArraysToParameters();

        // A user-preset identity whose display name differs from the preset name, so the test can
        // tell which one is restored.
        p.presetIndex = -1;
        p.isUserPreset = true;
        p.userPresetName = "My Lead";
        p.presetResource = {};
        p.setDisplayName ("Random");
    }

    // Same tag, same attributes in any order, same children in the same order.
    void expectSameDocument (const juce::XmlElement& a, const juce::XmlElement& b)
    {
        // Attribute order is ignored because each attribute of a is looked up by name in b; child
        // order must match.
        ASSERT_EQ (a.getTagName(), b.getTagName());
        ASSERT_EQ (a.getNumAttributes(), b.getNumAttributes()) << a.getTagName();

        for (int i = 0; i < a.getNumAttributes(); ++i)
            EXPECT_EQ (a.getAttributeValue (i), b.getStringAttribute (a.getAttributeName (i))) << a.getAttributeName (i);

        ASSERT_EQ (a.getNumChildElements(), b.getNumChildElements());

        for (int i = 0; i < a.getNumChildElements(); ++i)
            expectSameDocument (*a.getChildElement (i), *b.getChildElement (i));
    }

    // Compares normalised parameter values, LFO points, every partial of the three tables and each
    // shaper step.
    void expectSameSound (TessorixProcessor& a, TessorixProcessor& b)
    {
        const auto& pa = a.getParameters();
        const auto& pb = b.getParameters();
        ASSERT_EQ (pa.size(), pb.size());

        for (int i = 0; i < pa.size(); ++i)
            EXPECT_EQ (pa[i]->getValue(), pb[i]->getValue()) << pa[i]->getName (64);

        for (int n = 0; n < 3; ++n)
            EXPECT_EQ (copyLfoCurvePoints (a.lfoCurves[(size_t) n]), copyLfoCurvePoints (b.lfoCurves[(size_t) n])) << n;

        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < HarmonicTable::numPartials; ++i)
                EXPECT_EQ (a.harmonicTables[(size_t) t].partials[i].load(), b.harmonicTables[(size_t) t].partials[i].load());

        for (int i = 0; i < VolumeShaper::numSteps; ++i)
            EXPECT_EQ (a.volumeShaper.steps[i].load(), b.volumeShaper.steps[i].load()) << i;
    }
}

TEST (ProcessorState, SaveAndRestoreIntoAFreshProcessor)
{
    auto a = makeProcessor();
    makeDistinctSound (*a);
    const auto state = save (*a);

    auto b = makeProcessor();
    const auto loadsBefore = b->stateLoadCounter.load();
    // Restores the saved block into a second, fresh processor.
    b->setStateInformation (state.getData(), (int) state.getSize());

    expectSameSound (*a, *b);
    // The table keeps the unclamped 2.5 while its parameter stays at the clamped 1, so the restore
    // takes the table from the document's text and not from the parameter.
    EXPECT_FLOAT_EQ (b->harmonicTables[2].partials[3].load(), 2.5f);
    EXPECT_FLOAT_EQ (valueOf (*b, "CAR_H03"), 1.0f);

    EXPECT_TRUE (b->isUserPreset);
    EXPECT_EQ (b->userPresetName, "My Lead");
    EXPECT_EQ (b->presetIndex, -1);
    EXPECT_EQ (b->getDisplayName(), "Random");

    // A successful restore requests a reset, counts one load, leaves the preset clean with dirty
    // marking suppressed, and starts with an empty undo history.
    EXPECT_EQ (b->resetRequested.load(), 1);
    EXPECT_EQ (b->stateLoadCounter.load(), loadsBefore + 1);
    EXPECT_EQ (b->presetDirty.load(), 0);
    EXPECT_EQ (b->dirtySuppressed.load(), 1);
    EXPECT_FALSE (b->undoManager.canUndo());
    EXPECT_EQ (b->newerSchemaVersion.load(), 0);

    // The identity never becomes part of the live state.
    for (const auto& property : bb::presetIdentityProperties())
        EXPECT_FALSE (b->parameters.state.hasProperty (property)) << property.toString();

    // Saving the restored sound gives the same document (the identity properties move to the end).
    const auto again = savedXml (*b);
    const auto first = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (again, nullptr);
    // A second save of the restored sound must match the first, apart from attribute order.
    expectSameDocument (*first, *again);
}

TEST (ProcessorState, DocumentFormat)
{
    auto p = makeProcessor();
    makeDistinctSound (*p);
    const auto xml = savedXml (*p);
    ASSERT_NE (xml, nullptr);

    // The root tag, schema 7 and the underscore-prefixed identity attributes are all written on
    // the root element.
    EXPECT_EQ (xml->getTagName(), "TessorixState");
    EXPECT_EQ (xml->getIntAttribute ("schemaVersion"), 7);
    EXPECT_EQ (xml->getStringAttribute ("_isUserPreset"), "1");
    EXPECT_EQ (xml->getStringAttribute ("_userPresetName"), "My Lead");
    EXPECT_EQ (xml->getStringAttribute ("_displayName"), "Random");
    EXPECT_EQ (xml->getStringAttribute ("_presetIndex"), "-1");
    EXPECT_TRUE (xml->hasAttribute ("_presetResource"));
    // Curve points are written with three decimals and semicolons between points; harmonics are
    // written with four decimals.
    EXPECT_EQ (xml->getStringAttribute ("lfo2Curve"), "0.000,0.200,0.500,0;0.300,0.900,-0.250,1;1.000,0.200,0.000,0");
    EXPECT_TRUE (xml->getStringAttribute ("carHarmonics").startsWith ("1.0000,0.0000,0.0000,2.5000,"));
    EXPECT_TRUE (xml->getStringAttribute ("shaperTable").startsWith ("0.000,0.100,0.250,0.400,0.550,0.700,0.800,0.125,"))
        << "the Init preset has no shaper text: the default pattern, with the edited step";
    // Each child of the live state becomes one element, and each PARAM carries an id and a value.
    EXPECT_EQ (xml->getNumChildElements(), p->parameters.state.getNumChildren());

    int params = 0;

    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
    }

    EXPECT_EQ (params, 286);
}

TEST (ProcessorState, MissingParametersTakeTheirDefaultsWhateverWasLoadedBefore)
{
    auto p = makeProcessor();
    makeDistinctSound (*p);

    // The document has one valid value, one value that is not a number, and a PARAM with no value;
    // every other parameter is absent.
    restore (*p, R"(<TessorixState schemaVersion="7"><PARAM id="VOLUME" value="0.3"/>)"
                 R"(<PARAM id="DRIVE" value="nan"/><PARAM id="FM_ALGO"/></TessorixState>)");

    EXPECT_FLOAT_EQ (valueOf (*p, "VOLUME"), 0.3f);

    // DRIVE (nan) and FM_ALGO (no value) count as absent, just like the parameters the document
    // never names. Both the live value and the tree child go back to the default and do not keep
    // the earlier distinct sound.
    for (const auto* id : { "FILT_CUTOFF", "LFO2_DEST3", "DRIVE", "FM_ALGO", "MOD1_H05" })
    {
        EXPECT_FLOAT_EQ (valueOf (*p, id), defaultOf (*p, id)) << id;

        const auto child = p->parameters.state.getChildWithProperty ("id", id);
        ASSERT_TRUE (child.isValid()) << id;
        EXPECT_FLOAT_EQ ((float) child["value"], defaultOf (*p, id)) << id;
    }

    // Without curve, table or wave the LFOs take the Sine list; the shaper its default pattern.
    EXPECT_EQ (copyLfoCurvePoints (p->lfoCurves[1]), makeWavePoints (0));
    // With no curve attribute and no LFO2_WAVE child, the curve takes the points for wave 0. The
    // shaper's default pattern fills the steps and reaches the hidden step parameters as well,
    // with 0.4 expected at step 31.
    EXPECT_FLOAT_EQ (p->volumeShaper.steps[1].load(), bb::defaultShaperPattern[1]);
    EXPECT_FLOAT_EQ (valueOf (*p, "SHAPER_S31"), 0.4f);
}

TEST (ProcessorState, DuplicatedParametersResolveTheSameWayEveryTime)
{
    auto p = makeProcessor();

    // In a document the last child of an id counts, as JUCE's parameter state binds it: the same
    // value whether or not the migration reads the id.
    const struct
    {
        const char* document;
        const char* id;
        float expected;
    } lastWins[] = {
        { R"(<TessorixState schemaVersion="7"><PARAM id="VOLUME" value="0.2"/><PARAM id="VOLUME" value="0.6"/></TessorixState>)",
          "VOLUME", 0.6f },
        // Schema 1: the pitch step reads 12 semitones (ratio 2), not 7 (ratio 2 and -500 cents).
        { R"(<TessorixState><PARAM id="MOD1_PITCH" value="7"/><PARAM id="MOD1_PITCH" value="12"/></TessorixState>)",
          "MOD1_FINE", 0.0f },
        { R"(<TessorixState><PARAM id="MOD1_PITCH" value="7"/><PARAM id="MOD1_PITCH" value="12"/></TessorixState>)",
          "MOD1_COARSE", 2.0f },
    };

    // The same processor is reused, so each expected value has to come from its own document and
    // not from the previous case.
    for (const auto& c : lastWins)
    {
        restore (*p, c.document);
        EXPECT_FLOAT_EQ (valueOf (*p, c.id), c.expected) << c.document;
    }

    // A value the migration converts replaces the one the old document carried.
    restore (*p, R"(<TessorixState><PARAM id="MOD1_FINE" value="50"/><PARAM id="MOD1_PITCH" value="7"/></TessorixState>)");
    // With no schemaVersion the document reads as schema 1. MOD1_PITCH 7 converts to coarse 2 and
    // fine -500, overriding the document's fine value of 50.
    EXPECT_FLOAT_EQ (valueOf (*p, "MOD1_COARSE"), 2.0f);
    EXPECT_FLOAT_EQ (valueOf (*p, "MOD1_FINE"), -500.0f);

    // The conversion replaces the existing MOD1_FINE child rather than adding a second one.
    int fineChildren = 0;

    for (const auto& child : p->parameters.state)
        fineChildren += child["id"].toString() == "MOD1_FINE" ? 1 : 0;

    EXPECT_EQ (fineChildren, 1);
}

TEST (ProcessorState, OnlyParamChildrenWithFiniteValuesReachTheParameters)
{
    // JUCE's parameter state binds each parameter to the last child of any type that carries its
    // id: a foreign element after the real PARAM, or "param" in other letter case, would set it.
    auto p = makeProcessor();
    // A seeded randomizer, used after each load to check that undo returns to the loaded values.
    PatchRandomizer randomizer (*p, 7);

    for (const auto* tag : { "Foo", "param", "Param", "PARAMS" })
    {
        for (const auto* value : { "nan", "inf", "-inf", "1e308", "abc", "0.9" })
        {
            // Top-level PARAM children set VOLUME and FILT_CUTOFF. Foreign elements of tag {t}
            // then repeat both ids with value {v}, and the second one wraps a nested PARAM for
            // DRIVE. Only the top-level PARAM children may count, even when {v} is the finite 0.9.
            const auto document = juce::String (R"(<TessorixState schemaVersion="7"><PARAM id="VOLUME" value="0.5"/>)"
                                                R"(<PARAM id="FILT_CUTOFF" value="1000"/><{t} id="VOLUME" value="{v}"/>)"
                                                R"(<{t} id="FILT_CUTOFF" value="{v}"><PARAM id="DRIVE" value="{v}"/></{t}>)"
                                                R"(</TessorixState>)").replace ("{t}", tag).replace ("{v}", value);
            SCOPED_TRACE (document);

            // The host restore path and the preset loader must filter the document in the same
            // way.
            const std::function<void()> loads[] = {
                [&] { restore (*p, document); },
                [&] { EXPECT_TRUE (p->loadPresetFromXml (document)); },
            };

            for (const auto& load : loads)
            {
                // VOLUME is moved first, so a value left over from the previous iteration cannot
                // satisfy the check.
                setValue (*p, "VOLUME", 0.1f);
                load();

                for (auto* parameter : p->getParameters())
                    EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (64);

                EXPECT_FLOAT_EQ (valueOf (*p, "VOLUME"), 0.5f);
                EXPECT_FLOAT_EQ (valueOf (*p, "FILT_CUTOFF"), 1000.0f);
                EXPECT_FLOAT_EQ (valueOf (*p, "DRIVE"), defaultOf (*p, "DRIVE"));

                // Only PARAM children stay in the live state, so nothing else is saved or undone.
                int params = 0;

                for (const auto& child : p->parameters.state)
                    params += child.hasType ("PARAM") ? 1 : 0;

                EXPECT_EQ (params, p->parameters.state.getNumChildren());
                // Foreign children are dropped from the live state, which leaves exactly the 286
                // PARAM children.
                EXPECT_EQ (params, 286);
            }

            // A randomized sound undone is the loaded one again.
            randomizer.randomize (0);
            ASSERT_TRUE (p->undoManager.undo());
            EXPECT_FLOAT_EQ (valueOf (*p, "VOLUME"), 0.5f);
            EXPECT_FLOAT_EQ (valueOf (*p, "FILT_CUTOFF"), 1000.0f);
        }
    }
}

TEST (ProcessorState, RefusedStatesKeepTheCurrentSound)
{
    // A fixed seed, so the random payload is the same on every run.
    std::mt19937 random (1234);
    juce::MemoryBlock randomBytes (1000);

    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) (random() & 0xff);

    // Entity a is 10 characters, and each later entity repeats the previous one ten times, so e is
    // 100000 characters and the attribute would expand to one million. The test expects a parse
    // failure, not an expansion.
    const auto entityBomb = juce::String ("<?xml version=\"1.0\"?><!DOCTYPE TessorixState [<!ENTITY a \"aaaaaaaaaa\">"
                                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                                          "<TessorixState schemaVersion=\"7\" shaperTable=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/>");
    // 200000 repeated PARAM children; the test expects the document to be refused as a parse
    // failure rather than loaded.
    const auto huge = "<TessorixState schemaVersion=\"7\">"
                      + juce::String::repeatedString ("<PARAM id=\"VOLUME\" value=\"0.1\"/>", 200000) + "</TessorixState>";

    const auto wrongRoot = testsupport::wrapStateText (R"(<SomethingElse schemaVersion="7"><PARAM id="VOLUME" value="0.1"/></SomethingElse>)");
    const auto bomb = testsupport::wrapStateText (entityBomb);
    const auto hugeState = testsupport::wrapStateText (huge);
    // Plain XML text without the binary wrapper that getXmlFromBinary reads.
    const juce::String plainText = "<TessorixState/>";
    // Used as a valid pointer with a size of zero or less, which must be handled the same way as
    // no data.
    const char oneByte = 0;

    const auto em = juce::String::fromUTF8 ("—");
    // Builds the exact log line for a parse failure; the line includes the size passed in, in
    // bytes.
    const auto parseFailed = [&] (size_t size)
    {
        return "setStateInformation: XML parse failed (size=" + juce::String ((juce::int64) size) + ") " + em
             + " keeping current state.";
    };
    const auto parseMessage = "Invalid plugin state " + em + " XML parse failed";
    const juce::String keepMessage = "earlier message";

    struct Case
    {
        const char* name;
        const void* data;
        int size;
        juce::String logLine;
        juce::String message;
    };

    // Each case pairs its payload with the single ERROR line it must log and the status message it
    // must leave. Empty payloads leave the earlier message in place.
    const Case cases[] = {
        { "no data", nullptr, 0, "setStateInformation: empty payload " + em + " keeping current state.", keepMessage },
        { "zero size", &oneByte, 0, "setStateInformation: empty payload " + em + " keeping current state.", keepMessage },
        { "negative size", &oneByte, -5, "setStateInformation: empty payload " + em + " keeping current state.", keepMessage },
        { "random bytes", randomBytes.getData(), (int) randomBytes.getSize(), parseFailed (randomBytes.getSize()), parseMessage },
        { "XML without the wrapper", plainText.toRawUTF8(), (int) plainText.getNumBytesAsUTF8(),
          parseFailed (plainText.getNumBytesAsUTF8()), parseMessage },
        { "wrong root", wrongRoot.getData(), (int) wrongRoot.getSize(),
          "setStateInformation: unexpected root tag 'SomethingElse' " + em + " keeping current state.",
          "Invalid plugin state " + em + " wrong root tag" },
        { "entity bomb", bomb.getData(), (int) bomb.getSize(), parseFailed (bomb.getSize()), parseMessage },
        { "huge document", hugeState.getData(), (int) hugeState.getSize(), parseFailed (hugeState.getSize()), parseMessage },
    };

    auto p = makeProcessor();
    makeDistinctSound (*p);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Snapshots the saved state, the counters and the log before the call, so the checks see
        // only what the refused load changed.
        const auto before = save (*p);
        const auto loads = p->stateLoadCounter.load();
        const auto changes = p->changeCounter.load();
        const auto logBefore = readLog();
        // resetRequested is cleared and a known status message is set, so any change made by the
        // refused load would show.
        p->resetRequested = 0;
        p->setStatusMessage (keepMessage);

        p->setStateInformation (c.data, c.size);

        // The saved blocks are compared byte for byte.
        EXPECT_TRUE (save (*p) == before);
        EXPECT_EQ (p->resetRequested.load(), 0);
        EXPECT_EQ (p->stateLoadCounter.load(), loads);
        EXPECT_EQ (p->changeCounter.load(), changes);
        EXPECT_EQ (p->takeStatusMessage(), c.message);

        const auto added = readLog().substring (logBefore.length());
        // The added text must be exactly one ERROR line: it ends with CR LF, and no earlier CR LF
        // appears in it.
        EXPECT_TRUE (added.endsWith ("[ERROR] " + c.logLine + "\r\n")) << added;
        EXPECT_EQ (added.indexOf ("\r\n"), added.length() - 2) << "one line only: " << added;
    }
}

TEST (ProcessorState, NewerSchemaIsRestoredWithANoticeAndKeepsItsVersion)
{
    auto p = makeProcessor();
    const auto logBefore = readLog();

    // Schema 9 is above the supported 7. The unknown attribute and the unknown PARAM id must both
    // survive to the next save.
    restore (*p, R"(<TessorixState schemaVersion="9" futureProperty="x"><PARAM id="VOLUME" value="0.4"/>)"
                 R"(<PARAM id="FUTURE_KNOB" value="3"/></TessorixState>)");

    EXPECT_EQ (p->newerSchemaVersion.load(), 9);
    EXPECT_EQ (p->takeStatusMessage(),
               juce::String::fromUTF8 ("This project was saved with a newer version of Tessorix — settings this version "
                                       "doesn't know are kept but inactive. Please update."));
    EXPECT_TRUE (readLog().substring (logBefore.length()).contains ("Loading state from a newer schema (v9 > v7)"));
    EXPECT_FLOAT_EQ (valueOf (*p, "VOLUME"), 0.4f);

    const auto xml = savedXml (*p);
    // The saved document keeps version 9 rather than writing 7, together with the unknown property
    // and child.
    EXPECT_EQ (xml->getIntAttribute ("schemaVersion"), 9);
    EXPECT_EQ (xml->getStringAttribute ("futureProperty"), "x");
    EXPECT_NE (xml->getChildByAttribute ("id", "FUTURE_KNOB"), nullptr);

    // The next older document clears the notice's source.
    restore (*p, R"(<TessorixState schemaVersion="7"/>)");
    // With newerSchemaVersion back at 0, saves write version 7 again.
    EXPECT_EQ (p->newerSchemaVersion.load(), 0);
    EXPECT_EQ (savedXml (*p)->getIntAttribute ("schemaVersion"), 7);
}

TEST (ProcessorState, PresetIdentityIsRestoredFromTheDocument)
{
    auto p = makeProcessor();
    p->setDisplayName ("Kept");

    // A user preset that no longer exists keeps its name; nothing is looked up on disk.
    restore (*p, R"(<TessorixState schemaVersion="7" _isUserPreset="1" _userPresetName="../../gone"/>)");
    // The name is only stored, so the document's value is kept exactly as it is. The display name
    // stays Kept because the document carries none.
    EXPECT_TRUE (p->isUserPreset);
    EXPECT_EQ (p->userPresetName, "../../gone");
    EXPECT_EQ (p->presetIndex, -1);
    EXPECT_EQ (p->getDisplayName(), "Kept");

    // Missing identity properties keep the current values; a stored display name replaces it.
    restore (*p, R"(<TessorixState schemaVersion="7" _displayName=""/>)");
    // The empty stored display name replaces Kept, and getProgramName then falls back to the user
    // preset name.
    EXPECT_TRUE (p->isUserPreset);
    EXPECT_EQ (p->userPresetName, "../../gone");
    EXPECT_EQ (p->getDisplayName(), juce::String());
    EXPECT_EQ (p->getProgramName (0), "../../gone");

    // Hostile index values neither crash nor select anything.
    for (const auto* index : { "nan", "1e300", "-1e300", "99999999999", "abc" })
    {
        // Each index that is not an integer or is out of range must leave presetIndex at -1, with
        // isUserPreset taken as 0.
        restore (*p, juce::String (R"(<TessorixState schemaVersion="7" _isUserPreset="0" _presetIndex=")") + index + "\"/>");
        EXPECT_FALSE (p->isUserPreset);
        EXPECT_EQ (p->presetIndex, -1) << index;
    }
}

TEST (ProcessorState, PresetIdentityIsFoundInThePresetListByResourceNameFirst)
{
    auto p = makeProcessor();

    // Builds a factory entry whose name and resource name are the same string.
    const auto factory = [] (const char* resource)
    {
        PresetEntry e;
        e.name = resource;
        e.isFactory = true;
        e.resourceName = resource;
        return e;
    };

    PresetEntry user;
    user.name = user.fileName = "Mine";

    struct Case
    {
        const char* name;
        std::vector<PresetEntry> list;
        const char* attributes;
        int index;
        const char* resource;
    };

    // A resource found in the list gives both the index and the resource; one that is not found
    // gives index -1 but keeps the stored resource. Without a resource, the index counts only if
    // it lands on a factory entry, whose resource is then taken. User presets match by file name
    // and do not fall back to the index.
    const Case cases[] = {
        { "the resource name wins over the stored index", { factory ("A_prst"), factory ("B_prst"), user },
          R"(_isUserPreset="0" _presetResource="B_prst" _presetIndex="0")", 1, "B_prst" },
        { "the resource is found after the list order changed", { factory ("B_prst"), factory ("A_prst"), user },
          R"(_isUserPreset="0" _presetResource="B_prst" _presetIndex="1")", 0, "B_prst" },
        { "a resource no longer listed", { factory ("A_prst"), user },
          R"(_isUserPreset="0" _presetResource="Gone_prst" _presetIndex="0")", -1, "Gone_prst" },
        { "the index alone, on a factory entry", { factory ("A_prst"), factory ("B_prst"), user },
          R"(_isUserPreset="0" _presetIndex="1")", 1, "B_prst" },
        { "the index alone, on a user entry", { factory ("A_prst"), user },
          R"(_isUserPreset="0" _presetIndex="1")", -1, "" },
        { "the index alone, out of range", { factory ("A_prst") },
          R"(_isUserPreset="0" _presetIndex="1")", -1, "" },
        { "a user preset by file name", { factory ("A_prst"), user },
          R"(_isUserPreset="1" _userPresetName="Mine" _presetResource="")", 1, "" },
        { "a user preset that is gone does not fall back to the index", { factory ("A_prst"), user },
          R"(_isUserPreset="1" _userPresetName="Other" _presetIndex="0")", -1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // presetIndex and presetResource start at values no case expects, so each case shows they
        // were overwritten.
        p->presetList = c.list;
        p->presetIndex = 5;
        p->presetResource = "before";

        restore (*p, juce::String ("<TessorixState schemaVersion=\"7\" ") + c.attributes + "/>");

        EXPECT_EQ (p->presetIndex, c.index);
        EXPECT_EQ (p->presetResource, c.resource);
    }
}

TEST (ProcessorState, HostileNumbersInsideTheTextProperties)
{
    auto p = makeProcessor();

    // Overflowing, NaN and minimum-integer tokens appear in every text property and identity
    // attribute at once. The shaper text ends with 0.5, which the test expects at step 31.
    restore (*p, R"(<TessorixState schemaVersion="7" shaperTable="1e99999999999,-2147483648,nan)"
                 R"(,,,,,,,,,,,,,,,,,,,,,,,,,,,,,0.5" lfo1Curve="0,1e99999999999,-2147483648,-2147483648;1,nan,inf,1")"
                 R"( lfo2Curve="0,0;0.5,1e99999999999;1,1" lfo3Table="1e99999999999,-1e99999999999,0")"
                 R"( mod1Harmonics="1e99999999999,-2147483648,nan,inf,-inf,0e99999999999")"
                 R"( _presetIndex="1e99999999999" _isUserPreset="-2147483648">)"
                 R"(<PARAM id="VOLUME" value="0e99999999999"/><PARAM id="FM_ALGO" value="-2147483648"/><PARAM id="DRIVE" value="1e300"/></TessorixState>)");

    EXPECT_EQ (p->stateLoadCounter.load() > 0, true);
    // 0e99999999999 reads as 0, and FM_ALGO with -2147483648 lands on 0. DRIVE's 1e300 is beyond
    // the float range, so it counts as absent and takes the default.
    EXPECT_FLOAT_EQ (valueOf (*p, "VOLUME"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (*p, "FM_ALGO"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (*p, "DRIVE"), defaultOf (*p, "DRIVE")) << "beyond the float range counts as absent";
    EXPECT_FLOAT_EQ (p->volumeShaper.steps[31].load(), 0.5f);

    for (auto* parameter : p->getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    // The loops read tableSize + 1 entries from each newest table.
    for (auto& curve : p->lfoCurves)
        for (int i = 0; i <= LfoCurve::tableSize; ++i)
            EXPECT_TRUE (std::isfinite (curve.getNewestTable()[i]));

    for (int i = 0; i <= HarmonicTable::tableSize; ++i)
        EXPECT_TRUE (std::isfinite (p->harmonicTables[0].getNewestTable()[i]));
}

TEST (ProcessorState, CurvesKeepAtMostMaxPointsAndSaySoInTheLog)
{
    auto p = makeProcessor();
    juce::StringArray items;

    // Five more points than maxPoints, with x spread evenly from 0 up to just below 1.
    for (int i = 0; i < LfoCurve::maxPoints + 5; ++i)
        items.add (juce::String ((double) i / (LfoCurve::maxPoints + 5), 6) + ",0.5,0,0");

    const auto logBefore = readLog();
    restore (*p, R"(<TessorixState schemaVersion="7" lfo2Curve=")" + items.joinIntoString (";") + R"("/>)");

    EXPECT_EQ ((int) copyLfoCurvePoints (p->lfoCurves[1]).size(), LfoCurve::maxPoints);
    const auto added = readLog().substring (logBefore.length());
    // The warning names the LFO by its number starting at 1 and gives both counts; only LFO 2 is
    // reported.
    EXPECT_TRUE (added.contains ("[WARN ] LFO 2 curve: " + juce::String (LfoCurve::maxPoints + 5) + " points, only the first "
                                 + juce::String (LfoCurve::maxPoints) + " kept")) << added;
    EXPECT_FALSE (added.contains ("LFO 1 curve") || added.contains ("LFO 3 curve")) << added;
}

//==================================================================================================
namespace
{
    // Tokens that replace a number: non-finite and overflowing floats, integers just past the
    // 32-bit range, empty and separator-only text, and entity references.
    const char* const hostileTokens[] = {
        "nan", "inf", "-inf", "1e308", "-1e308", "1e999", "99999999999999999999", "", "-0", "0x10", "1e-320",
        "-2147483649", "2147483648", "-2147483648", "1e99999999999", "0e99999999999", ",,,,", ";;;;", "0,0;1,1", "&amp;", "&#0;", "&#xFFFF;",
    };

    // Fragments inserted before a '>': declarations, PARAMs with out-of-range values or empty ids,
    // nested elements, and extra or conflicting attributes.
    const char* const hostileFragments[] = {
        "<!DOCTYPE x>", "<!ENTITY y \"z\">", "<PARAM id=\"FM_ALGO\" value=\"1e30\"/>", "<PARAM id=\"LFO1_WAVE\" value=\"-7\"/>",
        "<PARAM/>", "<PARAM id=\"\" value=\"1\"/>", "<x><y><z></z></y></x>", " schemaVersion=\"1\"", " schemaVersion=\"9\"",
        " lfo1Curve=\"\"", " lfo2Table=\"0,1,nan\"", " carHarmonics=\"inf,nan,-1,99\"", " shaperTable=\"nan\"",
        " _presetIndex=\"-2147483648\"", " _isUserPreset=\"yes\"", "<PARAM id=\"CAR_OCTAVE\" value=\"1e300\"/>",
    };

    // Applies one to four random edits to the text. All randomness comes from the generator passed
    // in, so a given seed reproduces the same sequence of documents.
    juce::String mutate (juce::String text, std::mt19937& random)
    {
        // pick (n) returns a value in 0..n-1, or 0 when n is not positive.
        auto pick = [&random] (int n) { return n <= 0 ? 0 : (int) (random() % (unsigned) n); };
        const auto numMutations = 1 + pick (4);

        for (int m = 0; m < numMutations; ++m)
        {
            const auto length = text.length();
            // at ranges over 0..length inclusive, so an edit can land at the very end of the text.
            const auto at = pick (length + 1);

            switch (pick (6))
            {
                case 0: // replace one character
                    // A printable ASCII character (32 to 126) replaces the one at at; when at is
                    // the end, the character is appended.
                    text = text.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + pick (95)))
                         + text.substring (at + 1);
                    break;

                case 1: // delete a span
                    // Removes 1 to 40 characters starting at at; substring clamps a range that
                    // runs past the end.
                    text = text.substring (0, at) + text.substring (at + 1 + pick (40));
                    break;

                case 2: // duplicate a span somewhere else
                {
                    // Copies up to 200 characters from at and inserts them at a position picked
                    // independently, which may split a tag.
                    const auto span = text.substring (at, at + 1 + pick (200));
                    const auto to = pick (length + 1);
                    text = text.substring (0, to) + span + text.substring (to);
                    break;
                }

                case 3: // replace a number with a hostile token
                {
                    // Finds the next digit at or after at and extends over digits, dots, minus
                    // signs and e, so a value like 1.5e-3 is replaced whole.
                    const auto start = text.indexOfAnyOf ("0123456789", at);

                    if (start >= 0)
                    {
                        auto end = start;

                        while (end < text.length() && juce::String ("0123456789.-e").containsChar (text[end]))
                            ++end;

                        text = text.substring (0, start) + hostileTokens[pick ((int) std::size (hostileTokens))]
                             + text.substring (end);
                    }
                    break;
                }

                case 4: // insert a hostile fragment after a tag name or between elements
                {
                    // Inserts just before the next '>'. A result of -1 (none found) or 0 is
                    // skipped.
                    const auto tagEnd = text.indexOfChar (at, '>');

                    if (tagEnd > 0)
                        text = text.substring (0, tagEnd) + hostileFragments[pick ((int) std::size (hostileFragments))]
                             + text.substring (tagEnd);
                    break;
                }

                default: // swap the schema version
                    // Only a document that still contains schemaVersion="7" changes; a random
                    // version from 0 to 9 then covers older, current and newer schemas.
                    text = text.replace ("schemaVersion=\"7\"", "schemaVersion=\"" + juce::String (pick (10)) + "\"");
                    break;
            }
        }

        return text;
    }

    // Stricter than the earlier checks: normalised parameter values and shaper steps must lie
    // within 0..1, and every LFO point field must be finite. ASSERT returns only from this helper,
    // so the caller checks HasFatalFailure.
    void expectEverythingFinite (TessorixProcessor& p)
    {
        for (auto* parameter : p.getParameters())
        {
            const auto value = parameter->getValue();
            ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << parameter->getName (64);
        }

        for (auto& curve : p.lfoCurves)
        {
            const auto* table = curve.getNewestTable();

            for (int i = 0; i <= LfoCurve::tableSize; ++i)
                ASSERT_TRUE (std::isfinite (table[i]));

            for (const auto& point : copyLfoCurvePoints (curve))
                ASSERT_TRUE (std::isfinite (point.x) && std::isfinite (point.y) && std::isfinite (point.curve));
        }

        for (auto& harmonics : p.harmonicTables)
        {
            const auto* table = harmonics.getNewestTable();

            for (int i = 0; i <= HarmonicTable::tableSize; ++i)
                ASSERT_TRUE (std::isfinite (table[i]));
        }

        for (auto& step : p.volumeShaper.steps)
            ASSERT_TRUE (std::isfinite (step.load()) && step.load() >= 0.0f && step.load() <= 1.0f);
    }
}

TEST (ProcessorStateFuzz, MutatedDocumentsNeverCrashHangOrLeaveNonFiniteValues)
{
    auto source = makeProcessor();
    makeDistinctSound (*source);
    // A preset index of 0, so the saved identity includes a non-negative index for the mutations
    // to act on.
    source->presetIndex = 0;
    // A single line without an XML header, so the mutations act on the element text alone.
    const auto rich = savedXml (*source)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    // Three seeds: the rich saved document, a document without schemaVersion that uses ids such as
    // MOD1_PITCH that the migration reads, and a schema 4 document with table and curve
    // attributes.
    const juce::String seeds[] = {
        rich,
        R"(<TessorixState><PARAM id="MOD1_PITCH" value="7"/><PARAM id="CAR_OCTAVE" value="-2"/>)"
        R"(<PARAM id="CORTEX" value="0.5"/><PARAM id="LFO2_VEL" value="1"/><PARAM id="LFO2_WAVE" value="5"/></TessorixState>)",
        R"(<TessorixState schemaVersion="4" lfo1Table="0,1,0.5" lfo2Curve="0,0;1,1" lfo3Curve="0,0.5,1;1,0.5,0">)"
        R"(<PARAM id="LFO1_WAVE" value="2"/></TessorixState>)",
    };

    auto target = makeProcessor();
    // A fixed seed, so any failure reproduces with the same documents.
    std::mt19937 random (20240501);
    const auto loadsBefore = target->stateLoadCounter.load();
    const int iterations = 3000;

    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        const auto document = mutate (seeds[random() % std::size (seeds)], random);
        auto block = testsupport::wrapStateText (document);

        // About one document in sixteen gets a random byte written at an offset from 4 to 7 of the
        // wrapped block.
        if (random() % 16 == 0)   // sometimes a damaged wrapper
            static_cast<juce::uint8*> (block.getData())[4 + random() % 4] = (juce::uint8) random();

        target->setStateInformation (block.getData(), (int) block.getSize());
        // Drains the status message, so a message left by a refused or newer-schema load does not
        // carry over.
        target->takeStatusMessage();

        // The first 2000 characters of the document are attached to any failure.
        SCOPED_TRACE (document.substring (0, 2000));
        expectEverythingFinite (*target);

        // Stops at the first fatal failure from the helper instead of repeating it for every later
        // document.
        if (HasFatalFailure())
            return;
    }

    // Enough mutated documents pass the checks to exercise migration and restore, not only refusal.
    const auto applied = target->stateLoadCounter.load() - loadsBefore;
    // applied counts the restores that got past the checks, read from stateLoadCounter; more than
    // a fifth of the 3000 must apply.
    std::cout << "fuzz: " << applied << " of " << iterations << " mutated documents were applied\n";
    EXPECT_GT (applied, iterations / 5);
}
