// The factory preset set as compiled into the module: its size and categories, the document
// generations it carries for the loader and the schema migration, the preset attributes, and
// names that survive the resource-name mapping.

#include "presets/EmbeddedResources.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <map>
#include <regex>
#include <set>

namespace
{
// Holds one embedded preset: the file name it was compiled from, its resource name, its UTF-8 text
// and the parsed XML, which is null when parsing fails, so each test asserts it before use.
struct FactoryDocument
{
    juce::String fileName, resourceName, text;
    std::unique_ptr<juce::XmlElement> xml;
};

// Walks the whole resource list in its compiled order and keeps only entries whose original file
// name ends in ".prst"; each is read through its resource name, decoded and parsed.
std::vector<FactoryDocument> factoryDocuments()
{
    std::vector<FactoryDocument> docs;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String file = juce::CharPointer_UTF8 (BinaryData::originalFilenames[i]);

        if (! file.endsWith (".prst"))
            continue;

        // getNamedResource writes the byte count into size, and fromUTF8 reads exactly that many
        // bytes.
        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        FactoryDocument doc;
        doc.fileName = file;
        doc.resourceName = juce::CharPointer_UTF8 (BinaryData::namedResourceList[i]);
        doc.text = juce::String::fromUTF8 (data, size);
        doc.xml = juce::parseXML (doc.text);
        docs.push_back (std::move (doc));
    }

    return docs;
}

// Counts only direct PARAM children; nested elements are not searched.
int numParams (const juce::XmlElement& xml)
{
    int n = 0;
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        n += child != nullptr ? 1 : 0;
    return n;
}

// Matches the "id" attribute of direct PARAM children exactly, case included, and stops at the
// first hit.
bool hasParam (const juce::XmlElement& xml, const juce::String& id)
{
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return true;
    return false;
}

// Multiplies by 31 and adds each byte sign-extended, wrapping modulo 2^32, so bytes above 0x7F
// subtract; for "ab" the result is 97 * 31 + 98 = 3105.
std::uint32_t lookupHash (const char* name)
{
    std::uint32_t hash = 0;
    for (; *name != 0; ++name)
        hash = hash * 31u + (std::uint32_t) (std::int32_t) (signed char) *name;
    return hash;
}

/** The numbers per point of a curve text, as a set (a text may mix them only by mistake). */
std::set<int> numbersPerPoint (const juce::String& curve)
{
    // Splits the text into points at ";" and each point into numbers at ","; a text of "0,0.5;1,1"
    // gives {2}, while a text that mixes forms gives more than one count.
    std::set<int> counts;
    for (const auto& item : juce::StringArray::fromTokens (curve, ";", {}))
        counts.insert (juce::StringArray::fromTokens (item, ",", {}).size());
    return counts;
}

// Any of these attributes disqualifies a document from the minimal form counted below.
const juce::StringArray stateProperties { "shaperTable", "lfo1Curve", "lfo2Curve", "lfo3Curve",
                                          "mod1Harmonics", "mod2Harmonics", "carHarmonics",
                                          "lfo1Table", "lfo2Table", "lfo3Table" };
// The only attributes a minimal document may carry.
const juce::StringArray presetAttributes { "name", "category", "pack", "author", "uuid", "version", "updatedAt" };
} // namespace

