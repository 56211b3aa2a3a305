// Schema migration of state documents, from small fixture documents of each old schema.

#include "core/LogFile.h"
#include "core/StateDocument.h"
#include "core/StateMigration.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

namespace
{
    // Curve text is a list of points separated by ';', each written as x,y,curve,type. This is the
    // sine curve that migration writes for wave 0.
    const char* const sineCurveText = "0.000,0.500,0.418,0;0.250,1.000,0.418,0;0.500,0.500,-0.418,0;"
                                      "0.750,0.000,-0.418,0;1.000,0.500,0.000,0";
    // The saw curve rises to 1 at x = 0.999 and drops back to 0 at x = 1.
    const char* const sawCurveText = "0.000,0.000,0.000,0;0.999,1.000,0.000,0;1.000,0.000,0.000,0";

    juce::ValueTree treeFromXml (const juce::String& xmlText)
    {
        const auto xml = juce::parseXML (xmlText);
        // Unparseable text gives an invalid tree, which the tests check for before migrating.
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    // Collects only PARAM children with the id, in document order, so duplicates can be seen and
    // counted.
    std::vector<juce::ValueTree> childrenWithId (const juce::ValueTree& tree, const juce::String& id)
    {
        std::vector<juce::ValueTree> found;

        for (const auto& child : tree)
            if (child.hasType ("PARAM") && child["id"].toString() == id)
                found.push_back (child);

        return found;
    }

    // The value every reader of a migrated document sees for an id: the last child wins, as in
    // the parameter state.
    std::optional<double> boundValue (const juce::ValueTree& tree, const juce::String& id)
    {
        const auto found = childrenWithId (tree, id);
        return found.empty() ? std::nullopt : std::optional<double> ((double) found.back()["value"]);
    }

    juce::String readLog()
    {
        // Reads the whole log file from the default folder; the logging test compares the text
        // before and after a migration.
        return LogFile::getDefaultFolder().getChildFile ("tessorix.log").loadFileAsString();
    }

    struct ExpectedParam
    {
        const char* id;
        double value;
    };

    struct ExpectedProperty
    {
        const char* name;
        const char* text;   // nullptr: the property must be absent
    };

    struct MigrationCase
    {
        const char* name;
        const char* document;
        std::vector<ExpectedParam> params;
        std::vector<const char*> absentParams;
        std::vector<ExpectedProperty> properties;
        // When non-zero, this is also the schemaVersion expected after migration; when zero, 7 is
        // expected.
        int newer = 0;            // the answer for a newer schema
        bool unchanged = false;   // the document must come out as it went in (schemaVersion aside)
    };

    // Pitch maps to the nearest ratio in cents. +7 semitones is about 1.498, where coarse 2 leaves
    // 700 - 1200 = -500 cents and beats coarse 1 at +700. -7 semitones is about 0.667, where
    // coarse 0 (ratio 0.5) leaves +500. +19 is about 2.997, where nearestRatio finds about -1.955
    // cents, yet -2.0 is expected to within 1e-9, so the stored fine value is rounded. Octave -2
    // gives ratio 0.25 and -1200 cents, which is limited to -1000. Octave 2.9 truncates to 2,
    // giving ratio 4.
    const std::vector<MigrationCase> migrationCases {
        { "schema 1, empty: every step with its defaults",
          "<TessorixState/>",
          { { "MOD1_COARSE", 1 }, { "MOD1_FINE", 0 }, { "MOD1_FIXED_FREQ", 440 }, { "MOD1_MULTI", 4 },
            { "MOD2_COARSE", 1 }, { "MOD2_FINE", 0 },
            { "CAR_COARSE", 1 }, { "CAR_FINE", 0 }, { "CAR_FIXED_FREQ", 440 }, { "CAR_KB", 1 },
            { "CAR_NOISE", 0 }, { "CAR_SPREAD", 0 },
            { "LFO1_RATE", 1 }, { "LFO1_WAVE", 0 }, { "LFO1_SYNC", 3 }, { "LFO3_RETRIG", 0 },
            { "LFO2_DEST8", 0 }, { "LFO3_AMT8", 0 }, { "SHAPER_RETRIG", 0 } },
          {},
          { { "lfo1Curve", sineCurveText }, { "lfo2Curve", sineCurveText }, { "lfo3Curve", sineCurveText },
            { "schemaVersion", "7" } } },

        { "schema 1, +7 semitones on the keyboard: ratio 2, -500 cents",
          R"(<TessorixState schemaVersion="1"><PARAM id="MOD1_PITCH" value="7"/><PARAM id="MOD1_KB" value="1"/></TessorixState>)",
          { { "MOD1_COARSE", 2 }, { "MOD1_FINE", -500.0 } }, {}, {} },

        { "schema 1, -7 semitones: ratio 0.5 (coarse 0), +500 cents",
          R"(<TessorixState><PARAM id="MOD1_PITCH" value="-7"/></TessorixState>)",
          { { "MOD1_COARSE", 0 }, { "MOD1_FINE", 500.0 } }, {}, {} },

        { "schema 1, +19 semitones: ratio 3, -2.0 cents",
          R"(<TessorixState><PARAM id="MOD1_PITCH" value="19"/></TessorixState>)",
          { { "MOD1_COARSE", 3 }, { "MOD1_FINE", -2.0 } }, {}, {} },

        { "schema 1, +24 semitones off the keyboard: fixed frequency",
          R"(<TessorixState><PARAM id="MOD2_PITCH" value="24"/><PARAM id="MOD2_KB" value="0"/></TessorixState>)",
          { { "MOD2_COARSE", 1 }, { "MOD2_FINE", 0 }, { "MOD2_FIXED_FREQ", (double) (261.6255653f * 4.0f) },
            { "MOD2_MULTI", 4 } }, {}, {} },

        { "schema 1, the last pitch child wins inside the pitch step",
          R"(<TessorixState><PARAM id="MOD1_PITCH" value="0"/><PARAM id="MOD1_PITCH" value="12"/></TessorixState>)",
          { { "MOD1_COARSE", 2 }, { "MOD1_FINE", 0 } }, {}, {} },

        { "schema 1, carrier two octaves down: fine limited to -1000",
          R"(<TessorixState><PARAM id="CAR_OCTAVE" value="-2"/></TessorixState>)",
          { { "CAR_COARSE", 0 }, { "CAR_FINE", -1000 } }, {}, {} },

        { "schema 1, carrier one octave down",
          R"(<TessorixState><PARAM id="CAR_OCTAVE" value="-1"/></TessorixState>)",
          { { "CAR_COARSE", 0 }, { "CAR_FINE", 0 } }, {}, {} },

        { "schema 1, carrier two octaves up (octave truncated)",
          R"(<TessorixState><PARAM id="CAR_OCTAVE" value="2.9"/></TessorixState>)",
          { { "CAR_COARSE", 4 }, { "CAR_FINE", 0 } }, {}, {} },

        { "schema 1 that already has MOD1_COARSE: no operator children, later steps still run",
          R"(<TessorixState><PARAM id="MOD1_COARSE" value="5"/></TessorixState>)",
          { { "MOD1_COARSE", 5 }, { "LFO1_SYNC", 3 }, { "SHAPER_RETRIG", 0 } },
          { "MOD1_FINE", "MOD2_COARSE", "CAR_COARSE", "CAR_FINE" },
          { { "lfo1Curve", sineCurveText } } },

        { "schema 2: macros renamed, no pitch or LFO parameters added",
          R"(<TessorixState schemaVersion="2"><PARAM id="CORTEX" value="0.25"/><PARAM id="ICHOR" value="0.75"/></TessorixState>)",
          { { "VORTEX", 0.25 }, { "HELIX", 0.75 }, { "SHAPER_RETRIG", 0 } },
          { "CORTEX", "ICHOR", "MOD1_COARSE", "LFO1_RATE" },
          { { "schemaVersion", "7" } } },

        { "schema 3: velocity removed; a custom wave keeps its legacy table",
          R"(<TessorixState schemaVersion="3" lfo2Table="0,1,0"><PARAM id="LFO2_VEL" value="1"/>)"
          R"(<PARAM id="LFO2_WAVE" value="5"/><PARAM id="LFO1_VEL" value="1"/></TessorixState>)",
          { { "LFO2_WAVE", 5 } },
          { "LFO1_VEL", "LFO2_VEL" },
          { { "lfo2Curve", nullptr }, { "lfo2Table", "0,1,0" }, { "lfo1Curve", sineCurveText } } },

        { "schema 4: a saw wave becomes curve text and supersedes the legacy table",
          R"(<TessorixState schemaVersion="4" lfo1Table="0,1"><PARAM id="LFO1_WAVE" value="2"/></TessorixState>)",
          { { "SHAPER_RETRIG", 0 } },
          {},
          { { "lfo1Curve", sawCurveText }, { "lfo1Table", nullptr } } },

        { "schema 4: a wave choice outside the list writes no curve",
          R"(<TessorixState schemaVersion="4"><PARAM id="LFO3_WAVE" value="9"/></TessorixState>)",
          {}, {}, { { "lfo3Curve", nullptr } } },

        { "schema 6: the shaper retrigger switch is added once",
          R"(<TessorixState schemaVersion="6"><PARAM id="VOLUME" value="0.5"/></TessorixState>)",
          { { "SHAPER_RETRIG", 0 }, { "VOLUME", 0.5 } }, {}, { { "lfo1Curve", nullptr } } },

        { "schema 6 with the switch already on keeps it",
          R"(<TessorixState schemaVersion="6"><PARAM id="SHAPER_RETRIG" value="1"/></TessorixState>)",
          { { "SHAPER_RETRIG", 1 } }, {}, {} },

        { "schema 7: nothing to do, even with old-looking content",
          R"(<TessorixState schemaVersion="7" lfo1Table="0,1"><PARAM id="LFO1_WAVE" value="2"/><PARAM id="CORTEX" value="1"/></TessorixState>)",
          {}, { "SHAPER_RETRIG", "VORTEX" }, { { "lfo1Curve", nullptr }, { "lfo1Table", "0,1" } }, 0, true },

        { "schema 8: newer, reported and left unchanged",
          R"(<TessorixState schemaVersion="8"><PARAM id="FUTURE_THING" value="3"/><PARAM id="CORTEX" value="1"/></TessorixState>)",
          { { "FUTURE_THING", 3 } }, { "SHAPER_RETRIG", "VORTEX" }, { { "schemaVersion", "8" } }, 8, true },
    };
}

TEST (StateMigration, FixtureDocumentsOfEachSchema)
{
    for (const auto& c : migrationCases)
    {
        SCOPED_TRACE (c.name);
        auto tree = treeFromXml (c.document);
        ASSERT_TRUE (tree.isValid());
        // A deep copy taken before migrating, so the unchanged cases can compare against the
        // original.
        const auto before = tree.createCopy();

        // Migration returns 0 unless the document is from a newer schema, in which case it returns
        // that stored version.
        EXPECT_EQ (migrateStateTree (tree), c.newer);
        EXPECT_EQ ((int) tree["schemaVersion"], c.newer != 0 ? c.newer : 7);

        if (c.unchanged)
        {
            auto expected = before.createCopy();
            // Only schemaVersion may differ between the original and the result, so the expected
            // tree takes the migrated value of it.
            expected.setProperty ("schemaVersion", tree["schemaVersion"], nullptr);
            EXPECT_TRUE (tree.isEquivalentTo (expected)) << tree.toXmlString();
        }

        for (const auto& p : c.params)
        {
            const auto value = boundValue (tree, p.id);
            ASSERT_TRUE (value.has_value()) << p.id;
            EXPECT_NEAR (*value, p.value, 1e-9) << p.id;
        }

        for (const auto* id : c.absentParams)
            EXPECT_TRUE (childrenWithId (tree, id).empty()) << id;

        for (const auto& p : c.properties)
        {
            if (p.text == nullptr)
                EXPECT_FALSE (tree.hasProperty (p.name)) << p.name;
            else
                EXPECT_EQ (tree[p.name].toString(), juce::String (p.text)) << p.name;
        }
    }
}

TEST (StateMigration, SchemaOneGainsExactlyTheSixtyLfoChildrenOnce)
{
    // An empty schema 1 document receives every default, which includes 60 children whose ids
    // start with LFO.
    auto tree = treeFromXml ("<TessorixState/>");
    migrateStateTree (tree);

    int lfoChildren = 0;

    for (const auto& child : tree)
        if (child["id"].toString().startsWith ("LFO"))
            ++lfoChildren;

    EXPECT_EQ (lfoChildren, 60);
    EXPECT_EQ (childrenWithId (tree, "SHAPER_RETRIG").size(), 1u);

    // Migrating the result again changes nothing: it is schema 7 now.
    const auto once = tree.createCopy();
    // A second run must leave the tree equivalent to the first result, because that result already
    // carries schema 7.
    migrateStateTree (tree);
    EXPECT_TRUE (tree.isEquivalentTo (once));
}

TEST (StateMigration, NewerSchemaIsLoggedOnce)
{
    auto tree = treeFromXml (R"(<TessorixState schemaVersion="8"><PARAM id="FUTURE_THING" value="3"/></TessorixState>)");
    // The log is read before migrating so that only the text this call appends is examined.
    const auto logBefore = readLog();

    EXPECT_EQ (migrateStateTree (tree), 8);

    const auto added = readLog().substring (logBefore.length());
    const auto line = juce::String::fromUTF8 ("[WARN ] Loading state from a newer schema (v8 > v7) — some settings "
                                              "may not apply. Preserving stored version.\r\n");
    EXPECT_TRUE (added.contains (line)) << added;
    // The first and last positions of the line are the same, so the warning appears exactly once;
    // the line ends with "\r\n".
    EXPECT_EQ (added.indexOf (line), added.lastIndexOf (line));
}

TEST (StateMigration, ReadSchemaVersionFromUntrustedText)
{
    struct Case { const char* xml; int expected; };

    // A missing, non-finite or non-numeric version reads as 1. "7.9" truncates to 7, and huge
    // values saturate to the int limits. Zero and negative values are kept as they are.
    const Case cases[] = {
        { "<TessorixState/>", 1 },
        { R"(<TessorixState schemaVersion="7"/>)", 7 },
        { R"(<TessorixState schemaVersion="7.9"/>)", 7 },
        { R"(<TessorixState schemaVersion="0"/>)", 0 },
        { R"(<TessorixState schemaVersion="-3"/>)", -3 },
        { R"(<TessorixState schemaVersion="nan"/>)", 1 },
        { R"(<TessorixState schemaVersion="inf"/>)", 1 },
        { R"(<TessorixState schemaVersion="abc"/>)", 1 },
        { R"(<TessorixState schemaVersion="1e300"/>)", INT_MAX },
        { R"(<TessorixState schemaVersion="-1e300"/>)", INT_MIN },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readSchemaVersion (treeFromXml (c.xml)), c.expected) << c.xml;

    // Negative and zero versions migrate like schema 1.
    auto tree = treeFromXml (R"(<TessorixState schemaVersion="-3"/>)");
    // A version of -3 is not newer, so the call returns 0, and the document is migrated as schema
    // 1, gaining MOD1_COARSE 1.
    EXPECT_EQ (migrateStateTree (tree), 0);
    EXPECT_EQ (boundValue (tree, "MOD1_COARSE"), 1.0);
}

TEST (StateMigration, NearestRatio)
{
    struct Case { double ratio; int coarse; double cents; };

    // Coarse 0 stands for ratio 0.5, and coarse values go up to 48. Beyond that range the cents
    // make up the rest: 96 gives coarse 48 and +1200 cents, and 0.25 gives coarse 0 and -1200
    // cents.
    const Case cases[] = {
        { 1.0, 1, 0.0 },
        { 0.5, 0, 0.0 },
        { 0.25, 0, -1200.0 },
        { 48.0, 48, 0.0 },
        { 96.0, 48, 1200.0 },
        { std::pow (2.0, 7.0 / 12.0), 2, -500.0 },
        { std::pow (2.0, 19.0 / 12.0), 3, 1200.0 * std::log2 (std::pow (2.0, 19.0 / 12.0) / 3.0) },
    };

    for (const auto& c : cases)
    {
        const auto match = nearestRatio (c.ratio);
        EXPECT_EQ (match.coarse, c.coarse) << c.ratio;
        EXPECT_NEAR (match.cents, c.cents, 1e-9) << c.ratio;
    }
}

TEST (StateMigration, NonFiniteValuesCountAsAbsent)
{
    // Every value here is NaN, infinite or beyond any ratio, so each step must behave as though
    // the child were missing.
    auto tree = treeFromXml (R"(<TessorixState><PARAM id="MOD1_PITCH" value="nan"/><PARAM id="MOD1_KB" value="inf"/>)"
                             R"(<PARAM id="CAR_OCTAVE" value="1e300"/><PARAM id="LFO1_WAVE" value="-inf"/></TessorixState>)");
    migrateStateTree (tree);

    EXPECT_EQ (boundValue (tree, "MOD1_COARSE"), 1.0);   // pitch 0, keyboard on
    EXPECT_EQ (boundValue (tree, "MOD1_FINE"), 0.0);
    EXPECT_EQ (boundValue (tree, "CAR_COARSE"), 1.0);    // an octave beyond any ratio falls back to 1
    EXPECT_EQ (boundValue (tree, "CAR_FINE"), 0.0);
    // The -inf wave counts as absent, so LFO 1 takes the default wave and receives the sine curve
    // text.
    EXPECT_EQ (tree["lfo1Curve"].toString(), juce::String (sineCurveText));
}
