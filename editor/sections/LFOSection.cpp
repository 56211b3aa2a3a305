/*
 * Runs the LFO panel: it binds its controls to whichever LFO is selected, polls that LFO's
 * parameters and phase, and routes the LFO to knob destinations. selectLfo rebinds the wave, rate,
 * retrigger and sync controls and points the display at the processor's curve; the 10 Hz timer
 * then feeds the display and refreshes the routing row. Routing by "+" goes through the editor's
 * ModSliderContext: beginAssignMode raises its linkInProgress flag and installs onKnobPicked,
 * which leads to assignDestination, and cancelAssignMode takes both back. Curve edits from the
 * display and from the refresh button become undo steps in the processor's undo manager.
 */
#include "LFOSection.h"

#include "LFOCurveEdit.h"
#include "editor/ParameterValue.h"
#include "editor/TessorixLookAndFeel.h"

#include <algorithm>

namespace
{
    // The wave choice index at which the timer shows the refresh button.
    constexpr int customWave = 5;

    /** A destination the panel counts and lists: 1 to 64 (0 is "None"). */
    bool isRoutedDestination (int destination)
    {
        // Values past the end of the name list count as unrouted, so the menu never indexes
        // lfoDestNames beyond its size.
        return destination > 0 && destination < lfoDestNames.size();
    }

    juce::String symbol (juce::juce_wchar character)
    {
        return juce::String::charToString (character);
    }
}

//==============================================================================
LFOSection::SlotButton::SlotButton (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
    setName ("lfoSlot");
}

void LFOSection::SlotButton::clicked (const juce::ModifierKeys& modifiers)
{
    // JUCE clicks a button with any mouse button; a right-click here opens the menu instead.
    if (! modifiers.isPopupMenu() && onLeftClick != nullptr)
        onLeftClick();
}

//==============================================================================
void LFOSection::RefreshButton::paint (juce::Graphics& g)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    // The rotation applies to everything drawn after it in this call, turning the glyph a quarter
    // turn about the button's centre.
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, centre.x, centre.y));
    g.setColour (themePalette[ThemeColour::text]);
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 18.0f, juce::Font::plain));
    g.drawText (symbol (0x21bb), getLocalBounds(), juce::Justification::centred, false);
}

void LFOSection::RefreshButton::mouseUp (const juce::MouseEvent& e)
{
    // Only a release inside the bounds fires, so dragging off the button and letting go does
    // nothing.
    if (getLocalBounds().contains (e.getPosition()) && onClick != nullptr)
        onClick();
}

