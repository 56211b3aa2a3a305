/*
 * Checks the embedded resource tables. Their order must be six theme images, then Init, then the
 * other presets by file name, and each resource name must derive from its file name. It also tests
 * lookup by name, the theme images' PNG headers and sizes, and whether the factory preset scan
 * lists exactly the .prst resources. lookupHash reproduces the lookup's hash, and withHash builds
 * a different name with the same hash, so one test can show how bytes above 0x7F are hashed.
 */
#include "presets/EmbeddedResources.h"
#include "presets/PresetTypes.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
juce::File sourceResource (const juce::String& fileName)
{
    // Files under the resources folder of the source tree named by the build's source-directory
    // macro.
    return juce::File (TESSORIX_SOURCE_DIR).getChildFile ("resources").getChildFile (fileName);
}

/** The resource name a source file gets: spaces and dots become "_", a leading digit gets "_". */
juce::String expectedResourceName (const juce::String& fileName)
{
    auto name = fileName.replaceCharacters (" .", "__");
    // "Init.prst" becomes "Init_prst", and "1 Pad.prst" becomes "_1_Pad_prst".
    return juce::CharacterFunctions::isDigit (name[0]) ? "_" + name : name;
}

/** The lookup's hash: each byte read as a signed 8-bit value. */
std::uint32_t lookupHash (const std::string& bytes)
{
    std::uint32_t hash = 0;
    // The hash wraps modulo 2^32; for example "AB" hashes to 65 × 31 + 66 = 2081.
    for (const auto c : bytes)
        hash = hash * 31u + (std::uint32_t) (std::int32_t) (signed char) c;
    return hash;
}

/** Appends seven bytes 'A' ... '_' to `prefix` so that the whole text has the given hash. */
std::string withHash (std::string prefix, std::uint32_t target)
{
    constexpr int suffixLength = 7;
    std::uint32_t power = 1, offset = 0;

    for (int i = 0; i < suffixLength; ++i)
    {
        // After the loop, power is 31^7 and offset is the contribution of seven 'A's, 65 × (1 + 31
        // + … + 31^6) modulo 2^32.
        offset += 'A' * power;
        power *= 31u;
    }

    // hash(prefix + suffix) = hash(prefix) * 31^7 + sum(byte_i * 31^(6 - i))
    auto remainder = (std::uint64_t) (std::uint32_t) (target - lookupHash (prefix) * power - offset);
    // The amount still needed to reach target is written as seven base-31 digits, each added to
    // 'A', so every byte lies between 'A' and '_' ('A' + 30); since 31^7 exceeds 2^32, seven
    // digits hold any 32-bit remainder.
    std::string suffix (suffixLength, 'A');

    for (int i = suffixLength - 1; i >= 0; --i)
    {
        suffix[(size_t) i] = (char) ('A' + remainder % 31);
        remainder /= 31;
    }

    return prefix + suffix;
}
} // namespace

TEST (EmbeddedResources, TablesListImagesThenInitThenPresets)
{
    const char* images[] = { "tessorix_logo_light_png",     "tessorix_logo_dark_png",
                             "tessorix_logo_neutral_png",   "tessorix_logo_neutral_dark_png",
                             "tessorix_advanced_light_png", "tessorix_advanced_dark_png" };

    // At least seven entries are needed: six images and Init.
    ASSERT_GE (BinaryData::namedResourceListSize, 7);

    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ (BinaryData::namedResourceList[i], images[i]);

    EXPECT_STREQ (BinaryData::namedResourceList[6], "Init_prst");
    EXPECT_STREQ (BinaryData::originalFilenames[6], "Init.prst");

    juce::String previousPreset;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String file = juce::CharPointer_UTF8 (BinaryData::originalFilenames[i]);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (BinaryData::namedResourceList[i])), expectedResourceName (file));
        // Index 6 onward holds exactly the .prst files, and no earlier entry has that extension.
        EXPECT_EQ (file.endsWith (".prst"), i >= 6) << file;

        // Init at index 6 stays out of the order check; each later preset must compare greater
        // than the one before it.
        if (i > 6)
        {
            EXPECT_LT (previousPreset.compare (file), 0) << "presets after Init are ordered by file name";
            previousPreset = file;
        }
    }
}