// Tallies traits document by document, then compares only the totals, so any added, removed or
// re-saved preset shifts at least one expected figure.
TEST (FactoryPresetSet, CategoriesSchemasAndDocumentGenerations)
{
    const auto docs = factoryDocuments();
    ASSERT_EQ (docs.size(), 154u);

    std::map<juce::String, int> categories, schemas;
    int minimal = 0, withTables = 0, tablesBesideCurves = 0, declarations = 0;
    // Start at the extremes so the first non-minimal document sets both bounds.
    int fewestParams = 1000, mostParams = 0;
    std::set<int> curveForms;
    std::set<juce::String> oldIds;

    for (const auto& doc : docs)
    {
        ASSERT_NE (doc.xml, nullptr) << doc.fileName;
        const auto& xml = *doc.xml;
        EXPECT_TRUE (xml.hasTagName ("TessorixState")) << doc.fileName;

        ++categories[xml.getStringAttribute ("category")];
        // Documents without a schemaVersion attribute are tallied under "none"; 16 of those 36 are
        // also minimal.
        ++schemas[xml.hasAttribute ("schemaVersion") ? xml.getStringAttribute ("schemaVersion") : "none"];
        declarations += doc.text.startsWith ("<?xml") ? 1 : 0;

        const auto params = numParams (xml);
        bool hasStateProperty = false;
        for (const auto& p : stateProperties)
            hasStateProperty = hasStateProperty || xml.hasAttribute (p);

        // Minimal means no schema version, exactly 83 PARAM children and none of the state
        // properties; only these have every attribute checked against the preset attributes.
        if (! xml.hasAttribute ("schemaVersion") && params == 83 && ! hasStateProperty)
        {
            ++minimal;

            for (int i = 0; i < xml.getNumAttributes(); ++i)
                EXPECT_TRUE (presetAttributes.contains (xml.getAttributeName (i)))
                    << doc.fileName << ": " << xml.getAttributeName (i);
        }
        else if (doc.fileName != "Init.prst")
        {
            fewestParams = juce::jmin (fewestParams, params);
            mostParams = juce::jmax (mostParams, params);
        }

        // lfo1Table marks a table-bearing document; all three tables must then hold 32
        // comma-separated values.
        if (xml.hasAttribute ("lfo1Table"))
        {
            ++withTables;
            tablesBesideCurves += xml.hasAttribute ("lfo1Curve") ? 1 : 0;

            for (const auto* table : { "lfo1Table", "lfo2Table", "lfo3Table" })
                EXPECT_EQ (juce::StringArray::fromTokens (xml.getStringAttribute (table), ",", {}).size(), 32)
                    << doc.fileName << " " << table;
        }

        // Gathers the point forms found in any curve across the whole set.
        for (const auto* curve : { "lfo1Curve", "lfo2Curve", "lfo3Curve" })
            if (xml.hasAttribute (curve))
                for (auto n : numbersPerPoint (xml.getStringAttribute (curve)))
                    curveForms.insert (n);

        // Each old id needs only one document carrying it, but the expected set below requires
        // every one to appear somewhere.
        for (const auto* id : { "LFO1_VEL", "LFO2_VEL", "LFO3_VEL", "CORTEX", "ICHOR" })
            if (hasParam (xml, id))
                oldIds.insert (id);

        if (hasParam (xml, "MOD1_PITCH") && ! hasParam (xml, "MOD1_COARSE"))
            oldIds.insert ("MOD1_PITCH without MOD1_COARSE");
    }

    // These counts sum to 154, the size asserted above.
    const std::map<juce::String, int> expectedCategories { { "Drums", 35 }, { "FX", 31 }, { "Lead", 21 },
                                                           { "Bass", 19 },  { "Pad", 18 }, { "Texture", 14 },
                                                           { "Keys", 8 },   { "Pluck", 7 }, { "Init", 1 } };
    EXPECT_EQ (categories, expectedCategories);

    // These also sum to 154, so each document has exactly one schema bucket.
    const std::map<juce::String, int> expectedSchemas { { "6", 63 }, { "7", 44 }, { "3", 7 },
                                                        { "2", 3 },  { "4", 1 },  { "none", 36 } };
    EXPECT_EQ (schemas, expectedSchemas);

    EXPECT_EQ (minimal, 16) << "schema-less documents with only the preset attributes and 83 parameters";
    EXPECT_EQ (fewestParams, 147);
    EXPECT_EQ (mostParams, 289);
    EXPECT_EQ (withTables, 31);
    // With 31 table documents, integer division makes this require at least 16 with lfo1Curve
    // beside the table.
    EXPECT_GT (tablesBesideCurves, withTables / 2) << "most legacy tables sit beside curve texts";
    EXPECT_EQ (curveForms, (std::set<int> { 2, 3, 4 }));
    EXPECT_EQ (oldIds, (std::set<juce::String> { "LFO1_VEL", "LFO2_VEL", "LFO3_VEL", "CORTEX", "ICHOR",
                                                 "MOD1_PITCH without MOD1_COARSE" }));
    // 16 of the 154 texts begin without an XML declaration.
    EXPECT_EQ (declarations, 138);
}

