// The preset overlay: its header and grid at the editor's size, scrolling, the keyboard, the
// audition's note-on and note-off as the engine plays them, the delete question, favourites, the
// filter controls and the search field, and its snapshots.

#include "PresetEditorTestSupport.h"

using namespace editortest;

using Access = PresetOverlayTestAccess;

namespace
{
    using R = juce::Rectangle<int>;

    // Key presses built once and handed straight to keyPressed, either the overlay's or the search
    // field's, with no peer or focus in between.
    const juce::KeyPress right (juce::KeyPress::rightKey), leftKey (juce::KeyPress::leftKey),
                         up (juce::KeyPress::upKey), down (juce::KeyPress::downKey),
                         returnKey (juce::KeyPress::returnKey), escape (juce::KeyPress::escapeKey);

    // Right-button modifiers for clicks that must neither load a preset nor open the delete
    // question.
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
}

// Each test gets a fresh overlay built on the base fixture's processor and on this fixture's
// filter state; the three counters record which callbacks the overlay fires toward its owner.
class PresetOverlayTest : public PresetEditorTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first because makeOverlay dereferences processor.
        PresetEditorTest::SetUp();
        makeOverlay();
    }

    void TearDown() override
    {
        // The overlay was given *processor, and destroying it ends any audition, so it is released
        // before the base fixture's teardown runs.
        overlay.reset();
        PresetEditorTest::TearDown();
    }

    /** A new overlay at the editor's overlay size, opened as the editor opens it. */
    void makeOverlay()
    {
        // Releasing the old overlay first means two overlays never act on the same filter and
        // processor at once; the favourites test relies on this after swapping the processor.
        overlay.reset();
        // The overlay works on the fixture's filter member: tests change filter and reopen, and
        // read filter after clicking toggles, so filter must outlive the overlay.
        overlay = std::make_unique<PresetOverlay> (*processor, filter);
        overlay->onPresetLoaded = [this] { ++loadedCalls; };
        overlay->onLoadAndClose = [this] { ++closeCalls; };
        overlay->onCancelAndClose = [this] { ++cancelCalls; };
        // The editor's overlay area; every layout number in the tests below assumes this 912 by
        // 577 size.
        overlay->setBounds (4, 34, 912, 577);
        overlay->setVisible (true);
        overlay->open();
    }

    // The overlay's rows are fetched again on each call, since open(), filter changes and
    // deletions rebuild them.
    const std::vector<Access::Row>& rows() const      { return Access::rows (*overlay); }

    // A linear search over cards only; isDivider is tested first so nameAt never sees a divider's
    // presetIndex. Returns -1 when no card has the name.
    int rowOf (const juce::String& name) const
    {
        for (int i = 0; i < (int) rows().size(); ++i)
            if (! rows()[(size_t) i].isDivider && nameAt (rows()[(size_t) i].presetIndex) == name)
                return i;

        return -1;
    }

    /** A card's bounds, after scrolling it into view as a user would before clicking it. */
    R cardOf (const juce::String& name)
    {
        const auto row = rowOf (name);
        // EXPECT rather than ASSERT because the function returns a value; a missing card fails the
        // test and yields an empty rectangle.
        EXPECT_GE (row, 0) << name;

        if (row < 0)
            return {};

        // Row bounds are in overlay coordinates after the scroll offset, so the row must be
        // scrolled into view before its bounds are read.
        Access::scrollIntoView (*overlay, row);
        return rows()[(size_t) row].bounds;
    }

    void click (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        // Button down carries the given modifiers, while button up carries none, as a released
        // button does.
        overlay->mouseDown (mouseEventAtPixel (*overlay, p, mods));
        overlay->mouseUp (mouseEventAtPixel (*overlay, p, {}));
    }

    void doubleClick (juce::Point<int> p)
    {
        // A full single click comes first, then a second press with click count 2, the
        // double-click event and the release, in the order a real double click arrives.
        click (p);
        overlay->mouseDown (mouseEventAtPixel (*overlay, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2));
        overlay->mouseDoubleClick (mouseEventAtPixel (*overlay, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 2));
        overlay->mouseUp (mouseEventAtPixel (*overlay, p, {}, 2));
    }

    // The point (400, 300) lies inside the grid. A delta of -1.0 scrolls down 200 px, and the
    // amount scales linearly with the delta.
    void wheel (float delta)    { overlay->mouseWheelMove (mouseEventAtPixel (*overlay, { 400, 300 }, {}), wheelOf (delta)); }

    // The return value tells whether the overlay consumed the key or leaves it for the editor.
    bool press (const juce::KeyPress& key)  { return overlay->keyPressed (key); }

    /** Types into the search field as a user does: the field tells the overlay asynchronously. */
    void typeSearch (const juce::String& text)
    {
        auto* field = Access::searchField (*overlay);
        ASSERT_NE (field, nullptr);
        // The true argument sends the change notification; the overlay reacts only once the
        // message loop has run, hence the pump.
        field->setText (text, true);
        pumpMessages (50);
    }

    // Declared before overlay, so as a member it is destroyed after the overlay that refers to it.
    PresetFilterState filter;
    std::unique_ptr<PresetOverlay> overlay;
    int loadedCalls = 0, closeCalls = 0, cancelCalls = 0;
};

