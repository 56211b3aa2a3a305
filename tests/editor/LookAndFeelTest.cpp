// The look and feel: colour ids, fonts, pop-up menu geometry, and what the controls paint.

#include "EditorTestSupport.h"

using namespace editortest;

// Adds nothing to ThemedTest; each test uses the look and feel it holds, and useTheme switches the
// palette that the look and feel reads.
class LookAndFeelTest : public ThemedTest {};

// Each row expects either a theme colour, looked up in themePalette for the current theme, or a
// fixed colour that must hold in both themes.
TEST_F (LookAndFeelTest, ColourIdsFollowTheTheme)
{
    using C = ThemeColour;
    // An empty colour selects fixed as the expected value; a set colour ignores fixed.
    struct Row { int id; std::optional<C> colour; juce::Colour fixed; };

    const Row rows[] = {
        { juce::ResizableWindow::backgroundColourId,         C::background, {} },
        { juce::Slider::textBoxTextColourId,                 C::text,       {} },
        { juce::Slider::textBoxOutlineColourId,              {},            juce::Colours::transparentBlack },
        { juce::Label::textColourId,                         C::text,       {} },
        { juce::ComboBox::backgroundColourId,                C::background, {} },
        { juce::ComboBox::textColourId,                      C::text,       {} },
        { juce::ComboBox::outlineColourId,                   {},            juce::Colours::transparentBlack },
        { juce::PopupMenu::backgroundColourId,               C::background, {} },
        { juce::PopupMenu::textColourId,                     C::text,       {} },
        { juce::PopupMenu::highlightedBackgroundColourId,    C::accent,     {} },
        { juce::PopupMenu::highlightedTextColourId,          {},            juce::Colours::white },
        { juce::TextButton::textColourOffId,                 C::text,       {} },
        { juce::TextButton::textColourOnId,                  C::text,       {} },
        { juce::TextButton::buttonColourId,                  C::background, {} },
        { juce::TextEditor::backgroundColourId,              {},            juce::Colours::transparentBlack },
        { juce::TextEditor::outlineColourId,                 {},            juce::Colours::transparentBlack },
        { juce::TextEditor::focusedOutlineColourId,          {},            juce::Colours::transparentBlack },
        { juce::TextEditor::textColourId,                    C::text,       {} },
        { juce::TextEditor::highlightColourId,               {},            juce::Colour (0xff8bc34a).withAlpha (0.25f) },
        { juce::TextEditor::highlightedTextColourId,         C::text,       {} },
        { juce::CaretComponent::caretColourId,               C::accent,     {} },
    };

    // Going back to light after dark catches ids that keep the dark value once it has been set.
    for (const auto dark : { false, true, false })
    {
        useTheme (dark);

        for (const auto& row : rows)
            EXPECT_EQ (lookAndFeel->findColour (row.id), row.colour ? themePalette[*row.colour] : row.fixed)
                << "colour id 0x" << juce::String::toHexString (row.id) << (dark ? " (dark)" : " (light)");
    }
}

