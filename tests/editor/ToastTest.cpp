// The pop-up notice: its pill and text, a notice too narrow for text, and clicks passing through.

#include "EditorTestSupport.h"

#include "editor/TextLines.h"
#include "editor/Toast.h"

using namespace editortest;

namespace
{
    // This colour is not fully opaque, so isPill compares alpha as well as colour.
    const juce::Colour pill (0xcc8b2c2c);

    // Applies every property the tests depend on, so each paint is comparable. The height is reset
    // to 28 each time, which is the one-line height that heightFor(1) is expected to give.
    void style (bb::Toast& toast, const juce::String& text, int width)
    {
        toast.setText (text, juce::dontSendNotification);
        toast.setFont (monospacedFont (12.0f, juce::Font::bold));
        toast.setJustificationType (juce::Justification::centred);
        toast.setColour (juce::Label::backgroundColourId, pill);
        toast.setColour (juce::Label::textColourId, juce::Colours::white);
        toast.setSize (width, 28);
    }

    // Allows a small difference in colour (tolerance 2) and in alpha (1), to absorb rounding from
    // drawing.
    bool isPill (juce::Colour c)
    {
        return isNear (c, pill, 2) && std::abs (c.getAlpha() - pill.getAlpha()) <= 1;
    }

    // Counts text ink: pixels brighter than 0.9 with alpha above 200.
    int whitePixels (const juce::Image& image)
    {
        return countPixels (image, [] (juce::Colour c) { return c.getBrightness() > 0.9f && c.getAlpha() > 200; });
    }

    /** How many bands of rows with text, parted by rows without any, a picture holds. */
    int linesOfText (const juce::Image& image)
    {
        // Counts each run of inked rows once, on entering it. For example, row ink of no, yes,
        // yes, no, yes gives 2 bands.
        int bands = 0;
        bool inBand = false;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            // Tests one full-width row at a time.
            const auto ink = whitePixels (image.getClippedImage ({ 0, y, image.getWidth(), 1 })) > 0;
            bands += ink && ! inBand ? 1 : 0;
            inBand = ink;
        }

        return bands;
    }
}

class ToastTest : public ThemedTest {};

TEST_F (ToastTest, DrawsAPillWithItsTextCutToFit)
{
    bb::Toast toast;
    style (toast, "Preset saved", 520);

    const auto image = paintToImage (toast);
    // Pixel (260, 2) sits at the horizontal centre of the 520-wide pill, two rows from the top.
    // Pixel (1, 1) lies outside the rounded corner, so it must be transparent.
    EXPECT_TRUE (isPill (image.getPixelAt (260, 2))) << "the pill fills the bounds";
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "rounded corners";
    EXPECT_GT (whitePixels (image), 30);

    // A text too long for one line is cut, not squeezed or wrapped: nothing is drawn in the 12-pixel
    // margins, and the text stays on one line.
    style (toast, juce::String::repeatedString ("Could not save the preset ", 6), 300);
    const auto longImage = paintToImage (toast);
    EXPECT_EQ (whitePixels (longImage.getClippedImage ({ 0, 0, 12, 28 })), 0);
    EXPECT_EQ (whitePixels (longImage.getClippedImage ({ 288, 0, 12, 28 })), 0);
    EXPECT_EQ (whitePixels (longImage.getClippedImage ({ 0, 0, 300, 6 })), 0);
    EXPECT_EQ (linesOfText (longImage), 1);

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        style (toast, "Preset saved", 520);
        writeSnapshot (paintToImage (toast), "toast", "status");
        style (toast, "MADE WITH NEWER VERSION", 180);
        // The badge overrides the colour and font after style, so these settings last only until
        // the next style call.
        toast.setColour (juce::Label::backgroundColourId, juce::Colour (0xcca65e00));
        toast.setFont (monospacedFont (11.0f, juce::Font::bold));
        writeSnapshot (paintToImage (toast), "toast", "badge");
    }
}

