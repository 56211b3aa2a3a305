/*
 * Shows a HarmonicTable's partial amplitudes as a row of bars and lets the mouse set them. A press
 * or a drag goes through setPartialFromMouse, which turns the pointer into a column and a height
 * and either hands them to onPartialChanged or writes the table and renders it itself. The timer
 * renders the table when its dirty flag is up and repaints only when a weighted sum of the
 * amplitudes moved. paint reads the same atomics the edits write, and takes its bar colours from a
 * cache rebuilt when the accent changes.
 */
#include "HarmonicEditor.h"

#include "SectionKit.h"
#include "editor/Theme.h"

namespace
{
    /** The bar colours, shared by every harmonic editor and rebuilt when the accent changes:
        bar i is the accent with its brightness scaled by 1 - 0.015 i, at alpha 0.85. */
    const std::array<juce::Colour, HarmonicTable::numPartials>& barColours()
    {
        // Function-local statics: one cache for every editor, rebuilt on the first call and
        // whenever the accent differs from the one it was built from.
        static juce::Colour madeFrom;
        static std::array<juce::Colour, HarmonicTable::numPartials> colours;
        static bool made = false;

        const auto accent = themePalette[ThemeColour::accent];

        if (! made || accent != madeFrom)
        {
            // With 32 partials, bar 0 keeps the full brightness and bar 31 keeps 1 - 0.015 × 31 =
            // 0.535 of it.
            for (size_t i = 0; i < colours.size(); ++i)
                colours[i] = accent.withMultipliedBrightness (1.0f - 0.015f * (float) i).withAlpha (0.85f);

            madeFrom = accent;
            made = true;
        }

        return colours;
    }
}

HarmonicEditor::HarmonicEditor (HarmonicTable& tableToEdit)
    : table (tableToEdit)
{
    startTimerHz (sectionkit::displayTimerHz);
}

HarmonicEditor::~HarmonicEditor() = default;

//==============================================================================
void HarmonicEditor::resized()
{
    // jmax keeps the size at zero or above for a component smaller than 2 × 4 pixels;
    // setPartialFromMouse and paint then treat the area as empty.
    barArea = { 1, 2, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 4) };
}

void HarmonicEditor::setPartialFromMouse (const juce::MouseEvent& e)
{
    if (barArea.getWidth() < 1 || barArea.getHeight() < 1)
        return;

    const auto position = e.getPosition();
    // A 320-pixel area gives 10-pixel columns; a pointer 25 pixels right of its left edge lands at
    // column 2.5, which becomes index 2.
    const auto columnWidth = (float) barArea.getWidth() / (float) HarmonicTable::numPartials;
    const auto column = (float) (position.x - barArea.getX()) / columnWidth;

    // Cut toward zero, then refuse what lies outside: a click just left of the area is no column 0.
    if (column < 0.0f || column >= (float) HarmonicTable::numPartials)
        return;

    const auto index = (int) column;
    // The top of the area is 1 and the bottom 0; 25 pixels down a 100-pixel area gives 0.75, and a
    // pointer above or below the area clamps to 1 or 0.
    const auto value = juce::jlimit (0.0f, 1.0f, 1.0f - (float) (position.y - barArea.getY()) / (float) barArea.getHeight());

    if (onPartialChanged != nullptr)
    {
        onPartialChanged (index, value);
    }
    else
    {
        // Without the parameter route the table is written and rendered at once, so the wavetable
        // does not wait for the next timer tick.
        table.partials[index].store (value, std::memory_order_relaxed);
        table.render();
    }

    // onEdited runs after either route.
    if (onEdited != nullptr)
        onEdited();

    repaint();
}

void HarmonicEditor::mouseDown (const juce::MouseEvent& e)
{
    setPartialFromMouse (e);
}

void HarmonicEditor::mouseDrag (const juce::MouseEvent& e)
{
    setPartialFromMouse (e);
}

//==============================================================================
float HarmonicEditor::checksum() const noexcept
{
    // Weighting each amplitude by its index + 1 lets a move between partials change the sum: 1 on
    // partial 0 gives 1, the same 1 on partial 1 gives 2.
    auto sum = 0.0f;

    for (int i = 0; i < HarmonicTable::numPartials; ++i)
        sum += (float) (i + 1) * table.partials[i].load (std::memory_order_relaxed);

    return sum;
}

void HarmonicEditor::timerCallback()
{
    // exchange reads and clears the flag in one step, so a raise that comes after it stays up for
    // the next tick.
    if (table.dirty.exchange (false))
        table.render();

    const auto sum = checksum();

    // The tolerance ignores float noise, so unchanged amplitudes cause no repaint.
    if (std::abs (sum - lastChecksum) > 0.0001f)
    {
        lastChecksum = sum;
        repaint();
    }
}

void HarmonicEditor::paint (juce::Graphics& g)
{
    const auto area = barArea.toFloat();

    g.setColour (themePalette[ThemeColour::displayBackground]);
    g.fillRoundedRectangle (area, 3.0f);

    if (barArea.getWidth() < 1 || barArea.getHeight() < 1)
        return;

    const auto& colours = barColours();
    const auto columnWidth = area.getWidth() / (float) HarmonicTable::numPartials;
    const auto gridColour = themePalette[ThemeColour::text].withAlpha (0.08f);

    for (int i = 0; i < HarmonicTable::numPartials; ++i)
    {
        // Amplitudes beyond 1 (only a hand-edited state holds them) stay inside the area.
        const auto amplitude = std::abs (table.partials[i].load (std::memory_order_relaxed));
        // A NaN or infinite amplitude draws as an empty bar, and jmin stops any bar at the full
        // height.
        const auto height = juce::jmin (1.0f, std::isfinite (amplitude) ? amplitude : 0.0f) * area.getHeight();
        const auto x = area.getX() + (float) i * columnWidth;

        // Bars under half a pixel are skipped.
        if (height > 0.5f)
        {
            g.setColour (colours[(size_t) i]);
            // Each bar is inset one pixel on each side of its column and grows up from the bottom.
            g.fillRect (x + 1.0f, area.getBottom() - height, columnWidth - 2.0f, height);
        }

        // Grid lines only between columns; the frame drawn afterwards covers the left edge.
        if (i >= 1)
        {
            g.setColour (gridColour);
            g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
        }
    }

    g.setColour (themePalette[ThemeColour::text].withAlpha (0.15f));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
}
