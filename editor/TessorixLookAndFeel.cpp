/*
 * Paints the plug-in's soft, shadowed theme, in which buttons, combo boxes, text fields, toggle
 * LEDs, pop-up menus and rotary knobs are drawn as raised or pressed shapes on the palette's
 * background colour. Colours come from the global theme state (themeIsDark, themePalette, read
 * through colourOf). switchTheme changes that state and rebuilds the sixteen shadows in
 * themeShadows, while applyColourIds copies the palette into the JUCE colour ids, so a theme
 * change needs both before repainting. Raised shapes draw a light and a dark shadow from
 * themeShadows and then fill; pressed and focused shapes add shadow pairs clipped inside the
 * shape. Toggle LEDs keep a per-button glow level in toggleGlow that eases over several paints,
 * and typefaces pass through FallbackTypeface so glyphs the face lacks still draw.
 */
#include "TessorixLookAndFeel.h"

#include "FallbackTypeface.h"
#include "core/LogFile.h"
#include "presets/AppData.h"

#include <cmath>

namespace
{
    bool isDark()                               { return themeIsDark.load (std::memory_order_relaxed); }

    /** The pill shape of buttons, combo boxes and text fields: inset 1 pixel, fully rounded ends. */
    juce::Path pillPath (int width, int height)
    {
        // The 1 px inset leaves room for the edge; jmax turns a component under 2 px into an empty
        // pill rather than a negative one. For example, 100 × 24 gives a 98 × 22 pill with corner
        // radius 11.
        const juce::Rectangle<float> pill (1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0));
        juce::Path p;
        p.addRoundedRectangle (pill, pill.getHeight() * 0.5f);
        return p;
    }

    /** The small down arrow at the right end of the preset display and of combo boxes. */
    void drawDownArrow (juce::Graphics& g, int width, int height)
    {
        // The arrow is centred on the same inset height as the pill. For example, 100 × 24 gives
        // mid 11 and a triangle spanning x 83 to 91 at y 9, with its tip at (87, 14).
        const auto mid = (float) juce::jmax (height - 2, 0) * 0.5f;
        const auto w = (float) width;

        juce::Path arrow;
        arrow.addTriangle (w - 17.0f, mid - 2.0f, w - 9.0f, mid - 2.0f, w - 13.0f, mid + 3.0f);
        g.setColour (colourOf (ThemeColour::text));
        g.fillPath (arrow);
    }

    /** A point at a distance from a centre, in the direction of a rotary angle (radians clockwise
        from 12 o'clock). */
    juce::Point<float> pointAtAngle (float cx, float cy, float distance, float angle)
    {
        // Angle 0 points straight up (y decreases), and π/2 points right. For example, a distance
        // of 10 at π/2 from (50, 50) gives (60, 50).
        return { cx + distance * std::sin (angle), cy - distance * std::cos (angle) };
    }

    void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                    juce::Colour colour, float width)
    {
        juce::Path arc;
        // addCentredArc uses the same clockwise-from-12-o'clock angles as the slider, so from and
        // to can be slider angles directly.
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==============================================================================
TessorixLookAndFeel::TessorixLookAndFeel()
{
    // The constructor takes colour ids from whatever palette is current. The editor loads the
    // theme preference before constructing its look and feel.
    applyColourIds();

    // Fontconfig reads its configuration and caches now, not while the first text paints.
    FallbackTypeface::warmUp();
}

void TessorixLookAndFeel::setDarkMode (bool dark)
{
    // The write's result is ignored, so the theme switches even when the preference file cannot be
    // written.
    switchTheme (dark);
    (void) writeSettingsFile (getThemePreferenceFile(), dark ? "dark" : "light", "theme preference");
}

void TessorixLookAndFeel::switchTheme (bool dark)
{
    themeIsDark.exchange (dark);
    // The palette is replaced before the shadows are rebuilt, because restyleThemeShadows reads
    // its colours through colourOf.
    themePalette = ThemePalette::forTheme (dark);
    restyleThemeShadows();
}

void TessorixLookAndFeel::loadThemePreference()
{
    // Only a dark preference acts; any other content leaves the current theme as it is. A dark
    // result writes "dark" to the file again through setDarkMode.
    if (themePreferenceSelectsDark (getThemePreferenceFile()))
        setDarkMode (true);
}

void TessorixLookAndFeel::restyleThemeShadows()
{
    // light chooses the palette's light or dark shadow colour. The offset applies to both x and y,
    // so every shadow falls along the diagonal.
    struct Style { bool light; float alpha; int radius; int offset; };

    // Light/dark companions: a raised shape has its light shadow up-left and its dark one
    // down-right; an inset one the reverse.
    static constexpr Style styles[numThemeShadows] = {
        { true,  0.65f, 5, -3 },    //  0 raised panels
        { false, 0.40f, 5,  3 },    //  1
        { true,  0.90f, 8, -4 },    //  2 knob body
        { false, 0.65f, 8,  4 },    //  3 knob body, pop-up menu panel
        { false, 0.30f, 4,  2 },    //  4 knob cap (inside)
        { true,  0.30f, 4, -2 },    //  5
        { true,  0.85f, 5, -2 },    //  6 toggle LED body
        { false, 0.55f, 5,  2 },    //  7
        { false, 0.35f, 3,  1 },    //  8 toggle LED socket (inside)
        { true,  0.35f, 3, -1 },    //  9
        { false, 0.38f, 1,  1 },    // 10 inset shadows, first pair
        { true,  0.38f, 1, -1 },    // 11
        { false, 0.55f, 2,  2 },    // 12 inset shadows, second pair (pressed, focused)
        { true,  0.55f, 2, -2 },    // 13
        { true,  0.60f, 4, -2 },    // 14 pill buttons and combo boxes
        { false, 0.35f, 4,  2 }     // 15
    };

    const auto light = colourOf (ThemeColour::shadowLight);
    const auto dark = colourOf (ThemeColour::shadowDark);

    for (int i = 0; i < numThemeShadows; ++i)
    {
        const auto& s = styles[i];
        // For example, entry 1 becomes the dark shadow colour at alpha 0.40, radius 5, offset (3,
        // 3). These are the indices that the drawing methods below refer to.
        themeShadows[(size_t) i] = juce::DropShadow ((s.light ? light : dark).withAlpha (s.alpha), s.radius,
                                                     { s.offset, s.offset });
    }
}

void TessorixLookAndFeel::applyColourIds()
{
    const auto background = colourOf (ThemeColour::background);
    const auto text = colourOf (ThemeColour::text);
    const auto accent = colourOf (ThemeColour::accent);
    const auto none = juce::Colours::transparentBlack;

    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::Slider::textBoxTextColourId, text);
    // Outlines are transparent because the pill and shadow drawing replaces them.
    setColour (juce::Slider::textBoxOutlineColourId, none);
    setColour (juce::Label::textColourId, text);
    setColour (juce::ComboBox::backgroundColourId, background);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, none);
    setColour (juce::PopupMenu::backgroundColourId, background);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::TextButton::buttonColourId, background);
    setColour (juce::TextEditor::backgroundColourId, none);
    setColour (juce::TextEditor::outlineColourId, none);
    setColour (juce::TextEditor::focusedOutlineColourId, none);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.25f));
    setColour (juce::TextEditor::highlightedTextColourId, text);
    setColour (juce::CaretComponent::caretColourId, accent);

    // Rebuilds the shadows as well, so they follow the palette whenever the colour ids are
    // refreshed.
    restyleThemeShadows();
}

