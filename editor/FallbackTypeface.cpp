#include "FallbackTypeface.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace
{
    // Fallback glyphs carry their face's slot in the top byte of the glyph number; JUCE's FreeType
    // faces number their glyphs by code point, which fits in the lower three bytes.
    constexpr int slotShift = 24;
    constexpr int glyphMask = (1 << slotShift) - 1;
    constexpr int maxSlots = 127;

    int encodeGlyph (int glyph, int slot)     { return slot == 0 ? glyph : (slot << slotShift) | (glyph & glyphMask); }
    int slotOfGlyph (int glyph)               { return (int) ((unsigned int) glyph >> slotShift); }
    int glyphInSlot (int glyph)               { return glyph & glyphMask; }

    const FcChar8* utf8 (const juce::String& s)     { return reinterpret_cast<const FcChar8*> (s.toRawUTF8()); }
    juce::String fromFc (const FcChar8* s)          { return juce::String::fromUTF8 (reinterpret_cast<const char*> (s)); }

    juce::String keyOf (const juce::String& family, const juce::String& style)     { return family + "\n" + style; }
}

//==============================================================================
/** What fontconfig knows of one face JUCE resolved, and the faces that draw what it lacks. */
struct FallbackTypeface::Record
{
    juce::String family;
    FcCharSet* coverage = nullptr;      // owned
    bool monospaced = false;
    int weight = FC_WEIGHT_REGULAR;

    std::unordered_map<juce::juce_wchar, int> slotOfCharacter;  // 0 = this face (its box when it lacks it)

    struct Slot
    {
        juce::String key;
        juce::Typeface::Ptr face;
        FcCharSet* coverage = nullptr;  // owned
    };

    std::vector<Slot> slots;            // slot i + 1
};

/** The process's fontconfig configuration and the records of every face wrapped so far. */
struct FallbackTypeface::Faces
{
    Faces() : config (FcInitLoadConfigAndFonts()) {}

    ~Faces()
    {
        for (auto& [key, record] : records)
        {
            if (record == nullptr)
                continue;

            if (record->coverage != nullptr)
                FcCharSetDestroy (record->coverage);

            for (auto& slot : record->slots)
                if (slot.coverage != nullptr)
                    FcCharSetDestroy (slot.coverage);
        }

        if (config != nullptr)
            FcConfigDestroy (config);
    }

    /** The record of a face, null when fontconfig does not know it. Under the lock. */
    Record* recordFor (const juce::String& family, const juce::String& style)
    {
        const auto key = keyOf (family, style);

        if (const auto found = records.find (key); found != records.end())
            return found->second.get();

        auto& record = records[key];

        if (config == nullptr)
            return nullptr;

        // The face of that family and style; any style of the family when fontconfig names the
        // style differently.
        FcFontSet* listed = nullptr;

        for (const auto withStyle : { true, false })
        {
            auto* pattern = FcPatternCreate();
            FcPatternAddString (pattern, FC_FAMILY, utf8 (family));

            if (withStyle)
                FcPatternAddString (pattern, FC_STYLE, utf8 (style));

            auto* objects = FcObjectSetBuild (FC_CHARSET, FC_SPACING, FC_WEIGHT, nullptr);
            listed = FcFontList (config, pattern, objects);
            FcObjectSetDestroy (objects);
            FcPatternDestroy (pattern);

            if (listed != nullptr && listed->nfont > 0)
                break;

            if (listed != nullptr)
                FcFontSetDestroy (listed);

            listed = nullptr;
        }

        if (listed == nullptr)
            return nullptr;

        FcCharSet* coverage = nullptr;

        if (FcPatternGetCharSet (listed->fonts[0], FC_CHARSET, 0, &coverage) == FcResultMatch)
        {
            record = std::make_unique<Record>();
            record->family = family;
            record->coverage = FcCharSetCopy (coverage);

            int spacing = FC_PROPORTIONAL, weight = FC_WEIGHT_REGULAR;

            if (FcPatternGetInteger (listed->fonts[0], FC_SPACING, 0, &spacing) == FcResultMatch)
                record->monospaced = spacing == FC_MONO;

            if (FcPatternGetInteger (listed->fonts[0], FC_WEIGHT, 0, &weight) == FcResultMatch)
                record->weight = weight;
        }

        FcFontSetDestroy (listed);
        return record.get();
    }

    /** The slot of the face that draws a character of a record's face. Under the lock. */
    int slotFor (Record& record, juce::juce_wchar c)
    {
        if (const auto found = record.slotOfCharacter.find (c); found != record.slotOfCharacter.end())
            return found->second;

        const auto slot = FcCharSetHasChar (record.coverage, (FcChar32) c) ? 0 : findSlot (record, c);
        record.slotOfCharacter.emplace (c, slot);
        return slot;
    }