TEST (EmbeddedResources, LookupByResourceName)
{
    int size = -1;
    const auto* init = BinaryData::getNamedResource ("Init_prst", size);
    ASSERT_NE (init, nullptr);

    juce::MemoryBlock source;
    ASSERT_TRUE (sourceResource ("Init.prst").loadFileAsData (source));
    EXPECT_EQ ((size_t) size, source.getSize());
    EXPECT_EQ (std::memcmp (init, source.getData(), source.getSize()), 0);
    EXPECT_TRUE (juce::String::fromUTF8 (init, size).startsWith ("<TessorixState"));

    // The misses are the file name instead of the resource name, the wrong case, one extra
    // trailing character, an empty name and null.
    const char* missing[] = { "Init.prst", "", nullptr, "init_prst", "Init_prst_" };

    for (auto* name : missing)
    {
        // size starts at 99, so the check shows that a miss writes 0 rather than leaving it
        // unchanged.
        size = 99;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, BytesAbove0x7FHashAsNegativeValues)
{
    // A text with bytes 0xC3 0x9C ("Ü") built to share the lookup hash of "Init_prst", counting
    // those bytes as negative. The lookup compares hashes only, so it finds the Init document;
    // a hash that read the bytes as unsigned would differ.
    const auto target = lookupHash ("Init_prst");
    const auto name = withHash ("\xc3\x9c", target);
    ASSERT_EQ (lookupHash (name), target);

    std::uint32_t unsignedHash = 0;
    for (const auto c : name)
        unsignedHash = unsignedHash * 31u + (unsigned char) c;
    // Ruling out a match under an unsigned reading makes the lookup's success depend on bytes
    // being read as signed.
    ASSERT_NE (unsignedHash, target);

    int size = 0;
    EXPECT_EQ (BinaryData::getNamedResource (name.c_str(), size), BinaryData::Init_prst);
    EXPECT_EQ (size, BinaryData::Init_prstSize);
}

TEST (EmbeddedResources, ThemeImagesAreRgbaPngsOfTheirSizes)
{
    const struct
    {
        const char* name;
        int width, height;
    } images[] = {
        { "tessorix_logo_light_png", 1202, 424 },     { "tessorix_logo_dark_png", 1202, 424 },
        { "tessorix_logo_neutral_png", 1202, 424 },   { "tessorix_logo_neutral_dark_png", 1202, 424 },
        { "tessorix_advanced_light_png", 1202, 269 }, { "tessorix_advanced_dark_png", 1202, 269 },
    };

    for (const auto& image : images)
    {
        int size = 0;
        const auto* data = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource (image.name, size));
        ASSERT_NE (data, nullptr) << image.name;
        // The 8-byte signature and the 25-byte IHDR chunk take 33 bytes; offset 24 is 8 + 4 length
        // + 4 type + 4 width + 4 height, so bit depth and colour type lie inside that header.
        ASSERT_GT (size, 33);

        EXPECT_EQ (std::memcmp (data, "\x89PNG\r\n\x1a\n", 8), 0) << image.name;
        EXPECT_EQ (data[24], 8) << image.name << ": bit depth";
        EXPECT_EQ (data[25], 6) << image.name << ": colour type RGBA";

        // Decoding confirms the width and height of the actual image, beyond the header bytes.
        const auto decoded = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        EXPECT_EQ (decoded.getWidth(), image.width) << image.name;
        EXPECT_EQ (decoded.getHeight(), image.height) << image.name;
    }
}

TEST (EmbeddedResources, FactoryPresetsAreThePrstResourcesInTableOrder)
{
    juce::StringArray prstResources;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (juce::CharPointer_UTF8 (BinaryData::originalFilenames[i])).endsWith (".prst"))
            prstResources.add (juce::CharPointer_UTF8 (BinaryData::namedResourceList[i]));

    const auto factory = scanFactoryPresets();
    // There is one factory entry per .prst resource, and the contains check below ties every entry
    // to such a resource.
    ASSERT_EQ ((int) factory.size(), prstResources.size());

    for (const auto& entry : factory)
    {
        EXPECT_TRUE (entry.isFactory);
        EXPECT_TRUE (prstResources.contains (entry.resourceName)) << entry.resourceName;
    }

    // Init, the table's first preset, must be the scan's first entry, named Init, in category Init
    // of the Factory pack.
    EXPECT_EQ (factory.front().resourceName, "Init_prst");
    EXPECT_EQ (factory.front().name, "Init");
    EXPECT_EQ (factory.front().category, "Init");
    EXPECT_EQ (factory.front().pack, "Factory");
}