//==============================================================================
juce::PopupMenu::Options TessorixLookAndFeel::popupMenuOptionsFor (juce::Component& component, bool matchWidth)
{
    // The 12 and 8 px shifts are logical pixels, scaled to the component's screen scale before use
    // on screen bounds.
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&component);
    const auto screen = component.getScreenBounds();
    const auto dx = juce::roundToInt (12.0f * scale);
    const auto dy = juce::roundToInt (8.0f * scale);

    // The menu's target area is moved left by dx and, when tall enough, shrunk by dy at top and
    // bottom. For example, at scale 1 a 150 × 24 box at (100, 200) gives the area (88, 208, 150,
    // 8).
    const auto area = 2 * dy < screen.getHeight()
                        ? juce::Rectangle<int> (screen.getX() - dx, screen.getY() + dy, screen.getWidth(), screen.getHeight() - 2 * dy)
                        : screen.withX (screen.getX() - dx);

    auto options = juce::PopupMenu::Options().withTargetComponent (&component)
                                             .withTargetScreenArea (area);

    // The extra 24 px equals the 12 px panel margin on each side drawn by drawPopupMenuBackground,
    // so the visible panel matches the component's width.
    return matchWidth ? options.withMinimumWidth (component.getWidth() + 24) : options;
}

void TessorixLookAndFeel::styleTextEditor (juce::TextEditor& editor)
{
    // Centred text gets only a 2 px indent; left-aligned text starts 10 px in, clear of the pill's
    // rounded end.
    const auto centred = editor.getJustificationType().testFlags (juce::Justification::horizontallyCentred);

    editor.setBorder ({ 0, 0, 0, 0 });
    editor.setIndents (centred ? 2 : 10, 0);
}

