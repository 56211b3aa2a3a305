// The preset overlay's drawing: the header's toggles, the cards, the divider and the delete question.

#include "PresetOverlay.h"

#include "FallbackTypeface.h"
#include "TessorixLookAndFeel.h"

namespace
{
    // Names keep clear of the delete box on the left and the current-preset dot on the right.
    constexpr int cardTextInset = 22;

    // The separator placed between the category and the author in a card's detail line, built from
    // UTF-8 bytes.
    const juce::String middleDot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const juce::String deleteCross = juce::String::fromUTF8 ("\xe2\x9c\x95");

    // paintCard and prepareCardTexts both take these fonts, so the fallback faces prepared ahead
    // of painting are the ones painting then asks for.
    juce::Font cardNameFont()       { return monospacedFont (11.0f); }
    juce::Font cardDetailFont()     { return monospacedFont (9.0f); }

    /** The line below a card's name: the category, and the author when there is one. */
    juce::String cardDetail (const PresetEntry& entry)
    {
        // With no author the detail line is the category alone.
        auto detail = entry.category;

        if (entry.author.isNotEmpty())
            detail << middleDot << entry.author;

        return detail;
    }
}

juce::Path PresetOverlay::heartPath (juce::Rectangle<float> area)
{
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    const auto d = 0.45f * area.getHeight(), b = 0.45f * area.getWidth();

    juce::Path heart;
    heart.startNewSubPath (cx, cy + 0.8f * d);
    heart.cubicTo (cx - 1.5f * b, cy - 0.2f * d, cx - 0.8f * b, cy - 1.2f * d, cx, cy - 0.4f * d);
    heart.cubicTo (cx + 0.8f * b, cy - 1.2f * d, cx + 1.5f * b, cy - 0.2f * d, cx, cy + 0.8f * d);
    heart.closeSubPath();
    return heart;
}

// The pill's corner radius is half its height, so both ends are fully round; the two theme shadows
// go down before the face. When on, the face is darkened by 0.1 in the dark theme and 0.03 in the
// light one. The returned inner rectangle is where callers draw their icon.
juce::Rectangle<float> PresetOverlay::drawToggleCard (juce::Graphics& g, juce::Rectangle<int> area, bool on) const
{
    const auto inner = area.toFloat().reduced (1.0f);
    juce::Path pill;
    pill.addRoundedRectangle (inner, inner.getHeight() * 0.5f);

    themeShadows[14].drawForPath (g, pill);
    themeShadows[15].drawForPath (g, pill);

    const auto face = colourOf (ThemeColour::background);
    g.setColour (on ? face.darker (themeIsDark.load() ? 0.1f : 0.03f) : face);
    g.fillPath (pill);
    return inner;
}

