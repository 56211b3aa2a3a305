// Characters the monospaced face lacks: drawn with an installed face that has them, while text the
// face covers draws exactly as through the face alone, and a character no installed face has keeps
// the face's box.

#include "EditorTestSupport.h"

#include "editor/FallbackTypeface.h"

using namespace editortest;

namespace
{
    // A private-use character of the last plane: no installed face has it, so it is drawn as the
    // monospaced face's box.
    constexpr juce::juce_wchar noFaceHasIt = 0x10fffd;

    juce::String utf8 (const char* text)    { return juce::String::fromUTF8 (text); }

    juce::Image drawText (const juce::Font& font, const juce::String& text)
    {
        return drawToImage (400, 40, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawSingleLineText (text, 4, 30);
        });
    }

    juce::Array<float> advancesOf (const juce::Font& font, const juce::String& text)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions (text, glyphs, offsets);
        return offsets;
    }
}

class FallbackTypefaceTest : public ThemedTest
{
protected:
    /** The monospaced face as JUCE resolves it, without the look and feel's fallback. */
    static juce::Font faceAlone (float height, int style = juce::Font::plain)
    {
        return juce::Font (juce::Font::getDefaultTypefaceForFont (monospacedFont (height, style))).withHeight (height);
    }
};

TEST_F (FallbackTypefaceTest, TextTheFaceCoversDrawsExactlyAsThroughTheFaceAlone)
{
    const juce::String texts[] = {
        "Bass Deep", "Init*", "AVAV Wo.To {}[]|~", utf8 ("Key \xe2\x86\x92 \xc3\x97 \xe2\x9c\x93 \xe2\x86\xba \xe2\x88\x92 Caf\xc3\xa9")
    };

    for (const auto bold : { false, true })
    {
        for (const auto& text : texts)
        {
            SCOPED_TRACE (text + (bold ? " bold" : ""));
            const auto style = bold ? juce::Font::bold : juce::Font::plain;
            const auto font = monospacedFont (12.0f, style);
            const auto alone = faceAlone (12.0f, style);

            EXPECT_EQ (advancesOf (font, text), advancesOf (alone, text));
            EXPECT_TRUE (samePixels (drawText (font, text), drawText (alone, text)));
        }
    }
}

TEST_F (FallbackTypefaceTest, CharactersTheFaceLacksComeFromAnInstalledFaceThatHasThem)
{
    const auto family = FallbackTypeface::findFamilyFor (0x92fc); // 鋼

    if (family.isEmpty())
        GTEST_SKIP() << "no installed font has Chinese or Japanese characters (tools/setup.sh installs fonts-droid-fallback)";

    ASSERT_TRUE (FallbackTypeface::findFamilyFor (noFaceHasIt).isEmpty());

    const auto font = monospacedFont (24.0f);
    const auto box = drawText (font, juce::String::charToString (noFaceHasIt));
    const auto other = juce::Font (family, 24.0f, juce::Font::plain);

    // Chinese and Japanese characters: each drawn as the face that has it draws it, not as a box.
    for (const auto* text : { "\xe9\x8b\xbc", "\xe7\x90\xb4", "\xe3\x83\x94", "\xe3\x82\xa2", "\xe3\x83\x8e" })
    {
        const auto character = utf8 (text);
        SCOPED_TRACE (character);
        const auto image = drawText (font, character);
        EXPECT_FALSE (samePixels (image, box));
        EXPECT_TRUE (samePixels (image, drawText (other, character)));
    }

    // In a mixed name the runs the face covers keep their own advances, after the wider ones.
    const auto name = utf8 ("\xe9\x8b\xbc\xe7\x90\xb4 Keys");
    const auto mixed = advancesOf (font, name);
    const auto ownRun = advancesOf (faceAlone (24.0f), " Keys");
    const auto cjkRun = advancesOf (other, utf8 ("\xe9\x8b\xbc\xe7\x90\xb4"));
    ASSERT_EQ (mixed.size(), name.length() + 1);
    EXPECT_FLOAT_EQ (mixed[2], cjkRun[2]);

    for (int i = 1; i < ownRun.size(); ++i)
        EXPECT_NEAR (mixed[2 + i] - mixed[2], ownRun[i], 1.0e-4f) << i;

    EXPECT_NEAR (font.getStringWidthFloat (name), mixed.getLast(), 1.0e-3f);
}

TEST_F (FallbackTypefaceTest, ACharacterNoInstalledFaceHasKeepsTheBox)
{
    const auto font = monospacedFont (24.0f);
    const auto text = "A" + juce::String::charToString (noFaceHasIt) + "B";

    ASSERT_TRUE (FallbackTypeface::findFamilyFor (noFaceHasIt).isEmpty());
    EXPECT_TRUE (samePixels (drawText (font, text), drawText (faceAlone (24.0f), text)));
}
