// The pitch envelope drawing around its zero line, and the repaint policy of the small displays:
// a tick repaints only what moved.

#include "SectionTestSupport.h"

using namespace editortest;

class EnvelopeDisplayTest : public SectionTest
{
protected:
    /** Rows of the image that hold pixels close to the accent colour. */
    static std::vector<int> accentRows (const juce::Image& image)
    {
        std::vector<int> rows;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isNear (data.getPixelColour (x, y), themePalette[ThemeColour::accent], 40))
                {
                    rows.push_back (y);
                    break;
                }

        return rows;
    }
};

TEST_F (EnvelopeDisplayTest, PitchEnvelopeDrawsAroundItsZeroLine)
{
    PitchEnvDisplay display (processor->parameters);
    display.setBounds (0, 0, 288, 65);
    const auto y0 = display.getZeroLineY();
    EXPECT_FLOAT_EQ (y0, 32.5f);

    setParameter ("PENV_S", 0.5f);

    // Off: "OFF" and no curve.
    setParameter ("PENV_ON", 0.0f);
    setParameter ("PENV_AMT", -24.0f);
    EXPECT_TRUE (accentRows (paintToImage (display)).empty());

    setParameter ("PENV_ON", 1.0f);

    struct Case
    {
        float amount;
        float lowest, highest;   // the rows the curve may touch
    };

    // p = 57 × 0.45 / 96 pixels per semitone: -24 reaches 6.4 pixels below the line.
    const Case cases[] = {
        { -24.0f, y0 - 1.0f, y0 + 8.5f },
        { 0.0f, y0 - 1.5f, y0 + 1.5f },
        { 96.0f, y0 - 27.0f, y0 + 1.5f },
    };

    for (const auto& c : cases)
    {
        setParameter ("PENV_AMT", c.amount);
        const auto rows = accentRows (paintToImage (display));
        ASSERT_FALSE (rows.empty()) << c.amount;
        EXPECT_GE ((float) rows.front(), std::floor (c.lowest)) << c.amount;
        EXPECT_LE ((float) rows.back(), std::ceil (c.highest)) << c.amount;
    }

    // A display 14 pixels wide has no drawing width: no zero line, the curve a single point.
    display.setBounds (0, 0, 14, 65);
    const auto narrow = paintToImage (display);
    EXPECT_EQ (countPixels (narrow, [] (juce::Colour c) { return isNear (c, themePalette[ThemeColour::displayGrid], 8)
                                                                  && c.getAlpha() > 200; }), 0);
}

//==============================================================================
namespace
{
    template <typename Display>
    struct PaintCounting : Display
    {
        using Display::Display;

        void paint (juce::Graphics& g) override
        {
            ++paints;
            Display::paint (g);
        }

        void stop()     { this->stopTimer(); }

        int paints = 0;
    };
}

TEST_F (EnvelopeDisplayTest, DisplaysRepaintOnlyWhatMoved)
{
    PaintCounting<PitchEnvDisplay> pitch (processor->parameters);
    PaintCounting<CarrierEnvDisplay> carrier (processor->parameters);
    PaintCounting<HarmonicEditor> bars (processor->harmonicTables[0]);

    host.setSize (300, 300);
    pitch.setBounds (0, 0, 288, 65);
    carrier.setBounds (0, 70, 288, 78);
    bars.setBounds (0, 150, 284, 109);

    for (auto* c : std::initializer_list<juce::Component*> { &pitch, &carrier, &bars })
        host.addAndMakeVisible (c);

    // Only the ticks below repaint: the displays' own timers stop.
    pitch.stop();
    carrier.stop();
    bars.stop();

    if (! putHostOnScreen())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    const auto repaints = [&] (auto& display)
    {
        return tickRepaints (display.paints, [&] { display.timerCallback(); });
    };

    const auto checkRepaints = [&] (auto& display, const char* name, std::function<void()> change)
    {
        EXPECT_TRUE (repaints (display)) << name << ": the first tick";
        EXPECT_FALSE (repaints (display)) << name << ": nothing moved";
        change();
        EXPECT_TRUE (repaints (display)) << name << ": a change";
        EXPECT_FALSE (repaints (display)) << name << ": nothing moved since";
    };

    checkRepaints (pitch, "pitch envelope", [&] { setParameter ("PENV_ON", 1.0f); });
    checkRepaints (carrier, "carrier envelope", [&] { setParameter ("ENV3_R", 2.0f); });
    checkRepaints (bars, "harmonic editor", [&] { processor->harmonicTables[0].partials[7] = 0.5f; });
}