    /** The slot of the face that draws a character the record's face lacks: a fallback face the
        record already uses when one has it (a run of text keeps one face), else the face that
        fontconfig ranks first for it, in a new slot; 0 when no face has it. Under the lock. */
    int findSlot (Record& record, juce::juce_wchar c)
    {
        for (size_t i = 0; i < record.slots.size(); ++i)
            if (FcCharSetHasChar (record.slots[i].coverage, (FcChar32) c))
                return (int) i + 1;

        if (record.slots.size() >= (size_t) maxSlots)
            return 0;

        const auto found = findFace (c, record.family, record.monospaced, record.weight);

        if (found.family.isEmpty())
            return 0;

        // JUCE picks the family's regular face when the style is not among its own names.
        auto face = juce::Typeface::createSystemTypefaceFor (juce::Font (found.family, found.style, 1.0f));

        if (face == nullptr)
        {
            FcCharSetDestroy (found.coverage);
            return 0;
        }

        record.slots.push_back ({ keyOf (found.family, found.style), std::move (face), found.coverage });
        return (int) record.slots.size();
    }

    struct FoundFace
    {
        juce::String family, style;
        FcCharSet* coverage = nullptr;  // a reference the caller owns
    };

    /** The installed face that fontconfig ranks first for a character after a family (its own
        fallback order: the family, then the generic family of its kind, the user's languages),
        among the faces that JUCE can load. Under the lock. */
    FoundFace findFace (juce::juce_wchar c, const juce::String& family, bool monospaced, int weight)
    {
        if (config == nullptr)
            return {};

        auto* pattern = FcPatternCreate();

        if (family.isNotEmpty())
            FcPatternAddString (pattern, FC_FAMILY, utf8 (family));

        if (monospaced)
            FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("monospace"));

        FcPatternAddInteger (pattern, FC_WEIGHT, weight);

        auto* wanted = FcCharSetCreate();
        FcCharSetAddChar (wanted, (FcChar32) c);
        FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
        FcCharSetDestroy (wanted);

