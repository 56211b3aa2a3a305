// The LFO panel: routing an LFO by "+" and a knob click or by dragging its button onto a knob, what
// cancels a pending assignment, the assignments menu and the slot controls, tempo sync, and the
// layout.

#include "SectionTestSupport.h"

#include "editor/sections/LFOSection.h"

using namespace editortest;

class LfoPanelTest : public SectionTest
{
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        panel = std::make_unique<LFOSection> (processor->parameters, *processor);
        place (*panel, lfoBounds);
    }

    void TearDown() override
    {
        panel.reset();
        SectionTest::TearDown();
    }

    void route (int lfo, int slot, bb::LFODest destination, float amount)
    {
        setParameter (ParameterIds::lfoDestId (lfo, slot), (float) destination);
        setParameter (ParameterIds::lfoAmountId (lfo, slot), amount);
    }

    int destination (int lfo, int slot)     { return (int) raw (ParameterIds::lfoDestId (lfo, slot)); }
    float amount (int lfo, int slot)        { return raw (ParameterIds::lfoAmountId (lfo, slot)); }

    /** What the panel shows while idle: "+" and no hint, no knob waiting. */
    void expectIdle (const char* after)
    {
        EXPECT_FALSE (panel->isAssignPending()) << after;
        EXPECT_EQ (panel->addButton.getButtonText(), "+") << after;
        EXPECT_FALSE (panel->hintLabel.isVisible()) << after;
        EXPECT_FALSE (host.context.onKnobPicked) << after;
        EXPECT_FALSE (host.context.linkInProgress) << after;
    }

    /** A mouse event through the host's window at a position in the host. */
    void mouseThroughPeer (juce::Point<float> position, bool down)
    {
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    std::unique_ptr<LFOSection> panel;
};

TEST_F (LfoPanelTest, PlusThenAKnobClickRoutesTheFirstFreeSlot)
{
    route (1, 1, bb::lfoDestRes, 0.2f);
    route (1, 2, bb::lfoDestVolume, 0.4f);
    route (2, 4, bb::lfoDestCutoff, 0.3f);

    ModSlider cutoff;
    cutoff.attachModulation (processor->parameters, bb::lfoDestCutoff);
    cutoff.setRange (20.0, 20000.0);
    cutoff.setValue (1000.0, juce::dontSendNotification);
    cutoff.setBounds (0, 0, 36, 36);
    host.addAndMakeVisible (cutoff);

    panel->timerCallback();
    EXPECT_EQ (panel->countLabel.getText(), "2");

    panel->addButton.onLeftClick();
    EXPECT_TRUE (panel->isAssignPending());
    EXPECT_EQ (panel->addButton.getButtonText(), "...");
    EXPECT_TRUE (panel->hintLabel.isVisible());
    EXPECT_EQ (panel->hintLabel.getText(), "Click a knob");
    EXPECT_TRUE (host.context.linkInProgress);
    EXPECT_EQ (panel->addButton.findColour (juce::TextButton::textColourOffId), themePalette[ThemeColour::accent]);

    // The click picks the knob's destination instead of turning it.
    const juce::Point<float> centre (18.0f, 18.0f);
    cutoff.mouseDown (event (cutoff, centre, centre));
    EXPECT_EQ (cutoff.getValue(), 1000.0);

    EXPECT_EQ (destination (1, 3), bb::lfoDestCutoff);
    EXPECT_FLOAT_EQ (amount (1, 3), 0.5f);
    EXPECT_FLOAT_EQ (parameter ("LFO1_AMT3").getValue(), 0.75f);

    // The destination is driven by one slot of one LFO: LFO 2's routing is gone.
    EXPECT_EQ (destination (2, 4), bb::lfoDestNone);
    EXPECT_FLOAT_EQ (amount (2, 4), 0.0f);
    EXPECT_EQ (destination (1, 1), bb::lfoDestRes);

    expectIdle ("a knob click");
    EXPECT_EQ (panel->countLabel.getText(), "3");
    host.removeChildComponent (&cutoff);
}