//==============================================================================
LFOSection::LFOSection (juce::AudioProcessorValueTreeState& treeToUse, TessorixProcessor& processorToUse)
    : tree (treeToUse), processor (processorToUse)
{
    // Raw parameter pointers are fetched once per LFO; slots are numbered from 1 in the ids and
    // stored from 0 in the arrays.
    for (int lfo = 0; lfo < ParameterIds::numLfos; ++lfo)
    {
        auto& values = lfoValues[(size_t) lfo];
        values.wave = tree.getRawParameterValue (parameterId (lfo, "WAVE"));
        values.rate = tree.getRawParameterValue (parameterId (lfo, "RATE"));

        for (int slot = 1; slot <= ParameterIds::numLfoSlots; ++slot)
        {
            // lfoSlotIndex maps an LFO and a slot to one index into the flat id tables of
            // destinations and amounts.
            const auto index = (size_t) lfoSlotIndex (lfo, slot);
            values.destinations[(size_t) slot - 1] = tree.getRawParameterValue (getLfoSlotParameterIds().destinations[index]);
            values.amounts[(size_t) slot - 1] = tree.getRawParameterValue (getLfoSlotParameterIds().amounts[index]);
        }
    }

    for (int i = 0; i < ParameterIds::numLfos; ++i)
    {
        auto& button = lfoButtons[(size_t) i];
        button.setButtonText (juce::String (i + 1));
        // The buttons never toggle: the selection shows through updateSlotButtons' text colour and
        // the ring from paintOverChildren.
        button.setClickingTogglesState (false);
        button.setPaintingIsUnclipped (true);
        button.onClick = [this, i] { selectLfo (i); };
        // The panel hears the buttons' mouse events, so mouseDrag can start a drag-and-drop from
        // them.
        button.addMouseListener (this, false);
        addAndMakeVisible (button);
    }

    // Item ids start at 1 because a ComboBox reserves id 0 for no selection.
    waveBox.addItemList (ParameterChoices::lfoWaves(), 1);
    waveBox.setWantsKeyboardFocus (false);
    addAndMakeVisible (waveBox);

    sectionkit::styleKnob (*this, rateKnob);
    sectionkit::setUpLabel (*this, rateLabel, {});

    sync.setUp (*this, [this] { updateRateDisplay(); });

    for (auto* label : { &rateLabel, &countLabel, &hintLabel })
        label->setFont (monospacedFont (sectionkit::smallLabelFontHeight));

    retrigSwitch.setButtonText ("Rtrg");
    addAndMakeVisible (retrigSwitch);

    // The lambda reads selectedLfo when the edit finishes, so the step goes to the curve being
    // shown at that moment.
    display.onCurveEdited = [this] (const auto& before, const auto& after) { pushCurveEdit (selectedLfo, before, after); };
    addAndMakeVisible (display);

    refreshButton.onClick = [this] { resetCurve(); };
    // Added hidden: the timer shows it only while the wave is the custom one.
    addChildComponent (refreshButton);

    drawButton.setButtonText (symbol (0x270e));
    drawButton.setClickingTogglesState (true);
    drawButton.setTooltip ("Draw");
    drawButton.onClick = [this] { onDrawClicked(); };
    addAndMakeVisible (drawButton);

    addButton.onLeftClick = [this] { beginAssignMode(); };
    // The panel hears this button's presses, so mouseDown can open the menu on a right-click.
    addButton.addMouseListener (this, false);
    addAndMakeVisible (addButton);

    removeButton.onLeftClick = [this] { showAssignmentsMenu (removeButton); };
    addAndMakeVisible (removeButton);

    countLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (countLabel);

    hintLabel.setText ("Click a knob", juce::dontSendNotification);
    hintLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (hintLabel);

    // selectLfo binds the controls first; the load counter is taken next so that loads from before
    // construction cancel nothing; one direct timerCallback fills the display before the first
    // tick.
    selectLfo (0);
    lastLoadCount = processor.stateLoadCounter.load();
    setWantsKeyboardFocus (false);
    updateColours();
    timerCallback();
    startTimerHz (10);
}

LFOSection::~LFOSection()
{
    // No knob may call into a panel that is gone.
    cancelAssignMode();
}

//==============================================================================
juce::String LFOSection::parameterId (int lfo, const juce::String& suffix) const
{
    // LFOs are indexed from 0 here and from 1 in parameter ids: LFO 0 asks lfoId for 1.
    return ParameterIds::lfoId (lfo + 1, suffix);
}

juce::String LFOSection::parameterId (const juce::String& suffix) const
{
    return parameterId (selectedLfo, suffix);
}

int LFOSection::read (const std::atomic<float>* value)
{
    // The raw value is truncated to an int, as choice and destination parameters hold whole
    // numbers.
    return (int) bb::readParameterValue (value);
}

void LFOSection::selectLfo (int index)
{
    // A pending slot belongs to the LFO shown when "+" was pressed, so it ends before the
    // selection changes.
    cancelAssignMode();
    selectedLfo = juce::jlimit (0, ParameterIds::numLfos - 1, index);
    updateSlotButtons();

    // Resetting first destroys each old attachment before its replacement is built; assigning
    // make_unique directly would build the new one while the old still held the control.
    waveAttachment.reset();
    rateAttachment.reset();
    retrigAttachment.reset();
    waveAttachment = std::make_unique<sectionkit::ComboBoxAttachment> (tree, parameterId ("WAVE"), waveBox);
    rateAttachment = std::make_unique<sectionkit::SliderAttachment> (tree, parameterId ("RATE"), rateKnob);
    retrigAttachment = std::make_unique<sectionkit::ButtonAttachment> (tree, parameterId ("RETRIG"), retrigSwitch);

    display.setCurve (&processor.lfoCurves[(size_t) selectedLfo]);

    // The sync controls bind to this LFO's sync parameter and then take up its current value.
    sync.bind (parameterId ("SYNC"));
    sync.adoptCurrentSync();

    updateAssignmentCount();
    updateRateDisplay();
    repaint();
}

//==============================================================================
void LFOSection::updateRateDisplay()
{
    if (! sync.update (rateKnob, rateLabel))
    {
        const auto* rate = lfoValues[(size_t) selectedLfo].rate;
        rateLabel.setText (valuetext::lfoRate (bb::readParameterValue (rate)),
                           juce::dontSendNotification);
    }
}

