// The update overlay: its layout with and without notes, the backdrop click, the three choices
// recorded through a checker that found its offer on the reference service, the download link
// handed to the browser only when strictly formed, and its snapshots.

#include "EditorTestSupport.h"
#include "../online/OnlineTestSupport.h"

#include "editor/UpdateOverlay.h"

using namespace editortest;
using namespace onlinetest;

// Hands the tests the overlay's labels and buttons by reference, so they can check bounds and call
// onClick directly.
struct UpdateOverlayTestAccess
{
    static juce::Label& title (UpdateOverlay& o)           { return o.title; }
    static juce::Label& notes (UpdateOverlay& o)           { return o.notes; }
    static juce::TextButton& skip (UpdateOverlay& o)       { return o.skipButton; }
    static juce::TextButton& remind (UpdateOverlay& o)     { return o.remindButton; }
    static juce::TextButton& download (UpdateOverlay& o)   { return o.downloadButton; }
};

using Access = UpdateOverlayTestAccess;

namespace
{
    using R = juce::Rectangle<int>;

    // The two offers differ only in their notes, so any change in layout comes from the notes
    // alone.
    const UpdateInfo withNotes { "1.0.8", "https://brellmar.example/tessorix", "https://brellmar.example/download/tessorix",
                                 "Faster voices, a new pad bank." };
    const UpdateInfo withoutNotes { "1.0.8", "https://brellmar.example/tessorix", "https://brellmar.example/download/tessorix", {} };
}

class UpdateOverlayTest : public ThemedTest
{
protected:
    // The order matters. makeChecker reads folder, and the overlay is built from *checker. The
    // launcher only records the link and reports success, so no browser opens.
    void SetUp() override
    {
        ThemedTest::SetUp();
        ASSERT_TRUE (service.isRunning());
        folder = makeFolder ("appdata");
        checker = makeChecker();

        overlay = std::make_unique<UpdateOverlay> (*checker, [this] (const juce::String& url)
        {
            launched.add (url);
            return true;
        });
        overlay->onDismiss = [this] { ++dismissed; };
        overlay->setBounds (0, 0, 920, 615);
        overlay->setVisible (true);
    }

    void TearDown() override
    {
        // The overlay was built from *checker, so it goes first.
        overlay.reset();
        checker.reset();
        ThemedTest::TearDown();
    }

    /** A checker on the service, keeping its state in the test's folder, with the test's clock. */
    std::unique_ptr<bb::UpdateChecker> makeChecker()
    {
        auto config = OnlineConfig::forUrls (service.url(), service.url(), nullptr);
        config.appDataFolder = folder;
        config.manifestTimeoutMs = 2000;
        // Every checker reads the fixture's clock, so tests move time by changing now.
        config.now = [this] { return now.load(); };
        return std::make_unique<bb::UpdateChecker> (config, "1.0.7");
    }

    /** A day later, a fresh checker (as in the next session) checks the service: its offer. */
    std::optional<UpdateInfo> checkNextDay()
    {
        // The clock moves one millisecond past the check interval, then a new checker runs, as the
        // next session would.
        now = now + bb::UpdateChecker::checkIntervalMs + 1;
        auto next = makeChecker();
        next->startCheck();

        // Waits up to 2000 polls of 5 ms, about 10 seconds.
        for (int i = 0; i < 2000 && next->isCheckRunning(); ++i)
            juce::Thread::sleep (5);

        EXPECT_FALSE (next->isCheckRunning());
        return next->pollResult();
    }

    void setManifest (const UpdateInfo& info)
    {
        // Serves the offer as one JSON line carrying all four fields.
        service.setManifest (bb::json::toLine (bb::json::object ({ { "version", info.version }, { "url", info.url },
                                                                   { "windowsUrl", info.windowsUrl }, { "notes", info.notes } })));
    }

    // Builds a left-button event at p, with the overlay as both event and origin component, and
    // calls mouseDown directly. No window or real mouse is needed.
    void click (juce::Point<int> p)
    {
        const auto time = juce::Time::getCurrentTime();
        overlay->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(),
                              juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                              overlay.get(), overlay.get(), time, p.toFloat(), time, 1, false });
    }

    ReferenceService service;
    juce::File folder;
    // Atomic because the checker reads it through config.now during a check, while the test waits
    // in its polling loop.
    std::atomic<juce::int64> now { 1800000000000 };
    std::unique_ptr<bb::UpdateChecker> checker;
    std::unique_ptr<UpdateOverlay> overlay;
    juce::StringArray launched;
    int dismissed = 0;
};