//==============================================================================
TEST_F (PresetOverlayTest, HeaderAndGridAtTheEditorsSize)
{
    // The header layout is a pure function of the bounds, so it is checked without touching the
    // live overlay.
    const auto header = PresetOverlay::computeHeaderLayout ({ 0, 0, 912, 577 });
    EXPECT_EQ (header.packBox, R (8, 4, 90, 26));
    EXPECT_EQ (header.searchToggle, R (848, 4, 26, 26));
    EXPECT_EQ (header.favouritesToggle, R (878, 4, 26, 26));
    EXPECT_EQ (header.searchField, R (8, 36, 896, 24));

    // Tab i sits at x = 104 + 82i and is 78 wide; tab 8 spans 760 to 838, 10 px short of the
    // search toggle at 848.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (header.tabs[(size_t) i], R (104 + 82 * i, 4, 78, 26)) << i;

    // The live tab and toggle match the computed layout, so the overlay lays itself out with the
    // same function.
    EXPECT_EQ (Access::tab (*overlay, 8).getBounds(), R (760, 4, 78, 26));
    EXPECT_EQ (Access::searchToggle (*overlay), header.searchToggle);

    // 153 cards (the Init preset is not listed), the last alone on its line, no divider.
    ASSERT_EQ (rows().size(), 153u);
    EXPECT_EQ (rows()[0].bounds, R (8, 36, 218, 48));
    EXPECT_EQ (rows()[3].bounds, R (686, 36, 218, 48));
    EXPECT_EQ (rows()[5].bounds, R (234, 92, 218, 48));
    EXPECT_EQ (rows().back().bounds, R (8, 2164, 218, 48));
    // Content height is measured from the grid's top: 2164 + 48 − 36 = 2176.
    EXPECT_EQ (Access::contentHeight (*overlay), 2176);
    EXPECT_TRUE (std::none_of (rows().begin(), rows().end(), [] (const Access::Row& r) { return r.isDivider; }));

    // A user preset: the divider on a line of its own, then the card.
    saveUser ("Mine", "Pad");
    overlay->open();
    // The 153 factory cards, then the divider, then Mine.
    ASSERT_EQ (rows().size(), 155u);
    EXPECT_TRUE (rows()[153].isDivider);
    // The divider takes the next line position, 2164 + 56 = 2220, spanning the full 896 width and
    // 6 px tall; the card follows 8 px below it at 2226 + 8 = 2234.
    EXPECT_EQ (rows()[153].bounds, R (8, 2220, 896, 6));
    EXPECT_EQ (rows()[154].bounds, R (8, 2234, 218, 48));

    // The search field moves the grid down.
    click (Access::searchToggle (*overlay).getCentre());
    // The search field is 24 px tall at y = 36, and the grid starts 10 px below it: 36 + 24 + 10 =
    // 70.
    EXPECT_EQ (Access::gridTop (*overlay), 70);
    EXPECT_EQ (rows()[0].bounds, R (8, 70, 218, 48));
    EXPECT_EQ (Access::searchField (*overlay)->getBounds(), R (8, 36, 896, 24));
}