void LFOSection::onDrawClicked()
{
    display.setDrawMode (drawButton.getToggleState());
    repaint();
}

//==============================================================================
int LFOSection::updateAssignmentCount()
{
    auto used = 0;

    for (const auto* destination : lfoValues[(size_t) selectedLfo].destinations)
        used += isRoutedDestination (read (destination)) ? 1 : 0;

    const auto pending = isAssignPending();
    const auto plusWasShown = addButton.isVisible();
    addButton.setButtonText (pending ? "..." : "+");
    // "+" hides once all slots are used, except while pending, when it stays as "..." to cancel.
    addButton.setVisible (used < ParameterIds::numLfoSlots || pending);
    removeButton.setEnabled (used > 0);
    countLabel.setText (juce::String (used), juce::dontSendNotification);
    hintLabel.setVisible (pending);
    layoutAssignmentControls();

    // The buttons' shadows reach beyond their bounds (and beyond the panel), where moving or
    // hiding a button repaints nothing: repaint the whole row with their reach.
    if (addButton.isVisible() != plusWasShown)
    {
        const auto row = assignmentArea.expanded (TessorixLookAndFeel::pillShadowReach);

        if (auto* parent = getParentComponent())
            parent->repaint (parent->getLocalArea (this, row));
        else
            repaint (row);
    }

    return used;
}

void LFOSection::beginAssignMode()
{
    // A second press of "+" cancels the wait.
    if (isAssignPending())
    {
        cancelAssignMode();
        return;
    }

    // Without an editor around the panel no knob could answer: nothing waits.
    if (modContext == nullptr)
        return;

    const auto& destinations = lfoValues[(size_t) selectedLfo].destinations;
    const auto free = std::find_if (destinations.begin(), destinations.end(), [] (auto* d) { return read (d) == 0; });

    if (free == destinations.end())
        return;

    modContext->linkInProgress = true;
    pendingSlot = (int) std::distance (destinations.begin(), free);
    // Kept for the timer, which cancels on a lost focus only when the panel had it here.
    assignBeganWithFocus = hasKeyboardFocus (true);

    // The SafePointer turns a pick that arrives after the panel is gone into nothing.
    modContext->onKnobPicked = [safe = juce::Component::SafePointer<LFOSection> (this)] (bb::LFODest destination)
    {
        if (safe != nullptr)
            safe->assignDestination (destination);
    };

    // "+" now reads "..." and turns to the accent colour, and the hint shows.
    updateAssignmentCount();
    updateColours();
}

void LFOSection::cancelAssignMode()
{
    // pendingSlot is cleared before updateAssignmentCount, so "+" returns and the hint hides.
    pendingSlot = -1;

    if (modContext != nullptr)
    {
        // Clearing the callback and the flag returns every knob to turning.
        modContext->onKnobPicked = nullptr;
        modContext->linkInProgress = false;
    }

    updateAssignmentCount();
    updateColours();
}

void LFOSection::assignDestination (bb::LFODest destination)
{
    // A pick that arrives after a cancel, or one naming no real destination, is ignored.
    if (! isAssignPending() || ! isRoutedDestination (destination))
        return;

    const auto& ids = getLfoSlotParameterIds();

    // One destination is driven by one slot of one LFO at most.
    for (int lfo = 0; lfo < ParameterIds::numLfos; ++lfo)
        for (int slot = 1; slot <= ParameterIds::numLfoSlots; ++slot)
            if (read (lfoValues[(size_t) lfo].destinations[(size_t) slot - 1]) == destination)
                removeAssignment (lfo, slot);

    const auto index = (size_t) lfoSlotIndex (selectedLfo, pendingSlot + 1);
    sectionkit::setPlainValueNotifyingHost (tree, ids.destinations[index], (float) destination);
    // A new route starts at amount 0.5.
    sectionkit::setPlainValueNotifyingHost (tree, ids.amounts[index], 0.5f);

    // Ends the wait and hands the knobs back.
    cancelAssignMode();
}

void LFOSection::removeAssignment (int lfo, int slot)
{
    // Out-of-range LFOs or slots are ignored.
    if (lfo < 0 || lfo >= ParameterIds::numLfos || slot < 1 || slot > ParameterIds::numLfoSlots)
        return;

    const auto index = (size_t) lfoSlotIndex (lfo, slot);
    // Both writes notify the host, so it records the cleared routing as well.
    sectionkit::setPlainValueNotifyingHost (tree, getLfoSlotParameterIds().destinations[index], 0.0f);
    sectionkit::setPlainValueNotifyingHost (tree, getLfoSlotParameterIds().amounts[index], 0.0f);
}

