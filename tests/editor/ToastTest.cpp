// The pop-up notice: its pill and text, a notice too narrow for text, and clicks passing through.

#include "EditorTestSupport.h"

#include "editor/Toast.h"

using namespace editortest;

namespace
{
    const juce::Colour pill (0xcc8b2c2c);

    void style (bb::Toast& toast, const juce::String& text, int width)
    {
        toast.setText (text, juce::dontSendNotification);
        toast.setFont (monospacedFont (12.0f, juce::Font::bold));
        toast.setJustificationType (juce::Justification::centred);
        toast.setColour (juce::Label::backgroundColourId, pill);
        toast.setColour (juce::Label::textColourId, juce::Colours::white);
        toast.setSize (width, 28);
    }

    bool isPill (juce::Colour c)
    {
        return isNear (c, pill, 2) && std::abs (c.getAlpha() - pill.getAlpha()) <= 1;
    }

    int whitePixels (const juce::Image& image)
    {
        return countPixels (image, [] (juce::Colour c) { return c.getBrightness() > 0.9f && c.getAlpha() > 200; });
    }
}

class ToastTest : public ThemedTest {};

TEST_F (ToastTest, DrawsAPillWithItsTextCutToFit)
{
    bb::Toast toast;
    style (toast, "Preset saved", 520);

    const auto image = paintToImage (toast);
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

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        style (toast, "Preset saved", 520);
        writeSnapshot (paintToImage (toast), "toast", "status");
        style (toast, "MADE WITH NEWER VERSION", 180);
        toast.setColour (juce::Label::backgroundColourId, juce::Colour (0xcca65e00));
        toast.setFont (monospacedFont (11.0f, juce::Font::bold));
        writeSnapshot (paintToImage (toast), "toast", "badge");
    }
}

TEST_F (ToastTest, TooNarrowForTextDrawsOnlyThePill)
{
    bb::Toast toast;
    style (toast, "Preset saved", 20);
    const auto withText = paintToImage (toast);

    style (toast, {}, 20);
    const auto empty = paintToImage (toast);

    EXPECT_TRUE (isPill (withText.getPixelAt (10, 14)));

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

    EXPECT_EQ (parent.getComponentAt (200, 54), &beneath);
}