// Checks the identifying attributes; Init.prst needs only a unique name, a matching file name and
// no rev or syncedHash attribute.
TEST (FactoryPresetSet, PresetAttributesIdentifyEveryPreset)
{
    const auto docs = factoryDocuments();
    const std::regex uuidForm ("[0-9a-f]{32}");
    const std::regex localTime (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
    const std::regex utcTime (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

    std::set<juce::String> uuids, names;
    int local = 0, utc = 0, factoryPack = 0;

    for (const auto& doc : docs)
    {
        ASSERT_NE (doc.xml, nullptr) << doc.fileName;
        const auto& xml = *doc.xml;
        const auto name = xml.getStringAttribute ("name");

        // Lower-casing makes names that differ only in case count as duplicates.
        EXPECT_TRUE (names.insert (name.toLowerCase()).second) << "duplicate name " << name;
        EXPECT_EQ (doc.fileName, name + ".prst");
        EXPECT_FALSE (xml.hasAttribute ("rev")) << doc.fileName;
        EXPECT_FALSE (xml.hasAttribute ("syncedHash")) << doc.fileName;

        if (doc.fileName == "Init.prst")
        {
            EXPECT_FALSE (xml.hasAttribute ("pack"));
            EXPECT_FALSE (xml.hasAttribute ("uuid"));
            continue;
        }

        factoryPack += xml.getStringAttribute ("pack") == "Factory" ? 1 : 0;
        EXPECT_TRUE (xml.getStringAttribute ("author").isNotEmpty()) << doc.fileName;

        const auto uuid = xml.getStringAttribute ("uuid");
        // regex_match needs the whole string to match, so a uuid with dashes or upper-case hex
        // fails.
        EXPECT_TRUE (std::regex_match (uuid.toStdString(), uuidForm)) << doc.fileName << ": " << uuid;
        EXPECT_TRUE (uuids.insert (uuid).second) << "duplicate uuid in " << doc.fileName;

        const auto version = xml.getStringAttribute ("version").getIntValue();
        EXPECT_TRUE (version >= 1 && version <= 7) << doc.fileName;

        const auto updated = xml.getStringAttribute ("updatedAt").toStdString();
        // A timestamp ends either in "Z" or in an offset, so at most one of the two patterns
        // matches it.
        local += std::regex_match (updated, localTime) ? 1 : 0;
        utc += std::regex_match (updated, utcTime) ? 1 : 0;
    }

    // Every document except Init.prst.
    EXPECT_EQ (factoryPack, 153);
    EXPECT_EQ (local + utc, 153) << "every updatedAt is ISO 8601 with milliseconds";
    EXPECT_GT (local, 0);
    EXPECT_GT (utc, 0);
}

// Runs over every embedded resource, not only presets.
TEST (FactoryPresetSet, NamesSurviveTheResourceNameMapping)
{
    std::set<juce::String> resourceNames;
    std::set<std::uint32_t> hashes;
    bool leadingDigit = false;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String file = juce::CharPointer_UTF8 (BinaryData::originalFilenames[i]);
        const juce::String resource = juce::CharPointer_UTF8 (BinaryData::namedResourceList[i]);

        // Spaces and dots become "_", a leading digit gets "_" in front; nothing else changes, so
        // the name shown and the resource name stay in step.
        auto expected = file.replaceCharacters (" .", "__");
        // For an empty file name file[0] is the terminating zero, which is not a digit.
        if (juce::CharacterFunctions::isDigit (file[0]))
        {
            expected = "_" + expected;
            leadingDigit = true;
        }

        EXPECT_EQ (resource, expected) << file;
        // Limiting names to this set leaves spaces and dots as the only characters the mapping
        // must change.
        EXPECT_TRUE (file.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._"))
            << file;
        EXPECT_TRUE (resourceNames.insert (resource).second) << "duplicate resource name " << resource;
        // Two resource names with the same lookupHash value fail here even when the names differ.
        EXPECT_TRUE (hashes.insert (lookupHash (BinaryData::namedResourceList[i])).second)
            << "lookup hash shared by " << resource;

        int size = 0;
        EXPECT_EQ (BinaryData::getNamedResource (BinaryData::namedResourceList[i], size) != nullptr, true) << resource;
    }

    // 160 resources in all, six more than the 154 presets.
    EXPECT_EQ (resourceNames.size(), 160u);
    EXPECT_TRUE (leadingDigit) << "one preset name begins with a digit";
}
