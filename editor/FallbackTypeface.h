#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/**
    A system typeface that draws the characters its face lacks with another installed face that has
    them.

    JUCE 7 on Linux draws every character through the one FreeType face a font resolved to, and a
    character that face lacks comes out as the face's empty box (its glyph 0): a preset named in
    Chinese or Japanese would be a row of boxes in the monospaced face. This typeface wraps the face
    the look and feel resolves. Each run of characters that face covers goes to it whole, so such
    text gets the same glyphs, advances and kerning as without the wrapper and looks exactly the
    same. A character it lacks goes to the installed face that fontconfig ranks first for it (the
    system's own order of preference, which favours a monospaced face after a monospaced one and the
    faces of the user's language) among the faces JUCE can load. Where no installed face has the
    character, the wrapped face's box stays.

    Which face draws a character is looked up once per face and character and kept for the rest of
    the process, so painting only finds answers already known; prepare() looks them up and loads the
    glyphs ahead of painting. Fontconfig reads its configuration and font caches once, when the
    first typeface is wrapped (the look and feel's constructor does that).

    Fallback glyphs carry their face's slot in the top byte of the glyph number, so that the glyph
    cache and the renderers, which know only the font's typeface, reach the face that drew them.

    Threads: any; the tables shared by all wrapped typefaces are guarded by one lock. Nothing here
    runs on the audio thread.
*/
class FallbackTypeface : public juce::Typeface
{
public:
    /** The wrapper for a face JUCE resolved; `face` itself when fontconfig does not know it (then
        nothing can be told about what it covers, and it draws as before). */
    static juce::Typeface::Ptr wrap (juce::Typeface::Ptr face);

    /** Looks up, ahead of painting, the faces that draw a text in a font, and loads their glyphs.
        For texts that a component is about to show (preset names, notices); message thread. */
    static void prepare (const juce::String& text, const juce::Font& font);

    /** The family of the installed face that draws this character where a face lacks it, or an
        empty string when no installed face that JUCE can load has it. */
    static juce::String findFamilyFor (juce::juce_wchar character);

    /** Starts fontconfig, which reads its configuration and font caches, unless it has started. */
    static void warmUp();

    ~FallbackTypeface() override;

    //==============================================================================
    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;
    bool isHinted() const override;
    bool isSuitableForFont (const juce::Font& font) const override;

    struct Faces;

private:
    struct Record;

    FallbackTypeface (juce::Typeface::Ptr face, std::shared_ptr<Faces> faces, Record& record);

    /** The slot of the face that draws each character of a text (0 = the wrapped face); true when
        every character is the wrapped face's. */
    bool slotsOf (const juce::String& text, juce::Array<int>& slots);

    /** The face in a slot; the wrapped face for slot 0 or a slot that does not exist. */
    juce::Typeface::Ptr faceInSlot (int slot) const;

    juce::Typeface::Ptr face;
    std::shared_ptr<Faces> faces;
    Record& record;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};