TEST_F (LfoPanelTest, WhatCancelsAPendingAssignment)
{
    // Escape is the panel's only while it waits.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    struct Case
    {
        const char* what;
        std::function<void()> cancel;
    };

    const Case cases[] = {
        { "Escape", [&] { EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "a second \"+\"", [&] { panel->addButton.onLeftClick(); } },
        { "another LFO", [&] { panel->lfoButtons[1].onClick(); } },
        { "a state load", [&] { ++processor->stateLoadCounter; panel->timerCallback(); } },
    };

    for (const auto& c : cases)
    {
        panel->selectLfo (0);
        panel->beginAssignMode();
        ASSERT_TRUE (panel->isAssignPending()) << c.what;

        // The host keeps the keyboard focus: ticks without the panel ever having had it cancel nothing.
        panel->timerCallback();
        panel->timerCallback();
        ASSERT_TRUE (panel->isAssignPending()) << c.what;

        c.cancel();
        expectIdle (c.what);
    }

    // Other keys and Escape while idle go on to the editor.
    panel->beginAssignMode();
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (panel->isAssignPending());

    // A closed panel leaves no knob waiting for it.
    panel.reset();
    EXPECT_FALSE (host.context.onKnobPicked);
    EXPECT_FALSE (host.context.linkInProgress);
}

TEST_F (LfoPanelTest, LosingTheFocusItHadCancels)
{
    if (! putHostOnScreen())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::TextEditor elsewhere;
    elsewhere.setBounds (0, 0, 40, 20);
    host.addAndMakeVisible (elsewhere);
    host.toFront (true);
    pumpMessages (100);

    panel->addButton.grabKeyboardFocus();
    pumpMessages (50);

    if (! panel->addButton.hasKeyboardFocus (false))
        GTEST_SKIP() << "the window did not get the keyboard focus";

    panel->beginAssignMode();
    panel->timerCallback();
    EXPECT_TRUE (panel->isAssignPending());

    elsewhere.grabKeyboardFocus();
    pumpMessages (50);
    panel->timerCallback();
    expectIdle ("the focus moved elsewhere");
    host.removeChildComponent (&elsewhere);
}

TEST_F (LfoPanelTest, AssignmentsMenuAndSlotControls)
{
    const auto items = [&]
    {
        std::vector<std::tuple<int, juce::String, bool>> list;

        const auto menu = panel->buildAssignmentsMenu();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            list.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isEnabled);

        return list;
    };

    // Nothing routed.
    panel->timerCallback();
    ASSERT_EQ (items().size(), 1u);
    EXPECT_EQ (std::get<1> (items()[0]), "No assignments");
    EXPECT_FALSE (std::get<2> (items()[0]));
    EXPECT_EQ (std::get<0> (items()[0]), -1);
    EXPECT_TRUE (panel->removeButton.isVisible());
    EXPECT_FALSE (panel->removeButton.isEnabled());
    EXPECT_EQ (panel->countLabel.getText(), "0");

    // One item per routed slot, in slot order, amounts cut toward zero (stored steps show their own
    // number: 0.29 is held as 0.28999996).
    route (1, 2, bb::lfoDestCutoff, -0.36f);
    route (1, 5, bb::lfoDestVortex, 0.29f);
    route (1, 7, bb::lfoDestMacTime, 1.0f);
    route (2, 1, bb::lfoDestVolume, 0.5f); // another LFO's routing is not listed

    const auto x = juce::String::fromUTF8 ("\xe2\x9c\x96");
    const std::vector<std::tuple<int, juce::String, bool>> expected {
        { 2, x + "  Cutoff  -36%", true }, { 5, x + "  Vortex  29%", true }, { 7, x + "  MacTime  100%", true } };
    EXPECT_EQ (items(), expected);

    panel->timerCallback();
    EXPECT_TRUE (panel->removeButton.isEnabled());
    EXPECT_EQ (panel->countLabel.getText(), "3");

    // A chosen item clears its slot.
    panel->removeAssignment (0, 5);
    EXPECT_EQ (destination (1, 5), bb::lfoDestNone);
    EXPECT_EQ (amount (1, 5), 0.0f);
    EXPECT_EQ (destination (2, 1), bb::lfoDestVolume);

    // All eight slots used: "+" is gone and pressing it would wait for nothing.
    for (int slot = 1; slot <= 8; ++slot)
        route (1, slot, (bb::LFODest) (10 + slot), 0.1f);

    panel->timerCallback();
    EXPECT_EQ (panel->countLabel.getText(), "8");
    EXPECT_FALSE (panel->addButton.isVisible());
    panel->beginAssignMode();
    EXPECT_FALSE (panel->isAssignPending());
}