void TessorixLookAndFeel::drawRaisedPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    const auto outline = area.toNearestInt();
    // Both shadows are cast by the rounded-to-int rectangle, not by the rounded-corner shape that
    // is filled over them.
    themeShadows[0].drawForRectangle (g, outline);
    themeShadows[1].drawForRectangle (g, outline);

    g.setColour (colourOf (ThemeColour::background));
    g.fillRoundedRectangle (area, cornerSize);
}

void TessorixLookAndFeel::drawInsetShadow (juce::Graphics& g, const juce::Path& shape,
                                           const juce::DropShadow& a, const juce::DropShadow& b)
{
    // How far a shadow can spread from its path: the larger offset component plus the blur radius.
    const auto reach = [] (const juce::DropShadow& s)
    {
        return juce::jmax (std::abs (s.offset.x), std::abs (s.offset.y)) + s.radius;
    };

    // For example, pair 12/13 has radius 2 and offset ±2, so the reach is 4 and the frame extends
    // 6 px beyond the shape.
    const auto extra = (float) (juce::jmax (reach (a), reach (b)) + 2);

    // A frame around the shape with the shape as its hole: its shadows fall into the shape.
    juce::Path frame;
    frame.addRectangle (shape.getBounds().expanded (extra));
    frame.addPath (shape);
    // Even-odd winding makes the shape a hole in the surrounding rectangle.
    frame.setUsingNonZeroWinding (false);

    juce::Graphics::ScopedSaveState saved (g);
    // Clipping to the shape keeps only the part of the frame's shadow that falls inside it.
    g.reduceClipRegion (shape);
    a.drawForPath (g, frame);
    b.drawForPath (g, frame);
}

void TessorixLookAndFeel::drawInsetShadows (juce::Graphics& g, const juce::Path& shape, int style)
{
    // Style 0 draws the first inset pair only; style 1 adds the deeper second pair for pressed or
    // focused shapes.
    drawInsetShadow (g, shape, themeShadows[10], themeShadows[11]);

    if (style == 1)
        drawInsetShadow (g, shape, themeShadows[12], themeShadows[13]);
}

void TessorixLookAndFeel::drawKnobCap (juce::Graphics& g, juce::Rectangle<float> cap, juce::Colour face)
{
    juce::Path capPath;
    capPath.addEllipse (cap);
    g.setColour (face);
    g.fillPath (capPath);
    {
        // The cap's shadows are clipped inside it, so the cap reads as slightly sunk into the knob
        // body.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (capPath);
        themeShadows[4].drawForPath (g, capPath);
        themeShadows[5].drawForPath (g, capPath);
    }
    // A radial sheen of the light shadow colour at 6 % alpha, centred on the cap's top-left
    // corner.
    g.setGradientFill (juce::ColourGradient (colourOf (ThemeColour::shadowLight).withAlpha (0.06f), cap.getX(), cap.getY(),
                                             juce::Colours::transparentBlack, cap.getCentreX(), cap.getBottom(), true));
    g.fillPath (capPath);
}

//==============================================================================
juce::Typeface::Ptr TessorixLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    // Characters the face lacks (Chinese or Japanese preset names, say) are drawn with an installed
    // face that has them, instead of the face's empty box.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == juce::Font::getDefaultSerifFontName())
    {
        // Text asked for in the default sans-serif or serif face is drawn with the default
        // monospaced face instead.
        juce::Font mono (font);
        mono.setTypefaceName (juce::Font::getDefaultMonospacedFontName());
        return FallbackTypeface::wrap (juce::Font::getDefaultTypefaceForFont (mono));
    }

    // Every other face is wrapped as well, so missing glyphs fall back to an installed face.
    return FallbackTypeface::wrap (LookAndFeel_V4::getTypefaceForFont (font));
}