TEST_F (PresetOverlayTest, WheelScrollsWithinTheGrid)
{
    // 36 + 2176 - 577: the last line's bottom at the overlay's bottom.
    const auto maximum = 1635;

    // One notch down moves the view 200 px, and every row's bounds move up by the same amount.
    wheel (-1.0f);
    EXPECT_EQ (Access::scrollOffset (*overlay), 200);
    EXPECT_EQ (rows()[0].bounds.getY(), 36 - 200);

    // Eleven notches would ask for 2200 px, so the offset clamps at the maximum.
    for (int i = 0; i < 10; ++i)
        wheel (-1.0f);

    EXPECT_EQ (Access::scrollOffset (*overlay), maximum);
    EXPECT_EQ (rows().back().bounds.getBottom(), 577);

    // A large upward delta clamps at zero, and -0.3 gives 0.3 × 200 = 60 px.
    wheel (20.0f);
    EXPECT_EQ (Access::scrollOffset (*overlay), 0);
    wheel (-0.3f);
    EXPECT_EQ (Access::scrollOffset (*overlay), 60);

    // A short grid does not scroll.
    filter.category = "Keys";
    // With only Keys presets listed the grid fits the overlay, so the maximum offset is 0 and the
    // wheel has no effect.
    overlay->open();
    wheel (-1.0f);
    EXPECT_EQ (Access::scrollOffset (*overlay), 0);
}

TEST_F (PresetOverlayTest, OpensOnTheCurrentPresetScrolledIntoView)
{
    // This is a copy, not a reference, because the open() below rebuilds the overlay's rows.
    const auto list = rows();
    const auto last = list.back().presetIndex;
    ASSERT_TRUE (processor->loadPresetByIndex (last));

    overlay->open();
    const auto selected = Access::selectedRow (*overlay);
    // Opening selects the current preset's card, here the last one, and scrolls until it lies
    // wholly between the grid top and the overlay's bottom.
    ASSERT_EQ (selected, (int) rows().size() - 1);
    EXPECT_GE (rows()[(size_t) selected].bounds.getY(), Access::gridTop (*overlay));
    EXPECT_LE (rows()[(size_t) selected].bounds.getBottom(), 577);

    // Each opening starts again from the top, on the current preset.
    ASSERT_TRUE (processor->loadPresetByIndex (list.front().presetIndex));
    overlay->open();
    EXPECT_EQ (Access::selectedRow (*overlay), 0);
    // Reopening resets the scroll offset to 0 even though the previous opening was scrolled to the
    // bottom.
    EXPECT_EQ (Access::scrollOffset (*overlay), 0);
}

//==============================================================================
TEST_F (PresetOverlayTest, KeysMoveThroughTheCardsLoadingEach)
{
    // Init is current and not listed: nothing is selected.
    ASSERT_EQ (Access::selectedRow (*overlay), -1);
    // With nothing selected, Right lands on row 1 and loads it.
    EXPECT_TRUE (press (right));
    EXPECT_EQ (Access::selectedRow (*overlay), 1);
    EXPECT_EQ (processor->presetIndex, rows()[1].presetIndex);

    struct Step { const juce::KeyPress* key; int expected; };
    // Trace: Down moves one line, from 1 to 5 (four cards per line); Left goes from 5 to 4; Up
    // goes from 4 to 0. A second Up stays on 0 at the top line, and Left stays on 0 at the first
    // card.
    for (const auto& s : { Step { &down, 5 }, Step { &leftKey, 4 }, Step { &up, 0 }, Step { &up, 0 }, Step { &leftKey, 0 } })
    {
        EXPECT_TRUE (press (*s.key));
        EXPECT_EQ (Access::selectedRow (*overlay), s.expected);
        EXPECT_EQ (processor->presetIndex, rows()[(size_t) s.expected].presetIndex);
    }

    // From nothing selected, Down takes the fifth card, the search field's Down the first.
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Init")));
    overlay->open();
    EXPECT_TRUE (press (down));
    EXPECT_EQ (Access::selectedRow (*overlay), 4);

    ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Init")));
    overlay->open();
    click (Access::searchToggle (*overlay).getCentre());
    auto* field = Access::searchField (*overlay);
    ASSERT_NE (field, nullptr);
    // The search field forwards arrow keys: its first Down selects row 0, the next moves a line
    // down to 4, and Up returns to 0.
    EXPECT_TRUE (field->keyPressed (down));
    EXPECT_EQ (Access::selectedRow (*overlay), 0);
    EXPECT_TRUE (field->keyPressed (down));
    EXPECT_EQ (Access::selectedRow (*overlay), 4);
    EXPECT_TRUE (field->keyPressed (up));
    EXPECT_EQ (Access::selectedRow (*overlay), 0);

    EXPECT_FALSE (press (juce::KeyPress ('a'))) << "other keys go on to the editor";
}