juce::PopupMenu LFOSection::buildAssignmentsMenu() const
{
    juce::PopupMenu menu;
    const auto& values = lfoValues[(size_t) selectedLfo];

    for (int slot = 1; slot <= ParameterIds::numLfoSlots; ++slot)
    {
        const auto destination = read (values.destinations[(size_t) slot - 1]);

        if (! isRoutedDestination (destination))
            continue;

        const auto* amount = values.amounts[(size_t) slot - 1];
        // The item id is the slot number (1 to 8); the menu reports 0 when dismissed, which the
        // callback's slot > 0 check skips.
        menu.addItem (slot, symbol (0x2716) + "  " + lfoDestNames[destination] + "  "
                                + juce::String (truncatedPercent (bb::readParameterValue (amount))) + "%");
    }

    // Id -1, shown disabled, can never be chosen.
    if (menu.getNumItems() == 0)
        menu.addItem (-1, "No assignments", false);

    return menu;
}

void LFOSection::showAssignmentsMenu (juce::Component& anchor)
{
    auto menu = buildAssignmentsMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    const auto options = TessorixLookAndFeel::popupMenuOptionsFor (anchor, false);

    // With nothing to choose the menu is shown without a callback.
    if (! menu.containsAnyActiveItems())
    {
        menu.showMenuAsync (options);
        return;
    }

    // The LFO is captured when the menu opens, so selecting another one while it is open still
    // removes from the first.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<LFOSection> (this), lfo = selectedLfo] (int slot)
                        {
                            if (safe != nullptr && slot > 0)
                                safe->removeAssignment (lfo, slot);
                        });
}

//==============================================================================
void LFOSection::pushCurveEdit (int lfo, const LFOWaveDisplay::PointList& before, const LFOWaveDisplay::PointList& after)
{
    // An edit that changed nothing leaves no undo step.
    if (bb::samePoints (before, after))
        return;

    auto& undo = processor.undoManager;
    // Opening a transaction first closes whatever step was open, so the curve edit never joins
    // earlier parameter changes.
    undo.beginNewTransaction ("LFO curve edit");
    // perform applies the after list once more; the display has already shown it.
    undo.perform (new bb::LFOCurveEdit (processor.lfoCurves[(size_t) juce::jlimit (0, ParameterIds::numLfos - 1, lfo)],
                                        before, after));

    // The step holds this edit alone: what follows opens a step of its own.
    undo.beginNewTransaction();
}

void LFOSection::resetCurve()
{
    auto& curve = processor.lfoCurves[(size_t) selectedLfo];
    const auto before = copyLfoCurvePoints (curve);
    // Two points, both at height 0.5 with zero curvature and type 0, make the flat line; when the
    // curve already was that line, samePoints finds before and after equal and no step is
    // recorded.
    curve.setUserPoints ({ { 0.0f, 0.5f, 0.0f, 0 }, { 1.0f, 0.5f, 0.0f, 0 } });
    // The after list is copied back from the curve, so it holds exactly what the curve stores.
    pushCurveEdit (selectedLfo, before, copyLfoCurvePoints (curve));
    display.repaint();
}

//==============================================================================
void LFOSection::updateSlotButtons()
{
    const auto text = themePalette[ThemeColour::text];

    for (int i = 0; i < ParameterIds::numLfos; ++i)
    {
        auto& button = lfoButtons[(size_t) i];
        button.setColour (juce::TextButton::buttonColourId, themePalette[ThemeColour::controlBackground]);
        // The selected LFO's number is in the accent colour, the others at half alpha.
        button.setColour (juce::TextButton::textColourOffId,
                          i == selectedLfo ? themePalette[ThemeColour::accent] : text.withAlpha (0.5f));
    }

    drawButton.setColour (juce::TextButton::textColourOffId, text.withAlpha (0.5f));
    drawButton.setColour (juce::TextButton::textColourOnId, themePalette[ThemeColour::accent]);
}