//==============================================================================
void TessorixLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                bool highlighted, bool down)
{
    // A fully transparent colour draws nothing, not even the shadows.
    if (backgroundColour.getAlpha() == 0)
        return;

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto pill = pillPath (width, height);
    // The button name selects the preset display's darker face and arrow here, and its text layout
    // in drawButtonText.
    const auto isPresetDisplay = button.getName() == "presetDisplay";

    themeShadows[14].drawForPath (g, pill);
    themeShadows[15].drawForPath (g, pill);

    // A face colour that a panel set on the button itself (the effect tabs, the LFO slots) shows;
    // every other button takes the palette's background.
    auto fill = button.isColourSpecified (juce::TextButton::buttonColourId) ? backgroundColour
                                                                            : colourOf (ThemeColour::background);

    if (isPresetDisplay)
        fill = fill.darker (isDark() ? 0.1f : 0.03f);

    if (highlighted)
        fill = fill.brighter (0.03f);

    g.setColour (fill);
    g.fillPath (pill);

    // A pressed button shows the deeper inset pair over its face.
    if (down)
        drawInsetShadows (g, pill, 1);

    if (isPresetDisplay)
        drawDownArrow (g, width, height);
}

void TessorixLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));

    const auto bounds = button.getLocalBounds();
    const auto name = button.getName();

    if (name == "presetDisplay")
    {
        g.setFont (monospacedFont (12.0f));
        // Text starts 8 px in and ends 30 px before the right edge, clear of the arrow. For
        // example, a width of 200 gives a text area from 8 to 178, and the arrow begins at 183.
        g.drawText (button.getButtonText(), bounds.withTrimmedLeft (8).withWidth (juce::jmax (bounds.getWidth() - 30, 0)),
                    juce::Justification::centredLeft, true);
    }
    else if (name == "lfoSlot")
    {
        // A text wider than the inset area (the "..." of a narrow slot button) takes the whole
        // face, squeezed to fit, rather than being cut to one dot.
        const auto font = monospacedFont (11.0f);
        const auto text = button.getButtonText();
        auto area = bounds.withTrimmedLeft (6).withWidth (juce::jmax (bounds.getWidth() - 12, 0));

        // The 1 px tolerance keeps a text that only just fits in the inset area.
        if (font.getStringWidthFloat (text) > (float) area.getWidth() + 1.0f)
            area = bounds.reduced (1, 0);

        g.setFont (font);
        // drawFittedText with one line squeezes the text horizontally instead of eliding it.
        g.drawFittedText (text, area, juce::Justification::centredLeft, 1);
    }
    else
    {
        g.setFont (monospacedFont (11.0f));
        g.drawText (button.getButtonText(), bounds, juce::Justification::centred, true);
    }
}

void TessorixLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // The LED: 15 x 15, vertically centred in the bounds inset by 2.
    const auto ledX = 2.0f;
    // Centres the 15 px LED in the height left after the 2 px inset. For example, h = 24 gives
    // ledY = 2 + 10 − 7.5 = 4.5.
    const auto ledY = 2.0f + (float) juce::jmax (h - 4, 0) * 0.5f - 7.5f;
    // The LED's centre, used by the gradients below.
    const auto lx = ledX + 7.5f;
    const auto ly = ledY + 7.5f;

    // Glow: eases towards the toggle state over a few paints, posting repaints until it arrives.
    auto& entry = toggleGlow[&button];

    // operator[] inserted a default entry on first sight; this paint starts it at level 0, so a
    // button that is already on fades in.
    if (entry.button == nullptr)
        entry = { &button, 0.0f };

    const auto target = button.getToggleState() ? 1.0f : 0.0f;
    // Each paint closes 55 % of the gap. From 0 toward 1, the gap is 0.45, then about 0.20, 0.09
    // and so on, and it falls below 0.005 on the seventh paint, where the level snaps to the
    // target.
    entry.level += (target - entry.level) * 0.55f;

    if (std::abs (target - entry.level) < 0.005f)
    {
        entry.level = target;
    }
    else
    {
        // The repaint is posted rather than requested inside paint, and the SafePointer skips it
        // if the button has been deleted in the meantime.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (&button)]
        {
            if (safe != nullptr)
                safe->repaint();
        });
    }

    auto u = entry.level;

    // A lit LED flickers slightly: u is scaled by a factor between 0.94 and 1.06 that follows the
    // clock.
    if (u > 0.5f)
    {
        const auto t = juce::Time::getMillisecondCounterHiRes() / 1000.0;
        u *= (float) (1.0 - 0.04 * std::sin (3.7 * t) - 0.02 * std::sin (7.3 * t));
    }

    const auto background = colourOf (ThemeColour::background);
    const auto accent = colourOf (ThemeColour::accent);

    // Body
    juce::Path body;
    body.addEllipse (ledX, ledY, 15.0f, 15.0f);
    // The LED body is a small raised shape using shadow pair 6/7.
    themeShadows[6].drawForPath (g, body);
    themeShadows[7].drawForPath (g, body);
    g.setGradientFill (juce::ColourGradient (background.brighter (0.04f), ledX, ledY,
                                             background.darker (0.03f), ledX + 15.0f, ledY + 15.0f, true));
    g.fillPath (body);

    // Socket
    const juce::Rectangle<float> socket (ledX + 3.3f, ledY + 3.3f, 8.4f, 8.4f);
    juce::Path socketPath;
    socketPath.addEllipse (socket);
    g.setColour (background);
    g.fillPath (socketPath);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (socketPath);
        // The socket's inset shadows are cast by an 8 × 8 integer box, clipped to the round
        // socket.
        const juce::Rectangle<int> socketBox (juce::roundToInt (socket.getX()), juce::roundToInt (socket.getY()), 8, 8);
        themeShadows[8].drawForRectangle (g, socketBox);
        themeShadows[9].drawForRectangle (g, socketBox);
    }

    // Below the threshold the LED counts as off, and the glow layers are skipped.
    if (u > 0.005f)
    {
        // Halo
        g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.3f * u), lx, ly,
                                                 accent.withAlpha (0.0f), lx + 8.25f, ly, true));
        g.fillEllipse (ledX - 2.0f, ledY - 2.0f, 19.0f, 19.0f);

        // Inner glow
        g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.55f * u), lx, ly,
                                                 accent.withAlpha (0.0f), lx + 5.25f, ly, true));
        g.fillPath (socketPath);

        // Core
        g.setGradientFill (juce::ColourGradient (background.interpolatedWith (accent.brighter (0.3f), u), lx, ly - 1.08f,
                                                 background.interpolatedWith (accent.darker (0.05f), u), lx, ly + 1.62f, false));
        g.fillEllipse (lx - 2.7f, ly - 2.7f, 5.4f, 5.4f);

        // Highlight
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.7f * u), lx - 0.405f, ly - 0.945f,
                                                 juce::Colours::white.withAlpha (0.0f), lx - 0.405f, ly, true));
        g.fillEllipse (lx - 0.945f, ly - 1.485f, 1.89f, 1.215f);
    }

    // The label colour blends from text to accent as the glow rises.
    g.setColour (colourOf (ThemeColour::text).interpolatedWith (accent, u));
    g.setFont (monospacedFont (11.0f));
    // The label starts 19 px right of the LED's left edge and fills the rest of the inset width.
    g.drawText (button.getButtonText(),
                juce::Rectangle<float> (ledX + 19.0f, 2.0f, (float) (juce::jmax (w - 4, 0) - 21), (float) juce::jmax (h - 4, 0)),
                juce::Justification::centredLeft, true);
}

float TessorixLookAndFeel::getToggleGlow (const juce::Button& button) const
{
    // find does not insert, so asking about a button that has never been drawn gives 0.
    const auto found = toggleGlow.find (&button);
    return found != toggleGlow.end() && found->second.button != nullptr ? found->second.level : 0.0f;
}

//==============================================================================
void TessorixLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true counts focus held by a child of the editor as focus of the editor.
    const auto focused = editor.hasKeyboardFocus (true);
    const auto pill = pillPath (width, height);

    g.setColour (colourOf (ThemeColour::background).darker (focused ? 0.028f : 0.008f));
    g.fillPath (pill);
    // A focused field draws the deeper inset pair and a slightly darker face.
    drawInsetShadows (g, pill, focused ? 1 : 0);
}

// Left empty so text editors draw no outline; the inset shadows mark their edge instead.
void TessorixLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