TEST_F (PresetOverlayTest, TheDividerIsOneStepThatLoadsNothing)
{
    // The user preset puts the divider at row 153, between the last factory card at 152 and Mine
    // at 154.
    saveUser ("Mine", "Pad");
    overlay->open();
    ASSERT_TRUE (processor->loadPresetByIndex (rows()[152].presetIndex));
    overlay->open();
    ASSERT_TRUE (rows()[153].isDivider);
    ASSERT_EQ (Access::selectedRow (*overlay), 152);

    // These baselines show that stepping onto the divider loads no state and requests no audition
    // note.
    const auto loads = processor->stateLoadCounter.load();
    loadedCalls = 0;
    processor->previewNoteOnRequested.store (0);
    press (right);
    EXPECT_EQ (Access::selectedRow (*overlay), 153);
    EXPECT_EQ (processor->stateLoadCounter.load(), loads);
    EXPECT_EQ (loadedCalls, 1) << "told even though nothing loaded";
    EXPECT_EQ (processor->previewNoteOnRequested.load(), 0) << "no audition";

    // A second Right passes the divider and loads Mine.
    press (right);
    EXPECT_EQ (currentName(), "Mine");
}

TEST_F (PresetOverlayTest, ReturnKeepsTheChoiceAndEscapeGoesBack)
{
    // Two presses go from nothing selected to row 1 and then row 2.
    press (right);
    press (right);
    const auto chosen = processor->presetIndex;
    EXPECT_TRUE (press (returnKey));
    EXPECT_EQ (closeCalls, 1);
    EXPECT_EQ (processor->presetIndex, chosen);
    // Return stops the audition as well as closing.
    EXPECT_FALSE (Access::previewPlaying (*overlay));

    // Escape ends the audition and returns to the preset current at the opening, once.
    overlay->open();
    // Down moves to another card, so Escape has an earlier preset to restore.
    press (down);
    ASSERT_NE (processor->presetIndex, chosen);
    // Called first so the later call reports only what Escape requested.
    takePreviewRequests();
    EXPECT_TRUE (press (escape));
    EXPECT_EQ (cancelCalls, 1);
    EXPECT_EQ (processor->presetIndex, chosen);
    EXPECT_EQ (takePreviewRequests(), "off");

    // Nothing to go back to when the opening preset is gone.
    saveUser ("Gone", "Pad");
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfUser ("Gone")));
    overlay->open();
    // Moving away from Gone before deleting it leaves Gone as the only preset Escape could return
    // to.
    press (up);
    ASSERT_TRUE (getPresetsFolder().getChildFile ("Gone.prst").deleteFile());
    // After the rescan Gone no longer exists, so Escape loads nothing and still reports a cancel.
    processor->scanPresets();
    const auto loads = processor->stateLoadCounter.load();
    press (escape);
    EXPECT_EQ (processor->stateLoadCounter.load(), loads);
    EXPECT_EQ (cancelCalls, 2);
}

//==============================================================================
class PresetOverlayAuditionTest : public PresetOverlayTest
{
protected:
    void SetUp() override
    {
        PresetOverlayTest::SetUp();
        // Prepared at 48 kHz with 512-sample blocks, with a stereo buffer of the same length, so
        // processBlock can be run by hand.
        processor->prepareToPlay (48000.0, 512);
        buffer.setSize (2, 512);
    }

    /** Runs one audio block; true when note 60 is held by a voice afterwards. */
    bool blockHoldsNote60()
    {
        // The MIDI buffer is empty, so any note that sounds comes from the overlay's audition
        // requests.
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);

        for (int i = 0; i < processor->synth.getNumVoices(); ++i)
            if (auto* v = processor->synth.getVoice (i); v->isKeyDown() && v->getCurrentlyPlayingNote() == 60)
                return true;

        return false;
    }

    juce::AudioBuffer<float> buffer;
};