TEST_F (LfoPanelTest, PlusComingOrGoingRepaintsTheWholeRowWithTheButtonsShadows)
{
    // A margin around the panel, as in the editor: the buttons' shadows reach beyond it.
    host.setSize (lfoBounds.getWidth() + 20, lfoBounds.getHeight() + 20);
    panel->setTopLeftPosition (10, 10);

    if (! putHostOnScreen())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::RectangleList<int> repainted;
    host.onPaint = [&repainted] (juce::Rectangle<int> area) { repainted.add (area); };

    const auto row = host.getLocalArea (panel.get(), LFOSection::computeLayout (panel->getLocalBounds()).assignmentArea)
                         .expanded (TessorixLookAndFeel::pillShadowReach);

    for (const auto plusShown : { false, true })
    {
        SCOPED_TRACE (plusShown ? "\"+\" comes back" : "\"+\" goes");

        pumpMessages (100);
        repainted.clear();

        // The panel's own timer sees the routing.
        for (int slot = 1; slot <= 8; ++slot)
            route (1, slot, plusShown && slot == 8 ? bb::lfoDestNone : (bb::LFODest) (10 + slot), 0.1f);

        pumpMessages (300);
        ASSERT_EQ (panel->addButton.isVisible(), plusShown);
        EXPECT_TRUE (repainted.containsRectangle (row)) << "repainted: " << repainted.getBounds().toString()
                                                         << ", the row: " << row.toString();
    }
}

TEST_F (LfoPanelTest, DraggingAnLfoButtonFivePixelsStartsTheDrag)
{
    if (! putHostOnScreen())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    for (int i = 0; i < 3; ++i)
    {
        auto& button = panel->lfoButtons[(size_t) i];
        const auto start = host.getLocalPoint (&button, button.getLocalBounds().getCentre()).toFloat();

        mouseThroughPeer (start, true);
        mouseThroughPeer (start + juce::Point<float> (4.0f, 0.0f), true);
        EXPECT_FALSE (host.isDragAndDropActive()) << "4 pixels, button " << i;
        EXPECT_FALSE (host.context.linkInProgress);

        mouseThroughPeer (start + juce::Point<float> (3.0f, 4.0f), true);
        EXPECT_TRUE (host.isDragAndDropActive()) << "5 pixels, button " << i;
        EXPECT_EQ (host.getCurrentDragDescription().toString(), "LFO_" + juce::String (i));
        EXPECT_TRUE (host.context.linkInProgress);

        // The release ends the link at once; JUCE removes its drag image after a short animation.
        mouseThroughPeer (start + juce::Point<float> (3.0f, 4.0f), false);
        EXPECT_FALSE (host.context.linkInProgress);

        for (int waited = 0; waited < 2000 && host.isDragAndDropActive(); waited += 20)
            pumpMessages (20);

        EXPECT_FALSE (host.isDragAndDropActive());
    }
}