//==============================================================================
void TessorixLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    juce::Path panel;
    // The panel sits 12 px inside the window, leaving room for shadow 3 (radius 8, offset 4) in
    // the transparent margin.
    panel.addRoundedRectangle (12.0f, 12.0f, (float) juce::jmax (width - 24, 0), (float) juce::jmax (height - 24, 0), 14.0f);
    themeShadows[3].drawForPath (g, panel);

    const auto background = colourOf (ThemeColour::background);
    // In the dark theme the panel is lifted slightly above the background.
    g.setColour (isDark() ? background.brighter (0.06f) : background);
    g.fillPath (panel);
}

void TessorixLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                             bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool,
                                             const juce::String& text, const juce::String&,
                                             const juce::Drawable*, const juce::Colour*)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    if (isSeparator)
    {
        g.setColour (colourOf (ThemeColour::shadowDark).withAlpha (isDark() ? 0.4f : 0.15f));
        // The separator is a 1 px rule 28 px in from each side, matching the text margins of the
        // items.
        g.fillRect (x + 28.0f, y + (float) juce::jmax (h, 0) * 0.5f, (float) juce::jmax (w - 56, 0), 1.0f);
        return;
    }

    // The highlight pill is inset 18 px from each side and 2 px from the top and bottom.
    const auto pillWidth = (float) juce::jmax (w - 36, 0);
    const auto pillHeight = (float) juce::jmax (h - 4, 0);
    const auto accent = colourOf (ThemeColour::accent);

    // A highlighted item is drawn as a pressed pill with accent text; a disabled item never gets
    // the pill.
    if (isActive && isHighlighted)
    {
        const auto background = colourOf (ThemeColour::background);
        juce::Path pill;
        pill.addRoundedRectangle (x + 18.0f, y + 2.0f, pillWidth, pillHeight, pillHeight * 0.5f);
        g.setColour ((isDark() ? background.brighter (0.06f) : background).darker (0.05f));
        g.fillPath (pill);
        drawInsetShadows (g, pill, 1);
        g.setColour (accent);
    }
    else
    {
        // Disabled items draw their text at 40 % alpha.
        g.setColour (isActive ? colourOf (ThemeColour::text) : colourOf (ThemeColour::text).withAlpha (0.4f));
    }

    g.setFont (monospacedFont (12.0f));
    g.drawText (text, juce::Rectangle<float> (x + 28.0f, y + 2.0f, (float) juce::jmax (w - 56, 0), pillHeight),
                juce::Justification::centredLeft, true);

    if (isTicked)
    {
        // The tick sits at the pill's right end, in a box up to 20 px wide.
        const auto boxWidth = juce::jmin (pillWidth, 20.0f);
        g.setColour (accent);
        g.setFont (monospacedFont (12.0f));
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x2713),
                    juce::Rectangle<float> (x + 18.0f + pillWidth - boxWidth, y + 2.0f, boxWidth, pillHeight),
                    juce::Justification::centred, false);
    }
}

void TessorixLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName)
{
    const auto x = (float) area.getX();
    const auto y = (float) area.getY();
    const auto width = (float) juce::jmax (area.getWidth() - 56, 0);

    // A faint rule above each section header; it is stronger in the dark theme.
    g.setColour (colourOf (ThemeColour::shadowDark).withAlpha (isDark() ? 0.3f : 0.12f));
    g.fillRect (x + 28.0f, y + 2.0f, width, 1.0f);

    g.setColour (colourOf (ThemeColour::accent).withAlpha (0.8f));
    g.setFont (monospacedFont (10.0f, juce::Font::bold));
    g.drawText (sectionName.toUpperCase(),
                juce::Rectangle<float> (x + 28.0f, y + 4.0f, width, (float) juce::jmax (area.getHeight() - 4, 0)),
                juce::Justification::centredLeft, true);
}

void TessorixLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                     int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 8;
        return;
    }

    // Width is the text width plus 44 px of margins, so the 28 px text inset is covered on the
    // left. Height is fixed at 28.
    idealWidth = monospacedFont (12.0f).getStringWidth (text) + 44;
    idealHeight = 28;
}

int TessorixLookAndFeel::getMenuWindowFlags()
{
    // No native drop shadow: the panel draws its own soft rounded one.
    return juce::ComponentPeer::windowIsTemporary;
}

void TessorixLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // The drawn shadow around the rounded panel shows through the window's transparent margin.
    window.setOpaque (false);
    // The window repaints as the mouse moves over it, so the highlight pill can follow the
    // pointer.
    window.setRepaintsOnMouseActivity (true);
}