// Fonts with no face of their own, including the serif placeholder, resolve to the monospaced
// face; a concretely named face passes through unchanged.
TEST_F (LookAndFeelTest, EveryTextResolvesToTheMonospacedFace)
{
    // The reference name; asserting it is non-empty keeps the equalities below from passing on two
    // empty names.
    const auto mono = juce::Font::getDefaultTypefaceForFont (monospacedFont (12.0f))->getName();
    ASSERT_TRUE (mono.isNotEmpty());

    EXPECT_EQ (lookAndFeel->getTypefaceForFont (juce::Font (12.0f))->getName(), mono);
    EXPECT_EQ (lookAndFeel->getTypefaceForFont (juce::Font (juce::Font::getDefaultSerifFontName(), 12.0f, 0))->getName(), mono);
    EXPECT_EQ (juce::Font (12.0f).getTypefacePtr()->getName(), mono) << "through the default look and feel";

    // A named face is left to JUCE.
    const auto sans = juce::Font::getDefaultTypefaceForFont (juce::Font (12.0f))->getName();
    // The platform's sans face, given by name, is returned as is rather than replaced by the
    // monospaced one.
    EXPECT_EQ (lookAndFeel->getTypefaceForFont (juce::Font (sans, 12.0f, 0))->getName(), sans);

    juce::Label label;
    label.setFont (juce::Font (9.0f));
    // The label's own 9-point font is not kept: the look and feel returns the default monospaced
    // family at height 11, plain.
    const auto labelFont = lookAndFeel->getLabelFont (label);
    EXPECT_EQ (labelFont.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (labelFont.getHeight(), 11.0f);
    EXPECT_EQ (labelFont.getStyleFlags(), juce::Font::plain);
}

TEST_F (LookAndFeelTest, PopupMenuGeometry)
{
    int w = 0, h = 0;
    // A separator gets 50 x 8 and ignores the standard item height of 17.
    lookAndFeel->getIdealPopupMenuItemSize ({}, true, 17, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (50, 8));

    const juce::String text ("Reset to Default");
    // A normal item is its text width in the 12-point monospaced font plus 44, and always 28 high;
    // the passed height of 17 is ignored here too.
    lookAndFeel->getIdealPopupMenuItemSize (text, false, 17, w, h);
    EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (monospacedFont (12.0f).getStringWidth (text) + 44, 28));

    EXPECT_EQ (lookAndFeel->getPopupMenuBorderSize(), 18);
    // The flags are exactly windowIsTemporary, with no other bits set.
    EXPECT_EQ (lookAndFeel->getMenuWindowFlags(), (int) juce::ComponentPeer::windowIsTemporary);

    // The target area: 12 to the left, 8 trimmed off top and bottom unless that leaves nothing.
    struct Case { juce::Rectangle<int> bounds; bool matchWidth; juce::Rectangle<int> area; int minWidth; };

    // Traced: 30 high gives y 60 + 8 = 68 and height 30 - 16 = 14, with x 50 - 12 = 38. At 16
    // high, trimming would leave 0, so the area stays untrimmed. At 17 high it leaves 1. Matching
    // the width turns 100 into a minimum of 124; without it the minimum is 0.
    const Case cases[] = {
        { { 50, 60, 100, 30 }, true,  { 38, 68, 100, 14 }, 124 },
        { { 50, 60, 100, 16 }, true,  { 38, 60, 100, 16 }, 124 },
        { { 50, 60, 100, 17 }, false, { 38, 68, 100, 1 },  0 },
    };

    for (const auto& c : cases)
    {
        // An unparented component's bounds double as its screen area, so the expected areas are
        // plain numbers.
        juce::Component component;
        component.setBounds (c.bounds);
        const auto options = TessorixLookAndFeel::popupMenuOptionsFor (component, c.matchWidth);

        EXPECT_EQ (options.getTargetScreenArea(), c.area) << c.bounds.toString();
        EXPECT_EQ (options.getMinimumWidth(), c.minWidth) << c.bounds.toString();
        EXPECT_EQ (options.getTargetComponent(), &component);
    }

    // A combo box opens its list at least as wide as itself plus the border, on its selection.
    juce::ComboBox box;
    box.setLookAndFeel (lookAndFeel.get());
    box.setBounds (50, 60, 100, 30);
    box.addItemList ({ "One", "Two", "Three" }, 1);
    // Selecting id 2 lets the options be checked for both the item that must stay visible and the
    // initial selection.
    box.setSelectedId (2, juce::dontSendNotification);

    juce::Label label;
    label.setSize (70, 30);
    // The standard item height of 30 comes from the label's height, and the minimum width of 124
    // comes from the box's width of 100, as in the first case above.
    const auto options = lookAndFeel->getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getMinimumWidth(), 124);
    EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (38, 68, 100, 14));
    EXPECT_EQ (options.getItemThatMustBeVisible(), 2);
    EXPECT_EQ (options.getInitiallySelectedItemId(), 2);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getStandardItemHeight(), 30);
    box.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, TransparentButtonDrawsOnlyItsText)
{
    juce::TextButton button ("Plain");
    button.setButtonText ("Plain");
    button.setLookAndFeel (lookAndFeel.get());
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setSize (120, 30);

    const auto image = paintToImage (button);
    const auto text = themePalette[ThemeColour::text];

    // Every pixel painted is the text's (edges blend, so only solid ones are compared), and the
    // pill's margins stay empty.
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 20);
    // The alpha threshold of 96 leaves out anti-aliased edge pixels, which blend towards
    // transparent and would fail the colour match.
    EXPECT_EQ (countPixels (image, [&] (juce::Colour c) { return c.getAlpha() > 96 && ! isNear (c, text, 6); }), 0);
    // The top six rows lie in the pill's margin and must stay fully transparent.
    EXPECT_EQ (countPixels (image.getClippedImage ({ 0, 0, 120, 6 }), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    // With its background the same button paints the pill.
    button.setColour (juce::TextButton::buttonColourId, themePalette[ThemeColour::background]);
    // The pixel at (10, 15) lies inside the pill but left of the text, so it shows the fill alone.
    EXPECT_EQ (paintToImage (button).getPixelAt (10, 15), themePalette[ThemeColour::background]);
    button.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, KnobArcFollowsTheValue)
{
    // A knob at its start has no value arc; at its end the arc is on the ring.
    const auto accentPixels = [&] (float position)
    {
        juce::Slider slider;
        const auto image = drawToImage (60, 60, [&] (juce::Graphics& g)
        {
            // The same default slider is drawn with only the proportion changing, across a fixed
            // span of plus or minus 2.4 radians.
            lookAndFeel->drawRotarySlider (g, 0, 0, 60, 60, position, -2.4f, 2.4f, slider);
        });
        return countPixels (image, [] (juce::Colour c)
        {
            // Green dominates only where the accent is drawn.
            return c.getAlpha() > 100 && c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 60;
        });
    };

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        EXPECT_EQ (accentPixels (0.0f), 0) << (dark ? "dark" : "light");
        EXPECT_GT (accentPixels (0.5f), 20) << (dark ? "dark" : "light");
        // A longer arc covers more pixels, so the count must keep rising from half to full.
        EXPECT_GT (accentPixels (1.0f), accentPixels (0.5f)) << (dark ? "dark" : "light");
    }
}