TEST_F (PresetOverlayAuditionTest, EveryAuditionSoundsAndEndsWithItsNoteOff)
{
    click (cardOf ("Bright EP").getCentre());
    EXPECT_TRUE (Access::previewPlaying (*overlay));
    EXPECT_EQ (Access::timerInterval (*overlay), PresetOverlay::auditionMs);
    EXPECT_TRUE (blockHoldsNote60());
    // Two blocks in a row still hold the note: it lasts until the audition timer fires, not for a
    // single block.
    EXPECT_TRUE (blockHoldsNote60()) << "held until the timer";

    // Runs the timer's callback directly, which sends the note-off and stops the timer.
    Access::auditionTimerFires (*overlay);
    EXPECT_FALSE (Access::timerRunning (*overlay));
    EXPECT_FALSE (blockHoldsNote60());

    // Cards clicked in quick succession: each audition sounds, also when the previous one's
    // note-off is still waiting for the audio thread.
    click (cardOf ("Acid Line").getCentre());
    EXPECT_TRUE (blockHoldsNote60());
    click (cardOf ("Bright EP").getCentre());
    EXPECT_TRUE (blockHoldsNote60()) << "a second click within 350 ms";
    Access::auditionTimerFires (*overlay);
    click (cardOf ("Acid Line").getCentre());
    EXPECT_TRUE (blockHoldsNote60()) << "a click right after the timer's note-off";

    // Closing ends it; so does an editor closed mid-audition.
    overlay->stopPreview();
    // stopPreview ends the held note on the next block.
    EXPECT_FALSE (blockHoldsNote60());
    click (cardOf ("Bright EP").getCentre());
    EXPECT_TRUE (blockHoldsNote60());
    // Destroying the overlay mid-audition must also end the note.
    overlay.reset();
    EXPECT_FALSE (blockHoldsNote60());
}

TEST_F (PresetOverlayAuditionTest, APresetThatFailsToLoadPlaysNothing)
{
    ASSERT_TRUE (getPresetsFolder().createDirectory());
    // A truncated state file: it is listed as a card but cannot be loaded.
    ASSERT_TRUE (getPresetsFolder().getChildFile ("Broken.prst").replaceWithText ("<TessorixState name=\"Broken\"><PARAM"));
    overlay->open();
    const auto before = processor->presetIndex;
    loadedCalls = 0;

    click (cardOf ("Broken").getCentre());
    EXPECT_EQ (processor->presetIndex, before);
    // The load callback fires even though the load failed, the current preset stays unchanged and
    // no note plays.
    EXPECT_EQ (loadedCalls, 1);
    EXPECT_FALSE (Access::previewPlaying (*overlay));
    EXPECT_FALSE (blockHoldsNote60());
}

//==============================================================================
TEST_F (PresetOverlayTest, DeleteAsksInsideTheCard)
{
    saveUser ("Doomed", "Pad");
    saveUser ("Kept", "Pad");
    overlay->open();
    const auto doomed = getPresetsFolder().getChildFile ("Doomed.prst");
    // Card bounds are read again on each call because cardOf scrolls and deletions move cards.
    const auto ask = [this] { click (PresetOverlay::deleteBoxOf (cardOf ("Doomed")).getCentre()); };
    const auto card = [this] { return cardOf ("Doomed"); };

    // Anything but "Yes" (the bottom-left quarter) only closes the question.
    for (const auto answer : { +[] (R c) { return juce::Point<int> (c.getRight() - 40, c.getBottom() - 6); },
                               +[] (R c) { return juce::Point<int> (c.getX() + 60, c.getY() + 10); } })
    {
        // The two answers tried are near the bottom-right corner and near the top-left of the
        // card, both outside the bottom-left Yes quarter.
        ask();
        EXPECT_EQ (Access::deleteConfirmRow (*overlay), rowOf ("Doomed"));
        click (answer (card()));
        EXPECT_EQ (Access::deleteConfirmRow (*overlay), -1);
        EXPECT_TRUE (doomed.existsAsFile());
    }

    // A click on another card closes the question and acts on that card.
    ask();
    // A click on Kept both closes the open question and loads Kept.
    click (cardOf ("Kept").getCentre());
    EXPECT_EQ (Access::deleteConfirmRow (*overlay), -1);
    EXPECT_EQ (currentName(), "Kept");

    loadedCalls = 0;
    ask();
    // At 20 px from the left and 6 px from the bottom, the click falls in the Yes quarter.
    click ({ card().getX() + 20, card().getBottom() - 6 });
    EXPECT_FALSE (doomed.exists());
    EXPECT_TRUE (getPresetsFolder().getChildFile ("Kept.prst").existsAsFile());
    EXPECT_EQ (rowOf ("Doomed"), -1);
    // 153 factory cards, the divider and Kept; the load callback fires once after the deletion.
    EXPECT_EQ (rows().size(), 155u);
    EXPECT_EQ (loadedCalls, 1);
    EXPECT_EQ (currentName(), "Kept");

    // A factory card has no delete box: its corner loads the preset.
    click (PresetOverlay::deleteBoxOf (cardOf ("Bright EP")).getCentre());
    EXPECT_EQ (Access::deleteConfirmRow (*overlay), -1);
    EXPECT_EQ (currentName(), "Bright EP");
}