//==============================================================================
TEST_F (UpdateOverlayTest, LayoutWithAndWithoutNotes)
{
    overlay->show (withNotes);
    // The 500 by 168 panel is centred in 920 by 615: (920 - 500) / 2 = 210 and (615 - 168) / 2 =
    // 223. The three 144-pixel buttons with two 10-pixel gaps fill the 452-pixel inner width,
    // ending 20 above the panel bottom (371 = 391 - 20).
    EXPECT_EQ (overlay->getPanelBounds(), R (210, 223, 500, 168));
    EXPECT_EQ (Access::title (*overlay).getBounds(), R (234, 243, 452, 24));
    EXPECT_EQ (Access::title (*overlay).getText(), "Tessorix 1.0.8 is available");
    EXPECT_TRUE (Access::notes (*overlay).isVisible());
    EXPECT_EQ (Access::notes (*overlay).getBounds(), R (234, 271, 452, 20));
    EXPECT_EQ (Access::skip (*overlay).getBounds(), R (234, 343, 144, 28));
    EXPECT_EQ (Access::remind (*overlay).getBounds(), R (388, 343, 144, 28));
    EXPECT_EQ (Access::download (*overlay).getBounds(), R (542, 343, 144, 28));

    // A plain offer at the same bounds: the panel shrinks and the notes line goes.
    overlay->show (withoutNotes);
    // The panel loses 28 pixels, and centring gives (615 - 140) / 2 = 237. The buttons then sit at
    // 329, which is 377 - 20 - 28.
    EXPECT_EQ (overlay->getPanelBounds(), R (210, 237, 500, 140));
    EXPECT_FALSE (Access::notes (*overlay).isVisible());

    for (auto* button : { &Access::skip (*overlay), &Access::remind (*overlay), &Access::download (*overlay) })
    {
        EXPECT_EQ (button->getY(), 329);
        EXPECT_EQ (button->getBottom(), overlay->getPanelBounds().getBottom() - 20);
        EXPECT_FALSE (button->getWantsKeyboardFocus());     // a stray Return must not skip a version
    }
}

TEST_F (UpdateOverlayTest, ABackdropClickHidesAndRecordsNothing)
{
    overlay->show (withNotes);

    // This point is inside the panel (x 210 to 710, y 223 to 391), so it must not dismiss the
    // overlay.
    click ({ 460, 310 });                   // inside the panel, between the lines
    EXPECT_EQ (dismissed, 0);

    click ({ 5, 5 });
    EXPECT_EQ (dismissed, 1);
    // Dismissing from the backdrop writes no state file and opens nothing.
    EXPECT_FALSE (checker->getStateFile().exists());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (UpdateOverlayTest, SkipAndRemindAreRecordedAgainstLaterChecks)
{
    setManifest (withNotes);
    auto offer = checkNextDay();
    ASSERT_TRUE (offer.has_value());

    // Skipped: that version is not offered again, a later one is.
    overlay->show (*offer);
    Access::skip (*overlay).onClick();
    EXPECT_EQ (dismissed, 1);
    EXPECT_EQ (checker->loadState().skippedVersion, "1.0.8");
    EXPECT_FALSE (checkNextDay().has_value());

    // A version above the skipped one is offered again.
    setManifest ({ "1.0.9", withNotes.url, withNotes.windowsUrl, {} });
    offer = checkNextDay();
    ASSERT_TRUE (offer.has_value());
    EXPECT_EQ (offer->version, "1.0.9");

    // Reminded later: nothing for seven days, then the offer again.
    overlay->show (*offer);
    Access::remind (*overlay).onClick();
    EXPECT_EQ (dismissed, 2);
    // The snooze ends at now plus snoozeMs. The next-day check still falls inside that window, so
    // it offers nothing. Moving the clock by snoozeMs puts the check after the window.
    EXPECT_EQ (checker->loadState().snoozeUntilMs, now + bb::UpdateChecker::snoozeMs);
    EXPECT_FALSE (checkNextDay().has_value());
    now = now + bb::UpdateChecker::snoozeMs;
    EXPECT_TRUE (checkNextDay().has_value());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (UpdateOverlayTest, DownloadOpensOnlyAStrictlyFormedLink)
{
    struct Case { juce::String link; bool opens; };

    // Only the https link opens. An empty link, links carrying shell characters, plain http and a
    // file link are all refused.
    const Case cases[] = {
        { "https://brellmar.example/download/tessorix?v=1.0.8", true },
        { {}, false },
        { "https://brellmar.example/$(touch pwned)", false },
        { "https://brellmar.example/a\"; rm -rf ~; \"", false },
        { "https://brellmar.example/`id`", false },
        { "http://brellmar.example/download", false },
        { "file:///etc/passwd", false },
    };

    for (const auto& c : cases)
    {
        launched.clear();
        dismissed = 0;
        // The link is placed in the third field, the one the download button is expected to hand
        // to the launcher.
        overlay->show ({ "1.0.8", {}, c.link, {} });
        Access::download (*overlay).onClick();

        // The launches are joined with "|", so a second launch would also show up as a mismatch.
        EXPECT_EQ (launched.joinIntoString ("|"), c.opens ? c.link : juce::String()) << c.link;
        EXPECT_EQ (dismissed, 1) << c.link;     // dismissed whether it opened or not
    }

    // Pressing download records nothing in the checker's state.
    EXPECT_FALSE (checker->getStateFile().exists());
}

TEST_F (UpdateOverlayTest, Snapshots)
{
    for (const auto dark : { false, true })
    {
        useTheme (dark);
        // Re-applied after each theme switch so the overlay paints with the current palette.
        overlay->applyThemeColours();

        overlay->show (withNotes);
        auto image = paintToImage (*overlay);
        const auto background = themePalette[ThemeColour::background];
        // The backdrop at (5, 5) is the background at alpha near 184. Inside the panel the
        // background is exact.
        EXPECT_TRUE (isNear (image.getPixelAt (5, 5), background, 2));
        EXPECT_NEAR (image.getPixelAt (5, 5).getAlpha(), 184, 2);
        EXPECT_EQ (image.getPixelAt (460, 310), background);
        writeSnapshot (image, "update-overlay", "notes");

        overlay->show ({ "1.0.8", {}, withNotes.windowsUrl, {} });
        writeSnapshot (paintToImage (*overlay), "update-overlay", "plain");
    }
}