TEST_F (ToastTest, ATextTooLongForOneLineWrapsAndTheNoticeGrowsToFit)
{
    const auto font = monospacedFont (12.0f, juce::Font::bold);
    // Measured as the difference between the two-line and one-line heights, so this is the height
    // each extra line adds.
    const auto lineHeight = bb::Toast::heightFor (2, font) - bb::Toast::heightFor (1, font);
    const juce::String newerProject = juce::String::fromUTF8 ("This project was saved with a newer version of Tessorix \xe2\x80\x94 settings this "
                                                              "version doesn't know are kept but inactive. Please update.");
    const auto longName = juce::String::repeatedString ("Bass ", 25).trim();
    const auto saveFailure = "Could not save preset \"" + longName + ": x\" " + juce::String::fromUTF8 ("\xe2\x80\x94")
                             + " the preset \"" + longName + " x\" already uses that file name.";

    EXPECT_EQ (bb::Toast::heightFor (1, font), 28);
    EXPECT_GE (lineHeight, 13);

    // Short texts keep the one-line notice; a longer one wraps at that width, and one that three
    // lines do not hold there takes the widest notice.
    const struct { juce::String text; juce::Point<int> size; } cases[] = {
        { "Preset saved", { 520, 28 } },
        { newerProject, { 520, 28 + lineHeight } },
        { saveFailure, { 880, 28 + 2 * lineHeight } },
        { saveFailure + " " + saveFailure, { 880, 28 + 2 * lineHeight } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bb::Toast::sizeFor (c.text, font, 520, 880, 3), c.size) << c.text;

    // The message in two lines of text, "Please update." ending the second.
    bb::Toast toast;
    style (toast, newerProject, 520);
    // style resets the height to 28, so the wrapped height has to be set after it.
    toast.setSize (520, 28 + lineHeight);
    const auto image = paintToImage (toast);
    EXPECT_EQ (linesOfText (image), 2);

    // 496 is 520 less the two 12-pixel margins, just as 856 is 880 less 24.
    const auto lines = breakIntoLines (newerProject, font, 496.0f, 3);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[1].endsWith ("Please update."));
    EXPECT_EQ (whitePixels (image.getClippedImage ({ 0, 0, 12, toast.getHeight() })), 0);

    style (toast, saveFailure, 880);
    toast.setSize (880, 28 + 2 * lineHeight);
    EXPECT_EQ (linesOfText (paintToImage (toast)), 3);

    // Too long for three lines even at the widest: the third line ends in an ellipsis.
    const auto cut = breakIntoLines (saveFailure + " " + saveFailure, font, 856.0f, 3);
    ASSERT_EQ (cut.size(), 3);
    EXPECT_TRUE (cut[2].endsWith ("..."));

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        style (toast, newerProject, 520);
        toast.setSize (520, 28 + lineHeight);
        writeSnapshot (paintToImage (toast), "toast", "wrapped");
        style (toast, saveFailure, 880);
        toast.setSize (880, 28 + 2 * lineHeight);
        writeSnapshot (paintToImage (toast), "toast", "wrapped-widest");
    }
}

TEST_F (ToastTest, TooNarrowForTextDrawsOnlyThePill)
{
    bb::Toast toast;
    // At 20 pixels wide, an image with the text is compared with an empty one, pixel by pixel, so
    // any stray glyph fails.
    style (toast, "Preset saved", 20);
    const auto withText = paintToImage (toast);

    style (toast, {}, 20);
    const auto empty = paintToImage (toast);

    EXPECT_TRUE (isPill (withText.getPixelAt (10, 14)));

    // ASSERT stops at the first of the 560 pixels that differs, instead of reporting every one.
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (withText.getPixelAt (x, y), empty.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (ToastTest, ClicksReachTheComponentBeneath)
{
    juce::Component parent, beneath;
    bb::Toast toast;
    parent.setSize (400, 100);
    beneath.setBounds (0, 0, 400, 100);
    toast.setBounds (100, 40, 200, 28);
    parent.addAndMakeVisible (beneath);
    parent.addAndMakeVisible (toast);
    parent.setVisible (true);

    // The point (200, 54) lies inside the toast, at x 100 to 300 and y 40 to 68, yet the hit must
    // land on the component underneath.
    EXPECT_EQ (parent.getComponentAt (200, 54), &beneath);
}