void PresetOverlay::paint (juce::Graphics& g)
{
    g.fillAll (colourOf (ThemeColour::background));

    const auto accent = colourOf (ThemeColour::accent);
    const auto text = colourOf (ThemeColour::text);

    // The favourites toggle: a heart.
    {
        // When on, the heart is filled in the accent colour; when off, only its outline is drawn,
        // faintly.
        const auto on = filter.favouritesOnly;
        const auto inner = drawToggleCard (g, favouritesToggleArea, on);
        const auto heart = heartPath (inner.reduced (4.0f));
        g.setColour (on ? accent : text.withAlpha (0.4f));

        if (on)
            g.fillPath (heart);
        else
            g.strokePath (heart, juce::PathStrokeType (1.2f));
    }

    // The search toggle: a magnifier.
    {
        const auto inner = drawToggleCard (g, searchToggleArea, searchVisible);
        // i is the inner width less a 5 pixel margin on each side, clamped at zero; k insets it by
        // a further 16% and the lens is 62% of what remains. The handle starts on the lens at 45
        // degrees down-right and ends at the bottom-right of the span. For an inner width of 24: i
        // is 14, k is 2.24, span is 9.52 and the lens is about 5.9 across.
        const auto i = juce::jmax (inner.getWidth() - 10.0f, 0.0f);
        const auto k = 0.16f * i;
        const auto span = juce::jmax (i - 2.0f * k, 0.0f);
        const auto diameter = 0.62f * span;
        const auto x0 = inner.getX() + 5.0f + k, y0 = inner.getY() + 5.0f + k;
        const auto radius = diameter * 0.5f;
        const auto handleStart = juce::Point<float> (x0 + radius, y0 + radius)
                                   + juce::Point<float> (radius, radius) * std::sqrt (0.5f);
        const juce::Point<float> handleEnd (x0 + span, y0 + juce::jmax (juce::jmax (inner.getHeight() - 10.0f, 0.0f) - 2.0f * k, 0.0f));

        g.setColour (searchVisible ? accent : text.withAlpha (0.4f));
        g.drawEllipse (x0, y0, diameter, diameter, 1.3f);
        g.drawLine ({ handleStart, handleEnd }, 1.5f);
    }

    // The grid, below the header.
    {
        // The clip starts 4 pixels above gridTop, so the top edge of the first line of cards still
        // shows while cards scrolled under the header are cut off. jmax keeps the height from
        // going negative when the overlay is shorter than the header.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, gridTop - 4, getWidth(), juce::jmax (getHeight() - (gridTop - 4), 0));

        for (int i = 0; i < (int) rows.size(); ++i)
        {
            const auto& row = rows[(size_t) i];

            // Rows wholly above the grid or below the overlay are skipped. The row index, not the
            // preset index, goes to paintCard, because hover and the delete question are kept by
            // row.
            if (row.bounds.getBottom() < gridTop || row.bounds.getY() > getHeight())
                continue;

            if (row.isDivider)
                paintDivider (g, row.bounds);
            else
                paintCard (g, i, lastMousePosition);
        }
    }

    // Painted last so the send dialog lies over the grid.
    paintSendDialog (g);
}

void PresetOverlay::paintDivider (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto font = monospacedFont (9.0f, juce::Font::bold);
    // The label box is the text width rounded up plus 12 pixels. Each rule runs from 8 pixels
    // inside the row's edge to 4 pixels short of the box.
    const auto labelWidth = (int) std::ceil (font.getStringWidthFloat ("User")) + 12;
    const auto box = juce::Rectangle<int> (labelWidth, area.getHeight()).withCentre (area.getCentre());
    const auto middle = (float) area.getCentreY();

    g.setColour (colourOf (ThemeColour::shadowDark).withAlpha (themeIsDark.load() ? 0.4f : 0.18f));
    g.fillRect (juce::Rectangle<float> ((float) area.getX() + 8.0f, middle, (float) (box.getX() - 4 - area.getX() - 8), 1.0f));
    g.fillRect (juce::Rectangle<float> ((float) box.getRight() + 4.0f, middle, (float) (area.getRight() - 8 - box.getRight() - 4), 1.0f));

    g.setColour (colourOf (ThemeColour::text).withAlpha (0.45f));
    g.setFont (font);
    g.drawText ("User", box.expanded (0, 6), juce::Justification::centred, false);
}