TEST_F (PresetOverlayTest, FavouritesToggleFilterAndPersist)
{
    saveUser ("Mine", "Pad");
    overlay->open();

    // Heart clicks toggle a favourite without loading a preset.
    click (PresetOverlay::heartOf (cardOf ("Mine")).getCentre());
    click (PresetOverlay::heartOf (cardOf ("Bright EP")).getCentre());
    EXPECT_TRUE (processor->isFavorite ("Mine"));
    EXPECT_TRUE (processor->isFavorite ("Bright EP"));
    EXPECT_EQ (currentName(), "Init") << "a heart does not load";

    click (Access::favouritesToggle (*overlay).getCentre());
    EXPECT_TRUE (filter.favouritesOnly);
    // Under the filter, only the favourite factory card, the divider and the favourite user card
    // remain.
    ASSERT_EQ (rows().size(), 3u) << "Bright EP, the divider, Mine";

    // Cleared under the filter: the card goes at once.
    click (PresetOverlay::heartOf (cardOf ("Bright EP")).getCentre());
    EXPECT_FALSE (processor->isFavorite ("Bright EP"));
    ASSERT_EQ (rows().size(), 2u);

    // Without the filter the card stays and its heart empties.
    click (Access::favouritesToggle (*overlay).getCentre());
    // Two heart clicks toggle the favourite off and back on, and without the filter the card stays
    // listed throughout.
    click (PresetOverlay::heartOf (cardOf ("Mine")).getCentre());
    click (PresetOverlay::heartOf (cardOf ("Mine")).getCentre());
    EXPECT_TRUE (processor->isFavorite ("Mine"));
    EXPECT_GE (rowOf ("Mine"), 0);

    // A new instance (a reopened project) shows the same favourites.
    overlay.reset();
    // A new processor has to find the favourites again on its own. Its delayed calls are dropped
    // so that nothing deferred runs during the test.
    processor = std::make_unique<TessorixProcessor>();
    processor->scheduleDelayedCall = [] (int, std::function<void()>) {};
    filter.favouritesOnly = true;
    makeOverlay();
    ASSERT_EQ (rows().size(), 2u);
    EXPECT_EQ (nameAt (rows()[1].presetIndex), "Mine");
}

TEST_F (PresetOverlayTest, TabsAndPackBoxFilterTheGrid)
{
    saveUser ("Mine", "Bass");
    overlay->open();

    // onClick is called directly rather than through a mouse click; tab 1 is Bass.
    Access::tab (*overlay, 1).onClick();    // "Bass"
    EXPECT_EQ (filter.category, "Bass");
    EXPECT_EQ (rows().size(), 21u) << "19 factory presets, the divider, Mine";
    // The selected tab's text uses the accent colour and the others use the text colour.
    EXPECT_EQ (Access::tab (*overlay, 1).findColour (juce::TextButton::textColourOffId), themePalette[ThemeColour::accent]);
    EXPECT_EQ (Access::tab (*overlay, 0).findColour (juce::TextButton::textColourOffId), themePalette[ThemeColour::text]);

    auto& packs = Access::packBox (*overlay);
    ASSERT_EQ (packs.getNumItems(), 3) << "All, Factory, User";
    // Index 2 is User; the synchronous notification updates the filter before the next line runs.
    packs.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (filter.pack, "User");
    ASSERT_EQ (rows().size(), 2u);
    EXPECT_TRUE (rows()[0].isDivider);

    // A pack that no longer exists falls back to "All" at the next opening.
    ASSERT_TRUE (getPresetsFolder().getChildFile ("Mine.prst").deleteFile());
    overlay->open();
    EXPECT_EQ (filter.pack, "All");
    EXPECT_EQ (packs.getText(), "All");
    // The category is still Bass, so 19 rows remain: the factory Bass presets, with no divider.
    EXPECT_EQ (rows().size(), 19u);
}