        FcConfigSubstitute (config, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result = FcResultNoMatch;
        auto* sorted = FcFontSort (config, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy (pattern);

        FoundFace found;

        if (sorted == nullptr)
            return found;

        const auto& loadable = juceFamilies();

        for (int i = 0; i < sorted->nfont && found.family.isEmpty(); ++i)
        {
            auto* font = sorted->fonts[i];
            FcCharSet* coverage = nullptr;
            FcBool scalable = FcFalse;

            if (FcPatternGetCharSet (font, FC_CHARSET, 0, &coverage) != FcResultMatch
                || ! FcCharSetHasChar (coverage, (FcChar32) c)
                || FcPatternGetBool (font, FC_SCALABLE, 0, &scalable) != FcResultMatch || ! scalable)
                continue;

            // A face has its family under several names (localised ones among them); JUCE knows it
            // by the one FreeType reports.
            FcChar8* name = nullptr;

            for (int n = 0; FcPatternGetString (font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
            {
                if (const auto candidate = fromFc (name); loadable.count (candidate) > 0)
                {
                    found.family = candidate;
                    break;
                }
            }

            if (found.family.isEmpty())
                continue;

            const auto styles = juce::Font::findAllTypefaceStyles (found.family);
            FcChar8* style = nullptr;

            for (int n = 0; FcPatternGetString (font, FC_STYLE, n, &style) == FcResultMatch; ++n)
            {
                if (styles.contains (fromFc (style)))
                {
                    found.style = fromFc (style);
                    break;
                }
            }

            found.coverage = FcCharSetCopy (coverage);
        }

        FcFontSetDestroy (sorted);
        return found;
    }

    /** The families that JUCE's own font list holds (it loads only the faces it found there). */
    const std::set<juce::String>& juceFamilies()
    {
        if (! juceFamiliesRead)
        {
            for (const auto& name : juce::Font::findAllTypefaceNames())
                loadableFamilies.insert (name);

            juceFamiliesRead = true;
        }

        return loadableFamilies;
    }

    juce::CriticalSection lock;
    FcConfig* const config;
    std::map<juce::String, std::unique_ptr<Record>> records;     // null: a face fontconfig does not know

private:
    std::set<juce::String> loadableFamilies;
    bool juceFamiliesRead = false;
};

namespace
{
    /** Holds the process's tables until JUCE shuts down; typefaces still alive keep them after. */
    class FacesHolder : private juce::DeletedAtShutdown
    {
    public:
        ~FacesHolder() override     { clearSingletonInstance(); }

        std::shared_ptr<FallbackTypeface::Faces> faces = std::make_shared<FallbackTypeface::Faces>();

        JUCE_DECLARE_SINGLETON (FacesHolder, false)
    };

    JUCE_IMPLEMENT_SINGLETON (FacesHolder)

    std::shared_ptr<FallbackTypeface::Faces> sharedFaces()
    {
        auto* holder = FacesHolder::getInstance();
        return holder != nullptr ? holder->faces : nullptr;
    }
}

//==============================================================================
juce::Typeface::Ptr FallbackTypeface::wrap (juce::Typeface::Ptr face)
{
    if (face == nullptr || dynamic_cast<FallbackTypeface*> (face.get()) != nullptr)
        return face;

    auto faces = sharedFaces();

    if (faces == nullptr)
        return face;

    Record* record = nullptr;
    {
        const juce::ScopedLock sl (faces->lock);
        record = faces->recordFor (face->getName(), face->getStyle());
    }

    if (record == nullptr)
        return face;

    return new FallbackTypeface (std::move (face), std::move (faces), *record);
}

void FallbackTypeface::prepare (const juce::String& text, const juce::Font& font)
{
    // Measuring goes through every character's face and loads its glyph.
    (void) font.getStringWidthFloat (text);
}

juce::String FallbackTypeface::findFamilyFor (juce::juce_wchar character)
{
    auto faces = sharedFaces();

    if (faces == nullptr)
        return {};

    const juce::ScopedLock sl (faces->lock);
    auto found = faces->findFace (character, {}, false, FC_WEIGHT_REGULAR);

    if (found.coverage != nullptr)
        FcCharSetDestroy (found.coverage);

    return found.family;
}

void FallbackTypeface::warmUp()
{
    (void) sharedFaces();
}

FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr wrapped, std::shared_ptr<Faces> sharedTables, Record& faceRecord)
    : juce::Typeface (wrapped->getName(), wrapped->getStyle()),
      face (std::move (wrapped)), faces (std::move (sharedTables)), record (faceRecord)
{
}

FallbackTypeface::~FallbackTypeface() = default;

//==============================================================================
bool FallbackTypeface::slotsOf (const juce::String& text, juce::Array<int>& slots)
{
    const juce::ScopedLock sl (faces->lock);
    auto allOwn = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto slot = faces->slotFor (record, p.getAndAdvance());
        slots.add (slot);
        allOwn = allOwn && slot == 0;
    }

    return allOwn;
}

juce::Typeface::Ptr FallbackTypeface::faceInSlot (int slot) const
{
    if (slot <= 0)
        return face;

    const juce::ScopedLock sl (faces->lock);
    return slot <= (int) record.slots.size() ? record.slots[(size_t) slot - 1].face : face;
}

namespace
{
    /** Calls fn (run, slot) for each run of characters that one face draws, in order. */
    template <typename Fn>
    void forEachRun (const juce::String& text, const juce::Array<int>& slots, Fn&& fn)
    {
        auto runStart = text.getCharPointer();
        auto p = runStart;
        int index = 0, runSlot = slots.isEmpty() ? 0 : slots.getFirst();

        while (! p.isEmpty())
        {
            if (slots[index] != runSlot)
            {
                fn (juce::String (runStart, p), runSlot);
                runStart = p;
                runSlot = slots[index];
            }

            ++p;
            ++index;
        }

        if (p != runStart)
            fn (juce::String (runStart, p), runSlot);
    }
}

float FallbackTypeface::getAscent() const                  { return face->getAscent(); }
float FallbackTypeface::getDescent() const                 { return face->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const    { return face->getHeightToPointsFactor(); }
bool FallbackTypeface::isHinted() const                    { return face->isHinted(); }
bool FallbackTypeface::isSuitableForFont (const juce::Font& font) const   { return face->isSuitableForFont (font); }

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> slots;

    if (slotsOf (text, slots))
        return face->getStringWidth (text);

    auto width = 0.0f;
    forEachRun (text, slots, [&] (const juce::String& run, int slot) { width += faceInSlot (slot)->getStringWidth (run); });
    return width;
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    juce::Array<int> slots;

    // Text the face covers: its own glyphs and advances, kerning included.
    if (slotsOf (text, slots))
    {
        face->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    xOffsets.add (0.0f);
    auto x = 0.0f;

    forEachRun (text, slots, [&] (const juce::String& run, int slot)
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        faceInSlot (slot)->getGlyphPositions (run, runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (encodeGlyph (runGlyphs.getUnchecked (i), slot));
            xOffsets.add (x + runOffsets[i + 1]);
        }

        x += runOffsets[runGlyphs.size()];
    });
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return faceInSlot (slotOfGlyph (glyphNumber))->getOutlineForGlyph (glyphInSlot (glyphNumber), path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    return faceInSlot (slotOfGlyph (glyphNumber))->getEdgeTableForGlyph (glyphInSlot (glyphNumber), transform, fontHeight);
}