TEST_F (LfoPanelTest, SyncAndTheControlsFollowTheSelectedLfo)
{
    panel->timerCallback();
    EXPECT_EQ (panel->rateLabel.getText(), "1.0Hz");
    EXPECT_TRUE (panel->rateKnob.isVisible());
    EXPECT_FALSE (panel->sync.divisionKnob.isVisible());
    EXPECT_EQ (panel->display.grid, 0);

    // The first sync of a fresh panel is "2 bar"; a chosen division comes back after off and on.
    panel->sync.syncSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("LFO1_SYNC"), 3);
    EXPECT_EQ (panel->sync.divisionLabel.getText(), "2 bar");
    EXPECT_TRUE (panel->sync.divisionKnob.isVisible());

    panel->sync.divisionKnob.setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("LFO1_SYNC"), 7);
    EXPECT_EQ (panel->sync.divisionLabel.getText(), "1/8");
    panel->sync.syncSwitch.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("LFO1_SYNC"), 0);
    panel->sync.syncSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("LFO1_SYNC"), 7);

    // The snap grid: quarters for straight divisions, thirds for triplets.
    for (const auto& [sync, grid] : { std::pair { 7, 4 }, { 9, 4 }, { 10, 3 }, { 12, 3 }, { 0, 0 } })
    {
        setParameter ("LFO1_SYNC", (float) sync);
        panel->timerCallback();
        EXPECT_EQ (panel->display.grid, grid) << "sync " << sync;
    }

    // Another LFO: its own wave, rate, retrigger and curve; the reset shows for a custom curve only.
    setParameter ("LFO2_WAVE", 5.0f);
    setParameter ("LFO2_RATE", 3.3f);
    setParameter ("LFO2_RETRIG", 1.0f);
    panel->lfoButtons[1].onClick();
    panel->timerCallback();
    EXPECT_EQ (panel->getSelectedLfo(), 1);
    EXPECT_EQ (panel->waveBox.getText(), "Custom");
    EXPECT_EQ (panel->rateLabel.getText(), "3.3Hz");
    EXPECT_TRUE (panel->retrigSwitch.getToggleState());
    EXPECT_EQ (panel->display.getCurve(), &processor->lfoCurves[1]);
    EXPECT_TRUE (panel->refreshButton.isVisible());
    EXPECT_EQ (panel->lfoButtons[1].findColour (juce::TextButton::textColourOffId), themePalette[ThemeColour::accent]);

    // The controls write the selected LFO only.
    panel->waveBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) raw ("LFO2_WAVE"), 2);
    EXPECT_EQ ((int) raw ("LFO1_WAVE"), 0);
    panel->timerCallback();
    EXPECT_FALSE (panel->refreshButton.isVisible());
}

TEST_F (LfoPanelTest, LayoutAtTheEditorsSize)
{
    const auto layout = LFOSection::computeLayout (lfoBounds);
    using R = juce::Rectangle<int>;

    EXPECT_EQ (layout.lfoButtons[0], R (2, 4, 22, 22));
    EXPECT_EQ (layout.lfoButtons[2], R (46, 4, 22, 22));
    EXPECT_EQ (layout.waveBox, R (72, 4, 72, 22));
    EXPECT_EQ (layout.drawButton, R (144, 4, 20, 22));
    EXPECT_EQ (layout.refreshButton, R (164, 4, 17, 22));
    EXPECT_EQ (layout.syncSwitch, R (184, 6, 52, 18));
    EXPECT_EQ (layout.rateKnob, R (238, 4, 22, 22));
    EXPECT_EQ (layout.rateLabel, R (260, 4, 30, 22));
    EXPECT_EQ (layout.display, R (2, 28, 288, 107));
    EXPECT_EQ (layout.retrigSwitch, R (2, 135, 56, 16));
    EXPECT_EQ (layout.assignmentArea, R (60, 135, 230, 16));

    const auto withPlus = LFOSection::computeAssignmentLayout (layout.assignmentArea, true);
    EXPECT_EQ (withPlus.addButton, R (271, 135, 18, 16));
    EXPECT_EQ (withPlus.countLabel, R (256, 135, 14, 16));
    EXPECT_EQ (withPlus.removeButton, R (237, 135, 18, 16));
    EXPECT_EQ (withPlus.hintLabel, R (118, 135, 118, 16));

    // Without "+" (all slots used) the count and "-" move to the right edge.
    const auto full = LFOSection::computeAssignmentLayout (layout.assignmentArea, false);
    EXPECT_EQ (full.countLabel, R (276, 135, 14, 16));
    EXPECT_EQ (full.removeButton, R (257, 135, 18, 16));

    // The rate and the division share a place, one showing.
    EXPECT_EQ (panel->rateKnob.getBounds(), panel->sync.divisionKnob.getBounds());
    EXPECT_NE (panel->rateKnob.isVisible(), panel->sync.divisionKnob.isVisible());
    EXPECT_EQ (panel->display.getBounds(), layout.display);
}