TEST_F (PresetOverlayTest, SearchFieldFiltersAndEscapeClearsThenHides)
{
    click (Access::searchToggle (*overlay).getCentre());
    ASSERT_TRUE (Access::searchVisible (*overlay));

    typeSearch ("PAD");
    // The filter keeps the text exactly as typed, while matching ignores case.
    EXPECT_EQ (filter.searchText, "PAD");
    ASSERT_FALSE (rows().empty());

    for (const auto& r : rows())
        EXPECT_TRUE (nameAt (r.presetIndex).containsIgnoreCase ("pad")) << nameAt (r.presetIndex);

    // Return loads the first card and closes.
    auto* field = Access::searchField (*overlay);
    field->keyPressed (returnKey);
    // The message loop is pumped so that any asynchronous handling of Return has run before the
    // checks.
    pumpMessages (50);
    EXPECT_EQ (closeCalls, 1);
    EXPECT_EQ (processor->presetIndex, rows()[0].presetIndex);

    // The next opening shows the search again; Escape clears it, a second Escape hides the field.
    overlay->open();
    // The search text lives in filter, so it survives closing and reopening.
    EXPECT_TRUE (Access::searchVisible (*overlay));
    EXPECT_EQ (field->getText(), "PAD");
    field->keyPressed (escape);
    pumpMessages (50);
    EXPECT_TRUE (field->isEmpty());
    EXPECT_EQ (filter.searchText, "");
    EXPECT_EQ (rows().size(), 153u);
    field->keyPressed (escape);
    pumpMessages (50);
    EXPECT_FALSE (Access::searchVisible (*overlay));
    EXPECT_FALSE (field->isVisible());
    // With the field hidden, the grid moves back up to y = 36.
    EXPECT_EQ (Access::gridTop (*overlay), 36);

    // The toggle hides it with its text.
    click (Access::searchToggle (*overlay).getCentre());
    typeSearch ("bright");
    click (Access::searchToggle (*overlay).getCentre());
    // Hiding the field with its toggle also clears its text and the filter's search text.
    EXPECT_EQ (filter.searchText, "");
    EXPECT_EQ (rows().size(), 153u);
}

TEST_F (PresetOverlayTest, DoubleClickClosesFromTheCardBodyOnly)
{
    saveUser ("Mine", "Pad");
    overlay->open();

    // A double click on the heart or on the delete box never closes the overlay.
    doubleClick (PresetOverlay::heartOf (cardOf ("Mine")).getCentre());
    doubleClick (PresetOverlay::deleteBoxOf (cardOf ("Mine")).getCentre());
    EXPECT_EQ (closeCalls, 0);

    doubleClick (cardOf ("Mine").getCentre());
    EXPECT_EQ (closeCalls, 1);
    EXPECT_EQ (currentName(), "Mine");
    // Closing by double click also stops the audition that the first click started.
    EXPECT_FALSE (Access::previewPlaying (*overlay));
}

TEST_F (PresetOverlayTest, ACompletedSyncRefreshesAVisibleGrid)
{
    saveUser ("Mine", "Pad");
    overlay->open();
    const auto askAboutMine = [this] { click (PresetOverlay::deleteBoxOf (cardOf ("Mine")).getCentre()); };

    askAboutMine();
    // A pass that did not complete leaves the open question untouched.
    overlay->cloudSyncFinished (false);
    EXPECT_GE (Access::deleteConfirmRow (*overlay), 0) << "a pass that did not complete changes nothing";

    overlay->setVisible (false);
    overlay->cloudSyncFinished (true);
    EXPECT_GE (Access::deleteConfirmRow (*overlay), 0) << "nor does one while hidden";

    // A preset that a pass wrote appears: the processor hears the end of the pass through the
    // process's sync gate and rescans, then the overlay rebuilds.
    overlay->setVisible (true);
    // A copy of Mine's file under a new file name, standing for a preset that a sync pass wrote.
    ASSERT_TRUE (getPresetsFolder().getChildFile ("Arrived.prst")
                     .replaceWithText (getPresetsFolder().getChildFile ("Mine.prst").loadFileAsString()));
    auto& gate = CloudSyncGate::instance();
    // No messages are pumped between end() and the checks, so the rescan and the rebuild both
    // happen within end().
    ASSERT_EQ (gate.tryBegin (true), CloudSyncGate::started);
    gate.end (true);
    EXPECT_EQ (Access::deleteConfirmRow (*overlay), -1);
    EXPECT_GE (rowOf ("Arrived"), 0);
}