void PresetOverlay::paintCard (juce::Graphics& g, int row, juce::Point<int> mouse) const
{
    // A row with no entry draws nothing.
    const auto* entry = entryOf (row);

    if (entry == nullptr)
        return;

    const auto card = rows[(size_t) row].bounds;
    const auto cardF = card.toFloat();
    const auto accent = colourOf (ThemeColour::accent);
    const auto text = colourOf (ThemeColour::text);
    const auto isCurrent = rows[(size_t) row].presetIndex == processor.presetIndex;
    const auto isHovered = row == hoverRow;

    TessorixLookAndFeel::drawRaisedPanel (g, cardF, 8.0f);

    // The current preset gets three concentric dots of 12, 7 and 4 pixels, fainter towards the
    // outside, 8 pixels in from the top-right corner. The hover wash is drawn only on cards that
    // are not current.
    if (isCurrent)
    {
        const juce::Point<float> dot (cardF.getRight() - 8.0f, cardF.getY() + 8.0f);

        for (const auto& [diameter, alpha] : { std::pair { 12.0f, 0.12f }, std::pair { 7.0f, 0.3f }, std::pair { 4.0f, 1.0f } })
        {
            g.setColour (accent.withAlpha (alpha));
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (dot));
        }
    }
    else if (isHovered)
    {
        g.setColour (colourOf (ThemeColour::shadowLight).withAlpha (0.25f));
        g.fillRoundedRectangle (cardF, 8.0f);
    }

    // The question covers the card's face. Its top half holds the question and its bottom half is
    // split into Yes on the left and No on the right. A half is lit only while this card is
    // hovered and the mouse is inside it. For a 48 pixel card, half is 24.
    if (row == deleteConfirmRow)
    {
        g.setColour (colourOf (ThemeColour::background));
        g.fillRoundedRectangle (cardF, 8.0f);

        const auto half = card.getHeight() / 2;
        g.setColour (text);
        g.setFont (monospacedFont (9.0f));
        g.drawText ("Delete this preset?", card.withHeight (card.getHeight() - half), juce::Justification::centred, true);

        const auto bottom = card.withTrimmedTop (card.getHeight() - half);
        const auto yes = bottom.withWidth (card.getWidth() / 2);
        const auto no = bottom.withTrimmedLeft (card.getWidth() / 2);

        g.setFont (monospacedFont (10.0f, juce::Font::bold));
        g.setColour (isHovered && yes.contains (mouse) ? accent : text.withAlpha (0.7f));
        g.drawText ("Yes", yes, juce::Justification::centred, false);
        g.setColour (isHovered && no.contains (mouse) ? accent : text.withAlpha (0.7f));
        g.drawText ("No", no, juce::Justification::centred, false);
    }
    else
    {
        const auto textArea = card.reduced (cardTextInset, 0);
        g.setColour (isCurrent ? accent.darker (0.15f) : text);
        g.setFont (cardNameFont());

        // The name and detail share the card under the "All" tab, for user presets, and for any
        // preset with an author. A factory preset with no author under a category tab, whose
        // detail would be its category alone, shows only its name, centred across the whole card.
        if (filter.category == "All" || ! entry->isFactory || entry->author.isNotEmpty())
        {
            // The name takes all but the bottom 14 pixels and the detail line takes those 14. On a
            // 48 pixel card the name gets the top 34.
            g.drawText (entry->name, textArea.withTrimmedBottom (14), juce::Justification::centred, true);

            g.setColour (text.withAlpha (0.5f));
            g.setFont (cardDetailFont());
            g.drawText (cardDetail (*entry), textArea.withTrimmedTop (card.getHeight() - 14), juce::Justification::centred, true);
        }
        else
        {
            g.drawText (entry->name, textArea, juce::Justification::centred, true);
        }
    }

    // Only user presets get the delete cross; it brightens while the mouse is over its box.
    if (! entry->isFactory)
    {
        const auto box = deleteBoxOf (card);
        g.setColour (text.withAlpha (isHovered && box.contains (mouse) ? 0.8f : 0.3f));
        g.setFont (monospacedFont (10.0f));
        g.drawText (deleteCross, box, juce::Justification::centred, false);
    }

    const auto heartArea = heartOf (card);
    const auto heart = heartPath (heartArea.toFloat());
    const auto overHeart = isHovered && heartArea.contains (mouse);

    // Favourites are looked up by the preset's name. A favourite's heart is filled, and any other
    // is outlined; both brighten while the mouse is over the heart.
    if (processor.isFavorite (entry->name))
    {
        g.setColour (accent.withAlpha (overHeart ? 1.0f : 0.8f));
        g.fillPath (heart);
    }
    else
    {
        g.setColour (text.withAlpha (overHeart ? 0.5f : 0.15f));
        g.strokePath (heart, juce::PathStrokeType (1.2f));
    }
}

// Goes over the whole presetList, not only the rows shown now, so switching a filter or a tab
// finds every card's faces already prepared.
void PresetOverlay::prepareCardTexts() const
{
    for (const auto& entry : processor.presetList)
    {
        FallbackTypeface::prepare (entry.name, cardNameFont());
        FallbackTypeface::prepare (cardDetail (entry), cardDetailFont());
    }
}