void LFOSection::updateColours()
{
    const auto text = themePalette[ThemeColour::text];
    // A drag from an LFO button raises linkInProgress too, so "+" also shows the accent during
    // such a drag.
    const auto linking = isAssignPending() || (modContext != nullptr && modContext->linkInProgress);

    hintLabel.setColour (juce::Label::textColourId, text.withAlpha (0.45f));
    countLabel.setColour (juce::Label::textColourId, text.withAlpha (0.5f));
    addButton.setColour (juce::TextButton::buttonColourId, themePalette[ThemeColour::controlBackground]);
    addButton.setColour (juce::TextButton::textColourOffId, linking ? themePalette[ThemeColour::accent] : text);
}

void LFOSection::lookAndFeelChanged()
{
    updateSlotButtons();
    updateColours();
    repaint();
}

void LFOSection::paintOverChildren (juce::Graphics& g)
{
    g.setColour (themePalette[ThemeColour::accent].withAlpha (0.9f));

    const auto ring = [&g] (juce::Rectangle<int> bounds, float left)
    {
        // The ring's diameter is the button height less 4, and its top sits 2 pixels below the
        // button's.
        const auto diameter = (float) (bounds.getHeight() - 4);
        g.drawEllipse (left, (float) bounds.getY() + 2.0f, diameter, diameter, 1.5f);
    };

    const auto selected = lfoButtons[(size_t) selectedLfo].getBounds();
    // Centres the ring across the button: a 30 × 22 button gives diameter 18 and left = x + 2 +
    // (26 - 18) / 2 = x + 6, which puts the centre at x + 15.
    ring (selected, (float) selected.getX() + 2.0f
                        + (float) (juce::jmax (0, selected.getWidth() - 4) - (selected.getHeight() - 4)) / 2.0f);

    if (drawButton.getToggleState())
    {
        const auto draw = drawButton.getBounds();
        ring (draw, (float) draw.getCentreX() - (float) (draw.getHeight() - 4) / 2.0f);
    }
}

//==============================================================================
LFOSection::Layout LFOSection::computeLayout (juce::Rectangle<int> bounds)
{
    Layout layout;
    // A 300-pixel-wide panel leaves 296 after the 2-pixel margin; the header spends 66 on the
    // three buttons, 4 on a gap and 146 on the right-hand controls, leaving 80 for the wave box.
    auto area = bounds.reduced (2);

    area.removeFromTop (2);
    auto header = area.removeFromTop (22);

    for (auto& button : layout.lfoButtons)
        button = header.removeFromLeft (22);

    header.removeFromLeft (4);
    layout.rateLabel = header.removeFromRight (30);
    layout.rateKnob = header.removeFromRight (22);
    header.removeFromRight (2);
    // The sync switch is 18 pixels tall, centred in its 22-pixel slot.
    layout.syncSwitch = header.removeFromRight (52).withSizeKeepingCentre (52, 18);
    header.removeFromRight (3);
    layout.refreshButton = header.removeFromRight (17);
    layout.drawButton = header.removeFromRight (20);
    layout.waveBox = header;

    area.removeFromTop (2);
    area.removeFromBottom (1);
    // A 16-pixel bottom row; the display takes everything between the header and this row.
    auto row = area.removeFromBottom (16);
    layout.display = area;

    layout.retrigSwitch = row.removeFromLeft (56);
    row.removeFromLeft (2);
    layout.assignmentArea = row;
    return layout;
}

LFOSection::AssignmentLayout LFOSection::computeAssignmentLayout (juce::Rectangle<int> area, bool addVisible)
{
    AssignmentLayout layout;

    // An empty area gives empty rectangles.
    if (area.isEmpty())
        return layout;

    // "+" takes room only while shown, so the count and "-" move to the right edge when it hides;
    // reduced (1, 0) trims a pixel from each side.
    if (addVisible)
        layout.addButton = area.removeFromRight (20).reduced (1, 0);

    layout.countLabel = area.removeFromRight (14);
    layout.removeButton = area.removeFromRight (20).reduced (1, 0);
    // A leftover of 120 pixels gives a hint 80 wide, starting 40 pixels in.
    layout.hintLabel = area.withTrimmedLeft (area.getWidth() / 3);
    return layout;
}

void LFOSection::layoutAssignmentControls()
{
    // Before the first resized the area is empty and nothing is placed.
    if (assignmentArea.isEmpty())
        return;

    const auto layout = computeAssignmentLayout (assignmentArea, addButton.isVisible());

    if (addButton.isVisible())
        addButton.setBounds (layout.addButton);

    countLabel.setBounds (layout.countLabel);
    removeButton.setBounds (layout.removeButton);
    hintLabel.setBounds (layout.hintLabel);
}