TEST_F (PresetOverlayTest, RightClickOnACardNeitherLoadsNorAsks)
{
    saveUser ("Mine", "Pad");
    overlay->open();
    const auto loads = processor->stateLoadCounter.load();

    // Right clicks on one user card and one factory card.
    for (const auto* name : { "Mine", "Bright EP" })
        click (cardOf (name).getCentre(), rightButton);

    EXPECT_EQ (processor->stateLoadCounter.load(), loads);
    EXPECT_EQ (Access::deleteConfirmRow (*overlay), -1);
}

//==============================================================================
TEST_F (PresetOverlayTest, LongNamesStayInsideTheirCards)
{
    // Thirty copies of "Endless " with the trailing space trimmed: 239 characters.
    const auto longName = juce::String::repeatedString ("Endless ", 30).trim();
    saveUser (longName, "Pad");
    overlay->open();
    // The card is looked up by its safe file name, which can differ from the name as typed.
    const auto card = cardOf (makeSafeFileName (longName));
    ASSERT_FALSE (card.isEmpty());

    // The strip right of the name, beside the heart, holds no text.
    const auto image = paintToImage (*overlay);
    // An 18 by 20 strip between the end of the name and the heart; no pixel there may be within 60
    // of the text colour.
    const auto strip = image.getClippedImage ({ card.getRight() - 20, card.getY() + 8, 18, 20 });
    EXPECT_EQ (countPixels (strip, [] (juce::Colour c) { return isNear (c, themePalette[ThemeColour::text], 60); }), 0);
}

TEST_F (PresetOverlayTest, Snapshots)
{
    saveUser ("My Deep Bass", "Bass");
    saveUser ("Sketch", "Pad");
    saveUser (juce::String::repeatedString ("A preset name far too long for its card ", 3).trim(), "Lead");
    // Two favourites, one factory and one user, with Bright EP current so its card shows the dot.
    processor->setFavorite ("Bright EP", true);
    processor->setFavorite ("Sketch", true);
    ASSERT_TRUE (processor->loadPresetByIndex (indexOfFactory ("Bright EP")));

    for (const auto dark : { false, true })
    {
        useTheme (dark);
        // The overlay re-reads the theme's colours, and the filter is reset so the previous
        // theme's toggles don't carry over.
        overlay->sendLookAndFeelChange();
        filter = PresetFilterState {};
        overlay->open();

        // The current card's dot.
        const auto image = paintToImage (*overlay);
        const auto current = cardOf ("Bright EP");
        // The current card's dot is drawn at 8 px in from its top-right corner in the accent
        // colour, within a tolerance of 2.
        EXPECT_TRUE (isNear (image.getPixelAt (current.getRight() - 8, current.getY() + 8), themePalette[ThemeColour::accent], 2));

        Access::setHover (*overlay, cardOf ("Acid Line").getCentre());
        writeSnapshot (paintToImage (*overlay), "preset-overlay", "all");

        // The user presets after the divider, one asking about its deletion, the search on.
        wheel (-20.0f);
        click (PresetOverlay::deleteBoxOf (cardOf ("Sketch")).getCentre());
        // Hovers over the Yes quarter of the card whose deletion is being asked about.
        Access::setHover (*overlay, { cardOf ("Sketch").getX() + 20, cardOf ("Sketch").getBottom() - 6 });
        writeSnapshot (paintToImage (*overlay), "preset-overlay", "user-delete");

        click (Access::searchToggle (*overlay).getCentre());
        typeSearch ("bass");
        EXPECT_EQ (Access::searchField (*overlay)->findColour (juce::TextEditor::textColourId), themePalette[ThemeColour::text]);
        // Tab 1 (Bass) combined with the search text "bass".
        Access::tab (*overlay, 1).onClick();
        writeSnapshot (paintToImage (*overlay), "preset-overlay", "bass-search");

        // Hiding the search also clears it, leaving favourites alone under the first tab; the last
        // click turns favourites off again.
        click (Access::searchToggle (*overlay).getCentre());
        click (Access::favouritesToggle (*overlay).getCentre());
        Access::tab (*overlay, 0).onClick();
        writeSnapshot (paintToImage (*overlay), "preset-overlay", "favourites");
        click (Access::favouritesToggle (*overlay).getCentre());
    }
}