// Each paint moves a button's glow 0.55 of the way to its target. A from 0 to 0.55, then 0.55 +
// 0.45 * 0.55 = 0.7975. Turned off, it falls to 0.7975 * 0.45. About seven more paints bring it
// under 0.005, where it snaps to exactly 0.
TEST_F (LookAndFeelTest, ToggleGlowEasesPerButton)
{
    juce::ToggleButton a ("A"), b ("B");
    a.setSize (80, 20);
    b.setSize (80, 20);
    a.setToggleState (true, juce::dontSendNotification);

    // Both buttons share one image and one Graphics, so the separate glow values show the state is
    // kept per button.
    juce::Image image (juce::Image::ARGB, 80, 20, true);
    juce::Graphics g (image);
    const auto paint = [&] (juce::ToggleButton& button) { lookAndFeel->drawToggleButton (g, button, false, false); };

    // The first paint of each button starts it from 0: the on button takes one step and the off
    // button stays at 0.
    paint (a);
    paint (b);
    EXPECT_FLOAT_EQ (lookAndFeel->getToggleGlow (a), 0.55f);
    EXPECT_FLOAT_EQ (lookAndFeel->getToggleGlow (b), 0.0f);

    paint (a);
    b.setToggleState (true, juce::dontSendNotification);
    paint (b);
    EXPECT_FLOAT_EQ (lookAndFeel->getToggleGlow (a), 0.7975f);
    EXPECT_FLOAT_EQ (lookAndFeel->getToggleGlow (b), 0.55f);

    // Off again: it eases down from where it was, and snaps once within 0.005 of the target.
    a.setToggleState (false, juce::dontSendNotification);
    paint (a);
    EXPECT_NEAR (lookAndFeel->getToggleGlow (a), 0.7975f * 0.45f, 1e-6f);

    for (int i = 0; i < 20; ++i)
        paint (a);

    EXPECT_EQ (lookAndFeel->getToggleGlow (a), 0.0f);

    pumpMessages (20);
}