void LFOSection::resized()
{
    const auto layout = computeLayout (getLocalBounds());

    for (size_t i = 0; i < lfoButtons.size(); ++i)
        lfoButtons[i].setBounds (layout.lfoButtons[i]);

    waveBox.setBounds (layout.waveBox);
    drawButton.setBounds (layout.drawButton);
    refreshButton.setBounds (layout.refreshButton);
    sync.syncSwitch.setBounds (layout.syncSwitch);
    rateKnob.setBounds (layout.rateKnob);
    rateLabel.setBounds (layout.rateLabel);
    sync.setBounds (layout.rateKnob, layout.rateLabel);
    display.setBounds (layout.display);
    retrigSwitch.setBounds (layout.retrigSwitch);
    // Kept for layoutAssignmentControls, which updateAssignmentCount also calls when "+" shows or
    // hides.
    assignmentArea = layout.assignmentArea;
    layoutAssignmentControls();
}

//==============================================================================
bool LFOSection::keyPressed (const juce::KeyPress& key)
{
    // Escape is used only while pending; every other key goes on to the parent.
    if (key != juce::KeyPress::escapeKey || ! isAssignPending())
        return false;

    cancelAssignMode();
    return true;
}

void LFOSection::mouseDown (const juce::MouseEvent& e)
{
    // SlotButton ignores popup clicks, so a right-click on "+" only opens the menu and never
    // starts assigning.
    if (e.eventComponent == &addButton && e.mods.isPopupMenu())
        showAssignmentsMenu (addButton);
}

void LFOSection::mouseDrag (const juce::MouseEvent& e)
{
    for (int i = 0; i < ParameterIds::numLfos; ++i)
    {
        auto& button = lfoButtons[(size_t) i];

        // A 4-pixel threshold keeps a plain click as a selection rather than a drag.
        if (e.eventComponent != &button || e.getDistanceFromDragStart() <= 4)
            continue;

        auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&button);

        // Without a container, or with a drag already running, no new drag starts.
        if (container == nullptr || container->isDragAndDropActive())
            return;

        if (modContext != nullptr)
            modContext->linkInProgress = true;

        // The description carries the 0-based index: the third button sends "LFO_2".
        container->startDragging ("LFO_" + juce::String (i), &button, juce::ScaledImage(), false);
        return;
    }
}

void LFOSection::mouseUp (const juce::MouseEvent& e)
{
    // Releasing an LFO button ends the link flag that mouseDrag raised.
    for (auto& button : lfoButtons)
        if (e.eventComponent == &button && modContext != nullptr)
            modContext->linkInProgress = false;
}

void LFOSection::parentHierarchyChanged()
{
    // A wait for a knob belongs to the editor it began in.
    if (isAssignPending())
        cancelAssignMode();

    // The context is found again after every hierarchy change, and may be null while the panel has
    // no editor around it.
    modContext = findModSliderContext (*this);
}

//==============================================================================
void LFOSection::timerCallback()
{
    const auto& curve = processor.lfoCurves[(size_t) selectedLfo];
    const auto& values = lfoValues[(size_t) selectedLfo];
    const auto wave = read (values.wave);
    // The phase is loaded without ordering, as it only positions the display's marker.
    display.phase = (float) curve.phase.load (std::memory_order_relaxed);
    display.wave = wave;

    const auto syncIndex = getSyncIndex();
    // Sync index 0 gives no grid, indices 1 to 9 a grid of 4, higher ones a grid of 3; the display
    // repaints only when the grid changes.
    const auto grid = syncIndex <= 0 ? 0 : (syncIndex <= 9 ? 4 : 3);

    if (grid != display.grid)
    {
        display.grid = grid;
        display.repaint();
    }

    refreshButton.setVisible (wave == customWave);
    // Parameters can change from the host at any time, so the rate text, routing row and colours
    // are polled every tick.
    updateRateDisplay();
    updateAssignmentCount();
    updateColours();

    // A host that keeps the keyboard focus never gives it to the panel: only a focus the panel had
    // when "+" was pressed can be lost.
    if (isAssignPending() && assignBeganWithFocus && ! hasKeyboardFocus (true))
        cancelAssignMode();

    // The processor bumps this counter on each state load; any change since the last tick ends a
    // pending wait.
    if (const auto loads = (int) processor.stateLoadCounter.load(); loads != lastLoadCount)
    {
        lastLoadCount = loads;

        if (isAssignPending())
            cancelAssignMode();
    }
}