int TessorixLookAndFeel::getPopupMenuBorderSize()
{
    return 18;
}

//==============================================================================
void TessorixLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                        int, int, int, int, juce::ComboBox&)
{
    const auto pill = pillPath (width, height);

    // Combo boxes share the pill shape and shadow pair 14/15 with buttons, but always use the
    // palette background as their face.
    themeShadows[14].drawForPath (g, pill);
    themeShadows[15].drawForPath (g, pill);
    g.setColour (colourOf (ThemeColour::background));
    g.fillPath (pill);

    if (isButtonDown)
        drawInsetShadows (g, pill, 1);

    drawDownArrow (g, width, height);
}

juce::Font TessorixLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return monospacedFont (12.0f);
}

void TessorixLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto h = box.getHeight();
    // The text starts a third of the height in and leaves 20 px on the right for the arrow. For
    // example, h = 24 gives x = 8 and a width of the box's width minus 28.
    label.setBounds (h / 3, 0, box.getWidth() - h / 3 - 20, h);
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options TessorixLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The menu opens at least as wide as the box, with the current item selected and visible, one
    // column, and rows as tall as the box's label.
    return popupMenuOptionsFor (box, true).withItemThatMustBeVisible (box.getSelectedId())
                                          .withInitiallySelectedItem (box.getSelectedId())
                                          .withMaximumNumColumns (1)
                                          .withStandardItemHeight (label.getHeight());
}

juce::Font TessorixLookAndFeel::getLabelFont (juce::Label&)
{
    return monospacedFont (11.0f);
}

//==============================================================================
void TessorixLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                            float startAngle, float endAngle, juce::Slider&)
{
    // The knob is drawn in the largest centred square. For example, 60 × 40 at (0, 0) gives m =
    // 40, with the square starting at x = 10.
    const auto m = juce::jmin (width, height);
    const auto squareX = x + (width - m) / 2;
    const auto squareY = y + (height - m) / 2;
    const auto cx = (float) squareX + (float) m * 0.5f;
    const auto cy = (float) squareY + (float) m * 0.5f;

    const auto bx = (float) squareX + 3.0f;
    const auto by = (float) squareY + 3.0f;
    // A 3 px margin on each side leaves room for the body's shadows.
    const auto v = (float) juce::jmax (m - 6, 0);
    const auto radius = v * 0.5f;

    const auto background = colourOf (ThemeColour::background);
    const auto accent = colourOf (ThemeColour::accent);
    const auto shadowDark = colourOf (ThemeColour::shadowDark);

    // Body
    juce::Path body;
    body.addEllipse (bx, by, v, v);
    themeShadows[2].drawForPath (g, body);
    themeShadows[3].drawForPath (g, body);
    g.setGradientFill (juce::ColourGradient (background.brighter (0.05f), bx, by,
                                             background.darker (0.04f), bx + v, by + v, true));
    g.fillPath (body);

    // Cap, with its inner shadows
    const juce::Rectangle<float> cap (bx + 0.11f * v, by + 0.11f * v, 0.78f * v, 0.78f * v);
    drawKnobCap (g, cap, background);

    // Value arc and the rest of the track
    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto arcRadius = radius - 4.0f;

    // Arcs shorter than 0.05 rad are skipped, so a knob at its minimum or maximum draws no stub.
    if (angle - startAngle > 0.05f)
    {
        // Three strokes over the same arc: a wide faint glow, the main line, and a thin bright
        // highlight.
        strokeArc (g, cx, cy, arcRadius, startAngle, angle, accent.withAlpha (0.08f), 5.0f);
        strokeArc (g, cx, cy, arcRadius, startAngle, angle, accent.withAlpha (0.85f), 1.8f);
        strokeArc (g, cx, cy, arcRadius, startAngle, angle, accent.brighter (0.6f).withAlpha (0.4f), 0.8f);
    }

    if (endAngle - angle > 0.05f)
        strokeArc (g, cx, cy, arcRadius, angle, endAngle, shadowDark.withAlpha (0.18f), 2.0f);

    // Pointer
    g.setColour (shadowDark.withAlpha (0.55f));
    // The pointer runs from 30 % to 62 % of the radius, across the cap.
    g.drawLine ({ pointAtAngle (cx, cy, 0.3f * radius, angle), pointAtAngle (cx, cy, 0.62f * radius, angle) }, 2.0f);
}
